/*
 * Shows the crash dialog and runs its modal loop until the user picks an ending. TExceptionBox
 * creates a top-level window whose procedure is a stub that routes messages to WndProc on this
 * object. LayoutExceptionBox places the buttons, the message and the optional report area, and
 * with FlashButtons the owner-drawn buttons are painted off-screen in memoryDc_ and then copied. A
 * click runs WndProc, OnCommand, FlashButton and RunAction in turn, and each action is first
 * offered to the registered handlers through Handled. The default button may count down and click
 * itself on a timer. RunExceptionBox pumps messages until the window is gone, or instead writes
 * text to standard output for a console program.
 */
#include "crashreport/report/jovExceptBox.h"

#include "crashreport/catching/jovExceptHandlers.h"
#include "crashreport/catching/jovExceptWatchdog.h"
#include "crashreport/core/CrashHistory.h"
#include "crashreport/core/TextHelpers.h"
#include "crashreport/jovExceptState.h"
#include "crashreport/jovStepGuard.h"
#include "crashreport/jovToolsHelpers.h"
#include "crashreport/report/jovExceptActions.h"
#include "crashreport/report/jovExceptGlyph.h"
#include "crashreport/report/jovExceptReport.h"
#include "crashreport/report/jovExceptWeb.h"

#include <algorithm>
#include <vector>

