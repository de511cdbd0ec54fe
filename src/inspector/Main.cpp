/*
 * Builds and runs the inspector's main window: a menu bar, a rebar toolbar, a taskbar strip of
 * child forms, and a finder panel on the right with a window picker and handle, caption and class
 * fields. The constructor creates every control before the first real sizing, and onSize does
 * nothing until the rebar, class field and taskbar exist. The window either floats or docks as an
 * app bar; when docked, placement_ holds the shell's rectangle and WM_WINDOWPOSCHANGING pins the
 * window to it. The Minimization setting decides whether the application window gives a taskbar
 * button or a tray icon stands in for the program. The tray menu lists the child forms at its top,
 * kept in step with trayForms_ through the taskbar's add and remove callbacks.
 */
#include "Main.h"
#include "About.h"
#include "AppBar.h"
#include "HotKey.h"
#include "TrayIcon.h"
#include "ConstVars.h"
#include "FormatConsts.h"
#include "Functions.h"
#include "InfoObjects.h"
#include "List.h"
#include "FindWndCoder.h"
#include "Properties.h"
#include "SettingsTargets.h"
#include "ToolWindow.h"
#include "WndSearch.h"
#include "ToolbarImages.h"
#include "core/MainFormRules.h"
#include "framework/Application.h"
#include "framework/MessageBox.h"

#include <shellapi.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace {
// Child-window ids, passed as the HMENU argument of CreateWindowExA; they run from 1 for the rebar
// to 6 for the class field.
enum ControlId { idRebar = 1, idToolbar, idFinder, idWndHandle, idWndCaption, idWndClass };

// Text values are returned as they are; any other value goes through toText.
std::string ValueText(const fw::Value& value) {
    return value.isText() ? value.text() : value.toText();
}
} // namespace

TOstrelMainForm::TOstrelMainForm() {
    CreateParams p;
    p.className = "TOstrelMainForm";
    p.caption = "Ostrel";
    p.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // The icon is null when there are no settings.
    p.icon = OstrelSettings ? OstrelSettings->ProgramIcon.get() : nullptr;
    p.width = 800;
    p.height = 140;
    // The application window's visibility decides the taskbar button: StyleFormShow, StyleFormHide
    // and MinimizeToTray show or hide it.
    p.parent = fw::application().handle();
    // Topmost from its creation (Wine may ignore making the fresh, hidden window topmost later). A bar is
    // never topmost: StayOnTop is for the floating window only.
    if (OstrelSettings && OstrelSettings->StayOnTop && !OstrelSettings->AppBarDocking)
        p.exStyle = WS_EX_TOPMOST;
    // Must come first, because everything below uses handle().
    create(p);
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (OstrelSettings) SetUseStandardCaption(OstrelSettings->Style == 1);
    CreateMenus();
    CreateToolbar();
    // Creating the taskbar makes Taskbar.handle() non-null, which is one of onSize's three
    // conditions for laying out.
    Taskbar.Create(handle());
    Taskbar.SetButtonWidth(120);
    Taskbar.SetButtonHeight(22);
    TButtonSettings look = Taskbar.ButtonSettings();
    // One shared colour for the down, hover and click states.
    look.ColorWhenDown = look.ColorOnMouseOver = look.ColorOnClick = 14476520;
    Taskbar.SetButtonSettings(look);
    // These callbacks keep trayForms_ and the tray menu's form entries in step with the taskbar's
    // items.
    Taskbar.OnAddForm = [this](TTaskbar&, fw::Form& form) { TaskbarAddForm(form); };
    Taskbar.OnRemoveForm = [this](TTaskbar&, fw::Form& form) { TaskbarRemoveForm(form); };
    CreateFinderPanel();
    // Until this point, WndCaptionChange ignores the caption and class fields, so creating them
    // starts no window search.
    EditsLive = true;

    // Placement: the work area's top edge, the form's own height (the app bar takes over once docking
    // exists).
    RECT work{};
    // The work area leaves out the shell's taskbar, so the window opens at the top edge of the
    // usable screen.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // At its final width first: the frame's height (caption, menu bar) is read from the window itself.
    MoveWindow(handle(), work.left, work.top, work.right - work.left, 200, FALSE);
    RECT window, inner;
    GetWindowRect(handle(), &window);
    GetClientRect(handle(), &inner);
    // The frame's extra height is window height minus client height, measured at the provisional
    // 200 pixels; MainFormHeight combines it with the taskbar's and the toolbar's heights.
    int height =
        core::MainFormHeight(window.bottom - window.top, inner.bottom, TTaskbar::Height, ToolbarHeight());
    MoveWindow(handle(), work.left, work.top, work.right - work.left, height, TRUE);
    // Without settings the finder panel is shown. The call also reruns onSize with the final
    // client size.
    ShowFinderPanel(!OstrelSettings || OstrelSettings->MainFinder);

    // When minimised, a docked bar gives its screen strip back to the shell.
    fw::application().onMinimize = [this] {
        StyleFormHide();
        if (Docking()) UnregisterAppBar(handle());
    };
    // When restored, the bar is registered again. The window only moves if registration returns a
    // rectangle.
    fw::application().onRestore = [this] {
        StyleFormShow();
        if (Docking())
            if (auto bar = RegisterAppBar(handle(), FormHeight())) ApplyPlacement(*bar);
    };
    if (Docking()) {
        // A docked bar loses its maximise button, because its size is the shell's;
        // WM_WINDOWPOSCHANGING would override any other size anyway.
        SetCaptionButtons(CaptionButtons() & CaptionButtonSet(~core::ButtonBit(cbMaximize)));
        // If registration fails, the window keeps the size from the lines above.
        if (auto bar = RegisterAppBar(handle(), FormHeight())) ApplyPlacement(*bar);
    } else {
        // A floating window spans the full work-area width at its top edge.
        ApplyPlacement({work.left, work.top, work.right, work.top + height});
    }
    // The icon is added for any non-zero Minimization. The destructor removes it under the same
    // condition, and TaskbarCreatedMessage adds it again.
    if (OstrelSettings && OstrelSettings->Minimization != 0) AddTrayIcon(handle());
    // The hot key registered here has id 1, the one the destructor unregisters; WM_HOTKEY picks
    // the window under the cursor.
    UpdateHotKey(handle());
}

