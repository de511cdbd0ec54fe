/*
 * Binds the portable SMTP session to Windows. Winsock, the DNS look-up and Win32 file calls answer
 * the environment's requests for mail hosts, connections, the computer name, the date and
 * attachment files. MailViaSmtp opens one Winsock session for the whole delivery, builds that
 * environment over the caller's network settings and hands both to the portable MailViaSmtp.
 */
#include "crashreport/mail/jovMailSmtp.h"

#include "crashreport/jovHandles.h"
#include "crashreport/mail/jovWinsock.h"

#include <windows.h>

namespace jov {

namespace {

class WinSmtpEnvironment : public SmtpEnvironment {
public:
    explicit WinSmtpEnvironment(const MailNetwork& network) : network_(network) {}

    std::string LookupMailHost(const std::string& recipient) override {
        return LookupMailHosts(recipient, network_);
    }
    std::unique_ptr<StreamTransport> Connect(const std::string& host, uint16_t port) override {
        return ConnectTcp(host, port);
    }
    std::string ComputerName() override {
        char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
        // GetComputerNameA takes the buffer size in this variable and returns the name's length
        // without the terminating null.
        DWORD length = sizeof name;
        return GetComputerNameA(name, &length) ? std::string(name, length) : std::string();
    }
    std::string DateText() override { return SmtpDateText(); }
    bool FileExists(const std::string& path) override {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    bool ReadFile(const std::string& path, std::string& content) override {
        const OwnedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER size;
        // A file whose size can't be read, or that is larger than 0x7FFFFFFF bytes, counts as a
        // failure before any byte is read.
        if (!file.valid() || !GetFileSizeEx(file.handle, &size) || size.HighPart != 0 ||
            size.LowPart > 0x7FFFFFFF)
            return false;
        content.resize(size.LowPart);
        DWORD done = 0;
        while (done < size.LowPart) {
            DWORD read = 0;
            if (!::ReadFile(file.handle, content.data() + done, size.LowPart - done, &read, nullptr) ||
                read == 0)
                return false; // a file that shrinks under us is a read error too
            done += read;
        }
        return true;
    }

private:
    // This is a reference, so the environment must not outlive the MailNetwork it was built with;
    // within MailViaSmtp both live for the same call.
    const MailNetwork& network_;
};

} // namespace

std::string SmtpDateText() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return SmtpDateText(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

bool MailViaSmtp(const SmtpMail& mail, const SmtpServer& server, const MailNetwork& network) {
    const WinsockSession winsock;
    // Without a started session no socket call could work, so the delivery fails at once.
    if (!winsock.started()) return false;
    WinSmtpEnvironment environment(network);
    SmtpServer target = server;
    // An empty host means direct delivery to each recipient's mail host, always at the network's
    // direct port, whatever port the caller gave.
    if (target.host.empty()) target.port = network.directSmtpPort;
    return MailViaSmtp(mail, target, environment);
}

} // namespace jov