namespace jov {
namespace {

// The action codes index GlyphNames, the captions and buttons_, and ButtonIdBase plus a code gives
// each button's control id. CantContinue has its own glyph but shares the Continue slot.
enum { Mail, Save, Print, Show, Continue, Restart, Close, CantContinue };
constexpr const char* GlyphNames[] = {"mail",     "save",    "print", "show",
                                      "continue", "restart", "close", "cantContinue"};
constexpr int ButtonIdBase = 100;
constexpr COLORREF White = RGB(255, 255, 255), Black = RGB(0, 0, 0);

// This is the EnumThreadWindows callback: lParam carries the vector to fill, and returning TRUE
// keeps the enumeration going.
BOOL CALLBACK CollectVisibleWindow(HWND window, LPARAM windows) {
    if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

std::vector<HWND> VisibleThreadWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectVisibleWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Around a step that may reach foreign code in a modal loop of its own (a handler, a shell extension in
// the file dialog, a printer driver, a mail program). A fault there ends the step at its guard with that
// loop's window still up and the dialog disabled, which no caller of the loop ever leaves: both are undone.
class ModalLeftovers {
public:
    explicit ModalLeftovers(HWND dialog) : dialog_(dialog), before_(VisibleThreadWindows()) {}
    ~ModalLeftovers() {
        // An enabled dialog means the modal loop ended normally, so there is nothing to undo.
        if (IsWindowEnabled(dialog_)) return;
        // Only visible windows of this thread that were not there before the step, and are not the
        // dialog, are destroyed.
        for (HWND window : VisibleThreadWindows())
            if (window != dialog_ && std::find(before_.begin(), before_.end(), window) == before_.end())
                DestroyWindow(window);
        EnableWindow(dialog_, TRUE);
    }
    ModalLeftovers(const ModalLeftovers&) = delete;
    ModalLeftovers& operator=(const ModalLeftovers&) = delete;

private:
    HWND dialog_;
    std::vector<HWND> before_;
};

int ScreenBits() {
    HDC screen = GetDC(nullptr);
    // The colour depth is bits per pixel times planes, or 0 when no screen DC is available; 0 also
    // turns off the shading that needs more than 14 bits.
    const int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return bits;
}

// Lighter by the shift in each channel unless more than one channel would overflow; then darker.
COLORREF ShiftColour(COLORREF colour, int shift) {
    // With a shift of 0x10, (250, 100, 100) has one overflowing channel and becomes (255, 116,
    // 116). (250, 250, 100) has two and becomes (234, 234, 84).
    const int channels[] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    const int overflowing =
        std::count_if(std::begin(channels), std::end(channels), [&](int c) { return c + shift > 255; });
    auto move = [&](int c) { return overflowing <= 1 ? std::min(c + shift, 255) : std::max(c - shift, 0); };
    return RGB(move(channels[0]), move(channels[1]), move(channels[2]));
}

COLORREF Mix(COLORREF from, COLORREF to, int part, int parts) {
    // Each channel moves part/parts of the way from `from` to `to` in integer steps: 0 to 255 at
    // part 3 of 8 gives 95.
    auto mix = [&](int a, int b) { return a + (b - a) * part / parts; };
    return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
               mix(GetBValue(from), GetBValue(to)));
}

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    RECT rect{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

int MeasureCaption(HDC dc, const std::string& caption) {
    if (caption.empty()) return 0;
    SIZE size{};
    GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    return size.cx + 39;
}

HWND Child(const char* className, const char* text, DWORD style, const BoxRect& r, HWND parent, int id = 0) {
    // Every child is visible and belongs to the reporter's module; for a child window the menu
    // parameter carries its control id.
    return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, r.X, r.Y, r.Width, r.Height,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), CrashReporterModule(),
                           nullptr);
}

} // namespace

std::string ExceptionBoxTitle() {
    std::string title = RunningSettings().DialogTitle.str();
    // %appname% is matched without regard to case and replaced by the file-name part of the
    // executable's path.
    ReplaceAllNoCase(title, "%appname%", ExtractFileNamePart(ModuleFileName(nullptr)));
    return title;
}

std::string BuildWebErrorPage(const std::string& report) {
    const CrashSettings& settings = RunningSettings();
    return BuildWebErrorPage({ExceptionBoxTitle(), settings.ExceptionText.str(),
                              settings.ContinueCaption.str(), settings.ShowCaption.str(),
                              settings.ShowReportAtStart},
                             report);
}

TExceptionBox::TExceptionBox(bool frozen, bool canContinue, const std::string& screenShot,
                             const std::string& report, const void* address, const TExceptionRef* exception)
    : frozen_(frozen), exception_(exception), address_(address), report_(report), screenShot_(screenShot),
      canContinue_(canContinue) {
    Build(ExceptionBoxMessage(frozen, exception));
}

TExceptionBox::~TExceptionBox() {
    // An action may already have destroyed the window, hence the IsWindow check.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (memoryDc_) {
        // The original bitmap and font go back into the memory DC before it is deleted, so bitmap_
        // and dialogFont_ are no longer selected when they are deleted below.
        if (oldBitmap_) SelectObject(memoryDc_, oldBitmap_);
        if (oldFont_) SelectObject(memoryDc_, oldFont_);
        DeleteDC(memoryDc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    if (dialogFont_) DeleteObject(dialogFont_);
    if (reportFont_) DeleteObject(reportFont_);
}

void TExceptionBox::Build(const std::string& message) {
    const CrashSettings& settings = RunningSettings();
    const HMODULE module = CrashReporterModule();
    WNDCLASSA windowClass{};
    windowClass.style = CS_CLASSDC | CS_PARENTDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "jovExceptWndClass";
    // A second registration of the same class fails, which is ignored; the window is then made
    // from the class already registered.
    RegisterClassA(&windowClass);
    // The class's own procedure is only DefWindowProcA. The stub ties this object to the window,
    // and without it no window is created.
    stub_ = MakeMethodStub(this, reinterpret_cast<const void*>(&TExceptionBox::StubProc));
    if (!stub_.code()) return;
    window_ =
        CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, "jovExceptWndClass", ExceptionBoxTitle().c_str(),
                        WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
    if (!window_) return;
    // The window is subclassed only after creation, so the creation messages went to
    // DefWindowProcA and every later message reaches StubProc.
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(stub_.code()));
    HMENU menu = GetSystemMenu(window_, FALSE);
    for (UINT command : {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_SIZE})
        DeleteMenu(menu, command, MF_BYCOMMAND);

    // The memory DC, holding the dialog font, measures the captions and the message; once the
    // bitmap is selected, it also draws the buttons off-screen.
    memoryDc_ = CreateCompatibleDC(nullptr);
    dialogFont_ = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    reportFont_ = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
    oldFont_ = SelectObject(memoryDc_, dialogFont_);

    std::array<std::string, BoxActionCount> captions = {
        settings.MailCaption.str(), settings.SaveCaption.str(),     settings.PrintCaption.str(),
        settings.ShowCaption.str(), settings.ContinueCaption.str(), settings.RestartCaption.str(),
        settings.CloseCaption.str()};
    // With the report shown from the start, the show caption is emptied, so the show button counts
    // as absent.
    if (settings.ShowReportAtStart) captions[Show].clear();
    BoxLayoutInput input;
    std::array<bool, BoxActionCount> hasCaption{};
    for (int code = 0; code < BoxActionCount; ++code) {
        input.CaptionWidth[code] = MeasureCaption(memoryDc_, captions[code]);
        hasCaption[code] = !captions[code].empty();
    }
    const int widest = *std::max_element(input.CaptionWidth.begin(), input.CaptionWidth.end());
    if (HDC screen = GetDC(nullptr)) {
        // One bitmap, sized to the widest button and 22 pixels tall, serves every button; it stays
        // at least 1 pixel wide even when every caption is empty.
        bitmap_ = CreateCompatibleBitmap(screen, std::max(widest - 4, 1), 22);
        ReleaseDC(nullptr, screen);
    }
    if (bitmap_) oldBitmap_ = SelectObject(memoryDc_, bitmap_);

    const int64_t now = NowInSeconds();
    const ExceptionTimes& history = CrashState().History;
    // The default and countdown buttons come from the configured default action, from the
    // auto-close and auto-restart rules checked against the exception history now, and from
    // whether continuing is possible.
    defaults_ =
        ChooseBoxDefaults(settings.DefaultAction, AutoRuleApplies(settings.AutoClose, history, now),
                          AutoRuleApplies(settings.AutoRestart, history, now), settings.ContinueIsDefault,
                          canContinue_, settings.FlashButtons, hasCaption);

    bigIcon_ = LoadIconA(module, "jeiBigIcon");
    input.HasIcon = bigIcon_ != nullptr;
    input.ShowReportAtStart = settings.ShowReportAtStart;
    input.CanContinue = canContinue_;
    input.CaptionHeight = GetSystemMetrics(SM_CYCAPTION);
    input.ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    input.ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The layout calls back to measure the message, word-wrapped at a trial width; DT_CALCRECT
    // only computes the rectangle and draws nothing.
    const BoxLayout layout = LayoutExceptionBox(input, [&](int width, int& textWidth, int& textHeight) {
        RECT rect{0, 0, width, 0};
        DrawTextA(memoryDc_, message.c_str(), static_cast<int>(message.size()), &rect,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        textWidth = rect.right - rect.left;
        textHeight = rect.bottom - rect.top;
    });
    if (bigIcon_) iconButton_ = Child("Button", "", BS_OWNERDRAW | WS_DISABLED, layout.Icon, window_);

    HWND focus = nullptr;
    for (const BoxButton& placed : layout.Buttons) {
        // A CantContinue button takes the Continue caption and slot but keeps its own code in
        // GWLP_USERDATA, which selects the cantContinue glyph and, on a click, the close action.
        const int action = placed.Code == CantContinue ? Continue : placed.Code;
        HWND button =
            Child("Button", captions[action].c_str(), WS_TABSTOP | (settings.FlashButtons ? BS_OWNERDRAW : 0),
                  placed.Rect, window_, ButtonIdBase + action);
        // A button that can't be created is skipped, and its slot in buttons_ stays null.
        if (!button) continue;
        SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont_), FALSE);
        SetWindowLongPtrA(button, GWLP_USERDATA, placed.Code);
        buttons_[action] = button;
        // A disabled button never takes the focus, even when it is the default.
        if (placed.Code == CantContinue) EnableWindow(button, FALSE);
        // Only the first button matching the default action becomes the default push button and
        // takes the focus.
        if (!focus && placed.Code == defaults_.DefaultAction) {
            focus = button;
            SetWindowLongPtrA(button, GWL_STYLE, GetWindowLongPtrA(button, GWL_STYLE) | BS_DEFPUSHBUTTON);
        }
        if (placed.Code == defaults_.CountdownAction) countdownButton_ = button;
    }
    HWND text = Child("Static", message.c_str(), SS_NOPREFIX, layout.Message, window_);
    SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont_), FALSE);
    if (layout.HasReportArea) {
        // A report shown from the start is copied now, as ShowReportAction copies it when the
        // report is shown later.
        if (settings.CopyReportOnShow) CopyToClipboard(report_);
        Child("Static", "", SS_GRAYFRAME, layout.GrayFrame, window_);
        HWND frame = Child("Static", "", SS_WHITEFRAME, layout.WhiteFrame, window_);
        edit_ = Child("Edit", "", ES_MULTILINE | ES_READONLY | WS_HSCROLL | WS_VSCROLL, layout.Edit, frame);
        SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(reportFont_), FALSE);
        SetWindowTextA(edit_, report_.c_str());
    }
    fullHeight_ = layout.FullHeight;
    // The window starts at the short height unless the report is shown; fullHeight_ is kept so
    // ShowReportAction can grow it.
    SetWindowPos(window_, nullptr, layout.X, layout.Y, layout.Width,
                 settings.ShowReportAtStart ? layout.FullHeight : layout.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    if (countdownButton_) {
        // Or-ing in 1 keeps the start time nonzero, because 0 in countdownStart_ means no
        // countdown is running.
        countdownStart_ = GetTickCount() | 1;
        // A 10 ms timer drives OnTimer, which repaints the bar and clicks the button when the bar
        // reaches the end.
        SetTimer(window_, CountdownTimerId, 10, nullptr);
    }
    MessageBeep(MB_ICONHAND);
    ShowWindow(window_, SW_SHOWNORMAL);
    BringWindowToTop(window_);
    SetForegroundWindow(window_);
    if (focus) SetFocus(focus);
    // A frozen main thread that runs again answers this ping to the dialog, which then goes by itself.
    if (frozen_) PingMainThreadFor(window_);
}

