// The watchdog leaves the main thread's silence alone while a report holds it: a report that lasts two and
// a half freeze timeouts is followed by no freeze report. A thread that fails after the main thread has
// kept silent for most of a timeout starts the count again: the same silence after the report is no freeze
// either, though both together are longer than the timeout.
// EXPECT_EXIT_CODE 0
// EXPECT_NOWHERE The application seems to be frozen.
// EXPECT_IN_ORDER reports 2
// EXPECT_IN_ORDER frozen reports 0
// EXPECT_IN_ORDER the program goes on
#include "CrashApp.h"
#include "FreezeApp.h"
#include "crashreport/catching/jovExceptHandlers.h"

#include <string>

constexpr DWORD kFreezeTimeout = 2000;

constexpr jov::CrashSettings Settings() {
    jov::CrashSettings settings = crashapp::ConsoleSettings();
    settings.FreezeTimeout = kFreezeTimeout;
    return settings;
}
constinit const jov::CrashSettings jov::ProgramCrashSettings = Settings();

namespace {

volatile LONG reports = 0, frozenReports = 0, finishedReports = 0;

// Called on the crash worker when a report is ready; the first one stands for a user who leaves the dialog
// open for a while.
void HoldTheFirstReport(jov::THandlerCall& call) {
    if (call.Frozen) {
        InterlockedIncrement(&frozenReports);
    } else if (InterlockedIncrement(&reports) == 1) {
        Sleep(kFreezeTimeout * 5 / 2);
    }
}

void CountFinished(jov::THandlerCall& call) {
    if (call.Action == jov::caContinue) InterlockedIncrement(&finishedReports);
}

volatile int* volatile nil = nullptr;

DWORD WINAPI ReadNil(void*) {
    return static_cast<DWORD>(*nil);
}

// Most of a freeze timeout of silence from the main thread, then the failure.
DWORD WINAPI ReadNilLater(void*) {
    Sleep(kFreezeTimeout * 3 / 5);
    return static_cast<DWORD>(*nil);
}

// The main thread answers the watchdog while the thread runs.
void PumpUntilEnded(HANDLE thread) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

} // namespace

int main() {
    jov::AddExceptionHandler(jov::hkException, HoldTheFirstReport);
    jov::AddExceptionHandler(jov::hkAction, CountFinished);
    freezeapp::Pump(500);
    if (HANDLE thread = CreateThread(nullptr, 0, ReadNil, nullptr, 0, nullptr)) {
        PumpUntilEnded(thread);
        CloseHandle(thread);
    }
    freezeapp::Pump(kFreezeTimeout / 2);
    // Silent from here until the thread has failed and a little more than half a timeout after.
    crashapp::RunThread(ReadNilLater);
    Sleep(kFreezeTimeout * 3 / 5);
    // Time enough for a freeze report to come, and then for every report to end.
    freezeapp::Pump(kFreezeTimeout);
    for (const DWORD start = GetTickCount();
         finishedReports < reports + frozenReports && GetTickCount() - start < 60000;)
        freezeapp::Pump(50);
    crashapp::Say("reports " + std::to_string(reports));
    crashapp::Say("frozen reports " + std::to_string(frozenReports));
    crashapp::Say("the program goes on");
    return 0;
}
