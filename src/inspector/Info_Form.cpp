/*
 * Builds a detail window for one inspected object: a top strip with Refresh, an auto-update
 * checkbox and a seconds spin box sits above a tab control, and each tab's page is a set of plain
 * child windows laid over that control. Callers add tabs with AddPage and then add captions,
 * fields, edits, links, lists and trees row by row. Each control is recorded in pages_ under its
 * page, and a tab change hides every other page's controls before showing the chosen one's. A
 * refresh, from the button or the timer, calls Info->Refresh and then UpdateInfo; a failure turns
 * auto-update off. Number links open further detail windows through the shared DetailOpeners
 * table, and Esc closes the window from any control.
 */
#include "Info_Form.h"

#include "ConstVars.h"
#include "FormatConsts.h"
#include "Imports.h"
#include "ToolbarImages.h"
#include "ResourceIds.h"
#include "framework/Application.h"
#include "framework/MessageBox.h"
#include "framework/OleException.h"

#include <commctrl.h>
#include <wbemcli.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Layout metrics in pixels. Rows start RowHeight apart from Margin, so row 2 starts at 8 + 2 * 21
// = 50 below the page's top, and each caption or value is FieldHeight tall.
constexpr int TopPanelHeight = 34;
constexpr int RowHeight = 21;
constexpr int FieldHeight = 17;
constexpr int Margin = 8;           // between a page's edges and its controls
constexpr int LabelWidth = 140;     // the captions of the first column
constexpr int Gap = 4;              // between a caption and its value
constexpr int FirstValueWidth = 96; // a first-column value of a two-column row
constexpr int ColumnGap = 12;       // between the two columns
// Paired with EscapeProc, this tag identifies the Esc subclass installed on each control.
constexpr UINT_PTR EscapeSubclassId = 0x1E5C;

// Whether a failed refresh means the object is gone: WMI found no such instance, or the object itself
// found none. Any other WMI failure (a lost connection, say) leaves the object's fate open.
bool SaysGone(const std::exception& e) {
    const auto* ole = dynamic_cast<const fw::EOleException*>(&e);
    return !ole || ole->code() == HRESULT(WBEM_E_NOT_FOUND);
}

// Stock objects are shared and are not deleted, so every control can be handed this same handle.
HFONT GuiFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

} // namespace

// Built on first call as a function-local static, and reachable for change through the returned
// reference. The four lambdas fill the table's members in declaration order: window, process,
// thread, module.
TDetailOpeners& DetailOpeners() {
    static TDetailOpeners openers{
        [](HWND window) { ShowWindowInfo(window); },
        [](DWORD id) { ShowProcessInfo(id); },
        [](DWORD id) { ShowThreadInfo(id); },
        [](const std::string& path) { ShowModuleInfo(path); },
    };
    return openers;
}

// Maps a clicked number to a detail window of the target kind; every other kind is ignored.
void OpenNumberLink(TListTypes target, std::uint32_t number) {
    TDetailOpeners& open = DetailOpeners();
    switch (target) {
    case ltWindows:
        // The 32-bit number is widened through UINT_PTR before it becomes a handle, so 0x000A05F2
        // becomes HWND 0x000A05F2.
        open.Window(reinterpret_cast<HWND>(static_cast<UINT_PTR>(number)));
        break;
    case ltProcesses:
        open.Process(number);
        break;
    case ltThreads:
        open.Thread(number);
        break;
    default:
        break;
    }
}

