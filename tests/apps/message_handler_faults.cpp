// An access violation in a handler of a framework window on the main thread reaches the catch point as a
// C++ exception does: first in a real timer's message taken from the queue, then in a message another
// thread sends, delivered inside the main thread's wait for messages. Each is reported as a failure the
// program may go on after, traced from the faulting function; the handler is left, a framework lock its
// skipped frame held is given back, the window answers the next message, and the program ends normally.
// EXPECT_EXIT_CODE 0
// EXPECT_IN_ORDER the timer's handler faults
// EXPECT_IN_ORDER exception class   : JovException
// EXPECT_IN_ORDER exception message : Access violation at address $
// EXPECT_IN_ORDER main thread ($
// EXPECT_IN_ORDER WriteThroughBadPointer
// EXPECT_IN_ORDER fw.Window.windowProc
// EXPECT_IN_ORDER action: continue
// EXPECT_IN_ORDER the lock the timer's handler held is free: yes
// EXPECT_IN_ORDER the window answers after the timer's fault: yes
// EXPECT_IN_ORDER the sent message's handler faults
// EXPECT_IN_ORDER exception message : Access violation at address $
// EXPECT_IN_ORDER main thread ($
// EXPECT_IN_ORDER ReadThroughBadPointer
// EXPECT_IN_ORDER fw.Window.windowProc
// EXPECT_IN_ORDER action: continue
// EXPECT_IN_ORDER the faulting message returned: yes
// EXPECT_IN_ORDER the window answers after the sent message's fault: yes
// EXPECT_SOMEWHERE . Write of address $10.
// EXPECT_SOMEWHERE . Read of address $20.
// EXPECT_NOWHERE action: close
#include "CrashApp.h"
#include "crashreport/catching/jovExceptHandlers.h"
#include "framework/Sync.h"
#include "FrameworkWindow.h"

#include <string>

constinit const jov::CrashSettings jov::ProgramCrashSettings = crashapp::ConsoleSettings();

namespace {

constexpr UINT Answer = WM_APP, Fault = WM_APP + 1;
constexpr LRESULT Answered = 42;
volatile int* volatile writable = reinterpret_cast<int*>(0x10);
const volatile int* volatile readable = reinterpret_cast<int*>(0x20);
volatile int sink = 0;
HANDLE reported = nullptr;
fw::CriticalSection section;

__attribute__((noinline)) void WriteThroughBadPointer() {
    *writable = 1;
    sink = sink + 1;
}

__attribute__((noinline)) void ReadThroughBadPointer() {
    sink = sink + *readable;
}

class FaultingWindow final : public crashapp::MessageOnlyWindow {
public:
    FaultingWindow() : MessageOnlyWindow("CrashAppFaultingWindow") {}

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == Answer) return Answered;
        if (message == Fault) {
            crashapp::Say("the sent message's handler faults");
            ReadThroughBadPointer();
            return Answered;
        }
        return Window::handleMessage(message, wParam, lParam);
    }
    void onTimer(UINT_PTR id) override {
        KillTimer(handle(), id);
        crashapp::Say("the timer's handler faults");
        fw::Lock lock(section);
        WriteThroughBadPointer();
    }
    bool onClose() override {
        PostQuitMessage(0);
        return true;
    }
};

void SayAction(jov::THandlerCall& call) {
    if (call.Action == jov::caContinue) crashapp::Say("action: continue");
    if (call.Action == jov::caClose) crashapp::Say("action: close");
    SetEvent(reported);
}

bool Answers(HWND window) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(window, Answer, 0, 0, SMTO_NORMAL, 30000, &answer) && answer == Answered;
}

DWORD WINAPI TakeTheLock(void*) {
    fw::Lock lock(section);
    return 0;
}

DWORD WINAPI SendFromAnotherThread(void* parameter) {
    const auto window = static_cast<HWND>(parameter);
    if (WaitForSingleObject(reported, 60000) != WAIT_OBJECT_0) return 1;
    HANDLE taker = CreateThread(nullptr, 0, TakeTheLock, nullptr, 0, nullptr);
    crashapp::Say(std::string("the lock the timer's handler held is free: ") +
                  (taker && WaitForSingleObject(taker, 10000) == WAIT_OBJECT_0 ? "yes" : "no"));
    crashapp::Say(std::string("the window answers after the timer's fault: ") +
                  (Answers(window) ? "yes" : "no"));
    DWORD_PTR ignored;
    const bool returned = SendMessageTimeoutA(window, Fault, 0, 0, SMTO_NORMAL, 60000, &ignored);
    crashapp::Say(std::string("the faulting message returned: ") + (returned ? "yes" : "no"));
    crashapp::Say(std::string("the window answers after the sent message's fault: ") +
                  (Answers(window) ? "yes" : "no"));
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}

} // namespace

int main() {
    reported = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    jov::AddExceptionHandler(jov::hkAction, SayAction);
    FaultingWindow window;
    // A timer without a procedure of its own: the system would swallow a fault inside one.
    SetTimer(window.handle(), 1, 10, nullptr);
    HANDLE sender = CreateThread(nullptr, 0, SendFromAnotherThread, window.handle(), 0, nullptr);
    if (!sender) return 3;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    WaitForSingleObject(sender, INFINITE);
    CloseHandle(sender);
    window.destroy();
    return 0;
}