// Returns the outer height, frame included, which the app-bar calls use as the bar's thickness.
int TOstrelMainForm::FormHeight() const {
    RECT r;
    GetWindowRect(handle(), &r);
    return r.bottom - r.top;
}

bool TOstrelMainForm::Docking() const {
    return OstrelSettings && OstrelSettings->AppBarDocking;
}

// Minimises with the system's animation turned off for the moment, then hides the application
// window so no taskbar button remains.
void TOstrelMainForm::MinimizeToTray() {
    // Without the system's minimise animation: there is no taskbar button for it to fly to.
    ANIMATIONINFO animation{sizeof animation, 0};
    SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0);
    if (animation.iMinAnimate) {
        ANIMATIONINFO off{sizeof off, 0};
        SystemParametersInfoA(SPI_SETANIMATION, sizeof off, &off, 0);
    }
    fw::application().minimize();
    // The animation setting is restored only if it was on before.
    if (animation.iMinAnimate) SystemParametersInfoA(SPI_SETANIMATION, sizeof animation, &animation, 0);
    ShowWindow(fw::application().handle(), SW_HIDE);
    if (Docking()) UnregisterAppBar(handle());
}

// placement_ must be stored before MoveWindow, because the WM_WINDOWPOSCHANGING that the move
// sends replaces the position with placement_ while docked.
void TOstrelMainForm::ApplyPlacement(const RECT& placement) {
    placement_ = placement;
    MoveWindow(handle(), placement.left, placement.top, placement.right - placement.left,
               placement.bottom - placement.top, TRUE);
}

// A taskbar button appears only for a floating window with Minimization 0. SW_SHOWNA shows the
// application window without activating it.
void TOstrelMainForm::StyleFormShow() {
    const bool button = !Docking() && (!OstrelSettings || OstrelSettings->Minimization == 0);
    ShowWindow(fw::application().handle(), button ? SW_SHOWNA : SW_HIDE);
}

// With Minimization 1 the program lives in the tray, so the application window hides; otherwise it
// stays shown as the minimised button.
void TOstrelMainForm::StyleFormHide() {
    ShowWindow(fw::application().handle(),
               OstrelSettings && OstrelSettings->Minimization == 1 ? SW_HIDE : SW_SHOW);
}