LRESULT __stdcall TExceptionBox::StubProc(TExceptionBox* self, HWND, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
    // A failure of the dialog's own handling is left there, unreported (nothing is reported from inside a
    // report, and a second dialog could fail alike): the message gets no answer, the dialog stays up.
    return GuardedResult<LRESULT>(0, [&] { return self->WndProc(message, wParam, lParam); });
}

int TExceptionBox::CodeOf(HWND button) const {
    return static_cast<int>(GetWindowLongPtrA(button, GWLP_USERDATA));
}

void TExceptionBox::PaintButton(HWND button, COLORREF text, COLORREF back, int position, HDC target,
                                bool shift) {
    RECT rect;
    GetClientRect(button, &rect);
    const bool enabled = IsWindowEnabled(button);
    const int bits = ScreenBits();
    // On displays deeper than 14 bits, the normal background is lightened, or darkened, by 16, or
    // by 8 for a disabled button.
    if (shift && bits > 14) back = ShiftColour(back, enabled ? 0x10 : 0x08);
    FillBox(memoryDc_, rect.left, rect.top, rect.right, rect.bottom, back);
    if (button == countdownButton_ && countdownStart_) {
        // A negative position means the caller has none, so it is computed from the elapsed time.
        if (position < 0) position = CountdownPosition(GetTickCount() - countdownStart_, rect.right, 0);
        // The position is remembered so that OnTimer repaints only when the bar has moved.
        lastPosition_ = position;
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        const int steps = bits > 14 ? 3 : 0;
        // The bar is the face colour at the position and, on deeper displays, fades to the
        // background over three pixels on each side. i = 0 gives the face, and i = 3 mixes three
        // quarters of the way to the background; the centre is drawn last.
        for (int i = steps; i >= 0; --i) {
            const COLORREF colour = Mix(face, back, i, 4);
            FillBox(memoryDc_, position - i, rect.top, position - i + 1, rect.bottom, colour);
            FillBox(memoryDc_, position + i, rect.top, position + i + 1, rect.bottom, colour);
        }
    }
    DrawButtonGlyph(memoryDc_, GlyphNames[CodeOf(button)], 3, 3, back);
    // Captions longer than 30 characters are cut short in the painted text.
    char caption[31] = {};
    const int length = GetWindowTextA(button, caption, sizeof caption);
    SIZE size{};
    GetTextExtentPoint32A(memoryDc_, caption, length, &size);
    // The caption is centred in the space right of the glyph: a 100-pixel button with 40-pixel
    // text gives x = 27 + (100 − 40 − 35) / 2 = 39.
    const int x = 27 + (rect.right - size.cx - 35) / 2;
    SetBkMode(memoryDc_, TRANSPARENT);
    // A disabled caption gets a white copy one pixel down and to the right, under the dark-shadow
    // text.
    if (!enabled) {
        SetTextColor(memoryDc_, White);
        TextOutA(memoryDc_, x + 1, 5, caption, length);
        text = GetSysColor(COLOR_3DDKSHADOW);
    }
    SetTextColor(memoryDc_, text);
    TextOutA(memoryDc_, x, 4, caption, length);
    // Inside WM_DRAWITEM the supplied DC is used; otherwise the button's own DC is fetched and
    // then released.
    HDC dc = target ? target : GetDC(button);
    BitBlt(dc, 0, 0, rect.right, rect.bottom, memoryDc_, 0, 0, SRCCOPY);
    if (!target) ReleaseDC(button, dc);
}