// Sizes the frame so that the client area is exactly ClientWidth by ClientHeight, creates the
// window owned by the application's main window, then builds the top strip and an empty tab
// control.
TInfoForm::TInfoForm(std::unique_ptr<TBasicInfo> info, const char* caption, TListingSources& sources)
    : Info(std::move(info)), Sources(sources) {
    RECT frame{0, 0, ClientWidth, ClientHeight};
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    // Grows the rectangle by the caption and borders (no menu), so p.width and p.height are outer
    // sizes; without it the client area would come out smaller.
    AdjustWindowRect(&frame, style, FALSE);
    CreateParams p;
    p.className = "TInfoForm";
    p.caption = caption;
    p.style = style;
    p.width = frame.right - frame.left;
    p.height = frame.bottom - frame.top;
    p.parent = fw::application().handle();
    create(p);
    SetCaptionButtons(core::ButtonBit(cbMinimize) | core::ButtonBit(cbClose));
    // The icon is taken at an offset of Kind from IDI_KIND_FIRST, so the kinds' icon resources
    // need consecutive ids.
    SetIconResource(IDI_KIND_FIRST + Info->Kind);

    // Top-strip controls pass page -1, so AddControl shows them at once and keeps them out of
    // pages_. Their ids from nextId_ are then replaced by the cm ids that onCommand switches on.
    HWND refresh = AddControl("BUTTON", "Refresh", WS_TABSTOP | BS_PUSHBUTTON, 0, -1, RECT{8, 6, 88, 28});
    SetWindowLongPtrA(refresh, GWLP_ID, cmRefresh);
    autoUpdate_ =
        AddControl("BUTTON", "Update every", WS_TABSTOP | BS_AUTOCHECKBOX, 0, -1, RECT{104, 8, 200, 26});
    SetWindowLongPtrA(autoUpdate_, GWLP_ID, cmAutoUpdate);
    // Starts disabled; UpdateTimer enables it and the spin box only while the checkbox is checked.
    updateTime_ = AddControl("EDIT", "5", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL | WS_DISABLED,
                             WS_EX_CLIENTEDGE, -1, RECT{204, 7, 238, 27});
    SetWindowLongPtrA(updateTime_, GWLP_ID, cmUpdateTime);
    // ES_NUMBER already blocks non-digits; the limit keeps entries to two digits.
    SendMessageA(updateTime_, EM_LIMITTEXT, 2, 0);
    upDown_ = AddControl(UPDOWN_CLASSA, "",
                         UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | WS_DISABLED, 0,
                         -1, RECT{238, 7, 254, 27});
    // With UDS_SETBUDDYINT the spin box writes its position into this edit, which raises
    // EN_CHANGE; SetUpdateTime guards those writes with settingTime_.
    SendMessageA(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(updateTime_), 0);
    SendMessageA(upDown_, UDM_SETRANGE32, core::MinUpdateSeconds, core::MaxUpdateSeconds);
    SendMessageA(upDown_, UDM_SETPOS32, 0, core::DefaultUpdateSeconds);
    AddControl("STATIC", "seconds", 0, 0, -1, RECT{262, 10, 330, 26});

    // Fills the client area below the top strip, inset by 4 pixels on the sides and bottom.
    tabs_ = AddControl(WC_TABCONTROLA, "", WS_TABSTOP | WS_CLIPSIBLINGS, 0, -1,
                       RECT{4, TopPanelHeight, ClientWidth - 4, ClientHeight - 4});
    // The page controls lie over the tab control. Its pages keep the classic face that the labels on
    // them paint, where a theme would draw them white.
    SetWindowPos(tabs_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ImpSetWindowTheme(tabs_, L" ", L" ");
}

// The timer belongs to the window handle, so it is stopped only while that handle still exists.
TInfoForm::~TInfoForm() {
    if (handle()) KillTimer(handle(), UpdateTimerId);
}

// One subclass procedure serves every control; the form's handle arrives as the reference data set
// by PassEscape. WM_CLOSE is posted rather than sent, so the close runs after the control has
// finished handling the key.
LRESULT CALLBACK TInfoForm::EscapeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR form) {
    LRESULT result = 0;
    fw::application().guardMessage([&] {
        // Every control of the window hands Esc to it, as a key preview does.
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
            PostMessageA(reinterpret_cast<HWND>(form), WM_CLOSE, 0, 0);
        else
            result = DefSubclassProc(hwnd, message, wParam, lParam);
    });
    return result;
}

// Creates a child of the form with the next id from nextId_, the GUI font and the Esc subclass. A
// negative page shows the control at once. Otherwise Place records it on that page and shows it
// only if that page is active. Throws when creation fails.
HWND TInfoForm::AddControl(const char* className, const char* text, DWORD style, DWORD exStyle, int page,
                           const RECT& bounds) {
    HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | style, bounds.left, bounds.top,
                                   bounds.right - bounds.left, bounds.bottom - bounds.top, handle(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)),
                                   fw::application().instance(), nullptr);
    if (!control) throw std::runtime_error("The detail window's controls cannot be created");
    // FALSE skips the redraw, because the control is not visible yet.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()), FALSE);
    if (page < 0) {
        PassEscape(control);
        ShowWindow(control, SW_SHOWNA);
    } else {
        Place(page, control);
    }
    return control;
}