// Toggles all five finder controls together, then lays them out again with the current client
// size, since onSize's main width depends on finderShown_.
void TOstrelMainForm::ShowFinderPanel(bool shown) {
    finderShown_ = shown;
    for (HWND control :
         {FindWndPanel.handle(), ToolWindowPanel->handle(), WndHandle, WndCaption.handle(), WndClass})
        ShowWindow(control, finderShown_ ? SW_SHOW : SW_HIDE);
    RECT client;
    GetClientRect(handle(), &client);
    onSize(client.right, client.bottom);
}

TOstrelMainForm::~TOstrelMainForm() {
    // The application's accelerator and minimise/restore hooks point at this form, so they are
    // cleared before anything else is torn down.
    fw::application().setAccelerators(nullptr, nullptr);
    fw::application().onMinimize = nullptr;
    fw::application().onRestore = nullptr;
    Taskbar.OnAddForm = nullptr;
    Taskbar.OnRemoveForm = nullptr;
    // Child forms close while the taskbar still exists.
    MenuCloseAllClick();
    // Called whether or not the window is docked.
    UnregisterAppBar(handle());
    if (OstrelSettings && OstrelSettings->Minimization != 0) RemoveTrayIcon(handle());
    UnregisterHotKey(handle(), 1);
    // Subclass id 1 matches the one given in CreateFinderPanel.
    if (WndHandle) RemoveWindowSubclass(WndHandle, &TOstrelMainForm::handleEditProc, 1);
}

