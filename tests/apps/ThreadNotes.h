#pragma once
// The attach and detach notifications the program's own TLS callback sees: a thread attached has passed
// the loader's start of it, and a thread ended from outside never gets its detach notification, which
// one leaving through the system's thread exit does. For one program source only.
#include <windows.h>

#include <algorithm>

namespace threadnotes {

constexpr int Slots = 256;
struct Notes {
    volatile LONG Ids[Slots];
    volatile LONG Count;

    void Add(DWORD id) {
        const LONG slot = InterlockedIncrement(&Count) - 1;
        if (slot < Slots) Ids[slot] = static_cast<LONG>(id);
    }
    bool Has(DWORD id) const {
        const LONG count = std::min<LONG>(LONG{Count}, Slots);
        return std::find(Ids, Ids + count, static_cast<LONG>(id)) != Ids + count;
    }
};
inline Notes attached, detached;

inline void NTAPI Note(void*, DWORD reason, void*) {
    if (reason == DLL_THREAD_ATTACH) attached.Add(GetCurrentThreadId());
    if (reason == DLL_THREAD_DETACH) detached.Add(GetCurrentThreadId());
}

// Picked up by the runtime's list of TLS callbacks, which the loader calls at every thread's start and end.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK threadNotesCallback = Note;

// Waits up to `ms` for the thread to have been attached.
inline bool WaitAttached(DWORD threadId, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!attached.Has(threadId))
        if (GetTickCount() - start >= ms)
            return false;
        else
            Sleep(1);
    return true;
}

// Waits up to `ms` for the thread (a handle opened while it ran) to end; true when it ended and its
// detach notification ran.
inline bool LeftThroughExit(HANDLE thread, DWORD threadId, DWORD ms) {
    return thread && WaitForSingleObject(thread, ms) == WAIT_OBJECT_0 && detached.Has(threadId);
}

} // namespace threadnotes
