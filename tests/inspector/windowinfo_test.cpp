// Window objects and window helpers on windows of our own in the test desktop.
#include "Functions.h"
#include "InfoObjects.h"
#include "WindowText.h"
#include "framework/Application.h"
#include "framework/Handles.h"
#include "helpers/ChildProcess.h"
#include "support/ImportPatch.h"

#include "helpers/ValuePrinter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using fw::Value;

// Cuts the handle to 32 bits, the form in which the window properties report handles, so expected
// and read values compare equal.
Value handleValue(HWND wnd) {
    return Value::UInt32(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(wnd)));
}

// Counts WM_APP messages that reach testProc. BlinkRedrawAndDelay resets it and checks that the
// delay dispatched the one message it posted.
int postedSeen = 0;

LRESULT CALLBACK testProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) ++postedSeen;
    return DefWindowProcA(wnd, msg, wParam, lParam);
}

// A registered class with extra bytes and icons, destroyed windows and class at the end.
class Windows : public ::testing::Test {
protected:
    static constexpr const char* ClassName = "OstrelTestWindow";
    ATOM atom = 0;
    HWND top = nullptr, child = nullptr, grandchild = nullptr, owned = nullptr;

    // The class values set here (4 class bytes, 8 window bytes, CS_DBLCLKS | CS_HREDRAW, the
    // application and warning icons) are the ones PropertiesOfOurOwnWindows reads back. The
    // windows are: a top-level window at (10, 20) sized 300 by 200, a child with ID 42, a
    // grandchild with ID -5, and a popup that top owns.
    void SetUp() override {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_HREDRAW;
        wc.lpfnWndProc = testProc;
        wc.cbClsExtra = 4;
        wc.cbWndExtra = 8;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
        wc.hIconSm = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WARNING));
        wc.lpszClassName = ClassName;
        atom = RegisterClassExA(&wc);
        ASSERT_NE(atom, 0);
        top = CreateWindowExA(0, ClassName, "Test Caption", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr,
                              nullptr, wc.hInstance, nullptr);
        child = CreateWindowExA(0, ClassName, "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top,
                                reinterpret_cast<HMENU>(42), wc.hInstance, nullptr);
        grandchild = CreateWindowExA(0, ClassName, "grandchild", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, child,
                                     reinterpret_cast<HMENU>(-5), wc.hInstance, nullptr);
        owned = CreateWindowExA(WS_EX_TOOLWINDOW, ClassName, "owned", WS_POPUP, 0, 0, 50, 50, top, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_TRUE(top && child && grandchild && owned);
    }
    // Destroying top also destroys child and grandchild, so only owned and top are destroyed here.
    // Tests that destroy owned themselves set it to null so it is not destroyed twice. The class
    // can be unregistered only once its windows are gone.
    void TearDown() override {
        for (HWND w : {owned, top})
            if (w) DestroyWindow(w);
        UnregisterClassA(ClassName, GetModuleHandleA(nullptr));
    }
};

