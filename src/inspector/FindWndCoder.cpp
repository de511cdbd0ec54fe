/*
 * Shows the chain of windows from a top-level window down to one chosen window in a four-column
 * list, lets the user tick which of class name, text and control ID to match on each path row, and
 * rewrites the finding code in the editor after each change. BuildWindowTree asks
 * core::WindowChain and core::BuildCodeTree, over SystemWindows, for rows_, and shownRows_ then
 * picks the rows to list. The list takes its cells from rows_ through display-info and custom-draw
 * notifications. Clicks and keys on the subclassed list toggle boxes, and a splitter drag sets
 * treeHeight_, which Layout keeps in bounds.
 */
#include "FindWndCoder.h"
#include "ConstVars.h"
#include "Functions.h"
#include "InfoObjects.h"
#include "ResourceIds.h"
#include "core/NumberFormat.h"
#include "framework/Application.h"
#include "framework/MessageBox.h"
#include <windowsx.h>

#include <algorithm>

namespace {

// Column values double as list view subitem indexes and as focusedBox_ values; colHandle is the
// one column without a check box.
enum Column { colHandle, colClassName, colWindowText, colControlID, columnCount };
// Pixel sizes of the vertical layout: the upper panel, then the list, then the splitter bar, then
// the editor.
const int upperPanelHeight = 80, splitterHeight = 4, minTreeHeight = 120, minEditorHeight = 60;
const int minWidth = 576, minHeight = 490, checkBoxSize = 13, minColumnWidth = 60;
// Indexes into the image list from MakeRowImages, in the order it adds its two pictures.
enum RowImage { imgOnPath = 0, imgOffPath = 1 };
// The same ID is passed to SetWindowSubclass in onCreate and to RemoveWindowSubclass through
// ListMessage.
constexpr UINT_PTR listSubclassId = 1;

// The windows as the system has them; texts through the window information, with its time-outs.
class SystemWindows : public core::TWindowSource {
public:
    std::uint32_t Desktop() const override { return Id(GetDesktopWindow()); }
    std::uint32_t Parent(std::uint32_t wnd) const override { return Id(GetAncestor(Wnd(wnd), GA_PARENT)); }
    // Only direct children, in the order EnumChildWindows visits them; a window without children
    // yields an empty vector.
    std::vector<std::uint32_t> Children(std::uint32_t wnd) const override {
        ChildSearch search{Wnd(wnd), {}};
        EnumChildWindows(search.parent, CollectDirectChild, reinterpret_cast<LPARAM>(&search));
        return search.children;
    }
    core::TWndCodeNode Read(std::uint32_t wnd) const override {
        TWindowInfoObject info(Wnd(wnd));
        core::TWndCodeNode node;
        node.ClassName = info.ReadClassName().toText();
        node.WindowText = info.ReadWindowText().toText();
        // Shown as it is, but no text to look the window up by.
        node.TextRead =
            node.WindowText != TextSendMessageTimedOut && node.WindowText != TextSendMessageFailed;
        // ControlID keeps its default when the control ID does not convert to an integer.
        std::int64_t id = 0;
        if (info.ReadControlID().toInt64(id)) node.ControlID = std::int32_t(id);
        return node;
    }

private:
    // Passed through the callback's LPARAM: the parent to compare against, and the children found
    // so far.
    struct ChildSearch {
        HWND parent;
        std::vector<std::uint32_t> children;
    };
    // EnumChildWindows goes through all descendants: keep the direct children.
    static BOOL CALLBACK CollectDirectChild(HWND child, LPARAM param) {
        auto& search = *reinterpret_cast<ChildSearch*>(param);
        // Returning TRUE keeps the enumeration going to the last descendant.
        if (GetAncestor(child, GA_PARENT) == search.parent) search.children.push_back(Id(child));
        return TRUE;
    }
    // Window handles travel through TWindowSource as 32-bit numbers; Wnd widens such a number back
    // into a handle.
    static std::uint32_t Id(HWND wnd) { return std::uint32_t(reinterpret_cast<std::uintptr_t>(wnd)); }
    static HWND Wnd(std::uint32_t id) { return reinterpret_cast<HWND>(std::uintptr_t(id)); }
};

// Callers never pass colHandle, so the default case is reached only for colControlID.
core::TCodeCheckBox BoxOf(int column) {
    switch (column) {
    case colClassName:
        return core::TCodeCheckBox::ClassName;
    case colWindowText:
        return core::TCodeCheckBox::WindowText;
    default:
        return core::TCodeCheckBox::ControlID;
    }
}

// Two small window pictures: a live caption for the path's windows, a grey one for the others. The list
// view frees the image list with itself.
HIMAGELIST MakeRowImages() {
    // Pixels in this colour become transparent through the mask given to ImageList_AddMasked.
    const COLORREF transparent = RGB(255, 0, 255);
    // Room for both pictures from the start, so adding them never needs the list to grow.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
    fw::WindowDC screen(nullptr);
    for (COLORREF caption : {RGB(0, 0, 128), RGB(128, 128, 128)}) {
        fw::Bitmap bitmap(CreateCompatibleBitmap(screen.get(), 16, 16));
        {
            fw::MemoryDC dc(CreateCompatibleDC(nullptr));
            fw::Selection selected(dc.get(), bitmap.get());
            fw::Brush background(CreateSolidBrush(transparent)), frame(CreateSolidBrush(caption));
            // The frame leaves a 4-pixel caption strip, rows 2 to 5, above the inside, which
            // starts at row 6; the other borders are 1 pixel wide.
            RECT all{0, 0, 16, 16}, window{1, 2, 15, 14}, inside{2, 6, 14, 13};
            FillRect(dc.get(), &all, background.get());
            FillRect(dc.get(), &window, frame.get());
            FillRect(dc.get(), &inside, GetSysColorBrush(COLOR_WINDOW));
        }
        ImageList_AddMasked(list, bitmap.get(), transparent);
    }
    return list;
}

// A list item indexes shownRows_, which in turn indexes rows_. An item outside the shown range,
// such as -1 converted to size_t, gives nullptr.
const core::TCodeTreeRow* RowOf(const std::vector<core::TCodeTreeRow>& rows,
                                const std::vector<std::size_t>& shown, std::size_t item) {
    return item < shown.size() ? &rows[shown[item]] : nullptr;
}

} // namespace

