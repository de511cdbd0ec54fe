// List windows over fake sources: columns and copy items from the settings, the status panels after a
// fill, and the header following the focused row.
#include "ConstVars.h"
#include "List.h"
#include "FormatConsts.h"
#include "SplashScreen.h"
#include "controls/Taskbar.h"
#include "fakes/FakeMessageBoxes.h"
#include "framework/Application.h"
#include "helpers/ChildProcess.h"
#include "support/ListFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

// Reads the menu item's caption by position into a 128-byte buffer, which cuts off longer
// captions. A separator is returned as "-" so a whole menu layout can be compared as one vector of
// strings.
std::string MenuText(HMENU menu, int index) {
    char text[128] = {};
    GetMenuStringA(menu, index, text, sizeof text, MF_BYPOSITION);
    return GetMenuState(menu, index, MF_BYPOSITION) & MF_SEPARATOR ? "-" : text;
}

// The item count is read on each pass. On a handle with no items the loop never runs and the
// result is empty, which is what the module-menu check of a process list expects.
std::vector<std::string> MenuTexts(HMENU menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) texts.push_back(MenuText(menu, i));
    return texts;
}

// Asks the list view for the caption of one header column. If the message fails, the zeroed buffer
// makes the result an empty string instead of garbage.
std::string HeaderText(HWND list, int column) {
    char text[128] = {};
    LVCOLUMNA info{};
    info.mask = LVCF_TEXT;
    info.pszText = text;
    info.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&info));
    return text;
}

// Copies the text of one status bar panel. A panel that was never set, or was cleared, reads as
// "", which Fill uses as its "not done yet" signal.
std::string Panel(HWND status, int index) {
    char text[128] = {};
    SendMessageA(status, SB_GETTEXTA, index, reinterpret_cast<LPARAM>(text));
    return text;
}

class ListForm : public testing::Test {
protected:
    // Runs once for the whole suite, so every test shares this one settings object; per-test
    // changes must be undone in SetUp or by the test itself. The semaphore is created with five
    // free counts out of five.
    static void SetUpTestSuite() {
        fw::application().initialize(GetModuleHandleA(nullptr));
        OstrelSettings = new TOSTREL_Settings;
        OstrelSettings->SplashForm.reset();
        OstrelSettings->ThreadSemaphore.reset(CreateSemaphoreA(nullptr, 5, 5, nullptr));
    }
    // Clears the global pointer as well as deleting it, so nothing after the suite can reach the
    // freed settings.
    static void TearDownTestSuite() {
        delete OstrelSettings;
        OstrelSettings = nullptr;
    }
    void SetUp() override {
        // Key columns only: the fake objects then need no reads of the system.
        OstrelSettings->ColumnSettings = KeyColumnLists();
        // Process 7 is added before 3 so the ascending sort check is not met by insertion order
        // alone. Each thread ID is its process ID times ten (70 and 30).
        for (uint32_t id : {7u, 3u}) {
            sources.wmi->Add("Win32_Process", {{"Handle", std::to_string(id)}});
            sources.wmi->Add("Win32_Thread",
                             {{"Handle", std::to_string(id * 10)}, {"ProcessHandle", std::to_string(id)}});
        }
        // A second thread for process 7 gives 2 processes and 3 threads (30, 70, 71), the counts
        // the process list test expects.
        sources.wmi->Add("Win32_Thread", {{"Handle", "71"}, {"ProcessHandle", "7"}});
    }
    // Fills the form and waits for the end of the fill.
    static bool Fill(TListForm& form) {
        // The fill is done only when both hold: panel 0 has text and the tree is enabled again,
        // since the tree stays disabled while rows are being added. The result of PumpUntil is
        // returned for the caller to assert on.
        form.StartRefresh();
        return PumpUntil(
            [&] { return !Panel(form.StatusBar, 0).empty() && IsWindowEnabled(form.Tree.handle()); });
    }
    FakeSources sources;
};