TEST_F(Windows, PropertiesOfOurOwnWindows) {
    TWindowInfoObject info(top);
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    const Value module = handleValue(reinterpret_cast<HWND>(GetModuleHandleA(nullptr)));
    struct Case {
        const char* property;
        Value expected;
    } cases[] = {
        {"Handle", handleValue(top)},
        {"WindowText", Value("Test Caption")},
        {"ControlID", Value::Int32(0)},
        {"ExtWindowStyle", Value::UInt32(GetWindowLongA(top, GWL_EXSTYLE))},
        {"WindowStyle", Value::UInt32(GetWindowLongA(top, GWL_STYLE))},
        {"ClassName", Value(ClassName)},
        {"ClassAtom", Value::UInt32(atom)},
        {"ClassBytes", Value::UInt32(4)},
        {"WindowBytes", Value::UInt32(8)},
        {"ClassStyle", Value::UInt32(CS_DBLCLKS | CS_HREDRAW)},
        {"ClassInstanceHandle", module},
        {"InstanceHandle", module},
        {"ClassModule", Value(std::string(exe))},
        {"ProcessID", Value::UInt32(GetCurrentProcessId())},
        {"ThreadID", Value::UInt32(GetCurrentThreadId())},
        {"Unicode", Value::Bool(false)},
        {"ParentWindow", handleValue(GetDesktopWindow())},
        {"OwnerWindow", Value("(None)")},
        {"MenuHandle", Value("(None)")},
        {"WndProc", Value::UInt32(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(&testProc)))},
        {"ClassWndProc", Value::UInt32(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(&testProc)))},
    };
    // The table must list exactly as many properties as the object reports, so a property added
    // without a case fails here.
    EXPECT_EQ(std::size(cases), info.Properties().size());
    for (const Case& c : cases) EXPECT_EQ(info.ReadProperty(c.property), c.expected) << c.property;

    // Control IDs come from the HMENU passed at creation. The -5 shows that the ID is read as
    // signed.
    EXPECT_EQ(TWindowInfoObject(child).ReadControlID(), Value::Int32(42));
    EXPECT_EQ(TWindowInfoObject(grandchild).ReadControlID(), Value::Int32(-5));
    EXPECT_EQ(TWindowInfoObject(child).ReadParentWindow(), handleValue(top));
    // owned was created with top as its parent argument but with WS_POPUP, so top becomes its
    // owner and its parent reads as the desktop window.
    EXPECT_EQ(TWindowInfoObject(owned).ReadOwnerWindow(), handleValue(top));
    EXPECT_EQ(TWindowInfoObject(owned).ReadParentWindow(), handleValue(GetDesktopWindow()));
    EXPECT_EQ(TWindowInfoObject(owned).ReadExtWindowStyle(), Value::UInt32(WS_EX_TOOLWINDOW));
    // A genuine 0 reads as 0, whatever error the thread had before.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(TWindowInfoObject(child).ReadExtWindowStyle(), Value::UInt32(0));

    // The desktop window's class name reads with " (Desktop)" appended. The length check makes
    // sure a real name comes before the suffix.
    std::string desktopClass = TWindowInfoObject(GetDesktopWindow()).ReadClassName().toText();
    EXPECT_GT(desktopClass.size(), 10u);
    EXPECT_EQ(desktopClass.substr(desktopClass.size() - 10), " (Desktop)");
}

