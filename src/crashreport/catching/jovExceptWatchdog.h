#pragma once
// The freeze watchdog: a thread of its own pings the main thread's handler window, and ten unanswered
// pings in a row make a continuable report marked frozen.
#include <windows.h>

namespace jov {

// Only with FreezeTimeout of at least 1, on the main thread (its handler window answers the pings).
void StartFreezeWatchdog();
// Asks the watchdog to end; it is ended from outside only when it does not leave within a second.
void StopFreezeWatchdog();
// Held while a request is handled; when the last of overlapping holds ends, the pings before count no
// more. Each hold suspends the watchdog itself (suspensions add up), so one request's end never undoes
// another's hold. True when it suspended the watchdog; the same is handed to its resume.
bool PauseFreezeWatchdog();
void ResumeFreezeWatchdog(bool held);
DWORD FreezeWatchdogThreadId(); // 0 when there is none
// Pings the main thread on behalf of `answerTo`, which receives the answer (WM_NULL with 777, 777) once
// the main thread runs again; nothing without a watchdog.
void PingMainThreadFor(HWND answerTo);

// Pauses the watchdog for its lifetime.
class WatchdogPause {
public:
    WatchdogPause() : held_(PauseFreezeWatchdog()) {}
    ~WatchdogPause() { ResumeFreezeWatchdog(held_); }
    WatchdogPause(const WatchdogPause&) = delete;
    WatchdogPause& operator=(const WatchdogPause&) = delete;

private:
    bool held_;
};

} // namespace jov