TEST_F(ListForm, ProcessListCountsEachKindAndHeadsColumnsByTheFocusedRow) {
    TProcessListForm form(sources);
    // The status bar already has one panel per row kind before any fill has run.
    EXPECT_EQ(3, int(SendMessageA(form.StatusBar, SB_GETPARTS, 0, 0))) << "a panel per kind from the start";
    form.show(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(Fill(form));
    // The fixture gives 2 processes and 3 threads, and no windows were added.
    EXPECT_EQ("Processes: 2", Panel(form.StatusBar, 0));
    EXPECT_EQ("Threads: 3", Panel(form.StatusBar, 1));
    EXPECT_EQ("Windows: 0", Panel(form.StatusBar, 2));
    EXPECT_EQ(3, int(SendMessageA(form.StatusBar, SB_GETPARTS, 0, 0)));

    // Sorted by the first column, smallest first; the first row focused.
    TOstrelTreeview::Node* first = form.Tree.FocusedNode();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, form.Tree.VisibleRow(0));
    std::int64_t id = 0;
    first->data.KeyValue().toInt64(id);
    EXPECT_EQ(3, id);
    EXPECT_EQ("ProcessID", HeaderText(form.Tree.handle(), 0));
    EXPECT_TRUE(form.ToolBar.Enabled(TListForm::cmRefresh));
    // The focused row is a process, so the window-only Highlight command is off.
    EXPECT_FALSE(form.ToolBar.Enabled(TListForm::cmHighlight)) << "no window row";

    // Expanding process 3 and focusing its thread 30 row switches the first header from ProcessID
    // to ThreadID.
    form.Tree.SetExpanded(first, true);
    form.Tree.FocusNode(first->children.front().get());
    EXPECT_EQ("ThreadID", HeaderText(form.Tree.handle(), 0)) << "the header describes the focused row";

    // The copy items stand above each menu's own items, a separator between.
    EXPECT_EQ((std::vector<std::string>{"Copy ProcessID to clipboard", "-", "Terminate process", "-",
                                        "Show process properties..."}),
              MenuTexts(form.KindMenu(ltProcesses)));
    EXPECT_EQ((std::vector<std::string>{"Copy ThreadID to clipboard"}), MenuTexts(form.KindMenu(ltThreads)));
    EXPECT_EQ((std::vector<std::string>{"Copy Handle to clipboard", "-", "Highlight window",
                                        "Create FindWindow code...", "-", "Show window properties..."}),
              MenuTexts(form.KindMenu(ltWindows)));
    // Modules are not shown in a process list, so that kind's menu has no items.
    EXPECT_EQ(0, GetMenuItemCount(form.KindMenu(ltModules))) << "not a kind of this list";

    // A right-click shows the menu of the row under the mouse, none below the last row.
    auto at = [&](int x, int y) {
        POINT point{x, y};
        ClientToScreen(form.Tree.handle(), &point);
        return point;
    };
    RECT row{}, client{};
    ListView_GetItemRect(form.Tree.handle(), 0, &row, LVIR_BOUNDS);
    GetClientRect(form.Tree.handle(), &client);
    // The point is 30 pixels into row 0 at its vertical middle, so it lands on process 3's row.
    EXPECT_EQ(form.KindMenu(ltProcesses),
              form.TreeGetPopupMenu(at(row.left + 30, (row.top + row.bottom) / 2)));
    // Five pixels above the client bottom is assumed to lie below the few rows the fixture makes,
    // so no menu is returned.
    EXPECT_EQ(nullptr, form.TreeGetPopupMenu(at(30, client.bottom - 5)));
    // The point (-1,-1) is the keyboard form of a context menu. The focused row is still the
    // thread from above, so the thread menu comes back.
    EXPECT_EQ(form.KindMenu(ltThreads), form.TreeGetPopupMenu({-1, -1})) << "the keyboard's: the focused row";
}