// The box focus starts on the class name, the first column with a check box.
TFindWndCodeGenerator::TFindWndCodeGenerator(HWND wnd) : focusedBox_(colClassName) {
    createDialog(IDD_FINDWNDCODER, fw::application().handle());
    // Without a window the list stays empty until a handle is entered and Update is pressed.
    if (!wnd) return;
    SetWindowTextA(Control(IDC_CODER_HANDLE),
                   FormatNumber(std::uint32_t(reinterpret_cast<std::uintptr_t>(wnd))).c_str());
    current_ = wnd;
    BuildWindowTree();
}

// Sets up the editor, list columns and images, sizes the form to its least size and lays the
// controls out once; onSize lays out only after the editor exists.
bool TFindWndCodeGenerator::onCreate() {
    editor_ = std::make_unique<TCodeEditor>(handle(), IDC_CODER_CODE);
    SetIconResource(IDI_FINDWNDCODER);
    CheckDlgButton(handle(), IDC_CODER_SHOWCHILDREN, BST_CHECKED);

    HWND list = Control(IDC_CODER_TREE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    ListView_SetImageList(list, MakeRowImages(), LVSIL_SMALL);
    // The form pointer is the subclass data, which ListProc casts back to reach ListMessage.
    SetWindowSubclass(list, ListProc, listSubclassId, reinterpret_cast<DWORD_PTR>(this));
    const struct {
        const char* caption;
        int width, format;
    } columns[columnCount] = {
        {"Handle", 146, LVCFMT_LEFT},
        {"Classname", 146, LVCFMT_LEFT},
        {"WindowText", 146, LVCFMT_LEFT},
        {"ControlID", 108, LVCFMT_RIGHT},
    };
    for (int i = 0; i < columnCount; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = const_cast<char*>(columns[i].caption);
        column.cx = columns[i].width;
        column.fmt = columns[i].format;
        ListView_InsertColumn(list, i, &column);
    }
    UpdateHighlighter();
    SetWindowPos(handle(), nullptr, 0, 0, minWidth, minHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    return false;
}

void TFindWndCodeGenerator::Layout() {
    RECT client{};
    GetClientRect(handle(), &client);
    const int width = client.right, height = client.bottom;
    // Keeps the editor at least minEditorHeight high unless that would push the tree below
    // minTreeHeight, where the tree wins. With a client height of 200 the upper limit is 200 - 80
    // - 4 - 60 = 56, so the tree gets 120 and the editor max(0, 200 - 204) = 0.
    treeHeight_ = std::max(
        minTreeHeight, std::min(treeHeight_, height - upperPanelHeight - splitterHeight - minEditorHeight));
    auto place = [&](int id, int x, int y, int w, int h) {
        SetWindowPos(Control(id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(IDC_CODER_HANDLELABEL, 8, 13, 44, 16);
    place(IDC_CODER_HANDLE, 56, 9, 110, 22);
    place(IDC_CODER_UPDATETREE, 174, 8, 90, 24);
    place(IDC_CODER_SHOWCHILDREN, 276, 11, 200, 18);
    place(IDC_CODER_CHECKHINT, 8, 40, width - 16, 16);
    place(IDC_CODER_AMBIGUITYHINT, 8, 58, width - 16, 16);
    place(IDC_CODER_TREE, 0, upperPanelHeight, width, treeHeight_);
    const int editorTop = upperPanelHeight + treeHeight_ + splitterHeight;
    place(IDC_CODER_CODE, 0, editorTop, width, std::max(0, height - editorTop));

    // The handle column takes what the three fixed columns leave.
    HWND list = Control(IDC_CODER_TREE);
    RECT listClient{};
    GetClientRect(list, &listClient);
    int fixed = 0;
    for (int i = colClassName; i < columnCount; ++i) fixed += ListView_GetColumnWidth(list, i);
    // With a list client width of 560 and the other columns at 146, 146 and 108, the handle column
    // gets 160; it never goes below 60.
    ListView_SetColumnWidth(list, colHandle, std::max(minColumnWidth, int(listClient.right) - fixed));
}

// Sizes that arrive before onCreate has made the editor are ignored.
void TFindWndCodeGenerator::onSize(int, int) {
    if (editor_) Layout();
}

std::string TFindWndCodeGenerator::HandleText() const {
    return fw::windowText(Control(IDC_CODER_HANDLE));
}

// A handle that does not parse leaves the current window, rows and code as they were.
void TFindWndCodeGenerator::BtnUpdateTreeClick() {
    bool error = false;
    std::string message;
    const std::uint32_t value = ParseWindowHandle(HandleText(), error, &message);
    if (error) {
        fw::messageBox(handle(), message, "Error", MB_ICONERROR);
        return;
    }
    current_ = reinterpret_cast<HWND>(std::uintptr_t(value));
    BuildWindowTree();
}

// The first ShowChildWndsClick empties shownRows_ together with rows_, so a repaint cannot index
// past the cleared rows, even when the chain fails below.
void TFindWndCodeGenerator::BuildWindowTree() {
    rows_.clear();
    ShowChildWndsClick();
    SystemWindows windows;
    const auto wnd = std::uint32_t(reinterpret_cast<std::uintptr_t>(current_));
    const auto chain = core::WindowChain(windows, wnd);
    // An empty chain means the window could not be traced; the error text comes from
    // core::ChainErrorText and the list stays empty.
    if (chain.empty()) {
        fw::messageBox(handle(), core::ChainErrorText(wnd), "Error", MB_ICONERROR);
        return;
    }
    rows_ = core::BuildCodeTree(windows, chain);
    GenerateCode();
    // Called again so that shownRows_ and the list's count match the new rows.
    ShowChildWndsClick();
    // The keyboard starts on the window the code is for, the last row.
    HWND list = Control(IDC_CODER_TREE);
    ListView_SetItemState(list, int(shownRows_.size()) - 1, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Rebuilds shownRows_ from rows_ in their order: every row when the box is checked, else only
// those on the path.
void TFindWndCodeGenerator::ShowChildWndsClick() {
    const bool all = IsDlgButtonChecked(handle(), IDC_CODER_SHOWCHILDREN) == BST_CHECKED;
    shownRows_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (all || rows_[i].Node.OnPath) shownRows_.push_back(i);
    HWND list = Control(IDC_CODER_TREE);
    ListView_SetItemCountEx(list, int(shownRows_.size()), 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Takes the token and operator tables from the settings only when both exist, otherwise the Pascal
// tables. With no path nodes the editor keeps its code.
void TFindWndCodeGenerator::GenerateCode() {
    const auto path = core::PathNodes(rows_);
    if (path.empty()) return;
    const bool chosen = OstrelSettings && OstrelSettings->TokenTable && OstrelSettings->OperatorTable;
    editor_->setCode(core::GenerateCode(path, chosen ? *OstrelSettings->TokenTable : PascalTokens,
                                        chosen ? *OstrelSettings->OperatorTable : PascalOperators));
}

// A CodeLanguage of 0, or no settings at all, gives Pascal, 1 gives C++, and any other value
// leaves the syntax as it was.
void TFindWndCodeGenerator::UpdateHighlighter() {
    const std::uint8_t language = OstrelSettings ? OstrelSettings->CodeLanguage : 0;
    if (language == 0) editor_->setSyntax(core::TCodeSyntax::Pascal);
    if (language == 1) editor_->setSyntax(core::TCodeSyntax::Cpp);
}

// The handle box is rewritten only when ReformatNumberText returns true. The list is repainted
// either way, because its handle column is drawn with FormatNumber.
void TFindWndCodeGenerator::UpdateIntFormat() {
    std::string text = HandleText();
    if (ReformatNumberText(text)) SetWindowTextA(Control(IDC_CODER_HANDLE), text.c_str());
    InvalidateRect(Control(IDC_CODER_TREE), nullptr, FALSE);
}

bool TFindWndCodeGenerator::onCommand(int id, int code, HWND control) {
    switch (id) {
    case IDC_CODER_UPDATETREE:
        if (code == BN_CLICKED) BtnUpdateTreeClick();
        return true;
    case IDC_CODER_SHOWCHILDREN:
        if (code == BN_CLICKED) ShowChildWndsClick();
        return true;
    // Posted, so the close runs after this command handler has returned.
    case IDCANCEL: // Esc
        PostMessageA(handle(), WM_CLOSE, 0, 0);
        return true;
    }
    return TOstrelForm::onCommand(id, code, control);
}

// Called for each cell the list needs. lstrcpynA cuts the text to cchTextMax characters,
// terminator included. The indent follows the row's Level, which makes the handle column look like
// a tree.
void TFindWndCodeGenerator::FillListItem(NMLVDISPINFOA& info) const {
    const core::TCodeTreeRow* row = RowOf(rows_, shownRows_, std::size_t(info.item.iItem));
    if (!row) return;
    if (info.item.mask & LVIF_TEXT) {
        std::string text;
        switch (info.item.iSubItem) {
        case colHandle:
            text = FormatNumber(row->Node.Window);
            break;
        case colClassName:
            text = row->Node.ClassName;
            break;
        case colWindowText:
            text = row->Node.WindowText;
            break;
        case colControlID:
            text = std::to_string(row->Node.ControlID);
            break;
        }
        lstrcpynA(info.item.pszText, text.c_str(), info.item.cchTextMax);
    }
    if (info.item.mask & LVIF_IMAGE) info.item.iImage = row->Node.OnPath ? imgOnPath : imgOffPath;
    if (info.item.mask & LVIF_INDENT) info.item.iIndent = row->Level;
}

// LVM_GETSUBITEMRECT takes the subitem in top and the kind of rectangle in left, and returns the
// cell in the same RECT. The box sits 3 pixels in from the cell's left and is centred vertically:
// a cell 17 pixels high puts it (17 - 13) / 2 = 2 pixels below the cell's top.
RECT TFindWndCodeGenerator::CheckBoxRect(int item, int column) const {
    RECT cell{};
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    SendMessageA(Control(IDC_CODER_TREE), LVM_GETSUBITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&cell));
    const int top = cell.top + (cell.bottom - cell.top - checkBoxSize) / 2;
    return {cell.left + 3, top, cell.left + 3 + checkBoxSize, top + checkBoxSize};
}

// Asks for item and then subitem notifications; only the subitem stage paints anything.
LRESULT TFindWndCodeGenerator::CustomDraw(NMLVCUSTOMDRAW& draw) const {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        break;
    default:
        return CDRF_DODEFAULT;
    }
    const int item = int(draw.nmcd.dwItemSpec), column = draw.iSubItem;
    const core::TCodeTreeRow* row = RowOf(rows_, shownRows_, std::size_t(item));
    if (!row) return CDRF_DODEFAULT;
    draw.clrText = GetSysColor(row->Node.OnPath ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    // Rows off the path and the handle column keep the list's own drawing, only in the text colour
    // chosen above.
    if (!row->Node.OnPath || column == colHandle) return CDRF_NEWFONT;

    // A path row's property cell: its check box, then the value.
    HWND list = Control(IDC_CODER_TREE);
    const bool selected = ListView_GetItemState(list, item, LVIS_SELECTED) & LVIS_SELECTED;
    RECT cell{};
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETSUBITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&cell));
    HDC dc = draw.nmcd.hdc;
    FillRect(dc, &cell, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // A locked box is drawn pushed.
    const core::TCheckLook look = core::CheckLook(row->Node, BoxOf(column));
    RECT box = CheckBoxRect(item, column);
    DrawFrameControl(dc, &box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (look.Checked ? DFCS_CHECKED : 0) | (look.Locked ? DFCS_PUSHED : 0));
    // The box focus appears only in focusedBox_'s column, on the focused row, and only while the
    // list has the keyboard focus.
    if (column == focusedBox_ && GetFocus() == list &&
        (ListView_GetItemState(list, item, LVIS_FOCUSED) & LVIS_FOCUSED)) {
        // Inside the row, so that the list's own focus rectangle around the row leaves it whole.
        RECT focus = box;
        InflateRect(&focus, 1, 1);
        ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        DrawFocusRect(dc, &focus);
    }
    const std::string text = column == colClassName    ? row->Node.ClassName
                             : column == colWindowText ? row->Node.WindowText
                                                       : std::to_string(row->Node.ControlID);
    RECT textRect{box.right + 4, cell.top, cell.right - 4, cell.bottom};
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextA(dc, text.c_str(), int(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                  (column == colControlID ? DT_RIGHT : DT_LEFT));
    // The cell is fully painted here, so the list draws nothing more in it.
    return CDRF_SKIPDEFAULT;
}

// A click anywhere in a property cell moves the box focus to that column, but only a click inside
// the box toggles it. Clicks outside any row or on the handle column change nothing.
void TFindWndCodeGenerator::ListClick(POINT p) {
    LVHITTESTINFO hit{};
    hit.pt = p;
    HWND list = Control(IDC_CODER_TREE);
    if (ListView_SubItemHitTest(list, &hit) < 0 || hit.iSubItem == colHandle) return;
    focusedBox_ = hit.iSubItem;
    InvalidateRect(list, nullptr, FALSE);
    RECT box = CheckBoxRect(hit.iItem, hit.iSubItem);
    if (PtInRect(&box, p)) ToggleBox(hit.iItem, hit.iSubItem);
}

// Only rows on the path have boxes. When core::ToggleCheck returns false the box did not change,
// so there is no repaint and no new code.
void TFindWndCodeGenerator::ToggleBox(int item, int column) {
    auto* row = const_cast<core::TCodeTreeRow*>(RowOf(rows_, shownRows_, std::size_t(item)));
    if (!row || !row->Node.OnPath || !core::ToggleCheck(row->Node, BoxOf(column))) return;
    InvalidateRect(Control(IDC_CODER_TREE), nullptr, FALSE);
    GenerateCode();
}

// With no focused row, GetNextItem gives -1 and RowOf finds no row, so Space does nothing. Right
// from the control ID box stays there, because 3 + 1 is clamped to 3.
bool TFindWndCodeGenerator::ListKey(WPARAM key) {
    HWND list = Control(IDC_CODER_TREE);
    const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    switch (key) {
    case VK_SPACE:
        ToggleBox(focused, focusedBox_);
        return true;
    case VK_LEFT:
    case VK_RIGHT:
        focusedBox_ =
            std::clamp(focusedBox_ + (key == VK_LEFT ? -1 : 1), int(colClassName), int(colControlID));
        InvalidateRect(list, nullptr, FALSE);
        return true;
    }
    return false;
}

// Each message for the list goes through the application's guardMessage to ListMessage on the form
// stored as subclass data.
LRESULT CALLBACK TFindWndCodeGenerator::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                                 UINT_PTR id, DWORD_PTR self) {
    LRESULT result = 0;
    fw::application().guardMessage([&] {
        result =
            reinterpret_cast<TFindWndCodeGenerator*>(self)->ListMessage(list, message, wParam, lParam, id);
    });
    return result;
}

LRESULT TFindWndCodeGenerator::ListMessage(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id) {
    switch (message) {
    case WM_NCDESTROY:
        // The subclass is removed as the list goes away; default processing still follows below.
        RemoveWindowSubclass(list, ListProc, id);
        break;
    case WM_KEYDOWN:
        // A key that ListKey handles never reaches the list itself.
        if (ListKey(wParam)) return 0;
        break;
    case WM_CHAR:
        if (wParam == ' ') return 0; // a toggle, not a search for a row starting with a blank
        break;
    case WM_NOTIFY: {
        // The header tells the list, which does not pass width changes on.
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (header.hwndFrom == ListView_GetHeader(list) &&
            (header.code == HDN_ITEMCHANGINGA || header.code == HDN_ITEMCHANGINGW) &&
            // Both kinds carry the width at the same place.
            ColumnWidthChanging(*reinterpret_cast<const NMHEADERA*>(lParam)))
            return TRUE;
        break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(list, nullptr, FALSE); // the focused box shows only while the list has the focus
        break;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

// A column 75 wide dragged to 50 is refused and then set to 60 by the posted message; one already
// at 60 is only refused. The message is posted, so it arrives after the header has finished with
// this notification.
bool TFindWndCodeGenerator::ColumnWidthChanging(const NMHEADERA& change) {
    if (!change.pitem || !(change.pitem->mask & HDI_WIDTH) || change.pitem->cxy >= minColumnWidth)
        return false;
    // Refused, and the column ends at the least width rather than where the last allowed step left it.
    HWND list = Control(IDC_CODER_TREE);
    if (ListView_GetColumnWidth(list, change.iItem) > minColumnWidth)
        PostMessageA(list, LVM_SETCOLUMNWIDTH, WPARAM(change.iItem), MAKELPARAM(minColumnWidth, 0));
    return true;
}

bool TFindWndCodeGenerator::onNotify(NMHDR& header, LRESULT& result) {
    // Notifications from other controls go back unhandled.
    if (header.idFrom != IDC_CODER_TREE) return false;
    switch (header.code) {
    case LVN_GETDISPINFOA:
        FillListItem(reinterpret_cast<NMLVDISPINFOA&>(header));
        return true;
    case NM_CUSTOMDRAW:
        result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(header));
        return true;
    case NM_CLICK:
    // A double click is handled like a click, so two quick clicks on a box toggle it twice.
    case NM_DBLCLK: {
        POINT p = reinterpret_cast<NMITEMACTIVATE&>(header).ptAction;
        ListClick(p);
        return true;
    }
    }
    return false;
}

LRESULT TFindWndCodeGenerator::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Computed for every message, but y is only read for mouse messages.
    const int splitterTop = upperPanelHeight + treeHeight_;
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_GETMINMAXINFO: {
        // The styled form repaints its caption here too.
        const LRESULT result = TOstrelForm::handleMessage(message, wParam, lParam);
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {minWidth, minHeight};
        return result;
    }
    case WM_SETCURSOR: {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(handle(), &p);
        // During a drag the sizing cursor stays even when the mouse leaves the bar.
        if (!splitting_ && !(p.y >= splitterTop && p.y < splitterTop + splitterHeight)) break;
        SetCursor(LoadCursor(nullptr, IDC_SIZENS));
        return TRUE;
    }
    case WM_LBUTTONDOWN:
        if (y < splitterTop || y >= splitterTop + splitterHeight) break;
        splitting_ = true;
        SetCapture(handle());
        return 0;
    case WM_MOUSEMOVE:
        if (!splitting_) break;
        // Layout clamps treeHeight_, so a drag past either end stops at the nearest allowed
        // height.
        treeHeight_ = y - upperPanelHeight;
        Layout();
        return 0;
    case WM_LBUTTONUP:
    // Losing the capture also ends the drag. Capture is already gone then, so only button-up
    // releases it.
    case WM_CAPTURECHANGED:
        if (!splitting_) break;
        splitting_ = false;
        if (message == WM_LBUTTONUP) ReleaseCapture();
        return 0;
    }
    return TOstrelForm::handleMessage(message, wParam, lParam);
}
