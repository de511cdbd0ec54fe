/*
 * Keeps two lists of crash handlers, one for reports (kind 0) and one for actions (kind 1), and
 * runs them for CallExceptionHandlers on copies of the caller's in/out values, which are written
 * back at the end. A first pass on the calling thread runs the handlers that do not need the main
 * thread. If no handler took the exception, the report is not frozen, a handler window exists and
 * some handler needs the main thread, the main thread is let go if it was held, probed through the
 * window message, and asked to run those handlers. If it does not answer, the handlers marked as
 * able to run elsewhere run on the calling thread instead. InitHandlerWindow must run before any
 * main-thread pass can happen.
 */
#include "crashreport/catching/jovExceptHandlers.h"

#include "crashreport/catching/jovExceptThreads.h"
#include "crashreport/jovExceptState.h"
#include "crashreport/jovStepGuard.h"
#include "crashreport/jovToolsMsgHandlers.h"

#include <algorithm>
#include <vector>

namespace jov {
namespace {

// The callback sets this for both messages; any other reply, or a timeout, counts as the main
// thread not having run the handlers.
constexpr LRESULT Answer = 777;
constexpr DWORD ProbeTimeout = 1500;

// NeedsMainThread picks the pass an entry runs in; MayRunElsewhere lets such an entry run on the
// calling thread when the main thread does not answer.
struct THandlerEntry {
    bool NeedsMainThread;
    bool MayRunElsewhere;
    TCrashHandler Handler;
};

std::vector<THandlerEntry>* HandlerLists() {
    // Indexed by THandlerKind, so only kinds 0 and 1 are in range.
    static auto* lists = new std::vector<THandlerEntry>[2]; // outlives every static destructor
    return lists;
}
HWND handlerWindow = nullptr;
UINT handlerMessage = 0;
// Read from other threads through MainThreadRunsHandlers, hence volatile.
volatile bool mainThreadRunsHandlers = false;

void RunHandlers(THandlerCall& call) {
    const bool onMainThread = GetCurrentThreadId() == CrashState().MainThreadId;
    if (onMainThread) mainThreadRunsHandlers = true;
    // The loop runs over a copy, so a handler that adds or removes handlers does not invalidate
    // it.
    for (const THandlerEntry& entry : std::vector<THandlerEntry>(HandlerLists()[call.Kind])) {
        if (call.Handled) break;
        // For example, an entry with NeedsMainThread true and MayRunElsewhere false runs only
        // through the window; in the fallback pass it is skipped.
        if (entry.NeedsMainThread != call.MainThreadPass) continue;
        if (call.FallbackPass && !entry.MayRunElsewhere) continue;
        // A handler's fault, in its own code or in what it calls, ends only that handler.
        RunGuarded([&] { entry.Handler(call); });
    }
    if (onMainThread) mainThreadRunsHandlers = false;
}

// First parameter 1 is the probe: a main thread that answers it within 1500 ms is then asked to run them.
void HandlerWindowCallback(HWND, UINT, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // wParam 1 is only the probe and runs nothing; wParam 0 carries the call.
    if (wParam == 0) RunHandlers(*reinterpret_cast<THandlerCall*>(lParam));
    result = Answer;
}

bool AskMainThread(THandlerCall& call) {
    DWORD_PTR answer = 0;
    // The second send starts only after the probe got Answer, and its timeout is effectively
    // unbounded; the result is true only when both sends returned Answer.
    return SendMessageTimeoutA(handlerWindow, handlerMessage, 1, reinterpret_cast<LPARAM>(&call), SMTO_NORMAL,
                               ProbeTimeout, &answer) &&
           answer == Answer &&
           SendMessageTimeoutA(handlerWindow, handlerMessage, 0, reinterpret_cast<LPARAM>(&call), SMTO_NORMAL,
                               0x7FFFFFFE, &answer) &&
           answer == Answer;
}

} // namespace

void AddExceptionHandler(THandlerKind kind, TCrashHandler handler, bool needsMainThread,
                         bool mayRunElsewhere) {
    // Entries are appended, so handlers run in registration order; a handler added twice runs
    // twice.
    HandlerLists()[kind].push_back({needsMainThread, mayRunElsewhere, handler});
}

void RemoveExceptionHandler(THandlerKind kind, TCrashHandler handler) {
    // Removes every entry for this function, whatever its flags.
    std::erase_if(HandlerLists()[kind], [handler](const THandlerEntry& e) { return e.Handler == handler; });
}

bool HasExceptionHandlers(THandlerKind kind) {
    return !HandlerLists()[kind].empty();
}

bool MainThreadRunsHandlers() {
    return mainThreadRunsHandlers;
}

void CallExceptionHandlers(THandlerKind kind, uint8_t action, bool frozen, bool& handled, bool& canContinue,
                           std::string& screenShot, std::string& report, DWORD threadId, const void* address,
                           const TExceptionRef* exception) {
    if (!HasExceptionHandlers(kind)) return;
    std::string reportCopy = report, screenShotCopy = screenShot;
    bool continueCopy = canContinue, handledCopy = handled;
    THandlerCall call{kind,       action,         frozen,       exception,   address, threadId,
                      reportCopy, screenShotCopy, continueCopy, handledCopy, false,   false};
    RunHandlers(call);
    const bool needsMainThread = std::any_of(HandlerLists()[kind].begin(), HandlerLists()[kind].end(),
                                             [](const THandlerEntry& e) { return e.NeedsMainThread; });
    if (!call.Handled && !frozen && handlerWindow && needsMainThread) {
        call.MainThreadPass = true;
        // A report holds the main thread: it is let go while it runs the handlers.
        HANDLE mainThread = OpenThreadById(CrashState().MainThreadId, THREAD_SUSPEND_RESUME);
        // ResumeThread lowers the suspend count by only one: with a previous count of 1 the thread
        // runs; with 2 it stays held, the probe times out after 1500 ms, and the fallback pass
        // runs.
        const DWORD previousCount = mainThread ? ResumeThread(mainThread) : static_cast<DWORD>(-1);
        const bool wasSuspended = previousCount != static_cast<DWORD>(-1) && previousCount > 0;
        const bool ran = AskMainThread(call);
        // Not held again (its locks were taken too long), it runs on: the pause's end must not resume it.
        if (wasSuspended && !SuspendThreadGuarded(mainThread)) NoLongerHeldByPause(CrashState().MainThreadId);
        if (mainThread) CloseHandle(mainThread);
        // The fallback pass keeps MainThreadPass true, so it runs only the entries that need the
        // main thread and may run elsewhere.
        if (!ran) {
            call.FallbackPass = true;
            RunHandlers(call);
        }
    }
    // Until here the caller's values stay unchanged, even while handlers are running.
    report = std::move(reportCopy);
    screenShot = std::move(screenShotCopy);
    canContinue = continueCopy;
    handled = handledCopy;
}

void InitHandlerWindow() {
    handlerWindow = GetHandlerWindow();
    handlerMessage = handlerWindow ? AddMessageHandler(HandlerWindowCallback) : 0;
    // If the message could not be registered, the window is cleared, so CallExceptionHandlers
    // skips the main-thread pass.
    if (!handlerMessage) handlerWindow = nullptr;
}

void DoneHandlerWindow() {
    if (handlerMessage) RemoveMessageHandler(HandlerWindowCallback, handlerMessage);
    handlerWindow = nullptr;
    handlerMessage = 0;
}

} // namespace jov