void TExceptionBox::PaintState(HWND button, bool focused) {
    // Only owner-drawn buttons are painted here; without FlashButtons the buttons are ordinary and
    // nothing happens.
    if (!button || !(GetWindowLongPtrA(button, GWL_STYLE) & BS_OWNERDRAW)) return;
    if (focused)
        PaintButton(button, White, GetSysColor(COLOR_3DDKSHADOW), -1, nullptr, false);
    else
        PaintButton(button, Black, GetSysColor(COLOR_BTNFACE), -1, nullptr, true);
}

void TExceptionBox::AnimateButton(HWND button, COLORREF text, COLORREF back, bool shiftBack, COLORREF endText,
                                  COLORREF endBack, bool shiftEndBack) {
    if (!button || !(GetWindowLongPtrA(button, GWL_STYLE) & BS_OWNERDRAW)) return;
    // The shift is applied to the colours here and PaintButton is asked not to shift, so it is
    // applied only once.
    if (ScreenBits() > 14) {
        const int shift = IsWindowEnabled(button) ? 0x10 : 0x08;
        if (shiftBack) back = ShiftColour(back, shift);
        if (shiftEndBack) endBack = ShiftColour(endBack, shift);
    }
    // Eight frames, 10 ms apart, blend toward the end colours, and frame 8 lands exactly on them.
    for (int frame = 1; frame <= 8; ++frame) {
        if (frame > 1) Sleep(10);
        PaintButton(button, Mix(text, endText, frame, 8), Mix(back, endBack, frame, 8), -1, nullptr, false);
    }
    // FlashButton reads this time to skip a dip right after a focus animation.
    lastAnimation_ = GetTickCount();
}

