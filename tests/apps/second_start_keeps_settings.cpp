// The crash reporter started a second time while it runs changes nothing: the report still has what the
// first start added to its settings, the disassembly among them.
// EXPECT_EXIT_CODE 1
// EXPECT_LINE An error occurred in the application.
// EXPECT_SOMEWHERE exception message : Access violation at address $
// EXPECT_SOMEWHERE disassembling:
#include "CrashApp.h"
#include "crashreport/jovExcept.h"

constinit const jov::CrashSettings jov::ProgramCrashSettings = crashapp::ConsoleSettings();

static volatile int* volatile unmapped = reinterpret_cast<int*>(0x10);

int main() {
    jov::StartCrashReporter();
    *unmapped = 1;
    crashapp::Say("still running");
    return 0;
}