TEST_F(ListForm, AFillingListIsClosedToTheUserUntilItsRowsAreIn) {
    // The inner Add makes a top-level window, and the outer Add makes a child of it, so the window
    // list has rows to focus.
    sources.windows.Add(sources.windows.Add(nullptr));
    TWindowListForm form(sources);
    form.show(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(Fill(form));

    // What a user could reach; the Filter button's box is clicked as the mouse does, and toggles back.
    auto boxTakesClicks = [&] {
        const RECT box = form.FilterCheckbox->BoxRect();
        const LPARAM middle = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        const bool before = form.FilterCheckbox->CheckboxChecked();
        for (int i = 0; i < 2; ++i) {
            SendMessageA(form.ToolBar.handle(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
            SendMessageA(form.ToolBar.handle(), WM_LBUTTONUP, 0, middle);
            if (!i && form.FilterCheckbox->CheckboxChecked() == before) return false;
        }
        return true;
    };
    // Lists, each followed by a space, what the user could use right now. Commands appear by their
    // numeric IDs, so the expected string below depends on those values and on their order.
    auto reachable = [&] {
        std::string open;
        auto add = [&](const char* what, bool is) { open += is ? std::string(what) + " " : ""; };
        add("toolbar", IsWindowEnabled(form.ToolBar.handle()));
        for (int command : {TListForm::cmRefresh, TListForm::cmHighlight, TListForm::cmFindWndCoder,
                            TListForm::cmProperties, TListForm::cmSearch, TListForm::cmFilter})
            add(std::to_string(command).c_str(), form.ToolBar.Enabled(command));
        add("box", boxTakesClicks());
        add("tree", IsWindowEnabled(form.Tree.handle()));
        add("menu", form.TreeGetPopupMenu({-1, -1}) != nullptr);
        return open;
    };
    // Expects the six commands to print as 101 through 106 in the listed order. Renumbering them
    // means changing this string.
    const std::string everything = "toolbar 101 102 103 104 105 106 box tree menu ";
    ASSERT_EQ(everything, reachable()) << "a window row is focused after the fill";

    // The next fill holds while the test looks: its worker may be adding rows all that time.
    std::atomic<bool> holding{false}, release{false};
    // Every visit of the next fill blocks its worker until release is set, or 20 seconds pass.
    // This keeps the form in its filling state while the test inspects it.
    sources.windows.beforeVisit = [&](HWND) {
        holding = true;
        for (DWORD start = GetTickCount(); !release && GetTickCount() - start < 20000;) Sleep(1);
    };
    // The destructor sets release when the test leaves by any path, including a failed ASSERT.
    // Otherwise the worker would spin for its full 20 seconds.
    struct Release {
        std::atomic<bool>& release;
        ~Release() { release = true; }
    } releaseOnExit{release};
    // The refresh is posted, not sent, so the form handles it inside the pump just as a toolbar
    // click would be handled.
    PostMessageA(form.handle(), WM_COMMAND, TListForm::cmRefresh, 0);
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
    // While filling, nothing is reachable. Because the box ignored the first click, its check
    // stays off, as the next line confirms.
    EXPECT_EQ("", reachable());
    EXPECT_FALSE(form.FilterCheckbox->CheckboxChecked());

    release = true;
    // After release, the re-enabled tree marks the end of the fill. Everything must then be
    // reachable again.
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(form.Tree.handle()); }));
    EXPECT_EQ(everything, reachable());
}