// Command ids are cmCreateWindow plus a tag (0 to 4 and 101), which ChildFormForTag maps to a form
// kind. onCommand routes the range cmCreateWindow to cmCreateWindow + 0xFF.
void TOstrelMainForm::CreateMenus() {
    HMENU bar = CreateMenu();
    HMENU ostrel = CreatePopupMenu();
    AppendMenuA(ostrel, MF_STRING, cmCreateWindow + 0, "&Windows...");
    AppendMenuA(ostrel, MF_STRING, cmCreateWindow + 1, "&Processes...");
    AppendMenuA(ostrel, MF_STRING, cmCreateWindow + 2, "&Threads...");
    AppendMenuA(ostrel, MF_STRING, cmCreateWindow + 3, "&Modules...");
    AppendMenuA(ostrel, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(ostrel, MF_STRING, cmCreateWindow + 4, "&Services...");
    AppendMenuA(ostrel, MF_SEPARATOR, 0, nullptr);
    // The window search arrives with its own window.
    AppendMenuA(ostrel, MF_STRING, cmCreateWindow + 101, "&Find Window...");
    AppendMenuA(ostrel, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(ostrel, MF_STRING, cmProperties, "Properties...\tAlt+Enter");
    AppendMenuA(ostrel, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(ostrel, MF_STRING, cmExit, "&Exit");
    HMENU window = CreatePopupMenu();
    AppendMenuA(window, MF_STRING, cmCascade, "&Cascade");
    AppendMenuA(window, MF_STRING, cmTileHorizontally, "Tile &Horizontally");
    AppendMenuA(window, MF_STRING, cmTileVertically, "Tile &Vertically");
    AppendMenuA(window, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(window, MF_STRING, cmCloseAll, "Close &All");
    HMENU help = CreatePopupMenu();
    AppendMenuA(help, MF_STRING, cmAbout, "&About...");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(ostrel), "&Ostrel");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
    SetMenu(handle(), bar); // the window destroys its menu
    // Alt+Enter opens Properties. accelerators_ owns the table, and the destructor clears the
    // application's reference to it first.
    ACCEL properties{FALT | FVIRTKEY, VK_RETURN, cmProperties};
    accelerators_.reset(CreateAcceleratorTableA(&properties, 1));
    fw::application().setAccelerators(handle(), accelerators_.get());

    // trayMenu_ owns this menu. TaskbarAddForm inserts form entries at position 0, so the fixed
    // items below always follow the forms and their separator.
    trayMenu_.reset(CreatePopupMenu());
    HMENU tray = trayMenu_.get();
    AppendMenuA(tray, MF_STRING, cmCreateWindow + 0, "Windows...");
    AppendMenuA(tray, MF_STRING, cmCreateWindow + 1, "Processes...");
    AppendMenuA(tray, MF_STRING, cmCreateWindow + 2, "Threads...");
    AppendMenuA(tray, MF_STRING, cmCreateWindow + 3, "Modules...");
    AppendMenuA(tray, MF_STRING, cmCreateWindow + 101, "Find Window...");
    AppendMenuA(tray, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(tray, MF_STRING, cmProperties, "Properties...");
    AppendMenuA(tray, MF_STRING, cmShow, "&Show Ostrel");
    AppendMenuA(tray, MF_STRING, cmClose, "&Close Ostrel");
    // Shows Show Ostrel as the default item; a double-click on the icon itself goes to
    // MenuShowClick through WM_TRAYNOTIFY.
    SetMenuDefaultItem(tray, cmShow, FALSE);
}

void TOstrelMainForm::CreateToolbar() {
    // CCS_NORESIZE and CCS_NOPARENTALIGN leave all positioning of the rebar to onSize.
    TBDock = CreateWindowExA(0, REBARCLASSNAMEA, "",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT |
                                 RBS_BANDBORDERS | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE,
                             0, 0, 100, 50, handle(), reinterpret_cast<HMENU>(idRebar),
                             fw::application().instance(), nullptr);
    // The empty entries stand where the Ostrel menu has its separators.
    const TToolButton buttons[] = {
        {cmCreateWindow + 0, tiWindow, "Window List"},
        {cmCreateWindow + 1, tiProcess, "Process List"},
        {cmCreateWindow + 2, tiThread, "Thread List"},
        {cmCreateWindow + 3, tiModule, "Module List"},
        {},
        {cmCreateWindow + 4, tiService, "Service List"},
        {},
        {cmCreateWindow + 101, tiFinder, "Window-Finder Tool"},
        {},
        {cmProperties, tiProperties, "Properties"},
    };
    TBToolbar.Create(handle(), idToolbar, ToolbarImages(), DisabledToolbarImages(), buttons, TBDock);
}

// With RBS_VARHEIGHT the height can change, and onNotify relays out on RBN_HEIGHTCHANGE.
int TOstrelMainForm::ToolbarHeight() const {
    return int(SendMessageA(TBDock, RB_GETBARHEIGHT, 0, 0));
}

void TOstrelMainForm::CreateFinderPanel() {
    HINSTANCE instance = fw::application().instance();
    // Each field is a plain single-line edit in the GUI font; onSize gives it its real size.
    auto edit = [&](int id) {
        HWND control = CreateWindowExA(
            WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10,
            handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return control;
    };
    FindWndPanel.Create(handle(), idFinder, 0, 0);
    FindWndPanel.OnFoundWnd = [this](HWND window) { FoundWnd(window); };
    WndHandle = edit(idWndHandle);
    // The form pointer travels as the subclass data, which handleEditProc uses to deliver Enter.
    SetWindowSubclass(WndHandle, &TOstrelMainForm::handleEditProc, 1, reinterpret_cast<DWORD_PTR>(this));
    WndCaption.Attach(edit(idWndCaption));
    WndClass = edit(idWndClass);
    ToolWindowPanel = std::make_unique<TToolWindowPanel>(handle(), 0, 0);
    ToolWindowPanel->FormClass = &TFinderToolWnd::Create;
}

// WM_SIZE can arrive during create, before the controls exist; hence the early return.
void TOstrelMainForm::onSize(int width, int height) {
    if (!TBDock || !WndClass || !Taskbar.handle()) return;
    // The finder panel plus a 1-pixel gap is taken from the right. Example: width 800 with a
    // 200-pixel panel gives mainWidth 599, and the panel starts at x 600.
    const int mainWidth = finderShown_ ? std::max(0, width - FinderPanelWidth - 1) : width;
    MoveWindow(TBDock, 0, 0, mainWidth, ToolbarHeight(), TRUE);
    MoveWindow(Taskbar.handle(), 0, ToolbarHeight(), mainWidth, TTaskbar::Height, TRUE);
    const int x = mainWidth + 1;
    const int editHeight = 21;
    MoveWindow(FindWndPanel.handle(), x + 4, 4, FindWndPanel.PictureSize().cx, FindWndPanel.PictureSize().cy,
               TRUE);
    // The pop-up's arrow button sits at the end of the handle field.
    const int arrow = TToolWindowPanel::defaultSize;
    // The handle field starts 40 pixels into the panel, after the finder picture at x + 4, and
    // stops short of the arrow button.
    MoveWindow(WndHandle, x + 40, 8, FinderPanelWidth - 44 - arrow - 2, editHeight, TRUE);
    MoveWindow(ToolWindowPanel->handle(), x + FinderPanelWidth - 4 - arrow, 8 + (editHeight - arrow) / 2,
               arrow, arrow, TRUE);
    // The caption row sits halfway down but no higher than 38, then no lower than 4 pixels above
    // the class field's row. Height 100: (100-42)/2+8 = 37 becomes 38, and min(38, 54) keeps 38.
    // Height 60: 38, then min(38, 14) gives 14.
    const int row = std::max(38, (height - 2 * editHeight) / 2 + 8);
    MoveWindow(WndCaption.handle(), x + 4, std::min(row, height - 2 * editHeight - 4), FinderPanelWidth - 8,
               editHeight, TRUE);
    // The class field sits 2 pixels above the bottom edge.
    MoveWindow(WndClass, x + 4, height - editHeight - 2, FinderPanelWidth - 8, editHeight, TRUE);
}

void TOstrelMainForm::FoundWnd(HWND window) {
    // An invalid handle is reported with its number, and the fields stay as they were.
    if (!IsWindow(window)) {
        fw::messageBox(handle(),
                       FormatNumber(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window))) +
                           " is not a Window",
                       "Invalid Handle", MB_OK | MB_ICONERROR);
        return;
    }
    TWindowInfoObject info(window);
    // Turning off EditsLive stops the caption and class updates below from starting a search that
    // would overwrite the handle just written.
    EditsLive = false;
    SetWindowTextA(WndHandle,
                   FormatNumber(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window))).c_str());
    std::string caption = ValueText(info.ReadWindowText());
    // The hint carries the full caption, which the narrow field may cut off.
    WndCaption.SetHint(caption);
    SetWindowTextA(WndCaption.handle(), caption.c_str());
    SetWindowTextA(WndClass, ValueText(info.ReadClassName()).c_str());
    EditsLive = true;
}

void TOstrelMainForm::WndHandleKeyPress(char key) {
    // Only Enter acts; handleEditProc sends nothing else.
    if (key != '\r') return;
    bool error = false;
    std::string message;
    std::uint32_t value = ParseWindowHandle(fw::windowText(WndHandle), error, &message);
    if (error) {
        fw::messageBox(fw::application().handle(), message, "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // A parsed value of 0 is ignored without a message.
    if (value) FoundWnd(reinterpret_cast<HWND>(static_cast<UINT_PTR>(value)));
}

void TOstrelMainForm::WndCaptionChange() {
    // Changes made by code are ignored here; typing in the caption or class field searches for a
    // top-level window.
    if (!EditsLive) return;
    std::string caption = fw::windowText(WndCaption.handle()), className = fw::windowText(WndClass);
    // The texts of windows are read with a time-out: a hung window does not freeze us.
    HWND found = EmulateFindWindowEx(nullptr, nullptr, className.empty() ? nullptr : className.c_str(),
                                     caption.empty() ? nullptr : caption.c_str());
    SetWindowTextA(WndHandle, FormatNumber(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(found)),
                                           NoWindowFoundText())
                                  .c_str());
}

// The text is written back only when ReformatNumberText returns true.
void TOstrelMainForm::UpdateHandleFormat() {
    std::string text = fw::windowText(WndHandle);
    if (ReformatNumberText(text)) SetWindowTextA(WndHandle, text.c_str());
}

void TOstrelMainForm::ButtonCreateWindowClick(int tag) {
    // The tag is the command id minus cmCreateWindow; an unknown tag maps to None and opens
    // nothing.
    switch (core::ChildFormForTag(tag)) {
    case core::ChildFormKind::WindowList:
        CreateChildForm<TWindowListForm>();
        break;
    case core::ChildFormKind::ProcessList:
        CreateChildForm<TProcessListForm>();
        break;
    case core::ChildFormKind::ThreadList:
        CreateChildForm<TThreadListForm>();
        break;
    case core::ChildFormKind::ModuleList:
        CreateChildForm<TModuleListForm>();
        break;
    case core::ChildFormKind::ServiceList:
        CreateChildForm<TServiceListForm>();
        break;
    case core::ChildFormKind::WindowSearch:
        CreateChildForm<TWndSearchForm>();
        break;
    case core::ChildFormKind::None:
        break;
    }
}

void TOstrelMainForm::ButtonPropertiesClick() {
    // Dereferences OstrelSettings, so it needs settings to exist. The dialog is modal and the
    // targets live only during the call.
    TProgramSettingsTargets targets(*this);
    TPropertyForm form(handle(), *OstrelSettings, targets);
    form.showModal();
}

void TOstrelMainForm::CascadeExecute() {
    ArrangeChildForms(TArrangeMode::Cascade);
}

void TOstrelMainForm::TileHorizontallyExecute() {
    ArrangeChildForms(TArrangeMode::TileHorizontally);
}

void TOstrelMainForm::TileVerticallyExecute() {
    ArrangeChildForms(TArrangeMode::TileVertically);
}

void TOstrelMainForm::MenuCloseAllClick() {
    Taskbar.BeginUpdate();
    while (Taskbar.Items().Count() > 0) Taskbar.RemoveForm(0, true, false);
    Taskbar.EndUpdate();
}

void TOstrelMainForm::MenuShowClick() {
    HWND app = fw::application().handle();
    // Only a minimised program is restored; in every case the form comes to the front.
    if (IsIconic(app)) {
        fw::application().restore();
        // No taskbar button while the tray icon stands for the program.
        if (OstrelSettings && OstrelSettings->Minimization != 0) ShowWindow(app, SW_HIDE);
        // Registers only when the bar is not there already, so the icons are saved once.
        if (Docking())
            if (auto bar = RegisterAppBar(handle(), FormHeight())) ApplyPlacement(*bar);
    }
    SetForegroundWindow(handle());
}

void TOstrelMainForm::TaskbarAddForm(fw::Form& form) {
    // The newest form goes first in both trayForms_ and the menu, so a form's vector index is its
    // menu position. Every entry gets cmTrayFormFirst here, and ShowTrayMenu renumbers them.
    HMENU tray = trayMenu_.get();
    trayForms_.insert(trayForms_.begin(), &form);
    InsertMenuA(tray, 0, MF_BYPOSITION | MF_STRING, cmTrayFormFirst, form.text().c_str());
}

void TOstrelMainForm::TaskbarRemoveForm(fw::Form& form) {
    // A form that was never added is ignored. Otherwise its vector index is also the menu position
    // to delete.
    auto it = std::find(trayForms_.begin(), trayForms_.end(), &form);
    if (it == trayForms_.end()) return;
    std::size_t index = std::size_t(it - trayForms_.begin());
    trayForms_.erase(it);
    DeleteMenu(trayMenu_.get(), UINT(index), MF_BYPOSITION);
}

void TOstrelMainForm::TrayFormClick(int index) {
    // Indexes outside trayForms_ are ignored. A minimised form is restored, and any other is just
    // shown.
    if (index < 0 || index >= int(trayForms_.size())) return;
    fw::Form* form = trayForms_[index];
    form->show(IsIconic(form->handle()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(form->handle());
}

void TOstrelMainForm::ShowTrayMenu() {
    // The forms' entries carry their place and current caption; the separator below them stands only
    // while there are any.
    HMENU tray = trayMenu_.get();
    // Each entry gets id cmTrayFormFirst + i and the form's current caption.
    for (std::size_t i = 0; i < trayForms_.size(); ++i)
        ModifyMenuA(tray, UINT(i), MF_BYPOSITION | MF_STRING, cmTrayFormFirst + i,
                    trayForms_[i]->text().c_str());
    // The separator goes right after the forms. For example, with two forms it is at position 2,
    // and traySeparator_ records whether it exists.
    const UINT separator = UINT(trayForms_.size());
    if (!trayForms_.empty() && !traySeparator_)
        InsertMenuA(tray, separator, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    else if (trayForms_.empty() && traySeparator_)
        DeleteMenu(tray, separator, MF_BYPOSITION);
    traySeparator_ = !trayForms_.empty();
    // The form is brought to the front before the menu is tracked.
    SetForegroundWindow(handle());
    POINT at;
    GetCursorPos(&at);
    TrackPopupMenu(trayMenu_.get(), TPM_RIGHTBUTTON, at.x, at.y, 0, handle(), nullptr);
    // Without a message after it, the menu of a notification icon does not close when the user clicks
    // elsewhere.
    PostMessageA(handle(), WM_NULL, 0, 0);
}

HWND TOstrelMainForm::FinderCommandField(HWND source) const {
    // The sender may be gone by now: only a window that is still ours names a field.
    if (source == handle()) return WndHandle;
    // Only a window search form still open supplies its handle field.
    if (auto* search = dynamic_cast<TWndSearchForm*>(fw::Window::fromHandle(source)))
        return search->WndHandle();
    return nullptr;
}

void TOstrelMainForm::FinderCommand(int command, HWND source) {
    HWND field = FinderCommandField(source);
    if (!field) return;
    bool error = false;
    std::string message;
    // Selecting and generating take any number: a window destroyed since a list showed it keeps its row,
    // and the generator says itself what it finds.
    const std::uint32_t value =
        ParseWindowHandle(fw::windowText(field), error, command == fcProperties ? &message : nullptr);
    // A parse error or a value of 0 both give a null handle.
    const HWND wnd = error ? nullptr : reinterpret_cast<HWND>(UINT_PTR(value));
    switch (command) {
    case fcSelectWindow:
        // Nothing is selected without a handle.
        if (wnd) SelectWindowInLists(wnd);
        break;
    case fcCreateFindWndCode: {
        // A field that holds no handle opens an empty generator.
        CreateChildForm<TFindWndCodeGenerator>(wnd);
        break;
    }
    case fcProperties:
        if (error)
            fw::messageBox(handle(), message, "Error", MB_OK | MB_ICONERROR);
        else
            ShowWindowInfo(wnd);
        break;
    }
}

LRESULT TOstrelMainForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETMINMAXINFO: {
        // The base runs first; the limits below are applied only once the rebar and class field
        // exist.
        LRESULT result = TStyleForm::handleMessage(message, wParam, lParam);
        if (TBDock && WndClass) {
            auto& info = *reinterpret_cast<MINMAXINFO*>(lParam);
            RECT window, client;
            GetWindowRect(handle(), &window);
            GetClientRect(handle(), &client);
            int height = core::MainFormHeight(window.bottom - window.top, client.bottom, TTaskbar::Height,
                                              ToolbarHeight());
            info.ptMinTrackSize.x = core::mainFormMinWidth;
            // Equal minimum and maximum heights leave only the width resizable.
            info.ptMinTrackSize.y = info.ptMaxTrackSize.y = height;
        }
        return result;
    }
    case WM_NCHITTEST:
        // MainFormHitTest adjusts the base's hit-test result, depending on docking.
        return core::MainFormHitTest(int(TStyleForm::handleMessage(message, wParam, lParam)), Docking());
    case WM_WINDOWPOSCHANGING:
        // The bar's rectangle is the shell's: another program's move or size would leave the window off
        // its own strip.
        if (Docking() && AppBarRegistered()) {
            auto& position = *reinterpret_cast<WINDOWPOS*>(lParam);
            position.x = placement_.left;
            position.y = placement_.top;
            position.cx = placement_.right - placement_.left;
            position.cy = placement_.bottom - placement_.top;
        }
        break;
    case WM_SYSCOMMAND:
        // Other minimising is the application's, through the base.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && OstrelSettings && OstrelSettings->Minimization == 1) {
            MinimizeToTray();
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        if (lParam == SW_PARENTOPENING) {
            // Wine's default handling shows the form again through ShowWindow, a plain show inside this
            // one; it still only follows the restored application, whose own StyleFormShow comes once the
            // form is active. Hiding the application window here, while it is the active one, would hand
            // the activation to another program's window.
            struct Opening {
                // The destructor resets parentOpening_ once the base returns, even if it throws.
                bool& flag;
                ~Opening() { flag = false; }
            } opening{parentOpening_ = true};
            return TStyleForm::handleMessage(message, wParam, lParam);
        }
        // The form's show event.
        if (wParam && !lParam && !parentOpening_) {
            LRESULT result = TStyleForm::handleMessage(message, wParam, lParam);
            StyleFormShow();
            return result;
        }
        break;
    case WM_HOTKEY: {
        POINT at;
        GetCursorPos(&at);
        // The hot key reports whatever window is under the cursor.
        FoundWnd(GetWindowAtPoint(at));
        return 0;
    }
    case WM_APPBARNOTIFY:
        // When the shell moves the bar, it is placed again with the form's current height.
        if (wParam == ABN_POSCHANGED)
            if (auto bar = PositionAppBar(handle(), FormHeight())) ApplyPlacement(*bar);
        return 0;
    case WM_TRAYNOTIFY:
        // lParam carries the mouse message from the icon.
        switch (lParam) {
        case WM_LBUTTONDBLCLK:
            MenuShowClick();
            break;
        case WM_RBUTTONDOWN:
            // The menu opens on the button's release, and only once a press on the icon has been
            // seen.
            TrayRightDown = true;
            break;
        case WM_RBUTTONUP:
            if (TrayRightDown) ShowTrayMenu();
            break;
        }
        return 0;
    case WM_FINDERCOMMAND:
        // wParam is the command and lParam the window that sent it.
        FinderCommand(int(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    }
    // The non-zero check keeps a zero TaskbarCreatedMessage from matching WM_NULL, such as the one
    // ShowTrayMenu posts.
    if (message != 0 && message == TaskbarCreatedMessage) {
        // The shell restarted: its notification area forgot our icon.
        LRESULT result = TStyleForm::handleMessage(message, wParam, lParam);
        if (OstrelSettings && OstrelSettings->Minimization != 0) AddTrayIcon(handle());
        return result;
    }
    return TStyleForm::handleMessage(message, wParam, lParam);
}

bool TOstrelMainForm::onCommand(int id, int code, HWND control) {
    // Both fields search only on EN_CHANGE; their other notifications are absorbed.
    if (control == WndCaption.handle() || control == WndClass) {
        if (code == EN_CHANGE) WndCaptionChange();
        return true;
    }
    // Notifications from the handle field are swallowed.
    if (control == WndHandle) return true;
    // 0x1000 ids are set aside for tray form entries; the index is the menu position.
    if (id >= cmTrayFormFirst && id < cmTrayFormFirst + 0x1000) {
        TrayFormClick(id - cmTrayFormFirst);
        return true;
    }
    if (id >= cmCreateWindow && id <= cmCreateWindow + 0xFF) {
        ButtonCreateWindowClick(id - cmCreateWindow);
        return true;
    }
    switch (id) {
    case cmProperties:
        ButtonPropertiesClick();
        return true;
    case cmExit:
    case cmClose:
        // Exit and the tray's Close both close the form.
        close();
        return true;
    case cmCascade:
        CascadeExecute();
        return true;
    case cmTileHorizontally:
        TileHorizontallyExecute();
        return true;
    case cmTileVertically:
        TileVerticallyExecute();
        return true;
    case cmCloseAll:
        MenuCloseAllClick();
        return true;
    case cmAbout:
        ShowAboutBox();
        return true;
    case cmShow:
        MenuShowClick();
        return true;
    }
    return TStyleForm::onCommand(id, code, control);
}

bool TOstrelMainForm::onClose() {
    // The child forms go before the program ends, while the taskbar and its hooks still exist.
    MenuCloseAllClick();
    return TStyleForm::onClose();
}

bool TOstrelMainForm::onNotify(NMHDR& header, LRESULT& result) {
    // Toolbar tooltips are answered first.
    if (TBToolbar.AnswerHint(header)) return true;
    // A change in the rebar's height moves the taskbar and fields below it.
    if (header.hwndFrom == TBDock && header.code == RBN_HEIGHTCHANGE) {
        RECT client;
        GetClientRect(handle(), &client);
        onSize(client.right, client.bottom);
        return true;
    }
    return TStyleForm::onNotify(header, result);
}

LRESULT CALLBACK TOstrelMainForm::handleEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                                 UINT_PTR id, DWORD_PTR data) {
    // The subclass removes itself as the edit is destroyed.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &TOstrelMainForm::handleEditProc, id);
    LRESULT result = 0;
    // Enter goes to WndHandleKeyPress and is not passed on; every other message goes to the edit's
    // default handling.
    fw::application().guardMessage([&] {
        if (message == WM_CHAR && wParam == '\r')
            // Enter parses the handle; the edit itself would only beep.
            reinterpret_cast<TOstrelMainForm*>(data)->WndHandleKeyPress('\r');
        else
            result = DefSubclassProc(hwnd, message, wParam, lParam);
    });
    return result;
}