// Patched in for OpenProcess. It fails with ERROR_ACCESS_DENIED, as OpenProcess does for a process
// the caller may not open.
HANDLE WINAPI GuardedProcess(DWORD, BOOL, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

// The test fills this with the 8.3 form of its own executable path before ShortModuleName is
// patched in.
char shortModulePath[MAX_PATH];

// Patched in for GetModuleFileNameExA. It copies shortModulePath into the caller's buffer, cut to
// size with its terminator, and returns the copied length.
DWORD WINAPI ShortModuleName(HANDLE, HMODULE, LPSTR path, DWORD size) {
    lstrcpynA(path, shortModulePath, static_cast<int>(size));
    return static_cast<DWORD>(lstrlenA(path));
}

// The class's module as the owner's process names it: not at all when that process is guarded, in the
// long form when the process gives the short one.
TEST_F(Windows, ClassModuleOfAGuardedProcessAndOfAShortPath) {
    TWindowInfoObject info(top);
    const Value module = handleValue(reinterpret_cast<HWND>(GetModuleHandleA(nullptr)));
    {
        // While guarded lives, the class module cannot be named and reads "(Unavailable)". The
        // class instance handle is still read in full.
        ImportPatch guarded("kernel32.dll", "OpenProcess", reinterpret_cast<void*>(&GuardedProcess));
        ASSERT_TRUE(guarded.installed());
        EXPECT_EQ(info.ReadClassModule(), Value("(Unavailable)"));
        EXPECT_EQ(info.ReadClassInstanceHandle(), module);
    }
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // This needs a short name that differs from the long path. Where short names are not made,
    // GetShortPathNameA returns the long path and the assert below stops the test.
    ASSERT_NE(GetShortPathNameA(exe, shortModulePath, MAX_PATH), 0u);
    ASSERT_STRNE(shortModulePath, exe) << "the test's own file name is longer than 8.3";
    ImportPatch shortName("psapi.dll", "GetModuleFileNameExA", reinterpret_cast<void*>(&ShortModuleName));
    ASSERT_TRUE(shortName.installed());
    // The short path the patched call returns must be expanded back to exactly the long path
    // GetModuleFileNameA gives.
    EXPECT_EQ(info.ReadClassModule(), Value(std::string(exe)));
}

TEST_F(Windows, IconsAndRectangles) {
    HICON classBig = reinterpret_cast<HICON>(GetClassLongPtrA(top, GCLP_HICON));
    HICON own = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_QUESTION));
    // Only a small icon of the window's own is set, so the big icon must fall back to the class's
    // icon.
    SendMessageA(top, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(own));
    TWindowInfoObject info(top);
    EXPECT_EQ(info.GetSmallIcon(), own);
    EXPECT_EQ(info.GetBigIcon(), classBig); // no icon of its own: the class's
    EXPECT_EQ(info.GetSmallIcon(), own);    // from the cache

    RECT r, expected;
    info.GetWindowRect(r);
    ::GetWindowRect(top, &expected);
    EXPECT_TRUE(EqualRect(&r, &expected));
    info.GetClientRect(r);
    ::GetClientRect(top, &expected);
    EXPECT_TRUE(EqualRect(&r, &expected));
    // GetNormalRect gives the restored placement: the creation position (10, 20) plus the size 300
    // by 200 gives right 310 and bottom 220.
    info.GetNormalRect(r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
}

TEST_F(Windows, DeadHandleGivesPlaceholders) {
    // The handle stays in info after the window is gone. owned is cleared first so TearDown does
    // not destroy it a second time.
    HWND dead = owned;
    DestroyWindow(owned);
    owned = nullptr;
    TWindowInfoObject info(dead);
    for (const char* name :
         {"WndProc", "WindowStyle", "ExtWindowStyle", "ClassAtom", "ClassBytes", "ClassModule",
          "ClassWndProc", "ClassInstanceHandle", "WindowBytes", "InstanceHandle"})
        EXPECT_EQ(info.ReadProperty(name), Value("(Unavailable)")) << name;
    EXPECT_EQ(info.ReadWindowText(), Value("<SendMessage failed>"));
    EXPECT_EQ(info.ReadProcessID(), Value::UInt32(0));
    EXPECT_EQ(info.ReadThreadID(), Value::UInt32(0));
    EXPECT_EQ(info.ReadClassName(), Value(""));
    EXPECT_EQ(info.GetBigIcon(), nullptr);
    EXPECT_EQ(info.GetSmallIcon(), nullptr);
}

// Times one window-text read.
DWORD timedRead(HWND wnd, Value& text) {
    // The unsigned subtraction of GetTickCount values still gives the right elapsed milliseconds
    // if the counter wraps between the two reads.
    DWORD start = GetTickCount();
    text = TWindowInfoObject(wnd).ReadWindowText();
    return GetTickCount() - start;
}

