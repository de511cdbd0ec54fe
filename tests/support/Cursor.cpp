/*
 * Drives the real mouse for UI tests. It moves the cursor and waits until it settles, injects
 * left-button input, and RealMouseBlocked discards mouse messages for this thread while it lives.
 */
#include "support/Cursor.h"

#include "support/ListFakes.h"

bool MoveCursorTo(POINT at) {
    SetCursorPos(at.x, at.y);
    const DWORD start = GetTickCount();
    DWORD there = start;
    // Succeeds once the cursor has stayed on the target for 300 ms since it was last seen
    // elsewhere, and gives up after 3 s. If the last check that saw it away was over a second ago,
    // the move is sent again.
    return PumpUntil(
        [&] {
            POINT now{};
            GetCursorPos(&now);
            const DWORD tick = GetTickCount();
            if (now.x != at.x || now.y != at.y) {
                // An echo of an older move; the echo of this one follows it.
                if (tick - there > 1000) SetCursorPos(at.x, at.y);
                there = tick;
            }
            return tick - there >= 300;
        },
        3000);
}

bool SendLeftButton(DWORD flags, const POINT* at) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (at) {
        input.mi.dwFlags |= MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        // Absolute input spans 0 to 65535 across the primary screen. For example, x 960 on a
        // 1920-pixel-wide screen becomes 32768.
        input.mi.dx = MulDiv(at->x, 65536, GetSystemMetrics(SM_CXSCREEN));
        input.mi.dy = MulDiv(at->y, 65536, GetSystemMetrics(SM_CYSCREEN));
    }
    return SendInput(1, &input, sizeof input) == 1;
}

namespace {

LRESULT CALLBACK DiscardMouse(int code, WPARAM wParam, LPARAM lParam) {
    // A nonzero return for HC_ACTION drops the mouse message before this thread gets it.
    return code == HC_ACTION ? 1 : CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

RealMouseBlocked::RealMouseBlocked()
    : hook_(SetWindowsHookExA(WH_MOUSE, DiscardMouse, nullptr, GetCurrentThreadId())) {}

RealMouseBlocked::~RealMouseBlocked() {
    if (hook_) UnhookWindowsHookEx(hook_);
}
