/*
 * Shows a tree model as indented rows in an owner-data list view. model_ holds the nodes and rows_
 * the flattened visible ones, which the list view asks for by index through LVN_GETDISPINFOA and
 * custom draw. The main column, the one shown leftmost, is painted here with indent, expand glyph,
 * icon and text. A subclass procedure adds expand and collapse keys, glyph clicks, a self-placed
 * tooltip for text cut off in a cell, and a "Searching" display during which the model is left to
 * a worker and painting happens only on timer ticks. Refresh and ChangeRows rebuild rows_ after
 * model changes and move the focus to a sensible row; Create must run before anything else.
 */
#include "controls/OstrelTreeview.h"
#include "core/HintText.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/Handles.h"

#include <windowsx.h>

#include <algorithm>
#include <numeric>

namespace {
// Pixels kept free on each side of a cell's text.
constexpr int textMargin = 4;
// Indent per tree level, used by both the drawing and the hint measuring.
constexpr int indentWidth = 16;
constexpr int glyphBox = 9;
// Horizontal room taken by the expand glyph, which is glyphBox wide.
constexpr int glyphSpace = 14;
constexpr int iconSpace = 18;
constexpr UINT_PTR subclassId = 1;
const char searchWord[] = "Searching";

// Selects the list view's own font into a DC so that measured text widths match what is drawn. The
// old object is put back on destruction, and nothing is selected when the window reports no font.
class SelectedFont {
public:
    SelectedFont(HDC dc, HWND window) : dc_(dc) {
        if (auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)))
            old_ = SelectObject(dc, font);
    }
    ~SelectedFont() {
        if (old_) SelectObject(dc_, old_);
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

} // namespace

// The timer and the subclass are removed so that no message reaches this object after it is gone;
// the tooltip belongs to this object and is destroyed with it.
TOstrelTreeview::~TOstrelTreeview() {
    if (HWND hwnd = handle()) {
        KillTimer(hwnd, searchTimerId);
        RemoveWindowSubclass(hwnd, &TOstrelTreeview::subclassProc, subclassId);
    }
    if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

// With LVS_OWNERDATA the list view keeps only a row count, and every text comes from getDispInfo.
// The subclass gets this object as its data, and failure to create the window throws.
void TOstrelTreeview::Create(HWND parent, int id, const RECT& r) {
    HWND hwnd = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT |
                                    LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                fw::application().instance(), nullptr);
    if (!hwnd) throw fw::Exception("Cannot create the list tree");
    attach(hwnd);
    ListView_SetExtendedListViewStyle(hwnd, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    SetWindowSubclass(hwnd, &TOstrelTreeview::subclassProc, subclassId, reinterpret_cast<DWORD_PTR>(this));

    // The list view of the test platform never asks for info tips, so the hints have a tooltip of
    // their own, placed by us.
    tooltip_ = CreateWindowExA(
        WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, fw::application().instance(), nullptr);
    // One tracking tool covers the whole window; updateHint sets its text and screen position for
    // each cell.
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_IDISHWND;
    tool.hwnd = hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
    tool.lpszText = const_cast<char*>("");
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    // A maximum width makes the tooltip keep the line breaks that SplitHintText inserts; 2000
    // pixels keeps it from wrapping anywhere else.
    SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 2000);
}

// Each new column gets default kind settings at the same index, so kindSettings_[column] exists
// for every column added here.
int TOstrelTreeview::AddColumn(const Column& column) {
    LVCOLUMNA lvc{};
    lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    lvc.fmt = column.RightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT;
    lvc.cx = column.Width;
    lvc.pszText = const_cast<char*>(column.Caption.c_str());
    int index = ColumnCount();
    SendMessageA(handle(), LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&lvc));
    kindSettings_.push_back({});
    return index;
}

