// A fault in the exception dialog's own handling of a message (here a drawing request whose item cannot be
// read, sent while the dialog runs an action handler) is not reported from inside the report: no second
// dialog comes, the message gets no answer and the dialog goes on with the action, here continue.
// EXPECT_EXIT_CODE 0
// EXPECT_IN_ORDER continue greyed: no
// EXPECT_IN_ORDER action: continue
// EXPECT_IN_ORDER the faulting message returned: yes
// EXPECT_IN_ORDER dialogs up: 1
// EXPECT_IN_ORDER the program goes on
#include "ShippedDialog.h"
#include "framework/Application.h"

#include <stdexcept>
#include <string>

constinit const jov::CrashSettings jov::ProgramCrashSettings = shippeddialog::Settings();

namespace {

BOOL CALLBACK CountDialog(HWND window, LPARAM count) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "jovExceptWndClass" && IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Runs on the dialog's thread, inside the dialog's handling of the close box.
void FaultTheDialog(jov::THandlerCall& call) {
    if (call.Action != jov::caContinue) return;
    crashapp::Say("action: continue");
    SendMessageA(shippeddialog::Dialog(), WM_DRAWITEM, 0, 0x10); // an item that cannot be read
    crashapp::Say("the faulting message returned: yes");
    int dialogs = 0;
    EnumWindows(CountDialog, reinterpret_cast<LPARAM>(&dialogs));
    crashapp::Say("dialogs up: " + std::to_string(dialogs));
}

} // namespace

int main() {
    jov::AddExceptionHandler(jov::hkAction, FaultTheDialog);
    HANDLE presser = CreateThread(nullptr, 0, shippeddialog::PressWhenShown,
                                  reinterpret_cast<void*>(INT_PTR{shippeddialog::CloseBox}), 0, nullptr);
    if (!presser) return 3;
    try {
        throw std::runtime_error("handled at the catch point");
    } catch (...) {
        fw::application().handleException(std::current_exception());
    }
    WaitForSingleObject(presser, INFINITE);
    CloseHandle(presser);
    crashapp::Say("the program goes on");
    return 0;
}
