#pragma once
#include "crashreport/jovDisAsmSafeRead.h"

#include <windows.h>

namespace jov {

// Holds the loader lock for its lifetime when it can be had within the time: a thread that stands still or
// dies inside its attach or detach notifications would leave every later loader call (and ExitProcess)
// waiting for it. Taken before the heaps, in the loader's own order; a thread that already holds a heap's
// lock only tries, since the lock's owner may be waiting for that heap.
class LoaderLockHold {
public:
    explicit LoaderLockHold(DWORD timeout) : section_(LoaderLock()) {
        if (!section_) return;
        const DWORD start = GetTickCount();
        while (!(owned_ = TryEnterCriticalSection(section_)) && GetTickCount() - start < timeout) Sleep(1);
    }
    ~LoaderLockHold() {
        if (owned_) LeaveCriticalSection(section_);
    }
    LoaderLockHold(const LoaderLockHold&) = delete;
    LoaderLockHold& operator=(const LoaderLockHold&) = delete;
    bool owned() const { return owned_ || !section_; }

private:
    static CRITICAL_SECTION* LoaderLock() {
        return *reinterpret_cast<CRITICAL_SECTION**>(PebPointer() + PebLoaderLockOffset);
    }
    CRITICAL_SECTION* section_;
    bool owned_ = false;
};

} // namespace jov