// A window of this process on a thread of its own, which notes the messages a text read sends it.
class NotingWindow {
public:
    // The window belongs to the owner thread, so sends from the test thread cross threads and are
    // answered by that thread's message loop. ready_ already exists from its member initializer
    // when the thread starts. The constructor waits up to 5 s for it before reading the window's
    // thread id.
    NotingWindow() {
        owner_ = std::thread([this] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "OstrelNotingWindow";
            RegisterClassA(&wc);
            wnd = CreateWindowExA(0, wc.lpszClassName, "noted", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
            SetEvent(ready_);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
            DestroyWindow(wnd);
        });
        WaitForSingleObject(ready_, 5000);
        threadId_ = GetWindowThreadProcessId(wnd, nullptr);
    }
    // WM_QUIT makes GetMessageA return 0, which ends the loop. The thread then destroys the
    // window, and join waits for that.
    ~NotingWindow() {
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        owner_.join();
        CloseHandle(ready_);
    }
    HWND wnd = nullptr;
    // Static because Proc is a plain callback with no object to reach. Entries pile up across
    // instances.
    static inline std::vector<UINT> noted;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // WM_NULL is recorded too, so a probe sent before the text read would show up in the list
        // that the test compares.
        if (msg == WM_NULL || msg == WM_GETTEXTLENGTH || msg == WM_GETTEXT) noted.push_back(msg);
        return DefWindowProcA(wnd, msg, wParam, lParam);
    }
    HANDLE ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD threadId_ = 0;
    std::thread owner_;
};

TEST(HungWindows, TextReadAsksTwoMessagesAndWaitsAtMostTheirTimeOuts) {
    {
        NotingWindow noting;
        std::string text;
        EXPECT_EQ(ReadWindowText(noting.wnd, text), WindowTextResult::Ok);
        EXPECT_EQ(text, "noted");
        // Exactly the length request followed by the text request, with nothing sent before them.
        EXPECT_EQ(NotingWindow::noted, (std::vector<UINT>{WM_GETTEXTLENGTH, WM_GETTEXT}));
    }

    // One of this process, on a thread that stops answering.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HWND hung = nullptr;
    // The thread creates the window and then sleeps 2.5 s without pumping, so every send to the
    // window waits until the sleep ends.
    std::thread owner([&] {
        hung =
            CreateWindowExA(0, "STATIC", "hung", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetEvent(ready);
        Sleep(2500);
        DestroyWindow(hung);
    });
    WaitForSingleObject(ready, 5000);
    Value text;
    DWORD elapsed = timedRead(hung, text);
    EXPECT_EQ(text, Value("<SendMessage timed out>"));
    // The 600 to 1600 ms bounds bracket the read's time-outs, far below the 2.5 s the window stays
    // silent.
    EXPECT_GE(elapsed, 600u);
    EXPECT_LE(elapsed, 1600u);
    // join waits out the rest of the sleep and the window's destruction.
    owner.join();
    CloseHandle(ready);

    // Of other processes: one that never answers at all, one that answers the length but takes its time
    // over the text. Each costs at most the time-outs of the two messages.
    struct Case {
        const char* mode;
        const char* className;
    } cases[] = {{"window", "OstrelHungWindow"}, {"slowtext", "OstrelSlowText"}};
    for (const Case& c : cases) {
        SleeperProcess child(c.mode);
        ASSERT_TRUE(child.started());
        HWND other = nullptr;
        // Polls up to 100 times at 50 ms, about 5 s, for the child's window class to appear.
        for (int i = 0; i < 100 && !other; ++i, Sleep(50)) other = FindWindowA(c.className, nullptr);
        ASSERT_NE(other, nullptr) << c.mode;
        elapsed = timedRead(other, text);
        EXPECT_EQ(text, Value("<SendMessage timed out>")) << c.mode;
        EXPECT_GE(elapsed, 600u) << c.mode;
        EXPECT_LE(elapsed, 1600u) << c.mode;
        if (std::string(c.mode) != "window") continue;
        // A search by text passes it by within the same limit.
        DWORD start = GetTickCount();
        // A text condition forces the search to ask the hung window for its text, and it must give
        // up within the same bound. With no text, as on the next line, the match is by class
        // alone.
        EXPECT_EQ(EmulateFindWindowEx(nullptr, nullptr, c.className, "ostrel hung window"), nullptr);
        EXPECT_LE(GetTickCount() - start, 1600u);
        EXPECT_EQ(EmulateFindWindowEx(nullptr, nullptr, c.className, nullptr), other);
        // Once the system counts it as hung, the search (run on every typed character) costs it nothing.
        for (int i = 0; i < 300 && !IsHungAppWindow(other); ++i) Sleep(50);
        ASSERT_TRUE(IsHungAppWindow(other));
        start = GetTickCount();
        EXPECT_EQ(EmulateFindWindowEx(nullptr, nullptr, c.className, "ostrel hung window"), nullptr);
        EXPECT_LE(GetTickCount() - start, 300u);
    }
}

// System icons loaded with a null instance come back as shared handles, so they compare equal to
// what a window or class reports.
const HICON classBig = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
const HICON classSmall = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WARNING));
const HICON ownBig = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_QUESTION));

