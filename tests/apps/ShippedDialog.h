#pragma once
// The exception dialog with the default action and default button as the program ships them (mail, continue
// not the default) after a failure that cannot continue: an exception leaves the main thread uncaught. A
// thread of the program presses Esc or the dialog's close box once the dialog is up; an action handler says
// which action runs, and whether the dialog is still there as it does.
#include "CrashApp.h"
#include "crashreport/catching/jovExceptHandlers.h"

#include <iterator>
#include <stdexcept>
#include <string>

namespace shippeddialog {

constexpr jov::CrashSettings Settings() {
    jov::CrashSettings settings = crashapp::UnheldSettings(); // the pressing thread runs beside the dialog
    settings.ConsoleNoBox = false;
    return settings;
}

enum Press { Escape, CloseBox };
constexpr const char* ActionNames[] = {"mail", "save", "print", "show", "continue", "restart", "close"};
constexpr char RunningVariable[] = "SHIPPED_DIALOG_RUNNING";

inline HWND Dialog() {
    HWND box = FindWindowA("jovExceptWndClass", nullptr);
    return box && IsWindowVisible(box) ? box : nullptr;
}

inline void SayAction(jov::THandlerCall& call) {
    if (call.Action < std::size(ActionNames))
        crashapp::Say(std::string("action: ") + ActionNames[call.Action] +
                      ", from the dialog: " + (Dialog() ? "yes" : "no"));
}

inline DWORD WINAPI PressWhenShown(void* press) {
    HWND box = nullptr;
    for (DWORD start = GetTickCount(); !box && GetTickCount() - start < 60000; Sleep(10)) box = Dialog();
    if (!box) {
        crashapp::Say("no dialog");
        return 1;
    }
    HWND continueButton = GetDlgItem(box, 104);
    crashapp::Say(std::string("continue greyed: ") +
                  (continueButton && !IsWindowEnabled(continueButton) ? "yes" : "no"));
    if (static_cast<Press>(reinterpret_cast<INT_PTR>(press)) == Escape)
        PostMessageA(GetDlgItem(box, 100), WM_KEYDOWN, VK_ESCAPE, 0);
    else
        PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

inline int Main(Press press) {
    // A program started anew by a restart has nothing to show.
    if (GetEnvironmentVariableA(RunningVariable, nullptr, 0)) return 0;
    SetEnvironmentVariableA(RunningVariable, "1");
    jov::AddExceptionHandler(jov::hkAction, SayAction);
    HANDLE presser =
        CreateThread(nullptr, 0, PressWhenShown, reinterpret_cast<void*>(INT_PTR{press}), 0, nullptr);
    if (!presser) return 3;
    CloseHandle(presser);
    throw std::runtime_error("nobody catches this");
}

} // namespace shippeddialog
