#pragma once
// The crash reporter's own threads (the worker, the watchdog, the windowing probe) end themselves when
// asked. A module that carries the crash reporter stops it while it unloads, under the loader lock, where
// a thread cannot finish its exit and one ended from outside may take the system's exit down with it.
// So each thread's last act is a signal given on its way into the system's thread exit: once the signal
// is seen, no instruction of this module runs on that thread, and the module may go while the thread's
// exit waits for the loader lock inside the system.
#include <windows.h>

namespace jov {

// A process-lifetime record, started and stopped by the crash reporter's start and stop.
class OwnThread {
public:
    // `run(parameter)` on a new thread, suspended with `suspended`; false when it could not start.
    bool Start(LPTHREAD_START_ROUTINE run, void* parameter, bool suspended = false);
    // `wake` asks the thread to end; one that gives no last signal within `graceMs` is ended from outside.
    // Without the loader lock the stop also waits (as long) for the thread's end.
    void Stop(void (*wake)(), DWORD graceMs);
    // For a thread that leaves another way (a failed worker): its handles are closed, nothing waited for.
    void Forget();
    HANDLE handle() const { return thread_; }
    DWORD id() const { return id_; }

private:
    HANDLE thread_ = nullptr;
    HANDLE left_ = nullptr; // the last signal
    DWORD id_ = 0;
};

} // namespace jov
