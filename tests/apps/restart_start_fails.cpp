// A restart whose new process cannot be started still ends the program with the restart's exit code 2.
// EXPECT_EXIT_CODE 2
// EXPECT_SOMEWHERE exception message : Access violation at address $
// EXPECT_SOMEWHERE the new process could not be started
#include "CrashApp.h"

constexpr jov::CrashSettings RestartAlways() {
    jov::CrashSettings settings = crashapp::ConsoleSettings();
    settings.AutoRestart = 1;
    return settings;
}
constinit const jov::CrashSettings jov::ProgramCrashSettings = RestartAlways();

// The program's import of the call, which the crash reporter linked into it uses too.
extern "C" void* createProcessImport __asm__("__imp__CreateProcessA@40");

namespace {

BOOL WINAPI FailToStart(const char*, char*, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL, DWORD, void*,
                        const char*, STARTUPINFOA*, PROCESS_INFORMATION*) {
    crashapp::Say("the new process could not be started");
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

bool ReplaceImport() {
    DWORD old;
    if (!VirtualProtect(&createProcessImport, sizeof createProcessImport, PAGE_READWRITE, &old)) return false;
    createProcessImport = reinterpret_cast<void*>(&FailToStart);
    VirtualProtect(&createProcessImport, sizeof createProcessImport, old, &old);
    return true;
}

volatile int* volatile unmapped = reinterpret_cast<int*>(0x10);

} // namespace

int main() {
    // Were the start not stopped, every restarted program would fail and restart again.
    if (!ReplaceImport()) {
        crashapp::Say("the import could not be replaced");
        return 0;
    }
    *unmapped = 1;
    return 0;
}