void TInfoForm::PassEscape(HWND control) {
    SetWindowSubclass(control, EscapeProc, EscapeSubclassId, reinterpret_cast<DWORD_PTR>(handle()));
}

// HWND_TOP keeps page controls above the tab control, which the constructor sent to the bottom;
// otherwise the tab control would paint over them.
void TInfoForm::Place(int page, HWND control) {
    PassEscape(control);
    pages_[page].push_back(control);
    SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(control, page == ActivePage() ? SW_SHOWNA : SW_HIDE);
}

// Returns the tab pages' display area in the form's client coordinates. TabCtrl_AdjustRect with
// FALSE shrinks the tab control's client rectangle to the area below the tabs, and mapping two
// points converts both corners.
RECT TInfoForm::PageRect() const {
    RECT r;
    GetClientRect(tabs_, &r);
    TabCtrl_AdjustRect(tabs_, FALSE, &r);
    MapWindowPoints(tabs_, handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int TInfoForm::PageWidth() const {
    RECT r = PageRect();
    return r.right - r.left;
}

int TInfoForm::PageHeight() const {
    RECT r = PageRect();
    return r.bottom - r.top;
}

// Moves page-relative bounds into form coordinates: with the page area starting at (6, 30), {8, 8,
// 148, 25} becomes {14, 38, 154, 55}.
RECT TInfoForm::FromPage(const RECT& bounds) const {
    RECT area = PageRect();
    return {area.left + bounds.left, area.top + bounds.top, area.left + bounds.right,
            area.top + bounds.bottom};
}

// Appends a tab together with matching empty entries in pages_ and secondColumns_, and returns the
// index that the Add calls take. The first tab is selected explicitly, so ActivePage reports 0
// while its controls are being placed.
int TInfoForm::AddPage(const char* caption) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(caption);
    int index = int(pages_.size());
    SendMessageA(tabs_, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
    if (index == 0) SendMessageA(tabs_, TCM_SETCURSEL, 0, 0);
    pages_.emplace_back();
    secondColumns_.emplace_back();
    return index;
}

int TInfoForm::PageCount() const {
    return int(pages_.size());
}

int TInfoForm::ActivePage() const {
    return int(SendMessageA(tabs_, TCM_GETCURSEL, 0, 0));
}

// Hides every other page first, then shows the chosen one; an out-of-range page leaves every page
// hidden. moduleButton_ is shown only when its GWLP_USERDATA is nonzero, which SetupModuleButton
// sets when the file exists.
void TInfoForm::ShowPage(int page) {
    for (int p = 0; p < PageCount(); ++p)
        if (p != page)
            for (HWND control : pages_[p]) ShowWindow(control, SW_HIDE);
    if (page >= 0 && page < PageCount())
        for (HWND control : pages_[page])
            if (control != moduleButton_ || GetWindowLongPtrA(control, GWLP_USERDATA))
                ShowWindow(control, SW_SHOWNA);
}

// Row 3, for example, puts the caption at x 8 to 148 and y 71 to 88 of the page.
HWND TInfoForm::AddCaption(int page, int row, const char* caption) {
    const int top = Margin + row * RowHeight;
    return AddControl("STATIC", caption, SS_LEFT | SS_NOPREFIX, 0, page,
                      FromPage(RECT{Margin, top, Margin + LabelWidth, top + FieldHeight}));
}

// A first-column value spans x 152 to 248 of the page. A second-column pair is first laid at full
// width and then placed by AlignSecondColumn, which realigns the page's whole second column each
// time one is added.
HWND TInfoForm::AddField(int page, int row, const char* caption, int column) {
    const int top = Margin + row * RowHeight, left = Margin, valueLeft = left + LabelWidth + Gap;
    const int right = column == 0 ? valueLeft + FirstValueWidth : PageWidth() - Margin;
    HWND label = AddCaption(page, row, caption);
    HWND value = AddValue(page, RECT{valueLeft, top, right, top + FieldHeight});
    if (column == 1) {
        secondColumns_[page].emplace_back(label, value);
        AlignSecondColumn(page);
    }
    return value;
}

// Measures the widest second-column caption in the GUI font, then places every caption at x 8 +
// 140 + 4 + 96 + 12 = 260 and its value from Gap past the caption to the page's right margin. Each
// row keeps its vertical position, read back from the caption's current rectangle.
void TInfoForm::AlignSecondColumn(int page) {
    HDC dc = GetDC(handle());
    HGDIOBJ oldFont = SelectObject(dc, GuiFont());
    int width = 0;
    for (const auto& field : secondColumns_[page]) {
        std::string text = fw::windowText(field.first);
        SIZE extent{};
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &extent);
        // Two pixels of slack beyond the measured text width.
        width = std::max(width, int(extent.cx) + 2);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(handle(), dc);
    const int left = Margin + LabelWidth + Gap + FirstValueWidth + ColumnGap, right = PageWidth() - Margin;
    for (const auto& [label, value] : secondColumns_[page]) {
        RECT r;
        GetWindowRect(label, &r);
        // Screen to form client coordinates; subtracting the page's top then gives the row's
        // page-relative top.
        MapWindowPoints(nullptr, handle(), reinterpret_cast<POINT*>(&r), 2);
        const RECT area = PageRect();
        const int top = r.top - area.top, height = r.bottom - r.top;
        RECT labelBounds = FromPage(RECT{left, top, left + width, top + height});
        RECT valueBounds = FromPage(RECT{left + width + Gap, top, right, top + height});
        MoveWindow(label, labelBounds.left, labelBounds.top, width, height, FALSE);
        MoveWindow(value, valueBounds.left, valueBounds.top, valueBounds.right - valueBounds.left, height,
                   FALSE);
    }
}

// Values start as TextUnavailable, and too-long text ends in an ellipsis.
HWND TInfoForm::AddValue(int page, const RECT& bounds) {
    return AddControl("STATIC", TextUnavailable, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, page,
                      FromPage(bounds));
}

// A single-line edit is 20 pixels tall; a multi-line one is lines * RowHeight - 4, so 3 lines give
// 59. It starts 2 pixels above the row to line up with its caption, and reserve leaves that many
// pixels free at the right edge.
HWND TInfoForm::AddEdit(int page, int row, const char* caption, int lines, int reserve) {
    const int top = Margin + row * RowHeight, editLeft = Margin + LabelWidth + Gap;
    AddCaption(page, row, caption);
    DWORD style = ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP;
    if (lines > 1) style = ES_READONLY | ES_MULTILINE | WS_VSCROLL | WS_TABSTOP;
    int height = lines > 1 ? lines * RowHeight - 4 : 20;
    return AddControl("EDIT", TextUnavailable, style, WS_EX_CLIENTEDGE, page,
                      FromPage(RECT{editLeft, top - 2, PageWidth() - Margin - reserve, top - 2 + height}));
}

// Builds an ordinary field to get its position and second-column entry, then swaps the static for
// a TNumberLink on the same rectangle. The old static is removed from pages_ and destroyed, the
// link gets a new id, and the second-column entry is pointed at the link so later realignment
// moves it.
TInfoForm::TNumberLink& TInfoForm::AddLink(int page, int row, const char* caption, int column) {
    HWND value = AddField(page, row, caption, column);
    RECT r;
    GetWindowRect(value, &r);
    MapWindowPoints(nullptr, handle(), reinterpret_cast<POINT*>(&r), 2);
    auto it = std::find(pages_[page].begin(), pages_[page].end(), value);
    pages_[page].erase(it);
    DestroyWindow(value);
    TNumberLink& link = links_.emplace_back();
    link.Create(handle(), nextId_++, r, TextUnavailable);
    // The destroyed handle is only compared here, not used.
    for (auto& field : secondColumns_[page])
        if (field.second == value) field.second = link.handle();
    SendMessageA(link.handle(), WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()), FALSE);
    Place(page, link.handle());
    return link;
}

HWND TInfoForm::AddGroup(int page, const RECT& bounds, const char* caption) {
    return AddControl("BUTTON", caption, BS_GROUPBOX, 0, page, FromPage(bounds));
}

HWND TInfoForm::AddListBox(int page, const RECT& bounds) {
    return AddControl("LISTBOX", "", WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOSEL | WS_TABSTOP,
                      WS_EX_CLIENTEDGE, page, FromPage(bounds));
}

// Creates a tree with the kinds' icons and one column per shown column setting of this kind. A
// column with a formatter is right-aligned, and a width of 0 keeps the column's default width.
// Each column's KindSettings is cleared and then maps only this kind to its setting.
void TInfoForm::AddKindTree(TOstrelTreeview& tree, TListTypes kind, int page, const RECT& pageBounds) {
    tree.Create(handle(), nextId_++, FromPage(pageBounds));
    tree.SetImageList(KindIcons());
    tree.OnFormatText = TreeFormatText;
    std::vector<TColumnSetting*> shown = ShownColumns(OstrelSettings->ColumnSettings[kind]);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        TOstrelTreeview::Column column;
        column.Caption = shown[i]->name;
        if (shown[i]->width != 0) column.Width = shown[i]->width;
        column.RightAligned = shown[i]->Formatter != nullptr;
        int index = tree.AddColumn(column);
        tree.KindSettings(index) = TKindSettings{};
        tree.KindSettings(index)[kind] = shown[i];
    }
    Place(page, tree.handle());
}

