// The settings dialog: which settings it carries out, and its column preview, with the program's windows
// replaced by a recorder.
#include "ConstVars.h"
#include "Properties.h"
#include "ResourceIds.h"
#include "fakes/FakeMessageBoxes.h"
#include "framework/Application.h"
#include "support/Cursor.h"
#include "support/ListFakes.h"
#include "support/ProcessDriver.h"
#include "support/ProgramDriver.h"
#include "support/Screenshot.h"
#include "support/TestSettings.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <commctrl.h>
#include <thread>

namespace {

using testing_support::GuiThreadState;
using testing_support::WaitFor;

// Shows the dialog as its modal showing does, in the foreground. The first window of a process that is
// not in the foreground is activated in the background, and Wine does not tell it when it then becomes
// the foreground window (Windows does): the test tells it, so the picture shows the active caption.
void ShowInFront(TPropertyForm& dialog) {
    dialog.show();
    SetForegroundWindow(dialog.handle());
    if (!PumpUntil([&] { return dialog.Active(); }, 1000) && GetForegroundWindow() == dialog.handle())
        SendMessageA(dialog.handle(), WM_NCACTIVATE, TRUE, 0);
}

struct RecordedTargets : TSettingsTargets {
    std::vector<std::string> calls;
    std::uint8_t parseFormatSeen = 0;
    void ApplyIntFormatToForms() override {
        calls.push_back("IntFormat");
        parseFormatSeen = OstrelSettings->ParseFormat;
    }
    void ApplyStyle(bool standard) override { calls.push_back(standard ? "Style standard" : "Style own"); }
    void ApplyAppBarDocking() override { calls.push_back("AppBar"); }
    void ApplyStayOnTop() override { calls.push_back("StayOnTop"); }
    void ApplyMinimization() override { calls.push_back("Minimization"); }
    void ApplyMainFinder() override { calls.push_back("MainFinder"); }
    void UpdateHotKey() override { calls.push_back("HotKey"); }
    void ApplyCodeLanguage() override { calls.push_back("CodeLanguage"); }
};

std::string Names(const std::vector<TColumnSetting*>& columns) {
    std::string s;
    for (auto* c : columns) s += (c ? c->name : "?") + " ";
    return s;
}

// The "Lists" page, chosen as a click on its tab does, with the given kind's columns.
void ShowListsPage(TPropertyForm& dialog, TListTypes kind) {
    HWND pages = GetDlgItem(dialog.handle(), IDC_PROP_PAGES);
    SendMessageA(pages, TCM_SETCURSEL, 1, 0);
    NMHDR change{pages, IDC_PROP_PAGES, UINT(TCN_SELCHANGE)};
    SendMessageA(dialog.handle(), WM_NOTIFY, IDC_PROP_PAGES, reinterpret_cast<LPARAM>(&change));
    dialog.SelectListType(kind);
}

// Ticks or clears the named item as a click on its box does.
void Tick(TPropertyForm& dialog, const std::string& name, bool ticked) {
    const auto& items = dialog.PropertyItems();
    const auto item = std::find_if(items.begin(), items.end(), [&](auto* i) { return i->name == name; });
    ASSERT_NE(items.end(), item) << name;
    dialog.SetItemTicked(std::size_t(item - items.begin()), ticked);
    fw::application().processMessages();
}

// The real mouse's left button pressed at `from` and released at `to` with its move in the same input.
// The cursor is put at `from` first, until the echoes of earlier moves are in: one that came while the
// button is held would reach the window as a move there. True when `window` took the press (it holds the
// capture) and the release; the button is let go in any case.
bool PressAndRelease(HWND window, POINT from, POINT to) {
    if (!MoveCursorTo(from) || !SendLeftButton(MOUSEEVENTF_LEFTDOWN, &from)) return false;
    const bool pressed = WaitFor([&] { return GuiThreadState(window).hwndCapture == window; }, 5000);
    return SendLeftButton(MOUSEEVENTF_LEFTUP, &to) && pressed &&
           WaitFor([&] { return !GuiThreadState(window).hwndCapture; }, 5000);
}

// A point on the header's middle line, `x` pixels from its left edge, in screen coordinates.
POINT OnHeader(HWND header, int x) {
    RECT client{};
    GetClientRect(header, &client);
    POINT at{x, client.bottom / 2};
    ClientToScreen(header, &at);
    return at;
}

RECT HeaderItemRect(HWND header, int item) {
    RECT r{};
    SendMessageA(header, HDM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&r));
    return r;
}

std::vector<int> HeaderOrder(HWND header) {
    std::vector<int> order(std::size_t(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)));
    SendMessageA(header, HDM_GETORDERARRAY, WPARAM(order.size()), reinterpret_cast<LPARAM>(order.data()));
    return order;
}

