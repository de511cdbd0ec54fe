#pragma once
// A framework window that only receives messages, for the crash programs whose handlers fail. Made by the
// base: the creation's own messages reach the base's handlers only.
#include "framework/Window.h"

#include <string>

namespace crashapp {

class MessageOnlyWindow : public fw::Window {
protected:
    explicit MessageOnlyWindow(const std::string& className) {
        CreateParams params;
        params.className = className;
        params.style = 0;
        params.parent = HWND_MESSAGE;
        create(params);
    }
};

} // namespace crashapp