void TExceptionBox::StopCountdown() {
    // A countdownStart_ of 0 means no countdown is running, so the stop happens only once.
    if (!countdownStart_) return;
    KillTimer(window_, CountdownTimerId);
    countdownStart_ = 0;
    // The button is repainted without the bar, since countdownStart_ is now 0.
    PaintState(countdownButton_, GetFocus() == countdownButton_);
}

void TExceptionBox::OnTimer() {
    const int seconds = RunningSettings().AutoClickSeconds;
    // With no auto-click time set, or with the countdown stopped, the timer does nothing.
    if (seconds <= 0 || !countdownStart_) return;
    RECT rect;
    GetClientRect(countdownButton_, &rect);
    const int position = CountdownPosition(GetTickCount() - countdownStart_, rect.right, seconds);
    if (position != lastPosition_)
        PaintButton(countdownButton_, White, GetSysColor(COLOR_3DDKSHADOW), position, nullptr, false);
    // Once the bar passes the right edge, the timer stops and a click is posted, not sent, so the
    // action runs from the message loop after this timer message.
    if (position > rect.right) {
        KillTimer(window_, CountdownTimerId);
        PostMessageA(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(countdownButton_), BN_CLICKED),
                     reinterpret_cast<LPARAM>(countdownButton_));
    }
}

bool TExceptionBox::Handled(int code) {
    const ModalLeftovers leftovers(window_);
    // The result is true when a registered handler took over the action, and the callers then skip
    // the built-in behaviour.
    bool handled = false;
    CallExceptionHandlers(hkAction, static_cast<uint8_t>(code), frozen_, handled, canContinue_, screenShot_,
                          report_, 0, address_, exception_);
    return handled;
}

