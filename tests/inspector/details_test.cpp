// The detail windows on real windows, filled from our own windows, the running system and fake WMI.
#include "ConstVars.h"
#include "FormatConsts.h"
#include "Info_Form.h"
#include "ModuleInfo.h"
#include "ProcessInfo.h"
#include "ServiceInfo.h"
#include "SplashScreen.h"
#include "ThreadInfo.h"
#include "WindowInfo.h"
#include "fakes/FakeMessageBoxes.h"
#include "helpers/ChildProcess.h"
#include "framework/Application.h"
#include "framework/ComPtr.h"
#include "framework/OleException.h"
#include "framework/Wmi.h"
#include "support/ListFakes.h"
#include "support/Screenshot.h"
#include <gtest/gtest.h>
#include <wbemcli.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {

// Reads at most 1023 characters; a longer text comes back cut short.
std::string TextOf(HWND control) {
    char text[1024] = {};
    GetWindowTextA(control, text, sizeof text);
    return text;
}

// Reads each line with a 256-byte buffer, in list order.
std::vector<std::string> ListBoxItems(HWND list) {
    std::vector<std::string> items;
    for (int i = 0, n = int(SendMessageA(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
        char text[256] = {};
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

// The number formats the program reads through BindNumberFormats in SetUpTestSuite. Tests change
// them to check reformatting, and TearDown puts the defaults back.
std::uint8_t intFormat = FormatDollarHex, parseFormat = FormatCurrent;

// Records what links and buttons open instead of opening it.
struct OpenedRecorder {
    // The openers in place before this recorder, restored by the destructor so later tests open
    // normally again.
    TDetailOpeners saved = DetailOpeners();
    std::vector<std::pair<TListTypes, std::string>> opened;
    // Replaces the four openers (window, process, thread, module path) with lambdas that record
    // the list kind and the key as text. The order matches the kinds recorded: ltWindows,
    // ltProcesses, ltThreads, ltModules.
    OpenedRecorder() {
        DetailOpeners() = {
            [this](HWND w) { opened.emplace_back(ltWindows, std::to_string(reinterpret_cast<UINT_PTR>(w))); },
            [this](DWORD id) { opened.emplace_back(ltProcesses, std::to_string(id)); },
            [this](DWORD id) { opened.emplace_back(ltThreads, std::to_string(id)); },
            [this](const std::string& path) { opened.emplace_back(ltModules, path); },
        };
    }
    // Restores the openers; the recorder must not outlive the test, because each lambda captures
    // this.
    ~OpenedRecorder() { DetailOpeners() = saved; }
};

// Closes, from a thread of its own, every dialog of this process that appears while it lives: what the
// shell shows runs its own loop, modal on the thread that asked for it (Wine) or on a thread of its own.
class ShellDialogCloser {
public:
    // The dialogs visible before construction are put into seen_ before the thread starts, so only
    // new ones get closed. The thread then owns seen_ alone and checks every 20 ms until stop_ is
    // set.
    ShellDialogCloser() {
        EnumWindows(&Collect, reinterpret_cast<LPARAM>(&seen_));
        thread_ = std::thread([this] {
            while (!stop_) {
                std::set<HWND> dialogs;
                EnumWindows(&Collect, reinterpret_cast<LPARAM>(&dialogs));
                for (HWND dialog : dialogs)
                    if (seen_.insert(dialog).second) {
                        // Cancel is posted, not sent, so a dialog that is running its own modal
                        // loop is not waited on.
                        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                        // Counts distinct dialogs; a dialog already in seen_ is never counted or
                        // cancelled twice.
                        ++closed_;
                    }
                Sleep(20);
            }
        });
    }
    // Joins the thread before the members go away, because the thread reads seen_, stop_ and
    // closed_.
    ~ShellDialogCloser() {
        stop_ = true;
        thread_.join();
    }
    int Closed() const { return closed_; }

private:
    // Collects only visible windows of this process whose class is the dialog class "#32770". A
    // 16-byte buffer is enough for that name.
    static BOOL CALLBACK Collect(HWND hwnd, LPARAM dialogs) {
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        char className[16] = {};
        GetClassNameA(hwnd, className, sizeof className);
        if (process == GetCurrentProcessId() && IsWindowVisible(hwnd) && std::string(className) == "#32770")
            reinterpret_cast<std::set<HWND>*>(dialogs)->insert(hwnd);
        return TRUE;
    }
    std::set<HWND> seen_;
    std::atomic<bool> stop_{false};
    std::atomic<int> closed_{0};
    std::thread thread_;
};

class Details : public ::testing::Test {
protected:
    // One program settings object is shared by the whole suite. The splash form is dropped and
    // default column lists are set before any form is built.
    static void SetUpTestSuite() {
        fw::application().initialize(GetModuleHandleA(nullptr));
        OstrelSettings = new TOSTREL_Settings;
        OstrelSettings->SplashForm.reset();
        OstrelSettings->ColumnSettings = DefaultColumnLists();
        BindNumberFormats(&intFormat, &parseFormat);
    }
    static void TearDownTestSuite() {
        delete OstrelSettings;
        OstrelSettings = nullptr;
    }
    // Undoes the format changes that some tests make, so every test starts in dollar-hex display.
    void TearDown() override {
        intFormat = FormatDollarHex;
        parseFormat = FormatCurrent;
    }
    // Shows a form on the screen and saves a picture of it.
    static void Picture(TInfoForm& form, const char* name) {
        // Moves the form to 40,40 and keeps its current width and height, so every picture has the
        // same origin.
        form.setBounds(40, 40, form.bounds().right - form.bounds().left,
                       form.bounds().bottom - form.bounds().top);
        form.show();
        SetForegroundWindow(form.handle());
        RedrawWindow(form.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Pumps messages so the form is painted before the screenshot is taken.
        PumpUntil([&] { return IsWindowVisible(form.handle()) != FALSE; }, 2000);
        EXPECT_TRUE(testing_support::SaveScreenshotPng(name));
    }
    // New fake sources for each test. Tests add WMI objects to them or replace parts before
    // building a form.
    FakeSources sources;
};

// As a click on the page's tab does.
void ClickTab(TInfoForm& form, int page) {
    // The tab control lives in this process, so TCM_GETITEMRECT can write straight into a local
    // RECT.
    HWND tabs = FindWindowExA(form.handle(), nullptr, WC_TABCONTROLA, nullptr);
    RECT tab{};
    SendMessageA(tabs, TCM_GETITEMRECT, page, reinterpret_cast<LPARAM>(&tab));
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    // Press and release at the tab's middle, in the tab control's client coordinates, are posted
    // so the control handles them as a click. PumpUntil then waits up to 5 s for the form to
    // report the page.
    PostMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(tabs, WM_LBUTTONUP, 0, at);
    PumpUntil([&] { return form.ActivePage() == page; }, 5000);
}

// The texts of the visible controls of a window that lie on the same row as `control`, right of it.
struct RowSearch {
    // The control whose row is searched; it is itself left out of the results.
    HWND control;
    // The control's rectangle in screen coordinates. A candidate counts when it starts at or right
    // of the right edge and overlaps it vertically.
    RECT at;
    std::vector<std::string> texts;
};

// Called for every descendant that EnumChildWindows reports; hidden ones are skipped. Rectangles
// are compared in screen coordinates.
BOOL CALLBACK CollectRightOf(HWND child, LPARAM param) {
    auto& search = *reinterpret_cast<RowSearch*>(param);
    RECT r;
    GetWindowRect(child, &r);
    if (child != search.control && IsWindowVisible(child) && r.left >= search.at.right &&
        r.top < search.at.bottom && r.bottom > search.at.top)
        search.texts.push_back(TextOf(child));
    return TRUE;
}

std::vector<std::string> RightOf(HWND form, HWND control) {
    RowSearch search{control, {}, {}};
    GetWindowRect(control, &search.at);
    EnumChildWindows(form, CollectRightOf, reinterpret_cast<LPARAM>(&search));
    return search.texts;
}

// A top-level window with a child, a grandchild, a string property and one under an integer atom.
struct TestWindows {
    HWND top, child, grandchild;
    TestWindows() {
        top = CreateWindowExA(0, "STATIC", "Detail Caption", WS_OVERLAPPEDWINDOW, 100, 120, 300, 200, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
        child = CreateWindowExA(0, "STATIC", "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        grandchild = CreateWindowExA(0, "STATIC", "grandchild", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, child,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
        SetPropA(top, "OstrelProp", reinterpret_cast<HANDLE>(1234));
        // Integer atom 0x1234 is 4660 in decimal, which is why the form is expected to list it as
        // "#4660".
        SetPropA(top, MAKEINTATOM(0x1234), reinterpret_cast<HANDLE>(7));
    }
    // Removes both properties before the top window is destroyed; DestroyWindow also takes the
    // child and grandchild with it.
    ~TestWindows() {
        RemovePropA(top, "OstrelProp");
        RemovePropA(top, MAKEINTATOM(0x1234));
        DestroyWindow(top);
    }
};

// The form is built straight from the test window and fake sources, and its fields are compared
// with what the system reports for the same window.
TEST_F(Details, WindowInfoShowsTheWindowItsStylesPropertiesAndChildren) {
    TestWindows windows;
    auto form = std::make_unique<TWindowInfoForm>(windows.top, sources);
    const auto handle = std::uint32_t(reinterpret_cast<UINT_PTR>(windows.top));
    RECT r;
    GetWindowRect(windows.top, &r);
    struct Case {
        HWND field;
        std::string expected;
    } const cases[] = {
        {form->laCaption, "Detail Caption"},
        {form->laHandle, FormatNumber(handle)},
        {form->laRect, FormatRect(r)},
        {form->laClassName, "Static"},
        {form->laClassBytes, std::to_string(GetClassLongA(windows.top, GCL_CBCLSEXTRA))},
        {form->laWindowStyle, FormatNumber(std::uint32_t(GetWindowLongA(windows.top, GWL_STYLE)))},
    };
    // The class name reads "Static" even though the window was created with "STATIC", so the field
    // shows the name as the system reports it.
    for (const auto& c : cases) EXPECT_EQ(c.expected, TextOf(c.field));

    auto styles = ListBoxItems(form->lbWindowStyles);
    EXPECT_EQ(core::StyleNames(GetWindowLongA(windows.top, GWL_STYLE), WindowStyleNames), styles);
    // WS_OVERLAPPED and WS_EX_LEFT are both zero flags, so the lists also name flags whose value
    // is zero.
    EXPECT_NE(styles.end(), std::find(styles.begin(), styles.end(), "WS_OVERLAPPED"));
    auto ext = ListBoxItems(form->lbExtStyles);
    EXPECT_NE(ext.end(), std::find(ext.begin(), ext.end(), "WS_EX_LEFT"));

    auto& props = form->WindowProperties;
    EXPECT_NE(props.end(),
              std::find(props.begin(), props.end(), std::make_pair(std::string("OstrelProp"), 1234u)));
    EXPECT_NE(props.end(), std::find(props.begin(), props.end(), std::make_pair(std::string("#4660"), 7u)));

    // An unowned window: a plain "(None)".
    EXPECT_EQ(TextNone, form->laOwnerWindow->text());
    EXPECT_FALSE(form->laOwnerWindow->IsLink());
    EXPECT_TRUE(form->laProcessID->IsLink());

    // The child tree holds the child with the grandchild under it.
    ASSERT_EQ(1u, form->ChildTree.Rows().roots().size());
    EXPECT_EQ(1u, form->ChildTree.Rows().roots().front()->children.size());
    // Enabled because the tree has a row to open.
    EXPECT_TRUE(IsWindowEnabled(form->btnProperties));

    // "Properties:" is followed by its list alone, also after a visit to another page.
    form->show();
    // Goes to another page and back first, to check that switching pages leaves no control of
    // another page on the row of "Properties:".
    ClickTab(*form, TWindowInfoForm::pgWindows);
    Picture(*form, "detail_window_info_windows");
    ClickTab(*form, TWindowInfoForm::pgGeneral);
    HWND propertiesCaption = FindWindowExA(form->handle(), nullptr, "STATIC", "Properties:");
    ASSERT_TRUE(propertiesCaption);
    EXPECT_EQ(std::vector<std::string>{}, RightOf(form->handle(), propertiesCaption));
    Picture(*form, "detail_window_info");
}

// As the user does: the page's tab clicked, the control focused, Esc pressed.
TEST_F(Details, EscClosesTheWindowWhicheverOfItsControlsHasTheFocus) {
    TestWindows windows;
    auto window = std::make_unique<TWindowInfoForm>(windows.top, sources);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("kernel32.dll"), path, MAX_PATH);
    auto module = std::make_unique<TModuleInfoForm>(path, sources);
    // Each case names a control, the page that shows it and the form that owns it; the case list
    // mixes the window form and a module form.
    struct Case {
        const char* name;
        TInfoForm& form;
        int page;
        HWND control;
    } const cases[] = {
        {"refresh button", *window, TWindowInfoForm::pgGeneral,
         GetDlgItem(window->handle(), TInfoForm::cmRefresh)},
        {"caption edit", *window, TWindowInfoForm::pgGeneral, window->laCaption},
        {"properties list", *window, TWindowInfoForm::pgGeneral, window->vtProperties},
        {"style list", *window, TWindowInfoForm::pgStyles, window->lbWindowStyles},
        {"child tree", *window, TWindowInfoForm::pgWindows, window->ChildTree.handle()},
        {"Select Window", *window, TWindowInfoForm::pgWindows, window->btnSelect},
        {"Properties", *window, TWindowInfoForm::pgWindows, window->btnProperties},
        {"FindWindow-Coder", *window, TWindowInfoForm::pgWindows, window->btnFindWndCoder},
        {"module path", *module, 0, module->edPath},
        {"module properties button", *module, 0, module->btnModuleInfo},
    };
    // Each form is shown again and brought to the front before its tab is clicked, because the
    // previous case may have closed it with Esc.
    for (const Case& c : cases) {
        c.form.show();
        SetForegroundWindow(c.form.handle());
        ClickTab(c.form, c.page);
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(c.control) != FALSE; }, 5000)) << c.name;
        SetFocus(c.control);
        ASSERT_EQ(c.control, GetFocus()) << c.name;
        // The key messages go to the focused control itself. 0x00010001 is a repeat count of 1
        // with scan code 1, and 0xC0010001 adds the bits for a key that was down and is now being
        // released.
        PostMessageA(c.control, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageA(c.control, WM_KEYUP, VK_ESCAPE, 0xC0010001);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(c.form.handle()); }, 5000)) << c.name;
    }
}

TEST_F(Details, LinksOpenTheNumberTheyCarryAfterTheFormatChanged) {
    TestWindows windows;
    OpenedRecorder recorder;
    auto form = std::make_unique<TWindowInfoForm>(windows.top, sources);
    const auto handle = std::uint32_t(reinterpret_cast<UINT_PTR>(windows.top));

    // Parsing stays in dollar-hex while display switches to decimal, so a link that re-read its
    // own text would come back with the wrong number.
    parseFormat = FormatDollarHex;
    intFormat = FormatDecimal;
    form->UpdateIntFormat();
    EXPECT_EQ(std::to_string(handle), TextOf(form->laHandle));
    EXPECT_EQ(std::to_string(GetCurrentProcessId()), form->laProcessID->text());
    // Class and window bytes are counts and stay decimal whatever the format.
    EXPECT_EQ(std::to_string(GetClassLongA(windows.top, GCL_CBWNDEXTRA)), TextOf(form->laWindowBytes));

    form->laProcessID->Click();
    form->laThreadID->Click();
    // Properties opens the child that the tree has selected, here the only child.
    form->btnPropertiesClick();
    ASSERT_EQ(3u, recorder.opened.size());
    EXPECT_EQ(std::make_pair(ltProcesses, std::to_string(GetCurrentProcessId())), recorder.opened[0]);
    EXPECT_EQ(std::make_pair(ltThreads, std::to_string(GetCurrentThreadId())), recorder.opened[1]);
    EXPECT_EQ(std::make_pair(ltWindows, std::to_string(reinterpret_cast<UINT_PTR>(windows.child))),
              recorder.opened[2]);
}

TEST_F(Details, AChildWindowLinksToItsParent) {
    TestWindows windows;
    OpenedRecorder recorder;
    auto form = std::make_unique<TWindowInfoForm>(windows.child, sources);
    ASSERT_TRUE(form->laParentWindow->IsLink());
    form->laParentWindow->Click();
    ASSERT_EQ(1u, recorder.opened.size());
    EXPECT_EQ(std::make_pair(ltWindows, std::to_string(reinterpret_cast<UINT_PTR>(windows.top))),
              recorder.opened[0]);
    // Its own child has no children: Properties has nothing to open.
    auto leaf = std::make_unique<TWindowInfoForm>(windows.grandchild, sources);
    // The grandchild has no children, so the tree is empty and the Properties button is disabled.
    EXPECT_EQ(0, leaf->ChildTree.VisibleRowCount());
    EXPECT_FALSE(IsWindowEnabled(leaf->btnProperties));
}

TEST_F(Details, UpdateEveryIsClampedAndFollowsTheCheckBox) {
    TestWindows windows;
    auto form = std::make_unique<TWindowInfoForm>(windows.top, sources);
    // The default is 5, and the timer starts only when auto-update is switched on.
    EXPECT_EQ(5, form->UpdateTime());
    EXPECT_FALSE(form->TimerRunning());
    form->SetAutoUpdate(true);
    EXPECT_TRUE(form->TimerRunning());
    // What is typed is clamped to 1..60: 0 gives 1, 61 gives 60, -3 gives 1, and 30 is kept.
    for (auto [typed, used] : {std::pair{0, 1}, {61, 60}, {-3, 1}, {30, 30}}) {
        form->SetUpdateTime(typed);
        EXPECT_EQ(used, form->UpdateTime()) << typed;
    }
    form->SetAutoUpdate(false);
    EXPECT_FALSE(form->TimerRunning());
}

TEST_F(Details, RefreshAndEachTimerTickShowWhatChangedInTheWindow) {
    TestWindows windows;
    auto form = std::make_unique<TWindowInfoForm>(windows.top, sources);
    // Changes caption, position and style at once, so one check covers three fields that are read
    // separately.
    auto change = [&](const char* caption, int x, LONG style) {
        SetWindowTextA(windows.top, caption);
        SetWindowPos(windows.top, nullptr, x, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowLongA(windows.top, GWL_STYLE, style);
    };
    // True only when caption, rectangle and style number all match what the window has now.
    auto shows = [&](const char* caption) {
        RECT r;
        GetWindowRect(windows.top, &r);
        return TextOf(form->laCaption) == caption && TextOf(form->laRect) == FormatRect(r) &&
               TextOf(form->laWindowStyle) ==
                   FormatNumber(std::uint32_t(GetWindowLongA(windows.top, GWL_STYLE)));
    };
    const LONG style = GetWindowLongA(windows.top, GWL_STYLE);
    change("refreshed", 110, style & ~WS_MAXIMIZEBOX);
    // Without a refresh the form still shows what it read at construction.
    EXPECT_FALSE(shows("refreshed"));
    form->RefreshClick();
    EXPECT_TRUE(shows("refreshed"));
    auto styles = ListBoxItems(form->lbWindowStyles);
    EXPECT_EQ(styles.end(), std::find(styles.begin(), styles.end(), "WS_MAXIMIZEBOX"));

    form->SetAutoUpdate(true);
    // With a period of 1 the timer must pick up the second change within the 3 s that PumpUntil
    // allows.
    form->SetUpdateTime(1);
    change("ticked", 120, style);
    EXPECT_TRUE(PumpUntil([&] { return shows("ticked"); }, 3000)) << TextOf(form->laCaption);
}

// The properties that the process form reads from a Win32_Process object, keyed by WMI property
// name. ParentProcessId 4 is what the parent link is later expected to open.
std::map<std::string, fw::Value> ProcessValues(DWORD id) {
    return {{"Handle", fw::Value(std::to_string(id))},
            {"ProcessId", fw::Value::UInt32(id)},
            {"Name", fw::Value("fake.exe")},
            {"Caption", fw::Value("fake.exe")},
            {"ExecutablePath", fw::Value("C:\\nowhere\\fake.exe")},
            {"CommandLine", fw::Value("fake.exe /x")},
            {"ParentProcessId", fw::Value::UInt32(4)},
            {"ThreadCount", fw::Value::UInt32(3)},
            {"KernelModeTime", fw::Value("10000000")},
            {"UserModeTime", fw::Value("20000000")}};
}

TEST_F(Details, ProcessInfoFromWmiAndAGoneProcessReportedOnce) {
    fake::MessageBoxes boxes;
    OpenedRecorder recorder;
    const DWORD id = 0x7ffe0;
    sources.wmi->Add("Win32_Process", ProcessValues(id));
    auto form = std::make_unique<TProcessInfoForm>(id, sources);
    EXPECT_EQ(FormatNumber(id), TextOf(form->laProcessID));
    EXPECT_EQ("fake.exe /x", TextOf(form->meCommandLine));
    // ChangingFields are expected to hold the thread count, then the kernel time, then the user
    // time.
    EXPECT_EQ("3", TextOf(form->ChangingFields[0]));
    EXPECT_EQ(FormatDurationTicks(10000000), TextOf(form->ChangingFields[1]));
    EXPECT_EQ(0, form->ServiceTree.VisibleRowCount());
    form->laParentProcess->Click();
    ASSERT_EQ(1u, recorder.opened.size());
    EXPECT_EQ(std::make_pair(ltProcesses, std::string("4")), recorder.opened[0]);
    Picture(*form, "detail_process_info");
    // No such file: the module button stays hidden on the shown page.
    EXPECT_FALSE(IsWindowVisible(form->ModuleButton()));

    // The times the process has run change with each refresh.
    auto later = ProcessValues(id);
    later["KernelModeTime"] = fw::Value("30000000");
    later["UserModeTime"] = fw::Value("650000000");
    // The refresh that follows shows the later times, so the form reads the object again on each
    // refresh.
    sources.wmi->Add("Win32_Process", later);
    form->RefreshClick();
    EXPECT_EQ(FormatDurationTicks(30000000), TextOf(form->ChangingFields[1]));
    EXPECT_EQ(FormatDurationTicks(650000000), TextOf(form->ChangingFields[2]));

    // Only a process that WMI no longer finds is reported gone; WMI failing otherwise speaks for itself.
    // Either is reported once and stops the auto-update; a refresh that works again re-arms the report.
    const std::string path = "Win32_Process.Handle=\"" + std::to_string(id) + "\"";
    const struct {
        HRESULT failure;
        std::string text;
    } failures[] = {
        {HRESULT(WBEM_E_TRANSPORT_FAILURE),
         fw::EOleException(HRESULT(WBEM_E_TRANSPORT_FAILURE), "WMI Get " + path).what()},
        {HRESULT(WBEM_E_NOT_FOUND), "The process with ID " + FormatNumber(id) + " doesn't exist anymore."},
    };
    // Each round first clears failures and refreshes successfully, which re-arms the report. It
    // then fails two refreshes with auto-update on: only one box may appear, and auto-update must
    // be off afterwards.
    for (const auto& f : failures) {
        sources.wmi->failingGets.clear();
        form->RefreshClick();
        boxes.shown.clear();
        sources.wmi->failingGets[path] = f.failure;
        form->SetAutoUpdate(true);
        form->RefreshClick();
        form->RefreshClick();
        // Two failing refreshes but only one box: after the first report auto-update is off and
        // nothing more is reported.
        ASSERT_EQ(1u, boxes.shown.size()) << f.text;
        EXPECT_EQ(f.text, boxes.shown[0].text);
        EXPECT_FALSE(form->TimerRunning()) << f.text;
        EXPECT_FALSE(form->AutoUpdate()) << f.text;
    }
}

TEST_F(Details, BindFailuresTellTheUserAndNoWindowRemains) {
    fake::MessageBoxes boxes;
    // The WMI fake holds no object for these keys, so each constructor reports the object gone,
    // then throws, and no form is left.
    EXPECT_THROW(TProcessInfoForm(0x7ffe4, sources), EInfoBindFailed);
    EXPECT_THROW(TServiceInfoForm("Nope", sources), EInfoBindFailed);
    EXPECT_THROW(TThreadInfoForm(0x7ffe8, sources), EInfoBindFailed);
    ASSERT_EQ(3u, boxes.shown.size());
    EXPECT_EQ("The process with ID " + FormatNumber(0x7ffe4) + " doesn't exist anymore.",
              boxes.shown[0].text);
    // The service message text, matched exactly as the program shows it.
    EXPECT_EQ("No Serivce with Name Nope found.", boxes.shown[1].text);
    EXPECT_EQ("The Thread with ID " + FormatNumber(0x7ffe8) + " doesn't exist anymore.", boxes.shown[2].text);
    for (const auto& box : boxes.shown) EXPECT_EQ("Error", box.caption);

    // WMI that cannot be reached is no object that has gone: its own error goes on to the user.
    sources.onConnect = [] { throw fw::EOleException(WBEM_E_ACCESS_DENIED, "WMI connection"); };
    EXPECT_THROW(TProcessInfoForm(0x7ffe4, sources), fw::EOleException);
    EXPECT_THROW(TServiceInfoForm("Nope", sources), fw::EOleException);
    EXPECT_THROW(TThreadInfoForm(0x7ffe8, sources), fw::EOleException);
    // The count stays at the three boxes from before.
    EXPECT_EQ(3u, boxes.shown.size()) << boxes.shown.back().text;
}

TEST_F(Details, AFailingServicesQueryLeavesTheListEmpty) {
    class FailingQueries : public ListWmi {
    public:
        // Fails any query that names Win32_Service; all other queries go on to the list fake.
        std::shared_ptr<fw::wmi::ObjectSet> execQuery(const std::string& wql) override {
            if (wql.find("Win32_Service") != std::string::npos) throw fw::EOleException(E_FAIL, "query");
            return ListWmi::execQuery(wql);
        }
    };
    auto wmi = std::make_shared<FailingQueries>();
    wmi->Add("Win32_Process", ProcessValues(0x7ffec));
    sources.wmi = wmi;
    auto form = std::make_unique<TProcessInfoForm>(0x7ffec, sources);
    // A failing services query leaves the tree empty and shows the placeholder where the service
    // yes-or-no would be.
    EXPECT_EQ(0, form->ServiceTree.VisibleRowCount());
    EXPECT_EQ(TextUnavailable, TextOf(form->laIsService));
}

TEST_F(Details, ServicesOfAProcessAndTheServiceWindow) {
    const DWORD id = 0x7fff0;
    sources.wmi->Add("Win32_Process", ProcessValues(id));
    auto running = fake::object({{"Name", fw::Value("FakeSvc")},
                                 {"DisplayName", fw::Value("Fake service")},
                                 {"ProcessId", fw::Value::UInt32(id)},
                                 {"State", fw::Value("Running")},
                                 {"Started", fw::Value::Bool(true)}});
    // A stopped service has a null ProcessId, which must not become a process link.
    auto stopped = fake::object({{"Name", fw::Value("Stopped")}, {"ProcessId", fw::Value::Null()}});
    // The query text has to match exactly what the process form sends, because the fake looks
    // queries up by their full text.
    sources.wmi->queries["SELECT * FROM Win32_Service WHERE ProcessId = " + std::to_string(id)] = {running};
    sources.wmi->objects[TServiceInfoObject::ObjectPath("FakeSvc")] = running;
    sources.wmi->objects[TServiceInfoObject::ObjectPath("Stopped")] = stopped;

    auto process = std::make_unique<TProcessInfoForm>(id, sources);
    TOstrelTreeview& tree = process->ServiceTree;
    ASSERT_EQ(1, tree.VisibleRowCount());
    // The third column has no value in the fake object, so it shows the placeholder. Started true
    // shows as "True".
    const std::vector<std::string> cells = {"FakeSvc", "Fake service", TextUnavailable, "True"};
    for (int column = 0; column < tree.ColumnCount(); ++column)
        EXPECT_EQ(cells.at(column), ListViewItemText(tree.handle(), 0, column)) << column;

    auto service = std::make_unique<TServiceInfoForm>("FakeSvc", sources);
    EXPECT_EQ("FakeSvc", TextOf(service->laName));
    EXPECT_EQ("Fake service", TextOf(service->edDisplayName));
    EXPECT_EQ("Running", TextOf(service->laState));
    EXPECT_EQ(FormatNumber(id), service->laProcessID->text());
    EXPECT_TRUE(service->laProcessID->IsLink());
    Picture(*service, "detail_service_info");

    // What changes with the service's state follows each refresh.
    sources.wmi->objects[TServiceInfoObject::ObjectPath("FakeSvc")] =
        fake::object({{"Name", fw::Value("FakeSvc")},
                      {"State", fw::Value("Stop Pending")},
                      {"Started", fw::Value::Bool(false)},
                      {"CheckPoint", fw::Value::UInt32(3)},
                      {"Status", fw::Value("Degraded")}});
    service->RefreshClick();
    const std::pair<HWND, std::string> changed[] = {{service->laState, "Stop Pending"},
                                                    {service->laStarted, "False"},
                                                    {service->laCheckPoint, "3"},
                                                    {service->laStatus, "Degraded"}};
    for (const auto& [field, text] : changed) EXPECT_EQ(text, TextOf(field));

    // Built from the object with a null ProcessId, so the process field is no link.
    auto none = std::make_unique<TServiceInfoForm>("Stopped", sources);
    EXPECT_FALSE(none->laProcessID->IsLink());
}

// A process of the system that hosts services: its Service page shows each of them with WMI's values in
// every column, under the service icon.
TEST_F(Details, TheServicePageOfAHostProcessShowsItsServices) {
    fw::ComInit com;
    auto wmi = fw::wmi::connectLocal();
    DWORD host = 0;
    auto all = wmi->execQuery("SELECT * FROM Win32_Service");
    while (auto service = all->next()) {
        fw::Value id;
        std::int64_t n = 0;
        // A ProcessId of 0 is skipped; the loop keeps the first service with a non-zero id.
        if (service->get("ProcessId", id) && id.toInt64(n) && n != 0) {
            host = DWORD(n);
            break;
        }
    }
    ASSERT_NE(0u, host) << "no service runs";
    std::map<std::string, std::shared_ptr<fw::wmi::Object>> hosted;
    auto services = wmi->execQuery("SELECT * FROM Win32_Service WHERE ProcessId = " + std::to_string(host));
    while (auto service = services->next()) {
        fw::Value name;
        service->get("Name", name);
        // Services keyed by name, so each tree row can be checked against its own WMI object.
        hosted[name.toText()] = service;
    }

    auto form = std::make_unique<TProcessInfoForm>(host, SystemSources());
    TOstrelTreeview& tree = form->ServiceTree;
    ASSERT_EQ(int(hosted.size()), tree.VisibleRowCount()) << "process " << host;
    for (int i = 0; i < tree.VisibleRowCount(); ++i) {
        const TOstrelTreeview::Node& row = *tree.VisibleRow(i);
        const std::string name = row.data.KeyValue().toText();
        ASSERT_TRUE(hosted.count(name)) << name;
        for (int column = 0; column < tree.ColumnCount(); ++column) {
            const std::string shown = ListViewItemText(tree.handle(), i, column);
            EXPECT_FALSE(shown.empty()) << name << ", column " << column;
            // Where WMI has the value, the cell shows it as it is; elsewhere the placeholder stands.
            fw::Value value;
            // Each column's WMI property name comes from its settings for the services list. A
            // missing or null value is not compared, since the cell shows a placeholder there.
            if (hosted[name]->get(tree.KindSettings(column)[ltServices]->name, value) && !value.isNull())
                EXPECT_EQ(value.toText(), shown) << name << ", column " << column;
        }
        // Every row's main-column image index equals the services list kind.
        EXPECT_EQ(int(ltServices), tree.ImageIndex(row, tree.MainColumn())) << name;
    }
    form->show();
    ClickTab(*form, TProcessInfoForm::pgService);
    Picture(*form, "detail_process_services");
}

TEST_F(Details, ThreadInfoFromWmi) {
    const DWORD id = GetCurrentThreadId();
    // The thread's query is keyed by its exact text. The owning process is this one, with its real
    // executable path, so the module field names an existing file.
    sources.wmi->queries["SELECT * FROM Win32_Thread WHERE Handle = " + std::to_string(id)] = {
        fake::object({{"Handle", fw::Value(std::to_string(id))},
                      {"ProcessHandle", fw::Value(std::to_string(GetCurrentProcessId()))},
                      {"ThreadState", fw::Value::UInt32(2)},
                      {"ElapsedTime", fw::Value("1234")}})};
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    auto process = ProcessValues(GetCurrentProcessId());
    process["ExecutablePath"] = fw::Value(exe);
    sources.wmi->Add("Win32_Process", process);
    auto form = std::make_unique<TThreadInfoForm>(id, sources);
    EXPECT_EQ(FormatNumber(id), TextOf(form->laThreadID));
    EXPECT_NE(TextUnavailable, TextOf(form->laThreadState));
    EXPECT_EQ(exe, TextOf(form->edModule));
    Picture(*form, "detail_thread_info");
    // The button is shown because the module path is a file that exists.
    EXPECT_TRUE(IsWindowVisible(form->ModuleButton())) << "the module is a file";

    parseFormat = FormatDollarHex;
    intFormat = FormatDecimal;
    form->UpdateIntFormat();
    // The thread id re-renders in decimal, just like the window handle does.
    EXPECT_EQ(std::to_string(id), TextOf(form->laThreadID));
}

// A module with a version resource and one without: the placeholders stand where no version is, and
// the properties button works for both.
TEST_F(Details, ModuleInfoReadsTheVersionAndOpensTheShellsProperties) {
    char kernel32[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("kernel32.dll"), kernel32, MAX_PATH);
    const struct {
        std::string path;
        bool versioned;
    } modules[] = {{kernel32, true}, {testing_support::SiblingPath("ostrel_sleeper.exe"), false}};
    for (const auto& m : modules) {
        auto form = std::make_unique<TModuleInfoForm>(m.path, sources);
        EXPECT_EQ(m.path, TextOf(form->edPath));
        EXPECT_EQ(m.versioned, TextOf(form->laFileVersion) != TextUnavailable) << m.path;
        EXPECT_EQ(m.versioned, TextOf(form->laVersion) != TextUnavailable) << m.path;
        if (m.versioned) Picture(*form, "detail_module_info");

        // The shell shows its properties dialog, or its own message where it cannot (as under Wine); the
        // program adds no second message.
        fake::MessageBoxes boxes;
        // Built after boxes, so it is destroyed first: its thread stops before the message-box
        // fake is removed.
        ShellDialogCloser closer;
        form->ModuleInfoClick();
        // Either the shell's properties dialog or the shell's own message is a "#32770" dialog, so
        // at least one must be closed within 10 s.
        EXPECT_TRUE(PumpUntil([&] { return closer.Closed() > 0; }, 10000)) << m.path;
        // Only the shell's own dialogs may appear; the program shows no box of its own.
        EXPECT_TRUE(boxes.shown.empty()) << m.path;
    }
}

// A window owned by another process: caption, class, rectangle and process id must all be read
// across the process boundary.
TEST_F(Details, TheWindowOfAnotherProcess) {
    SleeperProcess sleeper("shown");
    HWND target = sleeper.waitWindow("OstrelFinderTarget", "ostrel finder target", 20000);
    ASSERT_TRUE(target);
    auto form = std::make_unique<TWindowInfoForm>(target, sources);
    RECT r;
    GetWindowRect(target, &r);
    EXPECT_EQ("ostrel finder target", TextOf(form->laCaption));
    EXPECT_EQ("OstrelFinderTarget", TextOf(form->laClassName));
    EXPECT_EQ(FormatRect(r), TextOf(form->laRect));
    EXPECT_EQ(FormatNumber(sleeper.id()), form->laProcessID->text());
    // The helper's window has no child windows, so the tree stays empty.
    EXPECT_EQ(0, form->ChildTree.VisibleRowCount());
}

TEST_F(Details, AHungWindowDoesNotHangItsDetailWindow) {
    SleeperProcess sleeper("window");
    HWND hung = nullptr;
    PumpUntil([&] { return (hung = sleeper.findWindow("OstrelHungWindow", nullptr, false)) != nullptr; });
    ASSERT_TRUE(hung);
    // Caption and icons are asked with a time-out: the window opens, and a refresh returns.
    auto form = std::make_unique<TWindowInfoForm>(hung, sources);
    // Reaching this line shows the constructor returned even though the window does not answer
    // messages.
    EXPECT_EQ("OstrelHungWindow", TextOf(form->laClassName));
    // Passes if the refresh returns instead of blocking on the hung window.
    form->RefreshClick();
}

TEST_F(Details, AnEndedHelperProcessIsReportedGoneOnce) {
    fw::ComInit com;
    fake::MessageBoxes boxes;
    SleeperProcess sleeper;
    ASSERT_TRUE(sleeper.started());
    // Real WMI is used so that the ending of the process is seen the way a user would see it.
    auto form = std::make_unique<TProcessInfoForm>(sleeper.id(), SystemSources());
    EXPECT_EQ(FormatNumber(sleeper.id()), TextOf(form->laProcessID));
    form->SetAutoUpdate(true);
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, sleeper.id());
    ASSERT_TRUE(process);
    TerminateProcess(process, 1);
    CloseHandle(process);
    // The test only goes on once the helper has ended, so the refreshes below run against a
    // process that is gone.
    EXPECT_NE(-1, sleeper.waitExit(10000));
    // WMI may take a moment to forget the process; once it has, the one report comes.
    PumpUntil(
        [&] {
            form->RefreshClick();
            return !boxes.shown.empty();
        },
        20000);
    // One more refresh after the report, to check that it shows no second box.
    form->RefreshClick();
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("The process with ID " + FormatNumber(sleeper.id()) + " doesn't exist anymore.",
              boxes.shown[0].text);
    // The report stopped the auto-update timer.
    EXPECT_FALSE(form->TimerRunning());
}

} // namespace
