/*
 * Draws a check box over one tool bar button and toggles it on clicks by subclassing the tool bar
 * window. The constructor installs the subclass, and the destructor removes it. Handle feeds
 * left-button messages to mouse_, whose Press and Release decide whether to toggle, swallow or
 * pass the message on. After the tool bar's own WM_PAINT, it draws the box over the button. The
 * setters repaint only that button, and only when a value changes.
 */
#include "controls/ToolbarCheckbox.h"
#include "framework/Application.h"
#include "framework/Handles.h"
#include <commctrl.h>
#include <windowsx.h>

TToolbarCheckbox::TToolbarCheckbox(HWND toolbar, int commandId) : toolbar_(toolbar), command_(commandId) {
    // The subclass id is the command id, so each button of one tool bar can carry its own check
    // box. `this` is the reference data, so the object must stay at this address while subclassed.
    SetWindowSubclass(toolbar_, SubclassProc, UINT_PTR(commandId), reinterpret_cast<DWORD_PTR>(this));
}

TToolbarCheckbox::~TToolbarCheckbox() {
    RemoveWindowSubclass(toolbar_, SubclassProc, UINT_PTR(command_));
}

void TToolbarCheckbox::Changed() {
    // If TB_GETRECT fails, for example because no button has this command, nothing is invalidated.
    RECT button{};
    if (SendMessageA(toolbar_, TB_GETRECT, WPARAM(command_), reinterpret_cast<LPARAM>(&button)))
        InvalidateRect(toolbar_, &button, TRUE);
}

void TToolbarCheckbox::SetHasCheckbox(bool value) {
    // An unchanged value causes no repaint.
    if (value == hasCheckbox_) return;
    hasCheckbox_ = value;
    Changed();
}
void TToolbarCheckbox::SetCheckboxChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    Changed();
}
void TToolbarCheckbox::SetCheckboxSize(int value) {
    if (value == size_) return;
    size_ = value;
    Changed();
}
void TToolbarCheckbox::SetCheckboxSpace(int value) {
    if (value == space_) return;
    space_ = value;
    Changed();
}

RECT TToolbarCheckbox::BoxRect() const {
    RECT button{};
    // The result of TB_GETRECT is not checked; on failure the box is placed from an all-zero
    // button rectangle.
    SendMessageA(toolbar_, TB_GETRECT, WPARAM(command_), reinterpret_cast<LPARAM>(&button));
    const core::TCheckboxRect box = core::CheckboxRect(button.bottom - button.top, size_, space_);
    return {button.left + box.Left, button.top + box.Top, button.left + box.Right, button.top + box.Bottom};
}

bool TToolbarCheckbox::InBox(LPARAM point) const {
    RECT button{};
    SendMessageA(toolbar_, TB_GETRECT, WPARAM(command_), reinterpret_cast<LPARAM>(&button));
    const core::TCheckboxRect box = core::CheckboxRect(button.bottom - button.top, size_, space_);
    // The mouse point is in tool bar client coordinates; it is made relative to the button's top
    // left, as CheckboxRect measures.
    return core::InCheckbox(box, GET_X_LPARAM(point) - button.left, GET_Y_LPARAM(point) - button.top);
}

void TToolbarCheckbox::Toggle() {
    // The state changes before the callback, so OnCheckClick already sees the new value.
    SetCheckboxChecked(!checked_);
    if (OnCheckClick) OnCheckClick();
}

LRESULT TToolbarCheckbox::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool mouse = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_LBUTTONUP;
    // Asked only for the mouse: the question comes back through this procedure, and asking it for every
    // message would recurse without end.
    core::TCheckboxAction action = core::TCheckboxAction::PassOn;
    // While the button is disabled, mouse_ sees nothing and the click reaches the tool bar
    // unchanged.
    if (mouse && hasCheckbox_ && SendMessageA(toolbar_, TB_ISBUTTONENABLED, WPARAM(command_), 0) != 0) {
        if (message == WM_LBUTTONUP)
            action = mouse_.Release(InBox(lParam));
        else
            action = mouse_.Press(InBox(lParam), message == WM_LBUTTONDBLCLK);
    }
    switch (action) {
    case core::TCheckboxAction::Toggle:
        Toggle();
        // Toggle and Swallow skip DefSubclassProc, so the tool bar itself never sees these clicks.
        return 0;
    case core::TCheckboxAction::Swallow:
        return 0;
    case core::TCheckboxAction::PassOn:
        break;
    }
    // Default processing runs first so that the box is drawn on top of the finished button.
    const LRESULT result = DefSubclassProc(toolbar_, message, wParam, lParam);
    if (message == WM_PAINT && hasCheckbox_) {
        // Over the button as the tool bar has just painted it. Flat: the sunken box's light edges vanish
        // on a light tool bar and leave only a corner of it.
        RECT box = BoxRect();
        fw::WindowDC dc(toolbar_);
        DrawFrameControl(dc.get(), &box, DFC_BUTTON,
                         DFCS_BUTTONCHECK | DFCS_FLAT | (checked_ ? DFCS_CHECKED : 0));
    }
    return result;
}

LRESULT CALLBACK TToolbarCheckbox::SubclassProc(HWND, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                DWORD_PTR self) {
    // No exception of the check event may unwind through the tool bar's own code.
    LRESULT result = 0;
    fw::application().guardMessage(
        [&] { result = reinterpret_cast<TToolbarCheckbox*>(self)->Handle(message, wParam, lParam); });
    return result;
}
