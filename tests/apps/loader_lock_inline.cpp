// A failure while the loader lock is held (as in a module's attach code) is reported right where it
// happens, by the failing thread, without the worker; the crash reporter's stop under the lock does not
// wait for its threads' end either: each ends itself, and leaves through the system's exit once the lock
// is let go.
// EXPECT_EXIT_CODE 0
// EXPECT_SOMEWHERE worker and probe begun: yes
// EXPECT_SOMEWHERE exception message : under the loader lock.
// EXPECT_SOMEWHERE reported by the failing thread: yes
// EXPECT_SOMEWHERE stopped under the loader lock: yes
// EXPECT_SOMEWHERE worker and probe left through the system's exit: yes
#include "CrashApp.h"
#include "ThreadNotes.h"
#include "crashreport/catching/jovExceptHandlers.h"
#include "crashreport/catching/jovExceptHooks.h"
#include "crashreport/catching/jovExceptThreads.h"
#include "crashreport/catching/jovExceptWindowingProbe.h"
#include "crashreport/catching/jovExceptWorker.h"
#include "crashreport/jovDisAsmSafeRead.h"
#include "crashreport/jovExcept.h"

#include <stdexcept>

constinit const jov::CrashSettings jov::ProgramCrashSettings = crashapp::ConsoleSettings();

namespace {

volatile DWORD reportedBy = 0;

void NoteThread(jov::THandlerCall&) {
    reportedBy = GetCurrentThreadId();
}

} // namespace

int main() {
    CRITICAL_SECTION* loaderLock =
        *reinterpret_cast<CRITICAL_SECTION**>(jov::PebPointer() + jov::PebLoaderLockOffset);
    jov::AddExceptionHandler(jov::hkException, NoteThread);
    std::vector<std::pair<DWORD, HANDLE>> own;
    for (DWORD id : jov::ListProcessThreads())
        if (id == jov::CrashWorkerThreadId() || jov::IsWindowingProbe(id))
            own.push_back({id, OpenThread(SYNCHRONIZE, FALSE, id)});
    // Begun before the lock is taken: one not yet begun could not begin under it, and would be ended.
    bool begun = own.size() == 2;
    for (const auto& [id, thread] : own) begun = threadnotes::WaitAttached(id, 10000) && begun;
    crashapp::Say(std::string("worker and probe begun: ") + (begun ? "yes" : "no"));
    EnterCriticalSection(loaderLock);
    try {
        throw std::runtime_error("under the loader lock");
    } catch (...) {
        jov::CatchPointReport(std::current_exception());
    }
    const bool inline_ = reportedBy == GetCurrentThreadId();
    jov::StopCrashReporter();
    LeaveCriticalSection(loaderLock);
    crashapp::Say(std::string("reported by the failing thread: ") + (inline_ ? "yes" : "no"));
    crashapp::Say("stopped under the loader lock: yes");
    bool left = true;
    for (const auto& [id, thread] : own) left = threadnotes::LeftThroughExit(thread, id, 10000) && left;
    crashapp::Say(std::string("worker and probe left through the system's exit: ") + (left ? "yes" : "no"));
    return 0;
}
