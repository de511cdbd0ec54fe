// A save that faults inside a box of its own, in that box's message loop (as a shell extension would in
// the file dialog): the fault costs that save only. The box it left is gone and the dialog takes input
// again; the save goes on to the file dialog, the report holds the GUI thread until continue lets it go.
// EXPECT_EXIT_CODE 0
// EXPECT_SOMEWHERE the GUI thread is held: yes
// EXPECT_SOMEWHERE save: 3 of 3 clicks answered
// EXPECT_SOMEWHERE the dialog takes input: yes, a box left over it: no
// EXPECT_SOMEWHERE the GUI thread is held again: yes
// EXPECT_SOMEWHERE continue answered: yes, the dialog gone: yes
// EXPECT_SOMEWHERE the GUI thread answers again: yes
// EXPECT_SOMEWHERE save handler boxes: 3
// EXPECT_SOMEWHERE the program goes on
#include "PausedDialog.h"
#include "crashreport/catching/jovExceptHandlers.h"

constinit const jov::CrashSettings jov::ProgramCrashSettings = pauseddialog::Settings();

namespace {

constexpr UINT FaultMessage = WM_APP + 1;
volatile LONG boxes = 0;

INT_PTR CALLBACK FaultingBox(HWND box, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        InterlockedIncrement(&boxes);
        PostMessageA(box, FaultMessage, 0, 0);
        return TRUE;
    }
    if (message == FaultMessage) {
        static volatile int* volatile nil = nullptr;
        *nil = 1;
    }
    return FALSE;
}

BOOL CALLBACK FindReportDialog(HWND window, LPARAM found) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "jovExceptWndClass") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Runs on the dialog's thread: a box owned by the dialog, whose own loop meets the fault.
void SaveInAFaultingBox(jov::THandlerCall& call) {
    if (call.Action != jov::caSave) return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindReportDialog, reinterpret_cast<LPARAM>(&dialog));
    struct alignas(4) {
        DLGTEMPLATE header{WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME, 0, 0, 20, 20, 120, 40};
        WORD menu = 0, windowClass = 0, title = 0;
    } layout;
    DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &layout.header, dialog, FaultingBox, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1) jov::AddExceptionHandler(jov::hkAction, SaveInAFaultingBox);
    const int exitCode = pauseddialog::Main(argc, argv, pauseddialog::Save);
    if (argc == 1 && exitCode == 0) crashapp::Say("save handler boxes: " + std::to_string(boxes));
    return exitCode;
}
