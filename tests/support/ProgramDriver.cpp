/*
 * Drives the program under test from the test process. It starts ostrel.exe through ChildProcess,
 * posts commands and answers to its windows, and reads their controls by message. WaitFor and
 * HoldsFor poll a condition while Pause dispatches this thread's own messages, so a test's windows
 * keep running during a wait. List-view messages that carry pointers go through Remote: the
 * structure is written into memory allocated in the program's process, sent, and the answer is
 * read back from there. Picture needs WaitIdle, then WaitPainted, then a screenshot taken once the
 * screen holds still, in that order, so that the picture shows finished drawing.
 */
#include "support/ProgramDriver.h"
#include "Main.h"
#include "support/Screenshot.h"
#include <commctrl.h>
#include <cstdio>
#include <vector>

namespace testing_support {

namespace {
// About 20 ms, in which this thread's own windows (a test's) go on handling their messages.
void Pause() {
    // With no handles this returns as soon as any input reaches the queue, or after 20 ms, so a
    // pause is shorter when there is work to do.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    // Every queued message is dispatched, not only the one that woke the wait, so nothing piles up
    // between two checks.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Carries the wanted class into MatchClass and the match back out; found stays null when no
// descendant matches.
struct ClassSearch {
    const char* className;
    HWND found;
};

// The comparison is case-sensitive. Returning FALSE on the first match stops EnumChildWindows, so
// the first descendant in enumeration order wins.
BOOL CALLBACK MatchClass(HWND child, LPARAM param) {
    auto& search = *reinterpret_cast<ClassSearch*>(param);
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpA(name, search.className) != 0) return TRUE;
    search.found = child;
    return FALSE;
}

// The process id to match and the windows gathered for it, shared by CollectTopLevel and
// CollectChild through the LPARAM.
struct ProcessWindows {
    DWORD pid;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    reinterpret_cast<ProcessWindows*>(param)->windows.push_back(window);
    return TRUE;
}

// Top-level windows of other processes and hidden ones are skipped. For each one kept,
// EnumChildWindows appends its whole descendant tree right after it, hidden children included.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
    auto& collected = *reinterpret_cast<ProcessWindows*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != collected.pid || !IsWindowVisible(window)) return TRUE;
    collected.windows.push_back(window);
    EnumChildWindows(window, CollectChild, param);
    return TRUE;
}

// Every visible window of the process with its descendants.
std::vector<HWND> WindowsOf(DWORD pid) {
    ProcessWindows collected{pid, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&collected));
    return collected.windows;
}

// SendMessageTimeoutA returns only once the owning thread has handled WM_NULL, so each thread has
// worked through what it had queued before. A hung thread costs at most 5 s per window.
void RoundTrip(const std::vector<HWND>& windows) {
    DWORD_PTR result = 0;
    for (HWND window : windows) SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
}
} // namespace

// The condition is checked before the first pause, so one that already holds returns true without
// waiting. Subtracting unsigned tick counts stays correct across the wrap of GetTickCount.
bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Pause();
    }
    return true;
}

// Checks at least once even for ms 0, and once more after the last pause, so a break in the final
// 20 ms still gives false.
bool HoldsFor(const std::function<bool()>& condition, DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        if (!condition()) return false;
        Pause();
    } while (GetTickCount() - start < ms);
    return condition();
}

// cbSize must be set before the call. When the call fails, the zeroed fields come back as they
// are.
GUITHREADINFO GuiThreadState(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info;
}

HWND FindDescendant(HWND parent, const char* className) {
    ClassSearch search{className, nullptr};
    EnumChildWindows(parent, MatchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Walks from lower up through GW_HWNDPREV to the top of its list. False when upper is lower
// itself, lies below it, or is not in the same list.
bool IsAbove(HWND upper, HWND lower) {
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == upper) return true;
    return false;
}

// The buffer is zeroed first, so a timeout or a vanished window gives an empty string. Longer
// texts are cut to 511 characters, leaving room for the terminator.
std::string Text(HWND window) {
    char text[512] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                        &length);
    return text;
}

// Example: 0x1A2B gives "$00001A2B", which is ten bytes with the terminator and fits the buffer.
std::string Hex(UINT_PTR value) {
    char text[16];
    std::snprintf(text, sizeof text, "$%.8lX", static_cast<unsigned long>(value));
    return text;
}

// PROCESS_ALL_ACCESS covers the operation, write and read rights that VirtualAllocEx,
// WriteProcessMemory and ReadProcessMemory need. memory_ stays null when the process cannot be
// opened.
Remote::Remote(DWORD pid, SIZE_T size) : process_(OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid)) {
    if (process_) memory_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
}

// MEM_RELEASE requires size 0. The block is released through the process handle, so that handle is
// closed only afterwards.
Remote::~Remote() {
    if (memory_) VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
}

void Remote::write(SIZE_T offset, const void* data, SIZE_T size) {
    WriteProcessMemory(process_, at(offset), data, size, nullptr);
}

void Remote::read(SIZE_T offset, void* data, SIZE_T size) const {
    ReadProcessMemory(process_, at(offset), data, size, nullptr);
}

