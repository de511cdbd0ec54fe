// Mail: sending a report by SMTP (over our own Winsock and DNS MX look-ups), MAPI or "mailto".
#include "crashreport/mail/jovMail.h"

#include "crashreport/core/MailAddress.h"
#include "crashreport/core/Mailto.h"
#include "crashreport/jovHandles.h"
#include "crashreport/jovStepGuard.h"
#include "crashreport/jovStrings.h"
#include "crashreport/jovTools.h"
#include "crashreport/mail/jovMailSmtp.h"

#include <mapi.h>

#include <algorithm>
#include <vector>

namespace jov {

namespace {

// Raises the window into the topmost band without moving, resizing or activating it, undoing the
// HWND_NOTOPMOST step taken before the mail program runs.
void PutInTopmostBand(HWND window) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The paused threads run, and the owner leaves the topmost band, while the mail program is up. A mail
// program that faults is left by its guard without this destructor: the guard puts both back.
class MapiCallScope {
public:
    // topmost_ records whether the owner was topmost on entry, so that only such a window is put
    // back. The two TFaultRelease members get the same restore steps as the destructor, as plain
    // functions with a void* argument: the pause routine, and the owner only when it was topmost.
    // A null argument makes either one do nothing.
    MapiCallScope(HWND owner, void (*pauseOtherThreads)(bool))
        : owner_(owner), pause_(pauseOtherThreads),
          topmost_(owner && (GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0),
          pauseAgain_(
              [](void* pause) {
                  if (pause) reinterpret_cast<void (*)(bool)>(pause)(true);
              },
              reinterpret_cast<void*>(pause_)),
          topmostAgain_(
              [](void* window) {
                  if (window) PutInTopmostBand(static_cast<HWND>(window));
              },
              topmost_ ? owner_ : nullptr) {
        // On entry the threads resume before the owner leaves the topmost band, and the destructor
        // undoes the two steps in reverse order.
        if (pause_) pause_(false);
        if (topmost_)
            SetWindowPos(owner_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ~MapiCallScope() {
        if (topmost_) PutInTopmostBand(owner_);
        if (pause_) pause_(true);
    }
    // A copy would restore the threads and the topmost state a second time when it is destroyed.
    MapiCallScope(const MapiCallScope&) = delete;
    MapiCallScope& operator=(const MapiCallScope&) = delete;

private:
    HWND owner_;
    void (*pause_)(bool);
    bool topmost_;
    // Declared after pause_, owner_ and topmost_, because members are initialised in declaration
    // order and these initialisers read those fields.
    TFaultRelease pauseAgain_;
    TFaultRelease topmostAgain_;
};

// The folder of the module this code was linked into, with a final "\".
std::string CrashReporterFolder() {
    HMODULE module = nullptr;
    std::string name;
    // Looks up the module that contains this function's own code, so the folder is that of the DLL
    // or EXE the reporter was linked into, which need not be the main program.
    if (!ModuleFromAddress(reinterpret_cast<const void*>(&CrashReporterFolder), module, name)) return {};
    // For a name without a backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the
    // folder is empty.
    return name.substr(0, name.find_last_of('\\') + 1);
}

// Carries out the platform steps that the shared MailReport asks of MailPlatform, using Win32
// calls and the MailContext. It keeps a reference to the context and so must not outlive it;
// MailReport below keeps it on the stack for one call.
class WinMailPlatform : public MailPlatform {
public:
    explicit WinMailPlatform(const MailContext& context) : context_(context) {}

    std::string BugReportFileName() override { return context_.bugReportFileName; }
    std::string ModuleFolder() override { return CrashReporterFolder(); }
    bool FileExists(const std::string& path) override {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::string WriteScreenshot(std::string_view png) override {
        char folder[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathA(MAX_PATH, folder);
        // GetTempPathA returns 0 on failure and the needed size when the buffer is too small, so
        // both cases give up with an empty path.
        if (length == 0 || length > MAX_PATH) return {};
        std::string path(folder, length);
        if (path.back() != '\\') path += '\\';
        CreateDirectoryA(path.c_str(), nullptr); // usually there already
        path += "screenShot.png";
        // CREATE_ALWAYS replaces an earlier screenshot, and share mode 0 keeps other openers out
        // while the bytes are written.
        const OwnedFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) return {};
        while (!png.empty()) {
            DWORD written = 0;
            // Writes in pieces of at most 1 MiB so that each count fits a DWORD; 2.5 MiB goes out
            // as 1, 1 and 0.5 MiB, or in more pieces if writes come up short, and a write of zero
            // bytes ends with failure instead of looping.
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(png.size(), 1 << 20));
            if (!WriteFile(file.handle, png.data(), piece, &written, nullptr) || written == 0) return {};
            png.remove_prefix(written);
        }
        return path;
    }
    bool IsConnected() override { return jov::IsConnected(); }
    bool MailViaSmtp(const SmtpMail& mail, const SmtpServer& server) override {
        return jov::MailViaSmtp(mail, server, context_.network);
    }
    int MailViaMapi(const std::string& recipients, const std::string& subject, const std::string& body,
                    bool silent, const std::string& attachments) override {
        return jov::MailViaMapi(recipients, subject, body, silent, attachments, context_);
    }
    // Drops the owner out of the topmost band so the mail program's window can appear above it;
    // nothing here puts it back.
    void LeaveTopmost() override {
        if (context_.owner)
            SetWindowPos(context_.owner, HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    bool MailViaShell(const std::string& recipients, const std::string& subject,
                      const std::string& body) override {
        return jov::MailViaShell(recipients, subject, body);
    }
    void ShowResult(const std::string& text, const std::string& caption, bool failure) override {
        MessageBoxA(context_.owner, text.c_str(), caption.c_str(),
                    failure ? MB_ICONERROR : MB_ICONINFORMATION);
    }
    // Clearing the attributes first lets a read-only attachment be deleted; failures are ignored.
    void DeleteAttachment(const std::string& path) override {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }

private:
    const MailContext& context_;
};

} // namespace

bool IsConnected() {
    using GetConnectedStateRoutine = BOOL(WINAPI*)(DWORD*, DWORD);
    constexpr auto libraryName = Scramble("wininet.dll");
    constexpr auto routineName = Scramble("InternetGetConnectedState");
    const RuntimeLibrary library(DescrambleLiteral(libraryName.view()));
    const auto getConnectedState =
        library.Find<GetConnectedStateRoutine>(DescrambleLiteral(routineName.view()));
    DWORD flags = 0;
    // If the library or the routine is not found, getConnectedState is null and the result is
    // false.
    return getConnectedState && getConnectedState(&flags, 0);
}

int MailViaMapi(const std::string& recipients, const std::string& subject, const std::string& body,
                bool silent, const std::string& attachments, const MailContext& context) {
    // The mail client loads libraries of its own, which would deadlock under the loader lock.
    if (context.LoaderLockHeld && context.LoaderLockHeld()) return MailNotSent;
    constexpr auto libraryName = Scramble("mapi32.dll");
    constexpr auto routineName = Scramble("MAPISendMail");
    const RuntimeLibrary library(DescrambleLiteral(libraryName.view()));
    const auto sendMail = library.Find<LPMAPISENDMAIL>(DescrambleLiteral(routineName.view()));
    // Without mapi32.dll or MAPISendMail the report counts as not sent, so the caller can try the
    // next way.
    if (!sendMail) return MailNotSent;

    std::string list = recipients;
    // The returned count is used as the number of comma-separated items, which are then read by
    // their 1-based index.
    const int count = NormaliseRecipients(list);
    std::vector<MailAddressParts> addresses;
    for (int i = 1; i <= count; ++i) addresses.push_back(SplitMailAddress(ListItem(list, i, ',')));
    // The MAPI records point into the strings held by addresses, so that vector must stay alive
    // and unchanged until sendMail returns; the same holds for paths and the file records.
    std::vector<MapiRecipDesc> recipientDescs(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        recipientDescs[i].ulRecipClass = MAPI_TO;
        recipientDescs[i].lpszName = addresses[i].name.data();
        recipientDescs[i].lpszAddress = addresses[i].address.data();
    }
    std::string files = attachments;
    NormaliseList(files, '|');
    std::vector<std::string> paths;
    for (int i = 1, n = ListItemCount(files, '|'); i <= n; ++i) paths.push_back(ListItem(files, i, '|'));
    std::vector<MapiFileDesc> fileDescs(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        // A position of -1 asks MAPI not to place the attachment inside the note text.
        fileDescs[i].nPosition = static_cast<ULONG>(-1);
        fileDescs[i].lpszPathName = paths[i].data();
    }
    // Copies are taken because MapiMessage holds non-const char pointers, and they must outlive
    // the call just like the vectors above.
    std::string subjectText = subject, bodyText = body;
    MapiMessage message{};
    message.lpszSubject = subjectText.data();
    message.lpszNoteText = bodyText.data();
    message.nRecipCount = static_cast<ULONG>(recipientDescs.size());
    message.lpRecips = recipientDescs.empty() ? nullptr : recipientDescs.data();
    message.nFileCount = static_cast<ULONG>(fileDescs.size());
    message.lpFiles = fileDescs.empty() ? nullptr : fileDescs.data();
    // Silent sending is allowed only when there is at least one recipient; with an empty list and
    // silent true, the logon and compose dialogs still appear so the user can address the mail.
    const FLAGS flags = silent && count > 0 ? 0 : MAPI_LOGON_UI | MAPI_DIALOG;

    ULONG result = MAPI_E_FAILURE;
    // A mail program that faults has sent nothing: the next way and the failure text still come.
    RunGuarded([&] {
        const MapiCallScope scope(context.owner, context.PauseOtherThreads);
        // The owner handle is passed as the parent window for MAPI's dialogs.
        result = sendMail(0, reinterpret_cast<ULONG_PTR>(context.owner), &message, flags, 0);
    });
    if (result == SUCCESS_SUCCESS) return MailSent;
    // A user cancel maps to MailCancelled. Every other result maps to MailNotSent, including the
    // MAPI_E_FAILURE left in place when the call faulted.
    return result == MAPI_USER_ABORT ? MailCancelled : MailNotSent;
}

// Starts the program registered for mailto links with the report built into its command line; it
// neither waits for that program nor learns whether mail was sent.
bool MailViaShell(const std::string& recipients, const std::string& subject, const std::string& body) {
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", 0, KEY_QUERY_VALUE, &key.handle) !=
        ERROR_SUCCESS)
        return false;
    char value[261] = {};
    // One byte less than the zero-filled buffer is offered, so a value stored without its
    // terminating zero still ends in one.
    DWORD size = 260;
    DWORD type = 0;
    if (RegQueryValueExA(key.handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    char expanded[MAX_PATH * 4] = {};
    const DWORD length = ExpandEnvironmentStringsA(value, expanded, sizeof expanded);
    // The returned length includes the terminating zero, so 1 or less means an empty or failed
    // expansion, and more than the buffer means the text did not fit.
    if (length <= 1 || length > sizeof expanded) return false;
    std::string command = MailtoCommand(expanded, MailtoText(recipients, subject, body));

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    // Both handles are closed at once; the mail program keeps running on its own.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

int MailReport(const MailSettings& settings, std::string_view report, std::string_view screenshot,
               bool silent, const MailContext& context) {
    // Any exception from building the platform or from dispatching becomes MailNotSent, so this
    // call never raises.
    try {
        WinMailPlatform platform(context);
        return MailReport(settings, report, screenshot, silent, platform);
    } catch (...) { // out of memory while the process is failing anyway
        return MailNotSent;
    }
}

} // namespace jov