void TOstrelTreeview::SetColumnCaption(int column, const std::string& caption) {
    LVCOLUMNA lvc{};
    lvc.mask = LVCF_TEXT;
    lvc.pszText = const_cast<char*>(caption.c_str());
    SendMessageA(handle(), LVM_SETCOLUMNA, column, reinterpret_cast<LPARAM>(&lvc));
    // Wine's list control writes the header item's whole format with its text, arrow and all.
    updateSortArrow(column);
}

// Gives the column shown leftmost after header dragging: an order of {2, 0, 1} gives 2. With one
// column, or when the order cannot be read, it gives 0.
int TOstrelTreeview::MainColumn() const {
    int count = ColumnCount();
    if (count <= 1) return 0;
    std::vector<int> order(count);
    if (!ListView_GetColumnOrderArray(handle(), count, order.data())) return 0;
    return order[0];
}

// rows_ points into model_, so both are emptied together, and the hint may refer to a row that is
// now gone.
void TOstrelTreeview::Clear() {
    rows_.clear();
    model_.clear();
    hideHint();
    ListView_SetItemCount(handle(), 0);
}

// The focused line is read before rows_ is rebuilt, because the line number refers to the old
// rows.
void TOstrelTreeview::Refresh() {
    if (searchDisplay_) return; // the model belongs to the worker now
    const int line = ListView_GetNextItem(handle(), -1, LVNI_FOCUSED);
    Node* focused = VisibleRow(line);
    rows_ = model_.flatten();
    ListView_SetItemCountEx(handle(), int(rows_.size()), LVSICF_NOSCROLL);
    if (focused) {
        // A focused row that a collapse or the filter took out of sight hands the focus on, to its nearest
        // shown parent or else to the row now on its line, so that the owner hears of the change: left
        // alone, the focus would stay on the line, silently on another row.
        auto shown = [&](Node* node) { return std::find(rows_.begin(), rows_.end(), node) != rows_.end(); };
        Node* next = focused;
        while (next && !shown(next)) next = next->parent;
        if (!next && !rows_.empty()) next = rows_[std::min<std::size_t>(line, rows_.size() - 1)];
        if (next)
            FocusNode(next);
        else
            ListView_SetItemState(handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    InvalidateRect(handle(), nullptr, TRUE);
}

void TOstrelTreeview::ChangeRows(const std::function<void(Model&)>& change) {
    int focused = ListView_GetNextItem(handle(), -1, LVNI_FOCUSED);
    hideHint();
    // The visible rows may point into what goes: they are not looked at again before the new ones.
    rows_.clear();
    change(model_);
    rows_ = model_.flatten();
    ListView_SetItemCountEx(handle(), int(rows_.size()), LVSICF_NOSCROLL);
    if (!rows_.empty() && focused >= 0) FocusNode(rows_[std::min<std::size_t>(focused, rows_.size() - 1)]);
    InvalidateRect(handle(), nullptr, TRUE);
}

// An unchanged state returns early and skips the Refresh.
void TOstrelTreeview::SetExpanded(Node* node, bool expanded) {
    if (!node || node->expanded == expanded) return;
    node->expanded = expanded;
    Refresh();
}

TOstrelTreeview::Node* TOstrelTreeview::VisibleRow(int index) const {
    return index >= 0 && index < int(rows_.size()) ? rows_[index] : nullptr;
}

TOstrelTreeview::Node* TOstrelTreeview::FocusedNode() const {
    return VisibleRow(ListView_GetNextItem(handle(), -1, LVNI_FOCUSED));
}

// Nodes that are not in rows_ are ignored. Clearing every item first leaves exactly one row
// selected and focused, and EnsureVisible scrolls that row into view.
void TOstrelTreeview::FocusNode(Node* node) {
    auto it = std::find(rows_.begin(), rows_.end(), node);
    if (it == rows_.end()) return;
    int index = int(it - rows_.begin());
    ListView_SetItemState(handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(handle(), index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(handle(), index, FALSE);
}

// Text is formatted on each call through the column's kind settings and OnFormatText, so format
// changes show at the next paint; an unknown column gives an empty string.
std::string TOstrelTreeview::Text(const Node& node, int column) const {
    if (column < 0 || column >= ColumnCount()) return {};
    return CellText(node.data, kindSettings_[column], OnFormatText);
}

// A hint is returned only for text that does not fit. Example: a column 100 wide with a depth-1
// node in the main column and images gives an offset of 2 + 16 + 14 + 18 = 50 and room of 100 - 8
// - 50 = 42, so text 60 pixels wide gets a hint.
std::string TOstrelTreeview::Hint(const Node& node, int column) const {
    std::string text = Text(node, column);
    if (text.empty()) return {};
    fw::WindowDC dc(handle());
    SelectedFont font(dc.get(), handle());
    SIZE size{};
    GetTextExtentPoint32A(dc.get(), text.c_str(), int(text.size()), &size);
    int room = ListView_GetColumnWidth(handle(), column) - 2 * textMargin - textOffset(node, column);
    if (room >= size.cx) return {};
    return core::SplitHintText(text);
}

// The node's kind serves as the image index, and only in the main column.
int TOstrelTreeview::ImageIndex(const Node& node, int column) const {
    return column == MainColumn() ? int(node.data.Kind) : -1;
}

// Only records the sort column and direction and sets the arrows; SortTree is what reorders the
// model.
void TOstrelTreeview::SetSort(int column, TSortDirection direction) {
    sortColumn_ = column;
    sortDirection_ = direction;
    updateSortArrows();
}

void TOstrelTreeview::SortTree(int column, TSortDirection direction) {
    if (column < 0 || column >= ColumnCount()) return;
    SortRows(model_, kindSettings_[column], direction == sdAscending);
    SetSort(column, direction);
    Refresh();
}

// A new column starts descending, and clicking the sorted column again flips its direction.
void TOstrelTreeview::HeaderClick(int column) {
    TSortDirection direction = sdDescending;
    if (column == sortColumn_) direction = sortDirection_ == sdDescending ? sdAscending : sdDescending;
    SortTree(column, direction);
}

void TOstrelTreeview::updateSortArrows() {
    for (int i = 0; i < ColumnCount(); ++i) updateSortArrow(i);
}

// The current format is read first so that alignment and text bits survive; only the two arrow
// bits are replaced.
void TOstrelTreeview::updateSortArrow(int column) {
    HWND header = ListView_GetHeader(handle());
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    SendMessageA(header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
    const int shown = item.fmt;
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    // Descending puts the smallest numbers and texts first: the arrow shows what the user sees.
    if (column == sortColumn_) item.fmt |= sortDirection_ == sdDescending ? HDF_SORTUP : HDF_SORTDOWN;
    // Each change lays out and repaints the header: a fill sets the arrows twice.
    if (item.fmt != shown) SendMessageA(header, HDM_SETITEMA, column, reinterpret_cast<LPARAM>(&item));
}

// From here Refresh returns early and getDispInfo gives empty text, so the model can be filled
// elsewhere. searchTick_ is false, so the UpdateWindow only validates a pending paint, and the
// text first shows at the first tick.
void TOstrelTreeview::BeginSearchDisplay() {
    hideHint();
    searchDisplay_ = true;
    searchTick_ = false;
    searchDots_ = 0;
    SetTimer(handle(), searchTimerId, searchInterval, nullptr);
    UpdateWindow(handle());
}

// Refresh rebuilds rows_ from whatever was added to the model during the search.
void TOstrelTreeview::EndSearchDisplay() {
    searchDisplay_ = false;
    KillTimer(handle(), searchTimerId);
    // Painted with the next paint: the list still expands, focuses and filters its rows after this.
    Refresh();
}

// Clear drops whatever was added during the search, and the empty list is repainted at once rather
// than at the next paint.
void TOstrelTreeview::CancelSearchDisplay() {
    KillTimer(handle(), searchTimerId);
    searchDisplay_ = false;
    Clear();
    InvalidateRect(handle(), nullptr, TRUE);
    UpdateWindow(handle());
}

// Paints the client area below the header with "Searching" followed by a growing row of dots. Each
// paint advances the dot count through 1, 2, 3, 0, and the text is centred on the word alone so it
// does not shift as dots are added.
void TOstrelTreeview::paintSearchDisplay() {
    fw::PaintDC painting(handle());
    HDC dc = painting.get();
    RECT area;
    GetClientRect(handle(), &area);
    RECT header;
    if (GetWindowRect(ListView_GetHeader(handle()), &header) &&
        IsWindowVisible(ListView_GetHeader(handle()))) {
        MapWindowPoints(nullptr, handle(), reinterpret_cast<POINT*>(&header), 2);
        area.top = std::max(area.top, header.bottom);
    }
    FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
    searchTick_ = false;
    searchDots_ = (searchDots_ + 1) % 4;
    {
        SelectedFont font(dc, handle());
        SIZE size{};
        GetTextExtentPoint32A(dc, searchWord, int(sizeof searchWord - 1), &size);
        int left = area.left + (area.right - area.left - size.cx) / 2;
        int top = area.top + (area.bottom - area.top - size.cy) / 2;
        std::string text = searchWord + std::string(searchDots_, '.');
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        TextOutA(dc, left, top, text.c_str(), int(text.size()));
    }
}

// LVIR_BOUNDS gives the whole row, so the columns' widths are added in display order up to the
// wanted column. Example: order {1, 0} with column 1 80 wide and column 0 100 wide puts column 0
// at 80..180 from the row's left.
RECT TOstrelTreeview::cellRect(int row, int column) const {
    RECT r{};
    ListView_GetItemRect(handle(), row, &r, LVIR_BOUNDS);
    int count = ColumnCount();
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    if (count > 1) ListView_GetColumnOrderArray(handle(), count, order.data());
    int left = r.left;
    for (int index : order) {
        int width = ListView_GetColumnWidth(handle(), index);
        if (index == column) {
            r.left = left;
            r.right = left + width;
            break;
        }
        left += width;
    }
    return r;
}

int TOstrelTreeview::glyphLeft(const Node& node, int cellLeft) const {
    return cellLeft + 2 + node.depth * indentWidth;
}

// Must match the layout in drawMainCell: 2 + depth * 16, plus 14 for the glyph, plus 18 when there
// are images. Other columns have no offset.
int TOstrelTreeview::textOffset(const Node& node, int column) const {
    if (column != MainColumn()) return 0;
    return 2 + node.depth * indentWidth + glyphSpace + (images_ ? iconSpace : 0);
}

// A selected row in an unfocused list uses the button-face colour. The glyph's horizontal bar is
// always drawn and the vertical stem only when the node is collapsed, making a plus sign.
void TOstrelTreeview::drawMainCell(HDC dc, int row, const RECT& cell) {
    Node* node = VisibleRow(row);
    if (!node) return;
    bool selected = ListView_GetItemState(handle(), row, LVIS_SELECTED) & LVIS_SELECTED;
    bool focused = GetFocus() == handle();
    int background = selected ? (focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : COLOR_WINDOW;
    int foreground = selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    FillRect(dc, &cell, GetSysColorBrush(background));

    int x = glyphLeft(*node, cell.left);
    int middle = (cell.top + cell.bottom) / 2;
    if (!node->children.empty()) {
        RECT box{x, middle - glyphBox / 2, x + glyphBox, middle - glyphBox / 2 + glyphBox};
        FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
        RECT bar{box.left + 2, middle, box.right - 2, middle + 1};
        FillRect(dc, &bar, GetSysColorBrush(foreground));
        if (!node->expanded) {
            RECT stem{x + glyphBox / 2, box.top + 2, x + glyphBox / 2 + 1, box.bottom - 2};
            FillRect(dc, &stem, GetSysColorBrush(foreground));
        }
    }
    x += glyphSpace;
    if (images_) {
        int cx = 16, cy = 16;
        ImageList_GetIconSize(images_, &cx, &cy);
        // The icon is centred vertically on the row, and its index is the node's kind.
        ImageList_Draw(images_, int(node->data.Kind), dc, x, middle - cy / 2, ILD_TRANSPARENT);
        x += iconSpace;
    }
    std::string text = Text(*node, MainColumn());
    RECT textRect{x + textMargin, cell.top, cell.right - textMargin, cell.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(foreground));
    DrawTextA(dc, text.c_str(), int(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// During a search all default painting is skipped. Otherwise the list asks for item and then
// subitem notifications, and only the main column is painted here.
LRESULT TOstrelTreeview::customDraw(NMLVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return searchDisplay_ ? CDRF_SKIPDEFAULT : CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        int row = int(draw.nmcd.dwItemSpec);
        if (draw.iSubItem != MainColumn()) return CDRF_DODEFAULT;
        drawMainCell(draw.nmcd.hdc, row, cellRect(row, draw.iSubItem));
        return CDRF_SKIPDEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

// Text is asked for at each draw. lstrcpynA cuts it to cchTextMax characters including the
// terminator, and image and indent stay empty because drawMainCell draws them itself.
void TOstrelTreeview::getDispInfo(NMLVDISPINFOA& info) {
    Node* node = searchDisplay_ ? nullptr : VisibleRow(info.item.iItem);
    if (info.item.mask & LVIF_TEXT && info.item.pszText && info.item.cchTextMax > 0) {
        textBuffer_ = node ? Text(*node, info.item.iSubItem) : std::string();
        lstrcpynA(info.item.pszText, textBuffer_.c_str(), info.item.cchTextMax);
    }
    if (info.item.mask & LVIF_IMAGE) info.item.iImage = -1;
    if (info.item.mask & LVIF_INDENT) info.item.iIndent = 0;
}

// Handles list-view notifications passed back to the control; returning false leaves the rest to
// the caller.
bool TOstrelTreeview::onReflectedNotify(NMHDR& header, LRESULT& result) {
    switch (header.code) {
    case LVN_GETDISPINFOA:
        getDispInfo(reinterpret_cast<NMLVDISPINFOA&>(header));
        return true;
    case NM_CUSTOMDRAW:
        result = customDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(header));
        return true;
    case LVN_COLUMNCLICK:
        HeaderClick(reinterpret_cast<NMLISTVIEW&>(header).iSubItem);
        return true;
    default:
        return false;
    }
}

// Right on an expanded parent moves to its first child, which FocusNode ignores if that child is
// not shown. Left on a collapsed node or a leaf moves to the parent. Other keys return false so
// the list view handles them.
bool TOstrelTreeview::onKey(WPARAM key) {
    Node* node = FocusedNode();
    if (!node) return false;
    bool parent = !node->children.empty();
    switch (key) {
    case VK_ADD:
    case VK_OEM_PLUS:
        SetExpanded(node, true);
        return true;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        SetExpanded(node, false);
        return true;
    case VK_RIGHT:
        if (parent && !node->expanded)
            SetExpanded(node, true);
        else if (parent)
            FocusNode(node->children.front().get());
        return true;
    case VK_LEFT:
        if (parent && node->expanded)
            SetExpanded(node, false);
        else if (node->parent)
            FocusNode(node->parent);
        return true;
    default:
        return false;
    }
}

// The hit zone is 2 pixels wider than the glyph on each side, and only parents react; a false
// result lets the list view select the row as usual.
bool TOstrelTreeview::onClick(int row, POINT point) {
    Node* node = VisibleRow(row);
    if (!node || node->children.empty()) return false;
    RECT cell = cellRect(row, MainColumn());
    int x = glyphLeft(*node, cell.left);
    if (point.x < x - 2 || point.x >= x + glyphBox + 2) return false;
    SetExpanded(node, !node->expanded);
    return true;
}

// TrackMouseEvent is armed once per entry so that WM_MOUSELEAVE arrives. The row and column are
// recorded even when the text needs no hint, so moving within the same cell does not measure
// again.
void TOstrelTreeview::updateHint(POINT point) {
    if (!trackingMouse_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, handle(), 0};
        trackingMouse_ = TrackMouseEvent(&track) != FALSE;
    }
    LVHITTESTINFO hit{};
    hit.pt = point;
    int row = searchDisplay_
                  ? -1
                  : int(SendMessageA(handle(), LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    Node* node = VisibleRow(row);
    if (!node) {
        hideHint();
        return;
    }
    if (row == hintRow_ && hit.iSubItem == hintColumn_) return;
    hideHint();
    hintRow_ = row;
    hintColumn_ = hit.iSubItem;
    std::string hint = Hint(*node, hit.iSubItem);
    if (hint.empty()) return;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = handle();
    tool.uId = reinterpret_cast<UINT_PTR>(handle());
    tool.lpszText = hint.data();
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    POINT screen = point;
    ClientToScreen(handle(), &screen);
    // The tip sits 12 pixels right of and 20 pixels below the cursor, so it does not cover the
    // text under the cursor.
    SendMessageA(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x + 12, screen.y + 20));
    SendMessageA(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    hintShown_ = true;
}

void TOstrelTreeview::hideHint() {
    hintRow_ = hintColumn_ = -1;
    // Hiding a hidden tip still moves its window: every fill and mouse move would pay for it.
    if (!hintShown_) return;
    hintShown_ = false;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = handle();
    tool.uId = reinterpret_cast<UINT_PTR>(handle());
    SendMessageA(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

// Returning true means the message is handled and result is its answer; false lets the list view's
// own procedure run.
bool TOstrelTreeview::handleSubclassed(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_PAINT:
        if (!searchDisplay_) return false;
        // Busy: only the timer's tick may paint, so the worker's additions cost no painting.
        if (searchTick_)
            paintSearchDisplay();
        else
            ValidateRect(handle(), nullptr);
        return true;
    case WM_ERASEBKGND:
        if (!searchDisplay_) return false;
        result = 1;
        return true;
    case WM_TIMER:
        if (wParam != searchTimerId) return false;
        if (searchDisplay_) {
            searchTick_ = true;
            InvalidateRect(handle(), nullptr, FALSE);
            UpdateWindow(handle());
        }
        return true;
    case WM_KEYDOWN:
        return !searchDisplay_ && onKey(wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (searchDisplay_) return false;
        LVHITTESTINFO hit{};
        hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int row = int(SendMessageA(handle(), LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // A click on the glyph only toggles; anything else goes on to the list view.
        return onClick(row, hit.pt);
    }
    // Mouse moves and leaves are only observed here, and return false so the list view still gets
    // them.
    case WM_MOUSEMOVE:
        updateHint({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return false;
    case WM_MOUSELEAVE:
        trackingMouse_ = false;
        hideHint();
        return false;
    default:
        return false;
    }
}

// The subclass is removed on WM_NCDESTROY, and that message goes straight to DefSubclassProc
// without calling into this object.
LRESULT CALLBACK TOstrelTreeview::subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                               UINT_PTR id, DWORD_PTR data) {
    auto* self = reinterpret_cast<TOstrelTreeview*>(data);
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &TOstrelTreeview::subclassProc, id);
    LRESULT result = 0;
    fw::application().guardMessage([&] {
        if (message == WM_NCDESTROY || !self->handleSubclassed(message, wParam, lParam, result))
            result = DefSubclassProc(hwnd, message, wParam, lParam);
    });
    return result;
}
