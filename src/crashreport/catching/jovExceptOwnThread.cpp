#include "crashreport/catching/jovExceptOwnThread.h"

#include "crashreport/catching/jovExceptThreads.h"
#include "crashreport/catching/jovExceptWorker.h"

#include <new>

namespace jov {
namespace {

struct Launch {
    LPTHREAD_START_ROUTINE Run;
    void* Parameter;
    HANDLE Left;
};

// SetEvent returns straight into ExitThread: the stack holds SetEvent's return address (ExitThread) and
// its event, then ExitThread's return address (it never returns) and the exit code. Both addresses come
// from the import cells, which hold the system's routines, not thunks of this module.
[[noreturn]] void SignalAndExit(HANDLE left, DWORD code) {
    void* const setEvent = reinterpret_cast<void*>(&SetEvent);
    void* const exitThread = reinterpret_cast<void*>(&ExitThread);
    __asm__ volatile("pushl %0\n\t"
                     "pushl $0\n\t"
                     "pushl %1\n\t"
                     "pushl %2\n\t"
                     "jmp *%3"
                     :
                     : "r"(code), "r"(left), "r"(exitThread), "r"(setEvent)
                     : "memory");
    __builtin_unreachable();
}

DWORD WINAPI Launched(void* parameter) {
    auto* launch = static_cast<Launch*>(parameter);
    const Launch start = *launch;
    delete launch;
    SignalAndExit(start.Left, start.Run(start.Parameter));
}

bool Signalled(HANDLE object) {
    return WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
}

} // namespace

bool OwnThread::Start(LPTHREAD_START_ROUTINE run, void* parameter, bool suspended) {
    HANDLE left = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto* launch = left ? new (std::nothrow) Launch{run, parameter, left} : nullptr;
    DWORD id = 0;
    HANDLE thread =
        launch ? CreateThread(nullptr, 0, Launched, launch, suspended ? CREATE_SUSPENDED : 0, &id) : nullptr;
    if (!thread) {
        delete launch;
        if (left) CloseHandle(left);
        return false;
    }
    thread_ = thread, left_ = left, id_ = id;
    return true;
}

void OwnThread::Stop(void (*wake)(), DWORD graceMs) {
    if (!thread_) return;
    wake();
    // Under the loader lock its exit cannot end before the lock is let go: the last signal is what comes.
    // One that has not begun yet cannot begin before then either; it is ended after the grace, before it
    // could begin in a module that is gone. One ended already (by the process's exit, before its modules
    // are told) gives no signal.
    HANDLE waits[] = {thread_, left_};
    WaitForMultipleObjects(IsLoaderLockHeldHere() ? 2 : 1, waits, FALSE, graceMs);
    // One that gave its signal is inside the system's exit, where it is never ended from outside.
    if (!Signalled(left_) && !Signalled(thread_)) TerminateOwnThread(thread_);
    // An event it may still set stays open: closed, its handle could be another's by then.
    if (Signalled(left_) || Signalled(thread_)) CloseHandle(left_);
    CloseHandle(thread_);
    thread_ = left_ = nullptr, id_ = 0;
}

void OwnThread::Forget() {
    if (thread_) CloseHandle(thread_);
    if (left_) CloseHandle(left_);
    thread_ = left_ = nullptr, id_ = 0;
}

} // namespace jov
