// A thread faults inside a frame of its own handler chain that holds a lock and gives it back when it is
// unwound, as system code does in its termination handlers: the thread is reported and ends, and the frame
// has given the lock back before, so the main thread gets it.
// EXPECT_EXIT_CODE 0
// EXPECT_LINE An error occurred in the application.
// EXPECT_LINE
// EXPECT_LINE date/time         :
// EXPECT_SOMEWHERE exception message : Access violation at address $
// EXPECT_IN_ORDER the unwind handler ran: yes
// EXPECT_IN_ORDER thread exit code 0
// EXPECT_IN_ORDER the main thread gets the lock: yes
#include "CrashApp.h"

#include <string>

constinit const jov::CrashSettings jov::ProgramCrashSettings = crashapp::ConsoleSettings();

namespace {

volatile int* volatile nil = nullptr;
CRITICAL_SECTION lock;
volatile LONG unwound = 0;

// The record as the system reads it on the chain.
struct Registration {
    void* Next;
    void* Handler;
};

EXCEPTION_DISPOSITION __cdecl ReleaseOnUnwind(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
    if (record->ExceptionFlags & EXCEPTION_UNWINDING) {
        InterlockedExchange(&unwound, 1);
        LeaveCriticalSection(&lock);
    }
    return ExceptionContinueSearch;
}

DWORD WINAPI FaultHoldingTheLock(void*) {
    Registration registration{nullptr, reinterpret_cast<void*>(&ReleaseOnUnwind)};
    __asm__ volatile("movl %%fs:0, %%eax\n\t"
                     "movl %%eax, (%0)\n\t"
                     "movl %0, %%fs:0"
                     :
                     : "r"(&registration)
                     : "eax", "memory");
    EnterCriticalSection(&lock);
    const int value = *nil;
    // Not reached; the chain would otherwise be left as it was.
    __asm__ volatile("movl %0, %%fs:0" : : "r"(registration.Next) : "memory");
    return static_cast<DWORD>(value);
}

bool GetsTheLock() {
    // Waited on with a bound: a lock left held by a thread that is gone would wait forever.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10))
        if (TryEnterCriticalSection(&lock)) {
            LeaveCriticalSection(&lock);
            return true;
        }
    return false;
}

} // namespace

int main() {
    InitializeCriticalSection(&lock);
    const DWORD code = crashapp::RunThread(FaultHoldingTheLock);
    crashapp::Say(std::string("the unwind handler ran: ") + (unwound ? "yes" : "no"));
    crashapp::Say("thread exit code " + std::to_string(code));
    crashapp::Say(std::string("the main thread gets the lock: ") + (GetsTheLock() ? "yes" : "no"));
    return 0;
}