void TExceptionBox::ShowReportAction() {
    Handled(Show);
    if (RunningSettings().CopyReportOnShow) CopyToClipboard(report_);
    RECT rect;
    GetWindowRect(window_, &rect);
    const int width = rect.right - rect.left;
    // The dialog only ever widens, up to ReportAreaWidth: a dialog 400 wide with ReportAreaWidth
    // 600 gives grown = 200, and one already wider gives 0.
    const int grown = std::max(width, ReportAreaWidth) - width;
    // Never an activation exchange, which would wait on the held thread of the window that was active.
    SetWindowPos(window_, nullptr, 0, 0, width + grown, fullHeight_,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (grown > 0)
        for (int code : {Continue, Restart, Close})
            if (HWND button = buttons_[code]) {
                RECT place;
                GetWindowRect(button, &place);
                // The window rectangle is in screen coordinates and is mapped to the dialog's
                // client coordinates for SetWindowPos.
                MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
                SetWindowPos(button, nullptr, place.left + grown, place.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
    // The show button's slot is cleared so OnCommand no longer accepts it, and the focus moves to
    // the report if the button had it.
    if (HWND show = buttons_[Show]) {
        buttons_[Show] = nullptr;
        if (GetFocus() == show) SetFocus(edit_);
        DestroyWindow(show);
    }
}

void TExceptionBox::CloseAction() {
    // Unless a handler took over, the process ends here, so DestroyWindow is reached only after a
    // handler.
    if (!Handled(Close)) CloseApplication();
    DestroyWindow(window_);
}

void TExceptionBox::RunAction(int code) {
    switch (code) {
    case Mail:
        if (!Handled(Mail)) {
            const ModalLeftovers leftovers(window_);
            // The mail result is not used; the dialog stays up after mailing either way.
            SendBugReport(report_, screenShot_, window_);
        }
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        break;
    case Save:
    case Print:
        if (!Handled(code)) {
            const ModalLeftovers leftovers(window_);
            const bool done =
                code == Save ? SaveBugReportAs(report_, window_) : PrintReport(report_, window_);
            // A successful save removes the save button, while a print leaves its button in place.
            if (done && code == Save && buttons_[Save]) {
                DestroyWindow(buttons_[Save]);
                buttons_[Save] = nullptr;
            }
            // MessageBeep(0) gives the default beep, for a failure or a cancel.
            MessageBeep(done ? MB_ICONASTERISK : 0);
        }
        // Also after a handler did the work: the blinking left the wait cursor.
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        break;
    case Show:
        ShowReportAction();
        break;
    case Continue:
        // Continue when continuing isn't possible closes instead.
        if (!canContinue_) return CloseAction();
        Handled(Continue);
        DestroyWindow(window_);
        break;
    case Restart:
        // RestartProcess doesn't return, so the window is destroyed only after a handler took over
        // the restart.
        if (!Handled(Restart)) RestartProcess();
        DestroyWindow(window_);
        break;
    case Close:
    case CantContinue:
        CloseAction();
        break;
    }
}

// The pressed button's answer: mail, save and print blink while they work, show fades away, the others dip.
void TExceptionBox::FlashButton(HWND control, int code) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_3DDKSHADOW);
    if (code == Mail || code == Save || code == Print) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        for (int blink = 0; blink < 4; ++blink) {
            PaintButton(control, Black, face, -1, nullptr, true);
            Sleep(50);
            PaintButton(control, White, shadow, -1, nullptr, false);
            Sleep(50);
        }
    } else if (code == Show) {
        AnimateButton(control, White, shadow, false, face, face, false);
    } else if (GetTickCount() - lastAnimation_ > 200) {
        AnimateButton(control, White, shadow, false, Black, face, true);
        Sleep(10);
        AnimateButton(control, Black, face, true, White, shadow, false);
    }
}

void TExceptionBox::OnCommand(HWND control) {
    const auto own = std::find(buttons_.begin(), buttons_.end(), control);
    // The null check comes first because empty slots of buttons_ hold null and would otherwise
    // match; any control other than the dialog's own buttons is ignored.
    if (!control || own == buttons_.end()) return;
    // Every button press ends the countdown, including the click the countdown posts itself.
    StopCountdown();
    const int code = CodeOf(control);
    if (RunningSettings().FlashButtons) FlashButton(control, code);
    RunAction(code);
}