// Reads the edit's rectangle in form coordinates. If its text names an existing file that is not a
// directory, the edit is narrowed by its height plus 2 to make room for a square button; otherwise
// it takes the full width. For height 20, left 152 and right 400, the edit spans 152 to 378 and
// the button 380 to 400.
void TInfoForm::SetupModuleButton(int page, HWND edit) {
    RECT r;
    GetWindowRect(edit, &r);
    MapWindowPoints(nullptr, handle(), reinterpret_cast<POINT*>(&r), 2);
    DWORD attributes = GetFileAttributesA(fw::windowText(edit).c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    const int height = r.bottom - r.top, right = PageRect().right - Margin;
    const int shownWidth = right - r.left - height - 2, hiddenWidth = right - r.left;
    MoveWindow(edit, r.left, r.top, exists ? shownWidth : hiddenWidth, height, TRUE);
    if (!moduleButton_) {
        // Created once and reused. AddControl takes these bounds as form coordinates, since r was
        // already mapped.
        moduleButton_ = AddControl("BUTTON", "...", WS_TABSTOP | BS_PUSHBUTTON, 0, page,
                                   RECT{right - height, r.top, right, r.bottom});
        SetWindowLongPtrA(moduleButton_, GWLP_ID, cmModuleButton);
    }
    moduleEdit_ = edit;
    // The page switch shows the button only while it is in use.
    SetWindowLongPtrA(moduleButton_, GWLP_USERDATA, exists);
    ShowWindow(moduleButton_, exists && page == ActivePage() ? SW_SHOWNA : SW_HIDE);
}

// Opens the module named by the edit's current text; before SetupModuleButton has run, nothing
// happens.
void TInfoForm::ModuleButtonClick() {
    if (!moduleEdit_) return;
    DetailOpeners().Module(fw::windowText(moduleEdit_));
}

void TInfoForm::SetText(HWND control, const std::string& text) {
    SetWindowTextA(control, text.c_str());
}

std::string TInfoForm::NumberText(const fw::Value& value) {
    return VariantToDisplayText(value);
}

// Keeps the raw value so ReformatLink can render it again. A click handler is set only when the
// text is not a placeholder and the value converts to an integer; the number is cut to 32 bits
// when opened, so 1234 opens target 1234.
void TInfoForm::SetNumberLink(TNumberLink& label, const fw::Value& value, TListTypes target) {
    label.Number = value;
    std::string text = NumberText(value);
    label.setText(text);
    std::int64_t number = 0;
    if (IsPlaceholderText(text) || !value.toInt64(number)) {
        label.SetOnLinkClick(nullptr);
        return;
    }
    label.SetOnLinkClick([number, target](TLinkLabel&) { OpenNumberLink(target, std::uint32_t(number)); });
}

// A link that was never given a number keeps its text; others are rendered again with the current
// formatting.
void TInfoForm::ReformatLink(TNumberLink& label) {
    if (label.Number.isEmpty()) return;
    label.setText(NumberText(label.Number));
}

// Stores the text that RefreshClick shows once the object is gone, and connects to WMI only if
// info has no services yet. Any failure in SetID is reported to the user and rethrown as
// EInfoBindFailed.
void TInfoForm::BindWmi(TBasicWMIInfo& info, const fw::Value& id, const std::string& message) {
    goneText_ = message;
    if (!info.Services) info.Services = Sources.ConnectWmi();
    try {
        info.SetID(id);
    } catch (...) {
        fw::messageBox(fw::application().handle(), message, "Error", MB_OK | MB_ICONERROR);
        throw EInfoBindFailed();
    }
}

// Refresh, then UpdateInfo, then a reset of the failure tracker. On an exception the stored gone
// text is used only when it is set and SaysGone agrees; otherwise the exception's own message is
// shown.
void TInfoForm::RefreshClick() {
    try {
        Info->Refresh();
        UpdateInfo();
        refreshFailure_.Succeeded();
    } catch (const std::exception& e) {
        // A gone object fails on every tick: the timer stops, and the user hears of it once.
        SetAutoUpdate(false);
        if (refreshFailure_.Failed())
            fw::messageBox(handle(), goneText_.empty() || !SaysGone(e) ? e.what() : goneText_, "Error",
                           MB_OK | MB_ICONERROR);
    } catch (...) {
        SetAutoUpdate(false);
        if (refreshFailure_.Failed())
            fw::messageBox(handle(), "The information cannot be refreshed.", "Error", MB_OK | MB_ICONERROR);
    }
}

bool TInfoForm::AutoUpdate() const {
    return SendMessageA(autoUpdate_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TInfoForm::SetAutoUpdate(bool on) {
    SendMessageA(autoUpdate_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateTimer();
}

// Clamps, then moves the spin box under settingTime_, so the EN_CHANGE that the buddy edit raises
// is ignored by onCommand.
void TInfoForm::SetUpdateTime(int seconds) {
    updateSeconds_ = core::ClampUpdateSeconds(seconds);
    settingTime_ = true;
    SendMessageA(upDown_, UDM_SETPOS32, 0, updateSeconds_);
    settingTime_ = false;
    UpdateTimer();
}

// Any old timer is killed first, so a new interval restarts the count. timerRunning_ is false when
// the box is unchecked or SetTimer fails.
void TInfoForm::UpdateTimer() {
    bool on = AutoUpdate();
    EnableWindow(updateTime_, on);
    EnableWindow(upDown_, on);
    KillTimer(handle(), UpdateTimerId);
    timerRunning_ = on && SetTimer(handle(), UpdateTimerId, core::UpdateIntervalMs(updateSeconds_), nullptr);
}

void TInfoForm::onTimer(UINT_PTR id) {
    if (id == UpdateTimerId) RefreshClick();
}

bool TInfoForm::onCommand(int id, int code, HWND control) {
    switch (id) {
    case cmRefresh:
        if (code == BN_CLICKED) RefreshClick();
        return true;
    case cmAutoUpdate:
        if (code == BN_CLICKED) UpdateTimer();
        return true;
    case cmUpdateTime:
        // Empty text is ignored, so the field can be cleared to type anew; otherwise the number is
        // clamped and the timer restarted.
        if (code == EN_CHANGE && !settingTime_) {
            // Room for the two-character limit and the terminator.
            char text[8] = {};
            GetWindowTextA(updateTime_, text, sizeof text);
            if (text[0]) {
                updateSeconds_ = core::ClampUpdateSeconds(atoi(text));
                UpdateTimer();
            }
        } else if (code == EN_KILLFOCUS) {
            // On leaving the field, an empty or clamped entry is replaced by the value in use.
            SetUpdateTime(updateSeconds_); // shows the value in use
        }
        return true;
    case cmModuleButton:
        if (code == BN_CLICKED) ModuleButtonClick();
        return true;
    }
    return TOstrelForm::onCommand(id, code, control);
}

bool TInfoForm::onNotify(NMHDR& header, LRESULT& result) {
    if (header.hwndFrom == tabs_ && header.code == TCN_SELCHANGE) {
        ShowPage(ActivePage());
        return true;
    }
    return TOstrelForm::onNotify(header, result);
}

// Esc that reaches the form itself also closes it, matching the controls' subclass.
LRESULT TInfoForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        PostMessageA(handle(), WM_CLOSE, 0, 0);
        return 0;
    }
    return TOstrelForm::handleMessage(message, wParam, lParam);
}