// What a user does on the "Lists" page of the shown dialog, from another thread while the dialog's own
// runs its modal loop: narrows the first preview column by 60 pixels at its divider, drags the third
// column before the first, and clicks OK.
void ArrangePreviewAndConfirm(HWND dialog) {
    HWND header = GetDlgItem(dialog, IDC_PROP_PREVIEW);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(header) != FALSE; }, 5000));
    const RECT first = HeaderItemRect(header, 0);
    ASSERT_TRUE(
        PressAndRelease(header, OnHeader(header, first.right - 1), OnHeader(header, first.right - 61)))
        << "the divider took the drag";
    ASSERT_TRUE(WaitFor([&] { return HeaderItemRect(header, 0).right == first.right - 60; }, 5000))
        << HeaderItemRect(header, 0).right;

    RECT client{}, third = HeaderItemRect(header, 2);
    GetClientRect(header, &client);
    const int grip = (third.left + std::min(third.right, client.right)) / 2; // on its visible part
    ASSERT_TRUE(PressAndRelease(header, OnHeader(header, grip), OnHeader(header, first.left + 10)))
        << "the column took the drag";
    ASSERT_TRUE(WaitFor([&] { return HeaderOrder(header) == std::vector<int>{2, 0, 1}; }, 5000));
    testing_support::SaveScreenshotPng("properties_lists_dragged", {dialog});

    HWND ok = GetDlgItem(dialog, IDOK);
    RECT button{};
    GetWindowRect(ok, &button);
    // Released a little off the press, so that the release brings a move of its own: a late echo, come
    // while the button is held, raises it, and a release with no move would not push it in again.
    const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
    ASSERT_TRUE(PressAndRelease(ok, {x - 2, y}, {x + 2, y})) << "OK took the click";
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }, 5000)) << "OK closed the dialog";
}

// The settings object of every test, and what carrying them out reaches.
class Properties : public testing::Test {
protected:
    TestSettings settings;
    TOSTREL_Settings& s = *OstrelSettings;
    RecordedTargets targets;
};

} // namespace

TEST_F(Properties, CarriesOutOnlyWhatChanged) {
    TPropertyForm dialog(nullptr, s, targets);

    ShowInFront(dialog);
    testing_support::SaveScreenshotPng("properties_general", {dialog.handle()});
    dialog.ApplyClick();
    EXPECT_TRUE(targets.calls.empty()) << "nothing changed";

    // The combination alone: stored and registered again.
    core::TGeneralSettings g = dialog.EditedGeneralSettings();
    EXPECT_EQ(0x4079, g.HotKey) << "the control shows the stored Ctrl+F10";
    g.HotKey = 0x4078;
    dialog.ShowGeneralSettings(g);
    dialog.ApplyClick();
    EXPECT_EQ(std::vector<std::string>{"HotKey"}, targets.calls);
    EXPECT_EQ(0x4078, s.HotKey);

    targets.calls.clear();
    g.IntFormat = 2;
    g.Style = 1;
    g.CodeLanguage = 1;
    dialog.ShowGeneralSettings(g);
    dialog.ApplyClick();
    EXPECT_EQ((std::vector<std::string>{"IntFormat", "Style standard", "CodeLanguage"}), targets.calls);
    EXPECT_EQ(1, targets.parseFormatSeen) << "numbers on screen are read in the old format";
    EXPECT_EQ(3, s.ParseFormat);
    EXPECT_EQ(2, s.IntFormat);
    EXPECT_EQ(&CTokens, s.TokenTable);

    // While loading, nothing but the hot key touches the program.
    targets.calls.clear();
    s.Loading = true;
    g.Style = 0;
    g.Minimization = 1;
    g.UseHotKey = false;
    dialog.ShowGeneralSettings(g);
    dialog.ApplyClick();
    EXPECT_EQ(std::vector<std::string>{"HotKey"}, targets.calls);
    EXPECT_EQ(0, s.Style);
    EXPECT_EQ(1, s.Minimization);
    s.Loading = false;
}

TEST_F(Properties, BoxesEnableTheChoicesThatDependOnThem) {
    s.AppBarDocking = false;
    s.MainFinder = true;
    s.UseHotKey = true;
    TPropertyForm dialog(nullptr, s, targets);
    ShowInFront(dialog);
    auto enabled = [&] {
        std::string names;
        for (auto [id, name] : {std::pair{IDC_PROP_STAYONTOP, "stay-on-top"},
                                {IDC_PROP_SAVEICONS, "icons"},
                                {IDC_PROP_USEHOTKEY, "use-hot-key"},
                                {IDC_PROP_HOTKEY, "hot-key"}})
            if (IsWindowEnabled(GetDlgItem(dialog.handle(), id))) names += std::string(name) + " ";
        return names;
    };
    EXPECT_EQ("stay-on-top use-hot-key hot-key ", enabled());
    const std::pair<int, const char*> clicks[] = {
        {IDC_PROP_APPBAR, "icons use-hot-key hot-key "}, // docked
        {IDC_PROP_MAINFINDER, "icons "},                 // no finder panel
        {IDC_PROP_MAINFINDER, "icons use-hot-key hot-key "},
        {IDC_PROP_USEHOTKEY, "icons use-hot-key "},
        {IDC_PROP_APPBAR, "stay-on-top use-hot-key "},
    };
    for (auto [id, expected] : clicks) {
        SendMessageA(GetDlgItem(dialog.handle(), id), BM_CLICK, 0, 0);
        EXPECT_EQ(expected, enabled()) << "after a click on " << id;
    }
    EXPECT_TRUE(targets.calls.empty()) << "nothing is carried out before Apply";
}

