// Mail over real sockets: fake DNS and SMTP servers on the loopback address, nothing leaves the machine.
#include <gtest/gtest.h>

#include "crashreport/DormantCrashSettings.h"
#include "crashreport/LoopbackSmtpServer.h"
#include "crashreport/core/Blowfish.h"
#include "crashreport/core/DnsMessage.h"
#include "crashreport/core/DnsReplies.h"
#include "crashreport/core/SmtpPassword.h"
#include "crashreport/mail/jovMail.h"
#include "crashreport/mail/jovMailSettings.h"
#include "crashreport/mail/jovMailSmtp.h"
#include "crashreport/mail/jovWinsock.h"

#include <deque>
#include <functional>
#include <thread>

// Defines the jov::ProgramCrashSettings constant for this test program; constinit makes it a
// compile-time value, so it is set before any test code runs.
constinit const jov::CrashSettings jov::ProgramCrashSettings = DormantCrashSettings();

namespace {

using namespace jov::test;

// Answers every query that arrives with what `respond` makes of it, until told to stop.
class LoopbackDnsServer {
public:
    // Members are built in declaration order (respond_, socket_, thread_), so the socket exists
    // before it is bound and the thread starts last.
    explicit LoopbackDnsServer(std::function<std::vector<std::string>(const std::string& query)> respond)
        : respond_(std::move(respond)), socket_(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
        // Port 0 lets the system pick a free loopback port, so runs that overlap do not collide on
        // a fixed number.
        const sockaddr_in local = Loopback(0);
        bind(socket_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local);
        // The chosen number is read back so tests can hand it to the code under test as its DNS
        // port.
        port = BoundPort(socket_.get());
        // Started only after the socket is bound, so recvfrom in Serve never runs on an unbound
        // socket.
        thread_ = std::thread([this] { Serve(); });
    }
    // Stopping here still ends the thread when an ASSERT leaves a test early; tests that call Stop
    // themselves hit the joinable check below on the second call.
    ~LoopbackDnsServer() { Stop(); }
    void Stop() {
        // A second Stop returns here, so calling Stop and then the destructor joins only once.
        if (!thread_.joinable()) return;
        // An empty datagram from the test itself ends the loop.
        jov::OwnedSocket stopper(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        const sockaddr_in to = Loopback(port);
        // Serve treats a zero-length datagram as the end, because a real DNS query is never empty.
        sendto(stopper.get(), "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // After the join the server thread is finished, which is what lets the test thread read
        // `queries` without a race.
        thread_.join();
    }

    uint16_t port = 0;
    std::vector<std::string> queries; // read after Stop

private:
    void Serve() {
        // 512 bytes is the classic size limit of a DNS message over UDP, which is all the queries
        // here need.
        char buffer[512];
        for (;;) {
            sockaddr_in from{};
            // Winsock takes the address size in and out; `from` and `length` are reused as the
            // destination of every reply to this query.
            int length = sizeof from;
            const int received = recvfrom(socket_.get(), buffer, sizeof buffer, 0,
                                          reinterpret_cast<sockaddr*>(&from), &length);
            // Zero is the stopper's empty datagram and a negative value is a socket error; either
            // ends the thread.
            if (received <= 0) return;
            // Each query is stored before any reply goes out, so `queries` keeps arrival order,
            // and the tests check that order and count.
            queries.emplace_back(buffer, size_t(received));
            // The responder may return several replies, sent one after another to the same sender;
            // an empty vector leaves the query unanswered.
            for (const std::string& reply : respond_(queries.back()))
                sendto(socket_.get(), reply.data(), int(reply.size()), 0, reinterpret_cast<sockaddr*>(&from),
                       length);
        }
    }

    std::function<std::vector<std::string>(const std::string&)> respond_;
    jov::OwnedSocket socket_;
    std::thread thread_;
};

// Each Mail test gets a WinsockSession member that outlives every socket and server its test body
// creates.
class Mail : public testing::Test {
protected:
    jov::WinsockSession winsock;
};

// A DNS message has a fixed 12-byte header, so the question name starts at offset 12; `next` gets
// the offset past the name and is ignored.
std::string QueryName(const std::string& query) {
    std::string name;
    size_t next = 0;
    jov::DecodeDnsName(query, 12, name, next);
    return name;
}

TEST_F(Mail, MxLookupAtALoopbackNameServer) {
    LoopbackDnsServer dns([](const std::string& query) -> std::vector<std::string> {
        // DNS record type 15 is MX; this reply carries one MX record that the lookup must never
        // return.
        std::string stale = Reply(query, {{15, MxData(1, "stale.example.com")}});
        // Bytes 0 and 1 of a DNS message are its ID; XOR with a nonzero mask always changes the
        // second byte, so this reply no longer matches the query and has to be skipped.
        stale[1] = char(stale[1] ^ 0x5A);
        // example.com gets the mismatched reply first, then the real one: a type 5 (CNAME) record
        // and two MX records, preference 20 listed before preference 10.
        if (QueryName(query) == "example.com")
            return {stale, Reply(query, {{5, Name("alias.example.com")},
                                         {15, MxData(20, "mx2.example.com")},
                                         {15, MxData(10, "mx1.example.com")}})};
        // Any other name gets a reply with no answer records, which the lookup turns into an empty
        // string.
        return {Reply(query, {}, {}, 3)};
    });
    jov::MailNetwork network;
    network.nameServer = "127.0.0.1";
    network.dnsPort = dns.port;
    // The domain comes from the address inside the angle brackets; the test expects
    // mx2.example.com, the first-listed MX record, and not the stale host.
    EXPECT_EQ(jov::LookupMailHosts("Dev <dev@example.com>", network), "mx2.example.com");
    EXPECT_EQ(jov::LookupMailHosts("dev@example.org", network), "");
    dns.Stop();
    // Two queries in all, one per lookup; the discarded stale reply did not make the client send
    // the example.com query again.
    ASSERT_EQ(dns.queries.size(), 2u);
    // Pins the first query to exactly the bytes BuildDnsQuery makes for an MX query of
    // example.com.
    EXPECT_EQ(dns.queries[0], jov::BuildDnsQuery("example.com", jov::DnsTypeMx, 1));
}

TEST_F(Mail, ReferralWalkEndsAfterTenFurtherSteps) {
    // Every NS query is referred on, to the same loopback server, without end.
    LoopbackDnsServer dns([](const std::string& query) -> std::vector<std::string> {
        // A question ends with a two-byte type and a two-byte class, so size()-3 is the low byte
        // of the type; MX queries get an empty reply.
        if (query[query.size() - 3] == jov::DnsTypeMx) return {Reply(query, {})};
        return {Reply(query, {}, {{2, Name("127.0.0.1")}})};
    });
    // The walk runs when the machine knows no name server, which only the finder can be told.
    jov::UdpDnsTransport transport(dns.port);
    // The finder starts from the loopback server alone, so the referral walk never reaches a real
    // network.
    jov::MailHostFinder finder(transport, {"127.0.0.1"});
    // The empty second argument is the case of a machine that knows no name server, which is what
    // starts the walk.
    EXPECT_EQ(finder.LookupMailHosts("dev@a.mail.example.com", ""), "");
    dns.Stop();
    // The count is fixed at 14 and not growing, which shows the walk stopped after its ten further
    // referral steps instead of following the endless referrals.
    EXPECT_EQ(dns.queries.size(), 1u + 1u + 10u + 2u);
}

// Three recipients separated by ';', a sender in "Name <address>" form, and a body line that
// starts with '.', which SMTP must escape.
jov::SmtpMail ReportMail(const std::string& attachment) {
    jov::SmtpMail mail;
    mail.sender = "jovExcept <dev@example.com>";
    mail.recipients = "a@x.test;b@x.test;c@x.test";
    mail.subject = "bug report";
    mail.body = "date/time : now\r\n.line\r\n";
    mail.attachments = attachment;
    return mail;
}

// GetTempPathA's result ends in a backslash, so the name is appended as is; CREATE_ALWAYS replaces
// a file left by an earlier run.
std::string TempFile(const char* name, const std::string& content) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

TEST_F(Mail, SmtpThroughALoopbackServerWithLogin) {
    const std::string attachment = TempFile("ostrel_mail_test.txt", std::string(100, 'M'));
    LoopbackSmtpServer server;
    // One recipient is refused, yet the test below still expects success, so one refusal alone
    // does not fail the mail.
    server.script.refused = {"<b@x.test>"};
    server.script.chunk = 1;
    // The server settings are host, port, account and password; a non-empty account is what leads
    // to the AUTH LOGIN exchange checked below.
    EXPECT_TRUE(jov::MailViaSmtp(ReportMail(attachment), {"127.0.0.1", server.port, "user", "secret"}));
    server.Join();
    const std::string& transcript = server.script.transcript;
    // The transcript has to begin with EHLO, with no other command sent before it.
    EXPECT_EQ(transcript.find("EHLO "), 0u);
    // After AUTH LOGIN come the Base64 forms of "user" and "secret", and MAIL FROM carries only
    // the address taken from the angle brackets.
    EXPECT_NE(transcript.find("\r\nAUTH LOGIN\r\ndXNlcg==\r\nc2VjcmV0\r\nMAIL FROM:<dev@example.com>\r\n"),
              std::string::npos);
    EXPECT_NE(transcript.find("RCPT TO:<c@x.test>\r\nDATA\r\n"), std::string::npos);
    // The body line ".line" arrives as "..line": a line that starts with a dot gets one more, so
    // the server does not take it for the end of the data.
    EXPECT_NE(server.script.message.find("\r\n..line\r\n"), std::string::npos);
    std::string line;
    // 19 groups of 4 characters make a 76-character Base64 line; each group stands for 3 bytes, so
    // the first line carries 57 of the attachment's 100 bytes.
    for (int i = 0; i < 19; ++i) line += "TU1N"; // 57 bytes of "M"
    EXPECT_NE(server.script.message.find("filename=\"ostrel_mail_test.txt\"\r\n\r\n" + line + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(server.script.dataEnded);
    // "QUIT\r\n" is 6 characters, so the session has to end with QUIT and nothing after it.
    EXPECT_EQ(transcript.substr(transcript.size() - 6), "QUIT\r\n");
    DeleteFileA(attachment.c_str());
}

TEST_F(Mail, AHostThatDoesNotAcceptFailsAfterTheReplyTime) {
    // A listener whose queue is full lets further connection requests go unanswered, as a filtered port
    // does; the system would retry them for minutes.
    jov::OwnedSocket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    const sockaddr_in local = Loopback(0);
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    // A backlog of 1 fills after one or two pending connections, so some of the eight connects
    // below stay unanswered.
    ASSERT_EQ(listen(listener.get(), 1), 0);
    const sockaddr_in to = Loopback(BoundPort(listener.get()));
    std::deque<jov::OwnedSocket> queued;
    // Non-blocking connects return at once, so the test can fill the queue without waiting; the
    // deque keeps all eight sockets open until the test ends.
    for (int i = 0; i < 8; ++i) {
        const SOCKET waiting = queued.emplace_back(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)).get();
        u_long nonBlocking = 1;
        ioctlsocket(waiting, FIONBIO, &nonBlocking);
        connect(waiting, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // DWORD subtraction of GetTickCount values wraps, so the measured time stays right even if the
    // counter rolls over during the test.
    const DWORD start = GetTickCount();
    EXPECT_EQ(jov::ConnectTcp("127.0.0.1", ntohs(to.sin_port)), nullptr);
    const DWORD took = GetTickCount() - start;
    // The 500 ms margin covers timer granularity; the upper bound of three reply times shows the
    // connect did not fall back to the system's minutes of retries.
    EXPECT_GE(took, jov::SmtpWaitMilliseconds - 500);
    EXPECT_LT(took, 3 * jov::SmtpWaitMilliseconds);
}

TEST_F(Mail, AccountWithoutLoginOfferQuitsBeforeMailFrom) {
    LoopbackSmtpServer server;
    // The EHLO reply offers AUTH PLAIN only, not LOGIN, while the settings below still give an
    // account.
    server.script.ehloReply = "250-fake.test\r\n250 AUTH PLAIN\r\n";
    EXPECT_FALSE(jov::MailViaSmtp(ReportMail(""), {"127.0.0.1", server.port, "user", "secret"}));
    server.Join();
    // Everything after the first line is exactly QUIT, so neither AUTH nor MAIL FROM was sent.
    EXPECT_EQ(server.script.transcript.substr(server.script.transcript.find("\r\n")), "\r\nQUIT\r\n");
}

TEST_F(Mail, ReportDeliveredDirectlyWithItsAttachments) {
    LoopbackDnsServer dns([](const std::string& query) -> std::vector<std::string> {
        return {Reply(query, {{15, MxData(10, "127.0.0.1")}})};
    });
    LoopbackSmtpServer smtp;
    const std::string report = "date/time : now\r\nexception message : Access violation\r\n";
    const std::string file = TempFile("ostrel_bugreport.txt", report + "\r\n\r\n");

    jov::MailSettings settings;
    settings.MailAddress = "dev@example.com";
    // %exceptMsg% is filled from the report's "exception message" line, giving "crash: Access
    // violation" (checked encoded below).
    settings.MailSubject = "crash: %exceptMsg%";
    // With MAPI and mailto switched off, direct SMTP is the only way left to send.
    settings.MailViaMapi = false;
    settings.MailViaMailto = false;
    settings.DeleteAfterMail = true;
    jov::MailContext context;
    context.bugReportFileName = file;
    context.network.nameServer = "127.0.0.1";
    context.network.dnsPort = dns.port;
    // The SMTP port of direct delivery is taken from the context, so the delivery reaches the
    // loopback SMTP server.
    context.network.directSmtpPort = smtp.port;
    // The "\x89PNG" bytes are the screenshot; the checks below expect them attached as
    // screenShot.png, with its temp file deleted afterwards.
    ASSERT_EQ(jov::MailReport(settings, report, "\x89PNG", true, context), jov::MailSent);
    smtp.Join();

    const std::string& message = smtp.script.message;
    // No MailFrom is set, so the address the mail goes to is also its sender.
    EXPECT_NE(smtp.script.transcript.find("MAIL FROM:<dev@example.com>\r\nRCPT TO:<dev@example.com>\r\n"),
              std::string::npos);
    // RFC 2047 Q-encoding of ISO-8859-1 text: ':' becomes =3A and each space =20.
    EXPECT_NE(message.find("SUBJECT: =?ISO-8859-1?Q?crash=3A=20Access=20violation?=\r\n"), std::string::npos);
    // The report text forms the message body, ending right before a MIME boundary line that starts
    // with "--".
    EXPECT_NE(message.find("\r\n\r\n" + report + "\r\n--"), std::string::npos);
    EXPECT_NE(message.find("filename=\"ostrel_bugreport.txt\""), std::string::npos);
    EXPECT_NE(message.find("Content-Type: image/png; name=\"screenShot.png\""), std::string::npos);
    // Both attachments are gone after the mail went out.
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    EXPECT_EQ(GetFileAttributesA((std::string(folder) + "screenShot.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Sets the registered "mailto" command for the test's run and puts the old one back.
class MailtoHandler {
public:
    // If the key cannot be created or opened, key_ stays null: set() reports false and the
    // destructor changes nothing.
    explicit MailtoHandler(const std::string& command) {
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS)
            return;
        char value[1024] = {};
        // One byte is held back, so the zero-filled buffer stays terminated even when the stored
        // value fills the rest.
        DWORD size = sizeof value - 1;
        hadValue_ = RegQueryValueExA(key_, nullptr, nullptr, &type_, reinterpret_cast<BYTE*>(value), &size) ==
                    ERROR_SUCCESS;
        // For a value that was read, `size` is its byte count including any terminating zero, so
        // the destructor writes back exactly the bytes that were read.
        old_.assign(value, size);
        // The length counts the terminating zero, as a REG_SZ value needs.
        RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       DWORD(command.size() + 1));
    }
    ~MailtoHandler() {
        if (!key_) return;
        // The old value goes back with its old type; if there was none, the test's value is
        // deleted rather than left behind.
        if (hadValue_)
            RegSetValueExA(key_, nullptr, 0, type_, reinterpret_cast<const BYTE*>(old_.data()),
                           DWORD(old_.size()));
        else
            RegDeleteValueA(key_, nullptr);
        RegCloseKey(key_);
    }
    bool set() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
    bool hadValue_ = false;
    DWORD type_ = REG_SZ;
    std::string old_;
};

// The recorder renames its finished file into place; under Wine the name is there a moment before the
// rename lets go of the file, which until then cannot be opened or read.
std::string ReadWhenThere(const std::string& path) {
    // Polls every 20 ms for up to 30 s; the sharing flags let the file open while the other
    // process still holds it.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(20)) {
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        char buffer[4096];
        DWORD read = 0;
        // A read of zero bytes counts as not there yet, since the record may exist before its
        // contents can be read.
        const bool got = ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read;
        CloseHandle(file);
        if (got) return std::string(buffer, read);
    }
    // On timeout the empty string fails the caller's comparison instead of hanging the test.
    return {};
}

TEST(MailViaShell, StartsTheRegisteredMailtoCommand) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string folder(exe);
    // The folder keeps its trailing backslash, so the recorder's file name can be appended
    // directly.
    folder.erase(folder.find_last_of('\\') + 1);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string record = std::string(temp) + "ostrel_mailto_record.txt";
    // A record left by an earlier run is removed, so ReadWhenThere sees only this run's output.
    DeleteFileA(record.c_str());
    // %1 is replaced by the mailto URL, so the recorder receives the record path and the URL as
    // its arguments.
    const std::string command = "\"" + folder + "ostrel_command_recorder.exe\" \"" + record + "\" %1";
    const MailtoHandler handler(command);
    ASSERT_TRUE(handler.set());

    ASSERT_TRUE(jov::MailViaShell("a@x.test; b@y.test", "bug report", "a&b \"q\"\r\n"));
    // "; " between recipients becomes ","; space, '&', '"', CR and LF become %20, %26, %22, %0D
    // and %0A.
    EXPECT_EQ(ReadWhenThere(record),
              "\"" + folder + "ostrel_command_recorder.exe\" \"" + record +
                  "\" mailto:a@x.test,b@y.test?subject=bug%20report&body=a%26b%20%22q%22%0D%0A");
    DeleteFileA(record.c_str());
}

// Enciphered as the program's maker stores it: with the account, then with the server.
std::string StoredPassword(std::string text, const char* account, const char* server) {
    for (const auto& [key, counter] :
         {std::pair{account, jov::SmtpAccountCounter}, {server, jov::SmtpServerCounter}}) {
        // Each round pads to a multiple of 8 with bytes equal to the pad length, adding a whole
        // block of 8 when the length is already a multiple: "secret" (6) becomes 8 bytes, then 16
        // after the second round.
        const size_t pad = 8 - text.size() % 8;
        text.append(pad, char(pad));
        core::BlowfishBuffer(text.data(), text.size(), true, false, counter, key);
    }
    return text;
}

TEST(MailSettings, TakenFromTheCrashSettings) {
    const std::string stored = StoredPassword("secret", "user", "smtp.test");
    ASSERT_EQ(stored.find('\0'), std::string::npos); // the settings hold texts
    jov::CrashSettings settings;
    settings.MailAddress = "dev@example.com";
    settings.MailFrom = "me@example.com";
    settings.MailSubject = "crash: %exceptMsg%";
    settings.MailViaServer = true;
    settings.SmtpServer = "smtp.test";
    settings.SmtpPort = 587;
    settings.SmtpAccount = "user";
    // The pointer stays valid because `stored` lives until the end of the test.
    settings.SmtpPassword = stored.c_str();
    settings.MailCaption = "mail it";
    const jov::MailSettings mail = jov::MailSettingsOf(settings);
    EXPECT_EQ(mail.MailAddress, "dev@example.com");
    EXPECT_EQ(mail.MailFrom, "me@example.com");
    EXPECT_EQ(mail.MailSubject, "crash: %exceptMsg%");
    // These four flags are not set on the crash settings above, so their values come from
    // MailSettingsOf itself.
    EXPECT_TRUE(mail.MailViaServer && mail.MailDirect && mail.AttachBugReport && !mail.DeleteAfterMail);
    EXPECT_EQ(mail.SmtpServer, "smtp.test");
    EXPECT_EQ(mail.SmtpPort, 587);
    EXPECT_EQ(mail.SmtpAccount, "user");
    // Both rounds of encryption are undone, giving back the plain "secret".
    EXPECT_EQ(mail.SmtpPassword, "secret");
    // No success or failure text is set on the crash settings, so these are the defaults
    // MailSettingsOf supplies.
    EXPECT_EQ(mail.MailSuccessText, "The mail was sent successfully.");
    EXPECT_EQ(mail.MailFailureText, "Sorry, sending the mail didn't work.");
    EXPECT_EQ(mail.MailCaption, "mail it");
    // An empty stored password yields an empty password, not the result of deciphering nothing.
    settings.SmtpPassword = "";
    EXPECT_EQ(jov::MailSettingsOf(settings).SmtpPassword, "");
}

} // namespace
