/*
 * Writes a finished bug report to a text file and hands mailing off, each under a guard.
 * StoreReportFileUnguarded takes the file name from the settings. For a relative name it either
 * puts the file beside the executable (silent) or asks the user with a save dialog. It then
 * appends the report and trims the file to a size cap through a memory mapping. StoreReportFile
 * and SendBugReport run through GuardedResult, so a fault in the dialog or the mail yields false
 * or 0. AutoSaveBugReport and SaveBugReportAs differ only in silent mode and the owner window.
 */
#include "crashreport/catching/jovExceptWorker.h"
#include "crashreport/core/ReportFile.h"
#include "crashreport/jovStepGuard.h"
#include "crashreport/jovToolsHelpers.h"
#include "crashreport/mail/jovMailSettings.h"
#include "crashreport/report/jovExceptActions.h"

#include <windows.h>

#include <commdlg.h>

#include <cstring>

namespace jov {
namespace {

// Closes the handle on every return path of StoreReportFileUnguarded; copying is deleted so one
// handle is closed exactly once.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

bool WriteAll(HANDLE file, const std::string& text) {
    // True only when WriteFile succeeds and reports every byte written; a short write counts as a
    // failure.
    DWORD written = 0;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Moves the newest reports to the start; the length is set only once the view and the mapping are closed,
// as a file cannot be shortened while a mapping of it is open.
void TrimReportFile(HANDLE file, long long cap) {
    LARGE_INTEGER size;
    // Leaves the file alone when its size cannot be read, when it fits within the cap, or when it
    // is 4 GiB or larger (HighPart nonzero).
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= cap || size.HighPart != 0) return;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (!mapping) return;
    long long keep = -1;
    if (auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0))) {
        // ReportTrimOffset gives the count of leading bytes to drop; e.g. size 1000 and cut 450
        // give keep 550, and the last 550 bytes move to offset 0. A cut of 0 or less leaves keep
        // at -1.
        const long long cut = ReportTrimOffset({view, static_cast<size_t>(size.QuadPart)}, cap);
        if (cut > 0) {
            keep = size.QuadPart - cut;
            std::memmove(view, view + cut, static_cast<size_t>(keep));
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    // keep of -1 means nothing was moved (no mapping, no view or no cut), so the length stays as
    // it was.
    if (keep < 0) return;
    LARGE_INTEGER end;
    end.QuadPart = keep;
    if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN)) SetEndOfFile(file);
}

bool AskForFileName(std::string& name, HWND owner, const std::string& folder) {
    // While the loader lock is held the dialog is not opened; a beep and false take its place.
    if (IsLoaderLockHeld()) {
        MessageBeep(0);
        return false;
    }
    // The buffer proposes the name and receives the chosen one; strncpy stops at MAX_PATH-1, so
    // the zero from the initializer always ends it and a longer name is cut.
    char file[MAX_PATH] = {};
    std::strncpy(file, name.c_str(), MAX_PATH - 1);
    const std::string title = RunningSettings().SaveCaption.str();
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    // Pairs of display text and pattern; the literal's own terminator supplies the second zero
    // that ends the list.
    dialog.lpstrFilter = "*.txt\0*.txt\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_NOREADONLYRETURN;
    if (!GetSaveFileNameA(&dialog)) return false;
    name = file;
    return true;
}

} // namespace

std::string BugReportFileName() {
    return BugReportFileName(RunningSettings().BugReportFile.view(), ModuleFileName(nullptr));
}

namespace {

bool StoreReportFileUnguarded(const std::string& report, HWND owner, bool silent) {
    std::string name = BugReportFileName();
    // Only relative names get a folder. Silent mode joins the executable's folder to the name,
    // while interactive mode opens the dialog there, and a cancelled dialog returns false.
    // Absolute names skip both.
    if (IsRelativeReportName(name)) {
        const std::string folder = FolderOf(ModuleFileName(nullptr));
        if (silent)
            name = folder + name;
        else if (!AskForFileName(name, owner, folder))
            return false;
    }
    FileHandle file(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return false;
    const long long cap = RunningSettings().BugReportFileCap;
    // With a cap of 0 the file pointer is still at the start after opening, so SetEndOfFile
    // empties the file before the append. A negative cap neither truncates nor trims.
    if (cap == 0) SetEndOfFile(file.get());
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(file.get(), end, nullptr, FILE_END)) return false;
    // The blank line after each report keeps consecutive reports apart in the file.
    if (!WriteAll(file.get(), report + "\r\n\r\n")) return false;
    // Trimming runs after the write; its failures are silent and the save still returns true.
    if (cap > 0) TrimReportFile(file.get(), cap);
    return true;
}

} // namespace

// The save dialog loads the shell's extensions, the mail its transports: a fault in them fails the action.
bool StoreReportFile(const std::string& report, HWND owner, bool silent) {
    // false is the result when the guarded step fails.
    return GuardedResult(false, [&] { return StoreReportFileUnguarded(report, owner, silent); });
}

int SendBugReport(const std::string& report, const std::string& screenShot, HWND owner, bool silent) {
    return GuardedResult(
        0, [&] { return MailBugReport(report, screenShot, owner, silent, BugReportFileName()); });
}

bool AutoSaveBugReport(const std::string& report) {
    return StoreReportFile(report, nullptr, true);
}

bool SaveBugReportAs(const std::string& report, HWND owner) {
    return StoreReportFile(report, owner, false);
}

} // namespace jov