// Answers only the big-icon request itself. A small-icon request goes to DefWindowProcA, and since
// the window has no small icon of its own, it falls back to classSmall.
LRESULT CALLBACK ownBigIconProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETICON && wParam == ICON_BIG) return reinterpret_cast<LRESULT>(ownBig);
    return DefWindowProcA(wnd, msg, wParam, lParam);
}

TEST(HungWindows, IconsFallBackToTheClassWithinTheTimeOut) {
    // A window of this process whose thread stops answering until released, with class icons and a big
    // icon of its own.
    fw::Handle ready(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HWND wnd = nullptr;
    // The thread sets ready and then waits up to 20 s for release before it pumps, so WM_GETICON
    // sends from the test thread time out until then.
    std::thread owner([&] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ownBigIconProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hIcon = classBig;
        wc.hIconSm = classSmall;
        wc.lpszClassName = "OstrelHungIcons";
        RegisterClassExA(&wc);
        wnd = CreateWindowExA(0, wc.lpszClassName, "icons", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
        SetEvent(ready.get());
        WaitForSingleObject(release.get(), 20000);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        DestroyWindow(wnd);
        UnregisterClassA(wc.lpszClassName, wc.hInstance);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready.get(), 5000));
    TWindowInfoObject info(wnd);
    const DWORD start = GetTickCount();
    // The small-icon request times out and falls back to the class's small icon within 1600 ms.
    EXPECT_EQ(info.GetSmallIcon(), classSmall);
    EXPECT_LE(GetTickCount() - start, 1600u);
    EXPECT_EQ(info.BigIcon, -1) << "the big icon is still to be asked";
    SetEvent(release.get());
    // Once released, the owner thread pumps and answers with ownBig. The small icon stays the
    // cached class icon.
    EXPECT_EQ(info.GetBigIcon(), ownBig);
    EXPECT_EQ(info.GetSmallIcon(), classSmall);
    PostThreadMessageA(GetWindowThreadProcessId(wnd, nullptr), WM_QUIT, 0, 0);
    owner.join();
}

// The LPARAM carries the vector to fill. Returning TRUE keeps the enumeration going.
BOOL CALLBACK collectWindow(HWND wnd, LPARAM windows) {
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(wnd);
    return TRUE;
}

TEST_F(Windows, EveryPropertyOfEveryTopLevelWindowReads) {
    std::vector<HWND> windows;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&windows));
    ASSERT_FALSE(windows.empty());
    for (HWND w : windows) {
        TWindowInfoObject info(w);
        // Covers windows of other processes, and windows that may close during the loop. No
        // property read on any of them may throw.
        for (const TPropertyInfo& p : info.Properties()) EXPECT_NO_THROW(info.Read(p)) << p.Name;
    }
}