// The path is quoted so that a build folder containing spaces stays one argument. main stays null
// when the main form does not show within programTimeout, which started() reports.
Program::Program() : ostrel("\"" + BuildPath("ostrel.exe") + "\"") {
    main = ostrel.waitWindow("TOstrelMainForm", nullptr, programTimeout);
}

// Posting WM_CLOSE lets the program run its own closing code. The wait happens only when the post
// succeeded.
Program::~Program() {
    if (main && PostMessageA(main, WM_CLOSE, 0, 0)) ostrel.waitExit(10000);
}

// BN_CLICKED is 0 and lParam carries no control, so the message has the form of a menu command. It
// is posted, so this returns before the program handles it.
void Program::Command(int id) const {
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// Menu tags map to command ids by their offset from cmCreateWindow; the new window must match both
// class and caption for waitWindow to return it.
HWND Program::OpenChild(int tag, const char* className, const char* caption) const {
    Command(TOstrelMainForm::cmCreateWindow + tag);
    return ostrel.waitWindow(className, caption, programTimeout);
}

// The window list is taken once at the start: windows shown later are not waited for, and ones
// closed meanwhile are skipped through IsWindow. The first round trip lets pending messages
// invalidate what they will before the update regions are checked.
void Program::WaitPainted(DWORD ms) const {
    std::vector<HWND> windows = WindowsOf(ostrel.id());
    RoundTrip(windows);
    // A paint in progress has validated its window already: the round trip after waits for its end.
    WaitFor(
        [&] {
            // A nonzero result means the window still has an update region, that is, a paint not
            // yet handled.
            for (HWND window : windows)
                if (IsWindow(window) && GetUpdateRect(window, nullptr, FALSE)) return false;
            return true;
        },
        ms);
    RoundTrip(windows);
}

// Returns at once when the process cannot be opened; otherwise it waits up to 5 s and ignores a
// timeout.
void Program::WaitIdle() const {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, ostrel.id());
    if (!process) return;
    WaitForInputIdle(process, 5000);
    CloseHandle(process);
}

bool Program::Picture(const std::string& name) const {
    WaitIdle();
    // Wine's idle wait returns at once after the first idle; a form just shown (restored, say) still
    // has controls to paint, which the screen shows black until they are. A banner that keeps
    // repainting is pictured after a while all the same.
    WaitPainted(5000);
    return SaveSettledScreenshotPng(name);
}

// lParam carries the toolbar's handle, so the command arrives as one from that toolbar rather than
// from the menu. The toolbar is looked up inside the main form's rebar.
HWND Program::OpenList(int tag, const char* caption) const {
    HWND toolbar = FindWindowExA(FindWindowExA(main, nullptr, REBARCLASSNAMEA, nullptr), nullptr,
                                 TOOLBARCLASSNAMEA, nullptr);
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(TOstrelMainForm::cmCreateWindow + tag, BN_CLICKED),
                 reinterpret_cast<LPARAM>(toolbar));
    HWND form = ostrel.waitWindow("TListForm", caption, programTimeout);
    if (!form) return nullptr;
    HWND list = List(form);
    HWND status = FindWindowExA(form, nullptr, STATUSCLASSNAMEA, nullptr);
    // Filled: the status bar counts and the tree is enabled again. The first of a kind is number 1.
    if (!WaitFor([&] { return IsWindowEnabled(list) && !Text(status).empty(); })) return nullptr;
    return form;
}

HWND Program::List(HWND form) {
    return FindWindowExA(form, nullptr, WC_LISTVIEWA, nullptr);
}

// LVM_GETITEMCOUNT carries no pointer, so it needs no Remote memory.
int Program::Rows(HWND form) {
    return int(SendMessageA(List(form), LVM_GETITEMCOUNT, 0, 0));
}

std::string Program::Status(HWND form) {
    return Text(FindWindowExA(form, nullptr, STATUSCLASSNAMEA, nullptr));
}

// The LVITEMA sits at the start of the 4096-byte remote block and its text buffer right after it.
// pszText must be an address in the other process, because the list view writes there. Reading
// 1023 bytes into the zeroed 1024-byte buffer keeps the result terminated. Column 0 gives the
// item's own text.
std::string Program::Cell(HWND form, int row, int column) {
    Remote remote(ostrel.id(), 4096);
    LVITEMA item{};
    item.iSubItem = column;
    item.cchTextMax = 1024;
    item.pszText = remote.at(sizeof item);
    remote.write(0, &item, sizeof item);
    SendMessageA(List(form), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote.at(0)));
    char text[1024] = {};
    remote.read(sizeof item, text, sizeof text - 1);
    return text;
}

// Only the flags in stateMask change, and both are set here, so the row becomes focused and
// selected.
void Program::Focus(HWND form, int row) {
    Remote remote(ostrel.id(), sizeof(LVITEMA));
    LVITEMA item{};
    item.stateMask = item.state = LVIS_FOCUSED | LVIS_SELECTED;
    remote.write(0, &item, sizeof item);
    SendMessageA(List(form), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.at(0)));
}

// #32770 is the system's dialog class, which message boxes use. The reply is posted, so this
// returns before the box closes.
bool Program::Answer(int button) {
    HWND box = ostrel.waitWindow("#32770", nullptr, programTimeout);
    return box && PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

} // namespace testing_support
