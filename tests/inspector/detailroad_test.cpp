// A detail window of the real program, driven from outside with the mouse and the keyboard.
#include "controls/NonClientMetrics.h"
#include "core/CaptionLayout.h"
#include "support/Cursor.h"
#include "support/ProgramDriver.h"
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using testing_support::GuiThreadState;
using testing_support::Hex;
using testing_support::Program;
using testing_support::WaitFor;

const DWORD timeout = testing_support::programTimeout;
const int cmProperties = 104;

class DetailRoad : public testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::WriteProgramSettings(); }
};

// A caption button's middle, in screen coordinates, of a detail window (minimize and close buttons).
POINT CaptionButtonPoint(HWND window, core::CaptionButtonKind kind) {
    RECT w;
    GetWindowRect(window, &w);
    const NONCLIENTMETRICSA metrics = ReadNonClientMetrics();
    const core::CaptionMetrics m{GetSystemMetrics(SM_CXFRAME), metrics.iCaptionWidth, metrics.iCaptionHeight};
    const core::LayoutRect r = core::CaptionButtonRect(
        kind, core::ButtonBit(core::cbMinimize) | core::ButtonBit(core::cbClose), w.right - w.left, m);
    return {w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2};
}

// The main form's detail window, opened through its row in the window list.
HWND OpenMainFormDetails(Program& p, HWND list) {
    for (int i = 0; i < Program::Rows(list); ++i)
        if (p.Cell(list, i, 0) == Hex(reinterpret_cast<UINT_PTR>(p.main))) {
            p.Focus(list, i);
            PostMessageA(list, WM_COMMAND, MAKEWPARAM(cmProperties, 0), 0);
            return p.ostrel.waitWindow("TInfoForm", "1 Window Info", timeout);
        }
    return nullptr;
}

// Shows a page of a detail window as a click on its tab does.
bool ShowPage(Program& p, HWND details, int page) {
    HWND tabs = FindWindowExA(details, nullptr, WC_TABCONTROLA, nullptr);
    testing_support::Remote remote(p.ostrel.id(), sizeof(RECT));
    RECT tab{};
    if (!SendMessageA(tabs, TCM_GETITEMRECT, page, reinterpret_cast<LPARAM>(remote.at(0)))) return false;
    remote.read(0, &tab, sizeof tab);
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    PostMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(tabs, WM_LBUTTONUP, 0, at);
    return WaitFor([&] { return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == page; });
}

// A press on a button that the user thinks better of: released off it, inside the window or below it.
// Esc then closes the window, whichever window was active before the press.
TEST_F(DetailRoad, EscClosesTheWindowAfterAPressOnAButtonWasReleasedOffIt) {
    Program p;
    ASSERT_TRUE(p.main);
    HWND list = p.OpenList(0, "1 Window List");
    ASSERT_TRUE(list);
    enum Press { RefreshButton, CloseButton, MinimizeButton, CoderButton };
    const char* const names[] = {"Refresh", "close", "minimize", "FindWindow-Coder"};
    const struct {
        Press press;
        bool listActive; // the window list was the active window when the press came
        bool below;      // released below the window's bottom edge, not inside it
    } cases[] = {{RefreshButton, false, false}, {CloseButton, true, false}, {MinimizeButton, true, false},
                 {CloseButton, false, false},   {CoderButton, false, true}, {CoderButton, true, true},
                 {RefreshButton, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << names[c.press] << " button" << (c.listActive ? ", the list active" : "")
                     << (c.below ? ", released below the window" : ""));
        HWND details = OpenMainFormDetails(p, list);
        ASSERT_TRUE(details);
        // Apart, so that the active one covers nothing of the other.
        SetWindowPos(list, nullptr, 0, 660, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(details, nullptr, 300, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const int windowsPage = 3;
        if (c.press == CoderButton) {
            ASSERT_TRUE(ShowPage(p, details, windowsPage));
        }
        HWND active = c.listActive ? list : details;
        SetForegroundWindow(active);
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == active; }));

        RECT client, window;
        GetClientRect(details, &client);
        GetWindowRect(details, &window);
        POINT off{client.right / 2, client.bottom / 2};
        ClientToScreen(details, &off);
        if (c.below) off.y = window.bottom + 30;
        POINT on{};
        if (c.press == RefreshButton || c.press == CoderButton) {
            RECT r;
            GetWindowRect(FindWindowExA(details, nullptr, "Button", names[c.press]), &r);
            on = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        } else {
            on = CaptionButtonPoint(details, c.press == CloseButton ? core::cbClose : core::cbMinimize);
        }
        // The real mouse: only a press the system delivers activates as a user's does. Press and release
        // each carry their move: under Wine a move of its own could be put back by an earlier move's echo.
        ASSERT_TRUE(SendLeftButton(MOUSEEVENTF_LEFTDOWN, &on));
        ASSERT_TRUE(WaitFor([&] { return GuiThreadState(details).hwndCapture; }, 5000)) << "the press arrived";
        ASSERT_TRUE(SendLeftButton(MOUSEEVENTF_LEFTUP, &off));
        EXPECT_TRUE(WaitFor([&] { return !GuiThreadState(details).hwndCapture; }, 5000)) << "the release arrived";
        p.WaitIdle();
        ASSERT_TRUE(IsWindow(details) && !IsIconic(details))
            << "the press released off its button did nothing";

        const GUITHREADINFO keys = GuiThreadState(details);
        EXPECT_EQ(details, keys.hwndActive) << "the press activated the window";
        const HWND target = keys.hwndFocus ? keys.hwndFocus : keys.hwndActive;
        PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(details); }, 10000));
        if (IsWindow(details)) PostMessageA(details, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(details); }));
    }
}

BOOL CALLBACK CollectDirectChild(HWND child, LPARAM param) {
    auto& children = *reinterpret_cast<std::vector<HWND>*>(param);
    if (GetAncestor(child, GA_PARENT) == children.front()) children.push_back(child);
    return TRUE;
}

// "FindWindow-Coder" opens the code generator on the child window the tree has focused: the first by
// handle.
TEST_F(DetailRoad, FindWindowCoderOpensTheGeneratorOnTheFocusedChildWindow) {
    const int cmFindWndCoder = 152;
    Program p;
    ASSERT_TRUE(p.main);
    HWND list = p.OpenList(0, "1 Window List");
    ASSERT_TRUE(list);
    HWND details = OpenMainFormDetails(p, list);
    ASSERT_TRUE(details);
    std::vector<HWND> children{p.main};
    EnumChildWindows(p.main, CollectDirectChild, reinterpret_cast<LPARAM>(&children));
    ASSERT_GT(children.size(), 1u);
    const HWND first = *std::min_element(children.begin() + 1, children.end());

    PostMessageA(details, WM_COMMAND, MAKEWPARAM(cmFindWndCoder, BN_CLICKED), 0);
    HWND generator = p.ostrel.waitWindow("#32770", "1 FindWindow-Code-Generator", timeout);
    ASSERT_TRUE(generator);
    EXPECT_EQ(Hex(reinterpret_cast<UINT_PTR>(first)),
              testing_support::Text(FindWindowExA(generator, nullptr, "Edit", nullptr)));
    PostMessageA(generator, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(generator); }));
}

} // namespace