TEST_F(Windows, EmulateFindWindowEx) {
    // With every argument null, the search gives the first top-level window, which is the
    // desktop's first child.
    EXPECT_EQ(EmulateFindWindowEx(nullptr, nullptr, nullptr, nullptr),
              GetWindow(GetDesktopWindow(), GW_CHILD));
    EXPECT_EQ(EmulateFindWindowEx(nullptr, nullptr, ClassName, "Test Caption"), top);
    // Both class and text match only in exact letter case, so a lowered class name or caption
    // finds nothing.
    EXPECT_EQ(EmulateFindWindowEx(nullptr, nullptr, "ostreltestwindow", "Test Caption"), nullptr);
    EXPECT_EQ(EmulateFindWindowEx(nullptr, nullptr, ClassName, "test caption"), nullptr);
    EXPECT_EQ(EmulateFindWindowEx(top, nullptr, ClassName, nullptr), child);
    EXPECT_EQ(EmulateFindWindowEx(top, nullptr, nullptr, "grandchild"), nullptr); // not a direct child
    EXPECT_EQ(EmulateFindWindowEx(child, nullptr, nullptr, "grandchild"), grandchild);
    EXPECT_EQ(EmulateFindWindowEx(top, child, nullptr, nullptr), nullptr); // nothing after the only child
    HWND second =
        CreateWindowExA(0, ClassName, "child", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    // The search resumes after child and finds the second window with the same class and text.
    EXPECT_EQ(EmulateFindWindowEx(top, child, ClassName, "child"), second);
    EXPECT_EQ(EmulateFindWindowEx(owned, nullptr, nullptr, nullptr), nullptr); // no children at all
    HWND dead = second;
    DestroyWindow(second);
    // A destroyed parent has no children to return.
    EXPECT_EQ(EmulateFindWindowEx(dead, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, ParseWindowHandle) {
    // Handles are parsed in the default display format, "$" and hex digits.
    char typed[16];
    // typed is "$" followed by the eight hex digits of top's handle.
    wsprintfA(typed, "$%08X", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(top)));
    // Wider than a handle, with the window's handle as its low half.
    const std::string wide = std::string("$1") + (typed + 1);
    // askMessage passes a message buffer. Without one, errors are still flagged but message stays
    // empty.
    struct Case {
        std::string text;
        bool askMessage;
        bool error;
        std::uint32_t value;
        std::string message;
    } cases[] = {
        {typed, true, false, static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(top)), ""},
        {"<no window found>", true, true, 0, "No such window found"},
        {"12x", true, true, 0, "\"12x\" is not a valid Handle-Value"},
        {"12x", false, true, 0, ""},
        {"(None)", false, false, 0, ""},
        {"(None)", true, true, 0, "No such window found"},
        {"$7FFFFFF0", false, false, 0x7FFFFFF0u, ""},
        {"$7FFFFFF0", true, true, 0x7FFFFFF0u, "No such window found"},
        {"$FFFFFFFF", false, false, 0xFFFFFFFFu, ""},
        {wide, true, true, 0, "\"" + wide + "\" is not a valid Handle-Value"},
        {wide, false, true, 0, ""},
    };
    for (const Case& c : cases) {
        bool error = false;
        std::string message;
        EXPECT_EQ(ParseWindowHandle(c.text, error, c.askMessage ? &message : nullptr), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
}

TEST_F(Windows, BlinkRedrawAndDelay) {
    ShowWindow(top, SW_SHOWNOACTIVATE);
    postedSeen = 0;
    PostMessageA(top, WM_APP, 0, 0);
    DWORD start = GetTickCount();
    // Pumps messages for at least 100 ms, so the WM_APP posted just before is dispatched and
    // postedSeen reaches 1.
    DelayWithMessages(100);
    EXPECT_GE(GetTickCount() - start, 100u);
    EXPECT_EQ(postedSeen, 1); // messages keep flowing meanwhile

    start = GetTickCount();
    BlinkWindow(top);
    // Blinking a live window lasts at least 350 ms. A dead one must return in under 300 ms.
    EXPECT_GE(GetTickCount() - start, 350u);
    RedrawWindowFull(top);
    HWND dead = owned;
    DestroyWindow(owned);
    owned = nullptr;
    start = GetTickCount();
    BlinkWindow(dead); // nothing to blink
    EXPECT_LT(GetTickCount() - start, 300u);

    // A program closed during a blink still ends: the quit is not lost in the wait.
    PostQuitMessage(0);
    DelayWithMessages(20);
    EXPECT_TRUE(fw::application().terminated());
}

} // namespace
