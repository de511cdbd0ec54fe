/*
 * Manages a dialog's edit field and list box of named pattern texts, each list line shown as
 * "name: 'text'". Bind must run first: it finds both controls and subclasses the edit so that
 * Enter calls onEnter_ instead of the dialog's default button. Fill loads the names and texts,
 * selecting a row copies its text into the edit, ChangeClick writes the edit back into the
 * selected entry and rewrites its line, and ClearClick empties that entry.
 */
#include "ListPatterns.h"
#include "framework/Application.h"
#include "framework/Window.h"

#include <commctrl.h>

namespace {
// Paired with TextProc, this identifies the edit's subclass.
const UINT_PTR textSubclassId = 1;

bool IsEnter(const MSG* message) {
    return message && message->message == WM_KEYDOWN && message->wParam == VK_RETURN;
}
} // namespace

TPatternList::~TPatternList() {
    if (text_ && IsWindow(text_)) RemoveWindowSubclass(text_, TextProc, textSubclassId);
}

// The subclass carries this as its reference data, so the object must outlive the subclass; the
// destructor removes it.
void TPatternList::Bind(HWND dialog, int textId, int listId, std::function<void()> onEnter) {
    dialog_ = dialog;
    text_ = GetDlgItem(dialog, textId);
    list_ = GetDlgItem(dialog, listId);
    onEnter_ = std::move(onEnter);
    SetWindowSubclass(text_, TextProc, textSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK TPatternList::TextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self) {
    LRESULT result = 0;
    fw::application().guardMessage([&] {
        switch (message) {
        case WM_GETDLGCODE:
            result = DefSubclassProc(hwnd, message, wParam, lParam);
            // The dialog would turn Enter into its default button, which stays disabled while nothing is
            // entered: the field takes the key itself.
            if (IsEnter(reinterpret_cast<const MSG*>(lParam))) result |= DLGC_WANTMESSAGE;
            return;
        case WM_KEYDOWN:
            if (wParam != VK_RETURN) break;
            // Enter runs onEnter_ when one is set, and the key never reaches the edit.
            if (auto& onEnter = reinterpret_cast<TPatternList*>(self)->onEnter_) onEnter();
            return;
        case WM_CHAR:
            if (wParam == '\r') return; // an edit of one line would only beep
            break;
        }
        result = DefSubclassProc(hwnd, message, wParam, lParam);
    });
    return result;
}

std::string TPatternList::Line(std::size_t index) const {
    return names_[index] + ": '" + texts_[index] + "'";
}

int TPatternList::Selected() const {
    return int(SendMessageA(list_, LB_GETCURSEL, 0, 0));
}

// texts_ is resized to the number of names, keeping Line's indexes valid: 3 names with 2 texts
// leave the third text empty, and extra texts are dropped.
void TPatternList::Fill(const std::vector<std::string>& names, const std::vector<std::string>& texts) {
    names_ = names;
    texts_ = texts;
    texts_.resize(names_.size());
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    for (std::size_t i = 0; i < names_.size(); ++i)
        SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Line(i).c_str()));
}

bool TPatternList::AnyText() const {
    for (const auto& text : texts_)
        if (!text.empty()) return true;
    return false;
}

// Runs the same path as a click; an index of -1 clears the selection, and ListClick then returns
// early.
void TPatternList::Select(int index) {
    SendMessageA(list_, LB_SETCURSEL, WPARAM(index), 0);
    ListClick();
}

void TPatternList::ListClick() {
    const int index = Selected();
    if (index < 0 || std::size_t(index) >= texts_.size()) return;
    SetWindowTextA(text_, texts_[index].c_str());
    // Focus moves only once the dialog is visible, not while it is being filled before it shows.
    if (IsWindowVisible(dialog_)) SetFocus(text_);
}

void TPatternList::ChangeClick() {
    const int index = Selected();
    if (index < 0 || std::size_t(index) >= texts_.size()) return;
    texts_[index] = fw::windowText(text_);
    // A list box cannot replace a line, so it is deleted and inserted again at the same index; the
    // selection lost by the deletion is then restored.
    SendMessageA(list_, LB_DELETESTRING, WPARAM(index), 0);
    SendMessageA(list_, LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(Line(index).c_str()));
    SendMessageA(list_, LB_SETCURSEL, WPARAM(index), 0);
}

// Empties the selected entry; with no selection only the edit is cleared.
void TPatternList::ClearClick() {
    SetWindowTextA(text_, "");
    ChangeClick();
}

std::string SystemUpperCase(std::string text) {
    // Converts in place by the system's case mapping; an empty string is returned as is.
    if (!text.empty()) CharUpperBuffA(text.data(), DWORD(text.size()));
    return text;
}
