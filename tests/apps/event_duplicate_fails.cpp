// A thread fails while the system cannot duplicate the event its report would be signalled by: the report
// is made all the same, and the program goes on.
// EXPECT_EXIT_CODE 0
// EXPECT_LINE An error occurred in the application.
// EXPECT_LINE
// EXPECT_LINE date/time         :
// EXPECT_SOMEWHERE exception message : Access violation at address $
// EXPECT_IN_ORDER the event's duplicate failed: yes
// EXPECT_IN_ORDER thread exit code 0
// EXPECT_IN_ORDER the program goes on
#include "CrashApp.h"

#include <string>

constinit const jov::CrashSettings jov::ProgramCrashSettings = crashapp::ConsoleSettings();

// The program's import of the call, which the crash reporter linked into it uses too.
extern "C" void* duplicateImport __asm__("__imp__DuplicateHandle@28");

namespace {

using DuplicateProc = BOOL(WINAPI*)(HANDLE, HANDLE, HANDLE, HANDLE*, DWORD, BOOL, DWORD);
DuplicateProc systemDuplicate = nullptr;
volatile LONG nextDuplicateFails = 0;

// Fails the next duplicate of a real handle with the same access (the event's); a thread's duplicate of
// its own pseudo handle, which the threads library needs, still succeeds.
BOOL WINAPI DuplicateOrFail(HANDLE fromProcess, HANDLE source, HANDLE toProcess, HANDLE* target, DWORD access,
                            BOOL inherit, DWORD options) {
    if (options == DUPLICATE_SAME_ACCESS && source != GetCurrentThread() && source != GetCurrentProcess() &&
        InterlockedExchange(&nextDuplicateFails, 0)) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return FALSE;
    }
    return systemDuplicate(fromProcess, source, toProcess, target, access, inherit, options);
}

bool ReplaceImport() {
    DWORD old;
    if (!VirtualProtect(&duplicateImport, sizeof duplicateImport, PAGE_READWRITE, &old)) return false;
    systemDuplicate = reinterpret_cast<DuplicateProc>(duplicateImport);
    duplicateImport = reinterpret_cast<void*>(&DuplicateOrFail);
    VirtualProtect(&duplicateImport, sizeof duplicateImport, old, &old);
    return true;
}

volatile int* volatile nil = nullptr;

DWORD WINAPI ReadNil(void*) {
    return static_cast<DWORD>(*nil) + 7;
}

} // namespace

int main() {
    if (!ReplaceImport()) crashapp::Say("the import could not be replaced");
    InterlockedExchange(&nextDuplicateFails, 1);
    const DWORD code = crashapp::RunThread(ReadNil);
    crashapp::Say(std::string("the event's duplicate failed: ") + (nextDuplicateFails ? "no" : "yes"));
    crashapp::Say("thread exit code " + std::to_string(code));
    crashapp::Say("the program goes on");
    return 0;
}