TEST_F(Properties, KeyColumnStaysAndNewColumnsFillTheGaps) {
    fake::MessageBoxes boxes;
    TPropertyForm dialog(nullptr, s, targets);
    ShowInFront(dialog);
    ShowListsPage(dialog, ltProcesses);
    const std::string before = Names(dialog.PreviewColumns());
    EXPECT_EQ("ProcessID ModuleName ModulePath ", before);

    Tick(dialog, "ProcessID", false);
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("This item can't be deactivated!", boxes.shown[0].text);
    EXPECT_EQ("Error", boxes.shown[0].caption);
    EXPECT_EQ(before, Names(dialog.PreviewColumns()));

    Tick(dialog, "ModuleName", false);
    EXPECT_EQ("ProcessID ModulePath ", Names(dialog.PreviewColumns()));
    Tick(dialog, "Priority", true);
    EXPECT_EQ("ProcessID ModulePath Priority ", Names(dialog.PreviewColumns()));
    testing_support::SaveScreenshotPng("properties_lists", {dialog.handle()});

    dialog.ApplyClick();
    auto shown = ShownColumns(s.ColumnSettings[ltProcesses]);
    EXPECT_EQ("ProcessID ModulePath Priority ", Names(shown));

    // The items stand in the order of their names, letter case ignored.
    dialog.SelectListType(ltServices);
    const auto& items = dialog.PropertyItems();
    std::vector<std::string> names;
    for (const auto* item : items)
        if (item->name.rfind("Start", 0) == 0) names.push_back(item->name);
    EXPECT_EQ((std::vector<std::string>{"Started", "StartMode", "StartName"}), names);
}

TEST_F(Properties, ClearingAColumnKeepsTheOthersInOrder) {
    TPropertyForm dialog(nullptr, s, targets);
    ShowInFront(dialog);
    ShowListsPage(dialog, ltProcesses);
    Tick(dialog, "Priority", true);
    Tick(dialog, "ThreadCount", true);
    std::vector<std::string> columns = {"ProcessID", "ModuleName", "ModulePath", "Priority", "ThreadCount"};
    auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (const auto& name : names) text += name + " ";
        return text;
    };
    ASSERT_EQ(joined(columns), Names(dialog.PreviewColumns()));

    // Each position after the key column in turn; a column ticked again comes back as the last one.
    for (std::size_t position = 1; position < columns.size(); ++position) {
        const std::string name = columns[position];
        SCOPED_TRACE(name);
        columns.erase(columns.begin() + std::ptrdiff_t(position));
        Tick(dialog, name, false);
        EXPECT_EQ(joined(columns), Names(dialog.PreviewColumns()));
        if (position == 1)
            testing_support::SaveScreenshotPng("properties_lists_column_cleared", {dialog.handle()});
        columns.push_back(name);
        Tick(dialog, name, true);
        EXPECT_EQ(joined(columns), Names(dialog.PreviewColumns()));
    }

    // What the list windows are given keeps that order too.
    Tick(dialog, columns[2], false);
    columns.erase(columns.begin() + 2);
    dialog.ApplyClick();
    EXPECT_EQ(joined(columns), Names(ShownColumns(s.ColumnSettings[ltProcesses])));
}

// The preview's columns sized and dragged with the mouse, and OK: the kind's columns keep the new width and
// order, in the settings the lists use and as they are stored for the next start.
TEST_F(Properties, PreviewColumnsSizedAndDraggedWithTheMouseAreKept) {
    TPropertyForm dialog(nullptr, s, targets);
    ShowInFront(dialog);
    ShowListsPage(dialog, ltProcesses);
    ASSERT_EQ("ProcessID ModuleName ModulePath ", Names(dialog.PreviewColumns()));
    const std::int16_t width = s.ColumnSettings[ltProcesses].front()->width;

    HWND window = dialog.handle();
    std::thread user([window] {
        ArrangePreviewAndConfirm(window);
        // Closed whatever went wrong above.
        if (IsWindowVisible(window)) PostMessageA(window, WM_CLOSE, 0, 0);
    });
    const int result = dialog.showModal();
    user.join();
    ASSERT_EQ(IDOK, result);

    auto expectArranged = [&](const TColumnSettingList& list, const char* where) {
        SCOPED_TRACE(where);
        const auto shown = ShownColumns(list);
        ASSERT_EQ("ModulePath ProcessID ModuleName ", Names(shown));
        EXPECT_EQ(width - 60, shown[1]->width) << "the column sized at its divider";
        EXPECT_EQ(width, shown[0]->width);
        EXPECT_EQ(width, shown[2]->width);
    };
    expectArranged(s.ColumnSettings[ltProcesses], "the settings");
    const char* const key = "Software\\OstrelTests\\DraggedColumns";
    SaveColumnSettings(s.ColumnSettings, key);
    TColumnSettingLists stored;
    LoadColumnSettings(stored, key, false);
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
    expectArranged(stored[ltProcesses], "stored");
}
