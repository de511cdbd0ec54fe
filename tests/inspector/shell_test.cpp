/*
 * Tests the desktop-icon save and restore routines, plus the app-bar and hot-key code, against a
 * helper program that plays the shell's desktop in a child process. Each desktop test starts the
 * helper with a list of icon labels. It reads the icons' places back through a report file that
 * the helper writes on request, and moves icons through the folder list view. It then checks both
 * the places and the registry store that a save fills and a restore empties. The app-bar and
 * hot-key tests set the global settings pointer to a settings object of their own and clear it
 * again at the end, because the code under test reads its switches from there.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <fstream>
#include <map>
#include <sstream>
#include "AppBar.h"
#include "ConstVars.h"
#include "DesktopIcons.h"
#include "HotKey.h"
#include "SplashScreen.h"
#include "core/IconPositions.h"
#include "framework/Application.h"
#include "framework/Registry.h"
#include "support/ProcessDriver.h"

using testing_support::BuildPath;
using testing_support::ChildProcess;

namespace {

// The key the parameterized desktop tests pass to the save and restore calls. storedValues counts
// the values under it, and every such test expects it to be empty by its end.
const std::string key = "Software\\OstrelTests\\IconPositions";

// One icon as the helper reports it. The label can hold no spaces, because the report is read word
// by word.
struct Icon {
    std::string label;
    long x, y;
};

// The helper desktop's icons as it reports them itself.
std::vector<Icon> icons(HWND progman, const std::string& report) {
    // WM_APP + 1 asks the helper to write its report. SMTO_ABORTIFHUNG with the 5-second limit
    // keeps a stalled helper from blocking the test. The file is only opened after the send
    // returns, so it shows the places as they are now.
    DWORD_PTR done = 0;
    SendMessageTimeoutA(progman, WM_APP + 1, 0, 0, SMTO_ABORTIFHUNG, 5000, &done);
    std::vector<Icon> out;
    std::ifstream in(report);
    Icon icon;
    while (in >> icon.label >> icon.x >> icon.y) out.push_back(icon);
    return out;
}

// Follows Progman to its SHELLDLL_DefView child and then to the list view inside it, whose items
// are the desktop icons.
HWND folderView(HWND progman) {
    HWND view = FindWindowExA(progman, nullptr, "SHELLDLL_DefView", nullptr);
    return FindWindowExA(view, nullptr, "SysListView32", nullptr);
}

// Runs the helper named by program with its report path and the given arguments, then waits up to
// 10 s for its Progman window. For example, FakeDesktop("One Two") runs fake_desktop.exe with
// fake_desktop.txt and One Two. The declaration order matters: process is built from report and
// progman from process. progman is null if no window appears, which each test asserts against.
struct FakeDesktop {
    explicit FakeDesktop(const std::string& args, const std::string& program = "fake_desktop")
        : report(BuildPath(program + ".txt")),
          process("\"" + BuildPath(program + ".exe") + "\" \"" + report + "\" " + args),
          progman(process.waitWindow("Progman", "Program Manager", 10000)) {}
    std::string report;
    ChildProcess process;
    HWND progman;
};

// Gives 0 both when the key cannot be opened and when it holds no values, so the tests need not
// care which one a restore leaves.
size_t storedValues() {
    fw::Registry registry;
    return registry.openKey(key, false) ? registry.valueNames().size() : 0;
}

} // namespace

// The same desktop as a process of our bitness and as a 64-bit one, the shell of 64-bit Windows, whose
// list view reads item records of its own layout in its own memory.
class DesktopIcons : public testing::TestWithParam<const char*> {};

TEST_P(DesktopIcons, SaveMoveRestorePutsEveryIconBackAndEmptiesTheStore) {
    // Value names ignore letter case: "docs" shares the value of "Docs" like a repeated label.
    FakeDesktop desk("Trash Home Docs Docs docs", GetParam());
    ASSERT_TRUE(desk.progman);
    auto before = icons(desk.progman, desk.report);
    // Three distinct names give three values. The two later Docs labels, one of them in lower
    // case, share a value with the first, and it ends up holding the place of the last one saved,
    // icon 4.
    ASSERT_EQ(before.size(), 5u);

    SaveIconPositionsUnder(key);
    EXPECT_EQ(storedValues(), 3u) << "one value per label";
    HWND view = folderView(desk.progman);
    // Puts every icon in one column at x 300, y 200 to 240, so any icon the restore misses shows
    // up away from its saved place.
    for (int i = 0; i < 5; ++i) SendMessageA(view, LVM_SETITEMPOSITION, i, MAKELPARAM(300, 200 + 10 * i));
    RestoreIconPositionsUnder(key);

    auto after = icons(desk.progman, desk.report);
    ASSERT_EQ(after.size(), 5u);
    // Trash and Home have values of their own, so both coordinates must come back exactly.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(after[i].x, before[i].x) << after[i].label;
        EXPECT_EQ(after[i].y, before[i].y) << after[i].label;
    }
    for (int i = 2; i < 5; ++i) EXPECT_EQ(after[i].x, before[4].x) << "a repeated label's last saved place";
    EXPECT_EQ(storedValues(), 0u);
}

TEST_P(DesktopIcons, StaleValuesMoveNoIcon) {
    FakeDesktop desk("One Two Three", GetParam());
    ASSERT_TRUE(desk.progman);
    {
        fw::Registry registry;
        ASSERT_TRUE(registry.openKey(key, true));
        // One gets an encoded (-1, -1), Two a value only 5 bytes long, and Three no value at all.
        // The restore must move none of the three icons, and it must still leave the store empty.
        auto unreadable = core::EncodeIconPoint({-1, -1});
        registry.writeBinaryData("One", unreadable.data(), unreadable.size());
        const char shortValue[5] = {1, 2, 3, 4, 5};
        registry.writeBinaryData("Two", shortValue, sizeof shortValue);
    }
    auto before = icons(desk.progman, desk.report);
    ASSERT_EQ(before.size(), 3u);
    RestoreIconPositionsUnder(key);
    auto after = icons(desk.progman, desk.report);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x) << after[i].label;
        EXPECT_EQ(after[i].y, before[i].y) << after[i].label;
    }
    EXPECT_EQ(storedValues(), 0u);
}

TEST_P(DesktopIcons, AutoArrangeIsKept) {
    // The leading autoarrange word switches auto-arrange on in the helper instead of naming an
    // icon, which leaves two icons.
    FakeDesktop desk("autoarrange One Two", GetParam());
    ASSERT_TRUE(desk.progman);
    auto before = icons(desk.progman, desk.report);
    SaveIconPositionsUnder(key);
    EXPECT_EQ(storedValues(), 2u);
    RestoreIconPositionsUnder(key);
    DWORD_PTR autoArrange = 0;
    // WM_APP + 2 asks the helper whether auto-arrange is on. The answer arrives in autoArrange.
    SendMessageTimeoutA(desk.progman, WM_APP + 2, 0, 0, SMTO_ABORTIFHUNG, 5000, &autoArrange);
    EXPECT_TRUE(autoArrange);
    auto after = icons(desk.progman, desk.report);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].x, before[i].x) << after[i].label;
    EXPECT_EQ(storedValues(), 0u);
}

// Runs every DesktopIcons test twice: against the helper of this process's bitness and against the
// 64-bit one.
INSTANTIATE_TEST_SUITE_P(EachBitness, DesktopIcons, testing::Values("fake_desktop", "fake_desktop64"));

// Docking saves the places before the bar shifts the icons, and undocking puts them back, only when the
// user asked for it: otherwise the icons stay where the shell put them.
TEST(AppBarIcons, TheBarSavesAndRestoresThemOnlyWithSaveDesktopIcons) {
    fw::application().initialize(GetModuleHandleA(nullptr));
    auto settings = std::make_unique<TOSTREL_Settings>();
    settings->SplashForm.reset();
    OstrelSettings = settings.get();
    // The bar code stores places under the program's own key plus IconPositions. The assert makes
    // sure this resolves to the program's key before anything is written under it.
    const std::string programKey = TOSTREL_Settings::RegistryKey() + "\\IconPositions";
    ASSERT_NE(programKey.find("Ostrel"), std::string::npos) << programKey;
    // A hidden tool popup that is never shown serves as the bar window for both rounds.
    HWND bar = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "bar", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    // Each round starts a fresh helper desktop and registers and unregisters the same window once.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "SaveDesktopIcons on" : "SaveDesktopIcons off");
        settings->SaveDesktopIcons = save;
        FakeDesktop desk("Trash Home Docs");
        ASSERT_TRUE(desk.progman);
        auto before = icons(desk.progman, desk.report);
        ASSERT_EQ(before.size(), 3u);
        ASSERT_TRUE(RegisterAppBar(bar, 60));
        // The shell makes room for the bar.
        HWND view = folderView(desk.progman);
        // With saving on, unregistering must put back the places taken when the bar registered.
        // With it off, the icons stay at x 300, y 200, 230 and 260.
        for (int i = 0; i < 3; ++i) SendMessageA(view, LVM_SETITEMPOSITION, i, MAKELPARAM(300, 200 + 30 * i));
        UnregisterAppBar(bar);
        auto after = icons(desk.progman, desk.report);
        ASSERT_EQ(after.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(save ? before[i].x : 300, after[i].x) << after[i].label;
            EXPECT_EQ(save ? before[i].y : 200 + 30 * i, after[i].y) << after[i].label;
        }
        fw::Registry registry;
        // In both rounds the program's key must end up holding no values: the restore empties what
        // registering saved, and with saving off nothing is saved.
        EXPECT_TRUE(!registry.openKey(programKey, false) || registry.valueNames().empty());
    }
    DestroyWindow(bar);
    OstrelSettings = nullptr;
}

// A bar the shell refuses (here: the window is a bar already) docks nothing and saves no places.
TEST(AppBarIcons, ARefusedBarIsNotTakenForRegistered) {
    fw::application().initialize(GetModuleHandleA(nullptr));
    auto settings = std::make_unique<TOSTREL_Settings>();
    settings->SplashForm.reset();
    settings->SaveDesktopIcons = true;
    OstrelSettings = settings.get();
    const std::string programKey = TOSTREL_Settings::RegistryKey() + "\\IconPositions";
    HWND bar = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "bar", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = bar;
    // Registering the window with the shell directly first makes RegisterAppBar's own request
    // fail, which is the refusal under test.
    ASSERT_TRUE(SHAppBarMessage(ABM_NEW, &data));
    FakeDesktop desk("Trash Home");
    ASSERT_TRUE(desk.progman);

    EXPECT_FALSE(RegisterAppBar(bar, 60));
    // After the refusal, nothing may count as registered and no places may be saved, even though
    // SaveDesktopIcons is on.
    EXPECT_FALSE(AppBarRegistered());
    fw::Registry registry;
    EXPECT_TRUE(!registry.openKey(programKey, false) || registry.valueNames().empty());

    // Removes the registration the test made itself, then lets UnregisterAppBar run on a window it
    // never registered.
    SHAppBarMessage(ABM_REMOVE, &data);
    UnregisterAppBar(bar);
    DestroyWindow(bar);
    OstrelSettings = nullptr;
}

namespace {

// Probes a combination by registering it for this thread under id 0xB01 and releasing it at once.
// A failed registration means someone else holds the combination, here UpdateHotKey on behalf of
// form.
bool hotKeyFree(UINT modifiers, UINT key) {
    const bool free = RegisterHotKey(nullptr, 0xB01, modifiers, key);
    if (free) UnregisterHotKey(nullptr, 0xB01);
    return free;
}

} // namespace

// A changed combination replaces the one held; the finder off or the hot key off frees it; nothing changes
// while the settings load.
TEST(HotKeyFromSettings, FollowsEveryChange) {
    auto settings = std::make_unique<TOSTREL_Settings>();
    settings->SplashForm.reset();
    settings->Loading = false;
    OstrelSettings = settings.get();
    HWND form = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "form", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    // The switches set before each UpdateHotKey call, and which of the two probed combinations
    // must be free after it. As the step names show, 0x4000 carries Ctrl, 0x2000 | 0x8000 carries
    // Shift+Alt, and the virtual key sits in the low byte.
    struct Step {
        const char* what;
        bool loading, finder, use;
        uint16_t hotKey;
        bool ctrlF10Free, shiftAltF9Free;
    };
    // Trace: step 2 swaps Ctrl+F10 for Shift+Alt+F9. Step 3 asks for Ctrl+F10 while Loading is
    // set, so Shift+Alt+F9 stays held. Turning the finder or UseHotKey off frees both
    // combinations.
    const Step steps[] = {
        {"Ctrl+F10", false, true, true, 0x4000 | VK_F10, false, true},
        {"changed to Shift+Alt+F9", false, true, true, 0x2000 | 0x8000 | VK_F9, true, false},
        {"changed while loading", true, true, true, 0x4000 | VK_F10, true, false},
        {"finder off", false, false, true, 0x4000 | VK_F10, true, true},
        {"back on", false, true, true, 0x4000 | VK_F10, false, true},
        {"hot key off", false, true, false, 0x4000 | VK_F10, true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        settings->Loading = step.loading;
        settings->MainFinder = step.finder;
        settings->UseHotKey = step.use;
        settings->HotKey = step.hotKey;
        UpdateHotKey(form);
        EXPECT_EQ(hotKeyFree(MOD_CONTROL, VK_F10), step.ctrlF10Free);
        EXPECT_EQ(hotKeyFree(MOD_SHIFT | MOD_ALT, VK_F9), step.shiftAltF9Free);
    }
    DestroyWindow(form);
    OstrelSettings = nullptr;
}