LRESULT TExceptionBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->hwndItem == iconButton_) {
            DrawIconEx(item->hDC, 0, 0, bigIcon_, 32, 32, 0, nullptr, DI_NORMAL);
            return 1;
        }
        const bool focused = (item->itemState & ODS_FOCUS) != 0;
        // The countdown stops when the focus moves to another control of the dialog (a button, the report
        // being read), not when its own button first gets it, nor when another program takes the foreground.
        if ((item->itemAction & ODA_FOCUS) &&
            (focused ? item->hwndItem != countdownButton_ : IsChild(window_, GetFocus())))
            StopCountdown();
        const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_3DDKSHADOW);
        // A focus change animates between the normal and focused colours; any other draw request
        // paints the current state at once into the given DC.
        if ((item->itemAction & ODA_FOCUS) && focused)
            AnimateButton(item->hwndItem, Black, face, true, White, shadow, false);
        else if (item->itemAction & ODA_FOCUS)
            AnimateButton(item->hwndItem, White, shadow, false, Black, face, true);
        else if (focused)
            PaintButton(item->hwndItem, White, shadow, -1, item->hDC, false);
        else
            PaintButton(item->hwndItem, Black, face, -1, item->hDC, true);
        return 1;
    }
    case WM_TIMER:
        if (wParam == CountdownTimerId) OnTimer();
        return 0;
    case WM_COMMAND: {
        HWND control = reinterpret_cast<HWND>(lParam);
        // A WM_COMMAND carrying IDOK and no control is taken as a press of the focused button.
        if (!control && LOWORD(wParam) == IDOK) control = GetFocus();
        OnCommand(control);
        return 0;
    }
    case WM_CLOSE: {
        // The close box and Escape run the default action when it is continue, restart or close.
        // Otherwise they run the first of these that has a button: continue (when possible), then
        // close, then restart.
        const int code = defaults_.DefaultAction;
        if (code == Continue || code == Restart || code == Close)
            RunAction(code);
        else if (buttons_[Continue] && canContinue_)
            RunAction(Continue);
        else if (buttons_[Close])
            RunAction(Close);
        else if (buttons_[Restart])
            RunAction(Restart);
        else
            // Without a button that ends the dialog the close box must still end it.
            RunAction(canContinue_ ? Continue : Close);
        return 0;
    }
    case WM_NULL:
        if (wParam == 777 && lParam == 777) DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        // Closed by a message sent from elsewhere (a click through automation, another program), the modal
        // loop would go on waiting in GetMessage for a posted message that may never come, threads held.
        PostMessageA(nullptr, WM_NULL, 0, 0);
        break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

void RunExceptionBox(bool frozen, const TExceptionRef* exception, const void* address, bool canContinue,
                     const std::string& screenShot, const std::string& report) {
    const CrashSettings& settings = RunningSettings();
    if (settings.ConsoleNoBox && IsConsoleProgram()) {
        std::string text;
        // With WebRequestProcedure set, the output is a text/html response: the header, an empty
        // line and the report, passed through HtmlReportProc when one is set.
        if (WebRequestProcedure()) {
            const THtmlReportProc html = settings.HtmlReportProc;
            text = "Content-Type: text/html\r\n\r\n" + (html ? html(report) : report);
        } else {
            text = ConsoleFailureText(ExceptionBoxMessage(frozen, exception), report,
                                      settings.ShowReportAtStart || !settings.ShowCaption.empty());
        }
        DWORD written;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                  nullptr);
        return;
    }
    TExceptionBox box(frozen, canContinue, screenShot, report, address, exception);
    MSG message;
    // The loop ends when the window is gone or GetMessageA returns 0 or -1; the WM_NULL posted
    // from WM_DESTROY wakes it so it can see the window is gone.
    while (box.Window() && IsWindow(box.Window()) && GetMessageA(&message, nullptr, 0, 0) > 0) {
        // Escape is caught before IsDialogMessageA and turned into WM_CLOSE, the same path the
        // close box takes.
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
            SendMessageA(box.Window(), WM_CLOSE, 0, 0);
            continue;
        }
        // Messages for the report edit box bypass IsDialogMessageA and go straight to translation
        // and dispatch.
        if (message.hwnd != box.Report() && IsDialogMessageA(box.Window(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace jov