TEST_F(ListForm, TheHeaderAndToolsFollowTheFocusWhenItsRowGoesOutOfSight) {
    // This window belongs to thread 30, so it sits under process 3 at the third level of the tree.
    sources.windows.Add(nullptr, 30); // a window of process 3's thread
    TProcessListForm form(sources);
    form.show(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(Fill(form));
    TOstrelTreeview::Node* process = form.Tree.VisibleRow(0);
    ASSERT_EQ("3", process->data.KeyValue().toText());
    // The path process → thread → window must exist before the grandchild is dereferenced.
    ASSERT_FALSE(process->children.empty() || process->children.front()->children.empty());
    TOstrelTreeview::Node* window = process->children.front()->children.front().get();

    struct Case {
        const char* how;
        std::function<void()> hide;
        const char* focusedProcess;
    };
    // Collapsing hides only the window's subtree, so focus falls back to process 3. The filter "7"
    // hides process 3 itself, so focus moves to process 7.
    const Case cases[] = {
        // As a click on its glyph does.
        {"its process collapsed", [&] { form.Tree.SetExpanded(process, false); }, "3"},
        {"its process filtered away",
         [&] {
             form.Filters[ltProcesses].Patterns = {"7"};
             form.FilterCheckbox->SetCheckboxChecked(true);
             form.FilterButtonCheckClick();
         },
         "7"},
    };
    // The cases run in order on one form. The second case starts with process 3 already collapsed;
    // the ASSERTs after SelectRow check that the window row is focused again before it is hidden.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        form.SelectRow(window);
        ASSERT_EQ("Handle", HeaderText(form.Tree.handle(), 0));
        ASSERT_TRUE(form.ToolBar.Enabled(TListForm::cmHighlight));
        c.hide();
        TOstrelTreeview::Node* focused = form.Tree.FocusedNode();
        ASSERT_TRUE(focused);
        EXPECT_EQ(ltProcesses, focused->data.Kind);
        EXPECT_EQ(c.focusedProcess, focused->data.KeyValue().toText());
        // Compares list-view line indexes, so the focused line must also be the selected one.
        EXPECT_EQ(ListView_GetNextItem(form.Tree.handle(), -1, LVNI_FOCUSED),
                  ListView_GetNextItem(form.Tree.handle(), -1, LVNI_SELECTED))
            << "the selection goes with the focus";
        // With a process row focused, the header and the window-only tools must revert.
        EXPECT_EQ("ProcessID", HeaderText(form.Tree.handle(), 0));
        EXPECT_FALSE(form.ToolBar.Enabled(TListForm::cmHighlight));
        EXPECT_FALSE(form.ToolBar.Enabled(TListForm::cmFindWndCoder));
    }
}

TEST_F(ListForm, ModuleListCountsProcessesNotRowsAndRefreshFillsAgain) {
    // The module list has 2 distinct modules and 2 distinct processes, although a.dll lists two
    // process rows: the count is of processes, not of rows.
    sources.modules.processes = {{3, {"C:\\a.dll", "C:\\b.dll"}}, {7, {"C:\\a.dll"}}};
    TModuleListForm form(sources);
    ASSERT_TRUE(Fill(form));
    EXPECT_EQ("Modules: 2", Panel(form.StatusBar, 0));
    EXPECT_EQ("Processes: 2", Panel(form.StatusBar, 1));

    // Process 9 adds a third module and a third process. Waiting for "Modules: 3" can only be
    // satisfied by the second fill.
    sources.modules.processes.push_back({9, {"C:\\c.dll"}});
    SendMessageA(form.StatusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
    PostMessageA(form.handle(), WM_COMMAND, TListForm::cmRefresh, 0);
    ASSERT_TRUE(PumpUntil([&] { return Panel(form.StatusBar, 0) == "Modules: 3"; }));
    EXPECT_EQ("Processes: 3", Panel(form.StatusBar, 1));
}

// Returns a marker string when the clipboard cannot be opened, so the comparison fails with a
// readable value instead of reading nothing. Only CF_TEXT data is read.
std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "(clipboard busy)";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (auto* bytes = static_cast<const char*>(GlobalLock(data))) text = bytes;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

TEST_F(ListForm, ACopyItemCopiesItsColumnAsTheCellShowsIt) {
    // Module rows show name and path, and the process rows under them show ID and name. This gives
    // column 1 a value for both kinds.
    ShowOnly(OstrelSettings->ColumnSettings, ltModules, {"ModuleName", "ModulePath"});
    ShowOnly(OstrelSettings->ColumnSettings, ltProcesses, {"ProcessID", "ModuleName"});
    // The caption set here is what a process row shows in its ModuleName column.
    sources.wmi->objects["Win32_Process.Handle=\"3\""]->properties["Caption"] = "three.exe";
    sources.modules.processes = {{3, {"C:\\dir\\a.dll"}}};
    TModuleListForm form(sources);
    form.show(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(Fill(form));
    TOstrelTreeview::Node* module = form.Tree.VisibleRow(0);
    ASSERT_TRUE(module && !module->children.empty());

    const struct {
        TOstrelTreeview::Node* row;
        int column;
        const char* shown;
    } cases[] = {
        {module, 0, "a.dll"}, // a module's path is shown by its file name
        {module, 1, "C:\\dir\\"},
        {module->children.front().get(), 1, "three.exe"},
    };
    // Each case focuses a row and checks the cell text. It then posts the copy command for that
    // column, whose ID is the base plus the column index.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        form.SelectRow(c.row);
        const int line = ListView_GetNextItem(form.Tree.handle(), -1, LVNI_FOCUSED);
        ASSERT_EQ(c.shown, ListViewItemText(form.Tree.handle(), line, c.column));
        // The sequence number changes on each clipboard write. Waiting for it keeps the clipboard
        // from being read before the copy lands.
        const DWORD before = GetClipboardSequenceNumber();
        PostMessageA(form.handle(), WM_COMMAND, TListForm::CopyCommandBase + c.column, 0);
        ASSERT_TRUE(PumpUntil([&] { return GetClipboardSequenceNumber() != before; }));
        EXPECT_EQ(c.shown, ClipboardText());
    }
}

// The module paths of the module rows, each with the process IDs of its child rows.
std::string ModulesAndProcesses(TListForm& form) {
    std::string text;
    for (const auto& module : form.Tree.Rows().roots()) {
        text += (text.empty() ? "" : " ") + module->data.KeyValue().toText() + "(";
        for (const auto& child : module->children)
            text += (&child == &module->children.front() ? "" : " ") + child->data.KeyValue().toText();
        text += ")";
    }
    return text;
}

TEST_F(ListForm, TerminatingFromAModuleListTakesItsRowsAndItsLoneModules) {
    // A real child process, so the terminate actually ends a process and its exit can be awaited.
    // Every message box is answered with Yes.
    SleeperProcess child;
    ASSERT_TRUE(child.started());
    const std::string id = std::to_string(child.id());
    sources.wmi->Add("Win32_Process", {{"Handle", id}}); // no WMI Terminate: the program's own way then
    sources.modules.processes = {{3, {"C:\\a.dll", "C:\\b.dll"}}, {child.id(), {"C:\\a.dll", "C:\\c.dll"}}};
    fake::MessageBoxes boxes(IDYES);
    TModuleListForm form(sources);
    form.show(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(Fill(form));
    // Under a.dll, process 3 comes before the child's row, so children[1] below is the child.
    ASSERT_EQ("C:\\a.dll(3 " + id + ") C:\\b.dll(3) C:\\c.dll(" + id + ")", ModulesAndProcesses(form));
    EXPECT_EQ("Processes: 2", Panel(form.StatusBar, 1));

    // Its row under a.dll, chosen from the menu as the user does.
    form.SelectRow(form.Tree.Rows().roots()[0]->children[1].get());
    PostMessageA(form.handle(), WM_COMMAND, TListForm::cmTerminateProcess, 0);
    ASSERT_TRUE(PumpUntil([&] { return Panel(form.StatusBar, 0) == "Modules: 2"; }));
    EXPECT_EQ("Processes: 1", Panel(form.StatusBar, 1));
    // Removing the child also drops c.dll, which had no other process. The counts fall to 2
    // modules and 1 process.
    EXPECT_EQ("C:\\a.dll(3) C:\\b.dll(3)", ModulesAndProcesses(form)) << "c.dll had no other process";
    EXPECT_EQ(0, child.waitExit(5000));
    // The only box shown so far is the confirmation.
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Are you sure you want to terminate this process?", boxes.shown[0].text);

    // A process WMI no longer knows: the message, and the rows stay.
    sources.wmi->objects.erase("Win32_Process.Handle=\"3\"");
    // Root 1 is b.dll, and its only child is process 3.
    form.SelectRow(form.Tree.Rows().roots()[1]->children[0].get());
    PostMessageA(form.handle(), WM_COMMAND, TListForm::cmTerminateProcess, 0);
    ASSERT_TRUE(PumpUntil([&] { return boxes.shown.size() == 2; }));
    EXPECT_EQ("The process with ID " + FormatNumber(3) + " doesn't exist anymore.", boxes.shown[1].text);
    EXPECT_EQ("Error", boxes.shown[1].caption);
    EXPECT_EQ(UINT(MB_ICONERROR), boxes.shown[1].type & MB_ICONMASK);
    EXPECT_EQ("C:\\a.dll(3) C:\\b.dll(3)", ModulesAndProcesses(form));
    EXPECT_EQ("Modules: 2", Panel(form.StatusBar, 0));
}

TEST_F(ListForm, TerminatingFromAProcessListLowersTheCountsOfItsThreadsAndWindows) {
    SleeperProcess child;
    ASSERT_TRUE(child.started());
    const std::string id = std::to_string(child.id());
    sources.wmi->Add("Win32_Process", {{"Handle", id}});
    for (const char* thread : {"9001", "9002"})
        sources.wmi->Add("Win32_Thread", {{"Handle", thread}, {"ProcessHandle", id}});
    // A top window of thread 9001 with one child window, a window of thread 9002, and one of
    // thread 70. That gives 3 processes, 5 threads and 4 windows.
    sources.windows.Add(sources.windows.Add(nullptr, 9001));
    sources.windows.Add(nullptr, 9002);
    sources.windows.Add(nullptr, 70);
    fake::MessageBoxes boxes(IDYES);
    TProcessListForm form(sources);
    form.show(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(Fill(form));
    ASSERT_EQ("Processes: 3", Panel(form.StatusBar, 0));
    EXPECT_EQ("Threads: 5", Panel(form.StatusBar, 1));
    EXPECT_EQ("Windows: 4", Panel(form.StatusBar, 2)) << "a window's child is counted with it";

    TOstrelTreeview::Node* row = nullptr;
    for (const auto& root : form.Tree.Rows().roots())
        if (root->data.KeyValue().toText() == id) row = root.get();
    ASSERT_TRUE(row);
    form.SelectRow(row);
    PostMessageA(form.handle(), WM_COMMAND, TListForm::cmTerminateProcess, 0);
    // Ending the child removes its two threads and its three windows, leaving thread 70's window
    // as the only one.
    ASSERT_TRUE(PumpUntil([&] { return Panel(form.StatusBar, 0) == "Processes: 2"; }));
    EXPECT_EQ("Threads: 3", Panel(form.StatusBar, 1));
    EXPECT_EQ("Windows: 1", Panel(form.StatusBar, 2));
    EXPECT_EQ(2u, form.Tree.Rows().roots().size());
    EXPECT_EQ(0, child.waitExit(5000));
}

TEST_F(ListForm, AListClosedAgainWhileItsTaskbarFreesItIsFreedOnce) {
    // A plain STATIC window gives the taskbar an owner, and it is destroyed at the end of the
    // test.
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(owner);
    std::atomic<int> holding{0}, closesSent{0};
    {
        TTaskbar taskbar;
        taskbar.Create(owner);
        auto* form = new TWindowListForm(sources);
        taskbar.AddForm(form, true, true);
        form->show(SW_SHOWNOACTIVATE);
        const HWND list = form->handle();
        // The fill holds until the list has been closed, then closes it again: that close reaches the
        // list while it waits for this worker on its way out.
        sources.windows.Add(nullptr);
        // Only the first visit waits; later visits return at once because holding is already
        // nonzero. That first visit holds until the list is hidden by the first close. It then
        // sends a second close with a 10-second timeout and counts it only if it was delivered.
        sources.windows.beforeVisit = [&](HWND) {
            if (holding++) return;
            for (DWORD start = GetTickCount(); IsWindowVisible(list) && GetTickCount() - start < 10000;)
                Sleep(1);
            DWORD_PTR result = 0;
            if (SendMessageTimeoutA(list, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &result)) ++closesSent;
        };
        form->StartRefresh();
        ASSERT_TRUE(PumpUntil([&] { return holding > 0; }));
        // The first close is posted while the worker is held. The list must then be destroyed and
        // its taskbar entry removed.
        PostMessageA(list, WM_CLOSE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(list); }));
        EXPECT_EQ(0, taskbar.Items().Count());
    }
    // Read after the block, when the taskbar is gone. Exactly one delivered close shows the list
    // answered messages while it waited for the worker.
    EXPECT_EQ(1, closesSent) << "the second close came during the wait";
    DestroyWindow(owner);
}

TEST_F(ListForm, WindowRowsAreSelectedInEveryListButModuleListsAndNumbersFollowTheFormat) {
    // The inner window is a child of the top window of thread 70, so its row lies under process 7
    // → thread 70 → top window. Thread 71 gets one more window.
    HWND top = sources.windows.Add(nullptr, 70), inner = sources.windows.Add(top);
    sources.windows.Add(nullptr, 71);
    TProcessListForm processes(sources);
    TModuleListForm modules(sources);
    ASSERT_TRUE(Fill(processes));
    ASSERT_TRUE(Fill(modules));
    for (TListForm* form : std::initializer_list<TListForm*>{&processes, &modules})
        form->SelectWindowRows(inner);
    TOstrelTreeview::Node* focused = processes.Tree.FocusedNode();
    ASSERT_TRUE(focused);
    EXPECT_EQ(ltWindows, focused->data.Kind);
    std::int64_t key = 0;
    focused->data.KeyValue().toInt64(key);
    // A window row's key is the numeric value of its handle.
    EXPECT_EQ(std::int64_t(reinterpret_cast<UINT_PTR>(inner)), key);
    // The window's parent (the top window row) and that row's parent (thread 70) must both be
    // expanded.
    EXPECT_TRUE(focused->parent->expanded && focused->parent->parent->expanded) << "opened down to it";
    EXPECT_EQ(modules.Tree.VisibleRow(0), modules.Tree.FocusedNode()) << "a module list has no window rows";

    // The first row's process ID as the control shows it, in each number format.
    const std::uint8_t format = OstrelSettings->IntFormat;
    processes.Tree.FocusNode(processes.Tree.VisibleRow(0));
    processes.show(SW_SHOWNOACTIVATE);
    // Format 0 shows process 3 as "3", and format 2 as "0x00000003".
    for (std::uint8_t shown : {0, 2}) {
        OstrelSettings->IntFormat = shown;
        // Painting first clears any pending update region. A nonempty region afterward can then
        // only come from UpdateIntFormat invalidating the tree.
        UpdateWindow(processes.Tree.handle());
        processes.UpdateIntFormat();
        EXPECT_TRUE(GetUpdateRect(processes.Tree.handle(), nullptr, FALSE)) << "painted anew";
        EXPECT_EQ(shown ? "0x00000003" : "3", ListViewItemText(processes.Tree.handle(), 0, 0));
    }
    OstrelSettings->IntFormat = format;
}

} // namespace
