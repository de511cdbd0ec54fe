/*
 * Checks jov::MailViaSmtp and its helpers against fake SMTP servers, with no real socket.
 * FakeEnvironment hands out a Connection per Connect call: the client's bytes go straight into a
 * FakeSmtpServer, and its replies come back the same way. Each test compares what the server
 * recorded, either the whole transcript or just the message, with exact expected text. The cases
 * cover login, refused recipients, failures before and after DATA, dot-stuffing, unreadable
 * attachments and one session per recipient in direct delivery. Smaller tests feed SmtpReplyReader
 * replies cut at any byte through PlainStream, and check the subject and date formatters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "crashreport/core/FakeSmtpServer.h"
#include "crashreport/core/SmtpSession.h"

namespace {

using namespace std::string_literals;
using jov::test::FakeSmtpServer;

// Adapts a FakeSmtpServer to the StreamTransport the client talks through: each send lands in the
// server's Receive and each read is served by its Send, so both sides run in one thread. The
// server is opened in the constructor, before the client sends anything. SendAll always reports
// success, so these tests never see a failed send.
class Connection : public jov::StreamTransport {
public:
    explicit Connection(FakeSmtpServer& server) : server_(server) { server_.Open(); }
    bool SendAll(std::string_view data) override {
        server_.Receive(data);
        return true;
    }
    // Returns however many bytes the server hands out for this read; RepliesCutIntoSingleBytes
    // sets the server's chunk to 1 so that replies arrive a byte at a time.
    size_t Receive(char* buffer, size_t size) override { return server_.Send(buffer, size); }

private:
    // The server is a value inside FakeEnvironment::servers; std::map never moves its elements, so
    // this reference stays valid as long as the environment lives, even when more servers are
    // added.
    FakeSmtpServer& server_;
};

// Stands in for what MailViaSmtp asks of the system: mail host lookup, connecting, the computer
// name, the date text and attachment files. Tests fill its public members before the call and
// inspect them afterwards.
class FakeEnvironment : public jov::SmtpEnvironment {
public:
    // Keyed by host name; env.servers[host] default-constructs a server, and Connect to a host not
    // in this map fails.
    std::map<std::string, FakeSmtpServer> servers; // by host
    // Keyed by the recipient exactly as it stands in the list, display name included.
    std::map<std::string, std::string> mailHosts;  // recipient to host
    std::map<std::string, std::string> files;
    // Paths reported as existing whose reading fails, so that an attachment passes the existence
    // check and fails only when read.
    std::set<std::string> unreadable;
    // Every Connect call is logged, including those to hosts without a server. The log is never
    // cleared, so it keeps growing across calls on the same environment.
    std::vector<std::pair<std::string, uint16_t>> connects;

    // An unknown recipient gives an empty host; in DirectDeliveryOneSessionPerRecipient, the
    // recipient without a host is never connected to.
    std::string LookupMailHost(const std::string& recipient) override {
        const auto found = mailHosts.find(recipient);
        return found == mailHosts.end() ? std::string() : found->second;
    }
    std::unique_ptr<jov::StreamTransport> Connect(const std::string& host, uint16_t port) override {
        // Logged before the lookup, so a failed connection still shows up: in
        // DirectDeliveryOneSessionPerRecipient the third host has no server, yet it appears in
        // connects.
        connects.emplace_back(host, port);
        const auto found = servers.find(host);
        if (found == servers.end()) return nullptr;
        return std::make_unique<Connection>(found->second);
    }
    // Fixed values keep the transcript predictable byte for byte: EHLO and HELO carry this name,
    // and the DATE header carries the date text.
    std::string ComputerName() override { return "TESTPC"; }
    std::string DateText() override { return "9 Dec 2026 09:41:22 UT"; }
    bool FileExists(const std::string& path) override { return files.count(path) || unreadable.count(path); }
    bool ReadFile(const std::string& path, std::string& content) override {
        if (unreadable.count(path)) return false;
        // files.at throws std::out_of_range for a path in neither set. ReportMail's missing
        // attachment gets through without throwing, and the expected transcript has no part for
        // it.
        content = files.at(path);
        return true;
    }
};

// The MIME boundary the expected texts are built from. Each part opens with "--" plus the
// boundary, and the message closes with the boundary between two "--".
const std::string B = "Ostrel.Crash.Report Boundary";

// A mail that exercises many paths at once. The recipients are split by both ';' and ',', and one
// has a display name. The body has lines that begin with dots and no final line break. The three
// attachments are '|'-separated, and the middle one is never placed in env.files.
jov::SmtpMail ReportMail() {
    jov::SmtpMail mail;
    mail.sender = "jovExcept <dev@example.com>";
    mail.recipients = "a@x.test; Bob <b@x.test>, c@x.test";
    mail.subject = "bug report: AV";
    mail.body = "line 1\r\n.hidden\r\n.\r\nlast";
    mail.attachments = "C:\\r\\report.txt|C:\\missing.txt|C:\\r\\shot.PNG";
    return mail;
}

TEST(SmtpSession, WholeTranscriptThroughAServerWithLogin) {
    FakeEnvironment env;
    FakeSmtpServer& server = env.servers["smtp.test"];
    // Refusals use the bracketed form that RCPT TO carries. Refusing one recipient of three still
    // lets the mail go out, and the refused RCPT still appears in the transcript.
    server.refused = {"<b@x.test>"};
    // The 100-byte text file needs two base64 lines; the two-byte image needs one group.
    env.files = {{"C:\\r\\report.txt", std::string(100, 'M')}, {"C:\\r\\shot.PNG", "Ma"}};
    // The account reads as host, port, user name, password. With a user name, the client logs in
    // with AUTH LOGIN, sending each credential base64-encoded on a line of its own.
    ASSERT_TRUE(jov::MailViaSmtp(ReportMail(), {"smtp.test", 587, "user", "secret"}, env));
    EXPECT_EQ(env.connects, (std::vector<std::pair<std::string, uint16_t>>{{"smtp.test", 587}}));

    // The To header lists every recipient, the refused one included. Dots that begin a line are
    // doubled: ".hidden" becomes "..hidden" and the lone "." becomes "..". A line break is added
    // after "last". The subject is Q-encoded, with space as =20 and ':' as =3A. The .txt file goes
    // out as application/octet-stream, and the .PNG file as image/png despite its upper-case
    // extension.
    const std::string expected =
        "EHLO TESTPC\r\nAUTH LOGIN\r\ndXNlcg==\r\nc2VjcmV0\r\nMAIL FROM:<dev@example.com>\r\n"
        "RCPT TO:<a@x.test>\r\nRCPT TO:<b@x.test>\r\nRCPT TO:<c@x.test>\r\nDATA\r\n"
        "DATE: 9 Dec 2026 09:41:22 UT\r\n"
        "TO: <a@x.test>,Bob <b@x.test>,<c@x.test>\r\n" // each address in its own brackets
        "FROM: jovExcept <dev@example.com>\r\n"
        "SUBJECT: =?ISO-8859-1?Q?bug=20report=3A=20AV?=\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"" +
        B +
        "\"\r\n\r\n"
        "This is a multi-part message in MIME format.\r\n\r\n"
        "--" +
        B +
        "\r\n"
        "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n"
        "line 1\r\n..hidden\r\n..\r\nlast\r\n"
        "--" +
        B +
        "\r\n"
        "Content-Type: application/octet-stream; name=\"report.txt\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"report.txt\"\r\n\r\n" +
        [] {
            std::string s;
            for (int i = 0; i < 19; ++i) s += "TU1N";
            return s;
        }() +
        "\r\n" +
        [] {
            // 14 more groups bring the total to 33 groups, or 99 bytes. The hundredth byte is
            // encoded alone as "TQ==", with two padding characters, on the same line.
            std::string s;
            for (int i = 0; i < 14; ++i) s += "TU1N";
            return s;
        }() +
        "TQ==\r\n"
        "--" +
        B +
        "\r\n"
        "Content-Type: image/png; name=\"shot.PNG\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"shot.PNG\"\r\n\r\n"
        "TWE=\r\n"
        "--" +
        B +
        "--\r\n"
        "\r\n.\r\n"
        "QUIT\r\n";
    EXPECT_EQ(server.transcript, expected);
    // dataEnded shows that the server saw the line holding a single dot, which ends the data.
    EXPECT_TRUE(server.dataEnded);

    // Bare addresses too: one pair of brackets round the whole list would be no address list.
    jov::SmtpMail bare = ReportMail();
    // Sent again on the same environment. Clearing the transcript does not clear env.connects,
    // which keeps growing.
    bare.recipients = "a@x.test; c@x.test";
    server.transcript.clear();
    ASSERT_TRUE(jov::MailViaSmtp(bare, {"smtp.test", 587, "user", "secret"}, env));
    EXPECT_NE(server.transcript.find("\r\nTO: <a@x.test>,<c@x.test>\r\n"), std::string::npos);
}

// With chunk set to 1, every read gets one byte of a reply, so the client must assemble lines
// across many reads and still finish the session.
TEST(SmtpSession, RepliesCutIntoSingleBytes) {
    FakeEnvironment env;
    FakeSmtpServer& server = env.servers["smtp.test"];
    server.chunk = 1;
    EXPECT_TRUE(jov::MailViaSmtp(ReportMail(), {"smtp.test", 25, "user", "secret"}, env));
    EXPECT_TRUE(server.dataEnded);
}

// Each case runs on a fresh environment. The commands list holds only the lines outside the
// message data, so one table shows where each failure stops the session.
TEST(SmtpSession, FailuresAndWhatStillGoesOut) {
    struct Case {
        const char* what;
        std::string ehlo;
        std::set<std::string> refused;
        jov::SmtpServer account;
        jov::SmtpMail mail;
        bool result;
        std::vector<std::string> commands; // the lines outside the data, in order
    };
    jov::SmtpMail plain = ReportMail();
    plain.attachments.clear();
    jov::SmtpMail empty = plain;
    empty.subject.clear();
    empty.body.clear();
    // A multi-line EHLO reply that advertises AUTH but not LOGIN; the next reply offers LOGIN.
    const std::string noAuth = "250-fake.test\r\n250-AUTH PLAIN CRAM-MD5\r\n250 HELP\r\n";
    const std::string ehlo = "250-fake.test\r\n250 AUTH LOGIN\r\n";
    // A user name or a password alone both need LOGIN; without it, the client sends QUIT right
    // after EHLO and fails. A 5xx reply to EHLO makes the client fall back to HELO, and only a
    // session without an account goes on from there. When every recipient is refused, no DATA is
    // sent. An empty subject and body with no attachments is dropped with RSET and still counts as
    // success.
    const Case cases[] = {
        {"an account but no LOGIN offered",
         noAuth,
         {},
         {"smtp.test", 25, "user", "pw"},
         plain,
         false,
         {"EHLO TESTPC", "QUIT"}},
        {"a password alone also needs it",
         noAuth,
         {},
         {"smtp.test", 25, "", "pw"},
         plain,
         false,
         {"EHLO TESTPC", "QUIT"}},
        {"no EHLO, no login",
         "500 unknown\r\n",
         {},
         {"smtp.test", 25, "user", "pw"},
         plain,
         false,
         {"EHLO TESTPC", "HELO TESTPC", "QUIT"}},
        {"HELO without an account",
         "502 no\r\n",
         {},
         {"smtp.test", 25, "", ""},
         plain,
         true,
         {"EHLO TESTPC", "HELO TESTPC", "MAIL FROM:<dev@example.com>", "RCPT TO:<a@x.test>",
          "RCPT TO:<b@x.test>", "RCPT TO:<c@x.test>", "DATA", "QUIT"}},
        {"every recipient refused",
         ehlo,
         {"<a@x.test>", "<b@x.test>", "<c@x.test>"},
         {"smtp.test", 25, "", ""},
         plain,
         false,
         {"EHLO TESTPC", "MAIL FROM:<dev@example.com>", "RCPT TO:<a@x.test>", "RCPT TO:<b@x.test>",
          "RCPT TO:<c@x.test>", "QUIT"}},
        {"nothing to say",
         ehlo,
         {},
         {"smtp.test", 25, "", ""},
         empty,
         true,
         {"EHLO TESTPC", "MAIL FROM:<dev@example.com>", "RCPT TO:<a@x.test>", "RCPT TO:<b@x.test>",
          "RCPT TO:<c@x.test>", "RSET", "QUIT"}},
    };
    for (const Case& c : cases) {
        FakeEnvironment env;
        FakeSmtpServer& server = env.servers["smtp.test"];
        server.ehloReply = c.ehlo;
        server.refused = c.refused;
        EXPECT_EQ(jov::MailViaSmtp(c.mail, c.account, env), c.result) << c.what;
        std::vector<std::string> commands;
        // Keeps the lines before the message headers, which start at DATE right after the DATA
        // line. Without a DATE header, find gives npos and substr takes the whole transcript.
        std::string rest = server.transcript.substr(0, server.transcript.find("DATE: "));
        // Appends what follows the five characters "\r\n.\r\n" that end the data, normally QUIT.
        if (server.transcript.find("DATE: ") != std::string::npos)
            rest += server.transcript.substr(server.transcript.find("\r\n.\r\n") + 5);
        // Cuts off one CRLF-terminated line at a time, erasing it with its two-character ending;
        // any text after the last CRLF is dropped.
        for (size_t end; (end = rest.find("\r\n")) != std::string::npos; rest.erase(0, end + 2))
            commands.push_back(rest.substr(0, end));
        EXPECT_EQ(commands, c.commands) << c.what;
    }
}

TEST(SmtpSession, TheAnswerToTheDataDecidesNotTheAnswerToQuit) {
    // A message the server took in is sent, whatever comes after: counted as failed, it would go out a
    // second time through the next mail road.
    const struct {
        const char* dataEnd;
        const char* quit;
        bool sent;
    } cases[] = {
        {"250 queued\r\n", "221 bye\r\n", true},
        {"250 queued\r\n", "", true},
        {"250 queued\r\n", "421 closing\r\n", true},
        {"554 rejected\r\n", "221 bye\r\n", false},
    };
    for (const auto& c : cases) {
        FakeEnvironment env;
        FakeSmtpServer& server = env.servers["smtp.test"];
        // dataEndReply answers the final dot line and quitReply answers QUIT; an empty quitReply
        // gives QUIT no reply text.
        server.dataEndReply = c.dataEnd;
        server.quitReply = c.quit;
        EXPECT_EQ(jov::MailViaSmtp(ReportMail(), {"smtp.test", 25, "", ""}, env), c.sent)
            << c.dataEnd << c.quit;
        // QUIT is sent in every case, whether the data was accepted or rejected.
        EXPECT_TRUE(server.transcript.ends_with("\r\n.\r\nQUIT\r\n")) << c.dataEnd << c.quit;
    }
}

TEST(SmtpSession, PlainMessageIsDotStuffedFromItsFirstLine) {
    FakeEnvironment env;
    FakeSmtpServer& server = env.servers["smtp.test"];
    jov::SmtpMail mail = ReportMail();
    // Even when the only attachment is missing, the message is still multipart; it just has no
    // attachment parts.
    mail.attachments = "C:\\missing.txt";
    // The body starts with a dot and ends with a lone dot and no line break, so stuffing is
    // checked at both ends.
    mail.body = ".first\r\n.\r\n..two\r\nmid.dle\r\n.";
    ASSERT_TRUE(jov::MailViaSmtp(mail, {"smtp.test", 25, "", ""}, env));
    // A missing attachment still makes a MIME message with its closing line; the end of the data
    // always begins a line of its own.
    const std::string body = "\r\n\r\n..first\r\n..\r\n...two\r\nmid.dle\r\n..\r\n--" + B + "--\r\n\r\n";
    // Compares only the tail of the message the server received.
    EXPECT_EQ(server.message.substr(server.message.size() - body.size()), body);

    mail.attachments.clear();
    // Without attachments, no MIME headers follow the subject, so its "?=" is followed directly by
    // the blank line. The body ".\r\n" becomes "..\r\n"; it already ends in CRLF, so none is added
    // before the end of the data.
    mail.body = ".\r\n";
    ASSERT_TRUE(jov::MailViaSmtp(mail, {"smtp.test", 25, "", ""}, env));
    EXPECT_NE(server.transcript.find("?=\r\n\r\n..\r\n\r\n.\r\nQUIT\r\n"), std::string::npos);

    // DotStuff alone adds a dot only at the start of the text and after any line feed, a bare "\n"
    // included. "..." gets just one more dot, and empty text stays empty.
    const std::pair<const char*, const char*> stuffing[] = {
        {"", ""},        {".", ".."}, {"a.b", "a.b"}, {"\r\n.\r\n", "\r\n..\r\n"}, {"x\n.y", "x\n..y"},
        {"...", "...."},
    };
    for (const auto& [text, stuffed] : stuffing) EXPECT_EQ(jov::DotStuff(text), stuffed) << text;
}

TEST(SmtpSession, UnreadableAttachmentLeavesTheDataUnended) {
    FakeEnvironment env;
    FakeSmtpServer& server = env.servers["smtp.test"];
    // The attachment exists but cannot be read, so the failure comes after DATA has begun.
    env.unreadable = {"C:\\r\\report.txt"};
    jov::SmtpMail mail = ReportMail();
    mail.attachments = "C:\\r\\report.txt";
    EXPECT_FALSE(jov::MailViaSmtp(mail, {"smtp.test", 25, "", ""}, env));
    EXPECT_FALSE(server.dataEnded); // the server drops the message when the connection ends
    // The session is abandoned without QUIT.
    EXPECT_EQ(server.transcript.find("QUIT"), std::string::npos);
}

TEST(SmtpSession, DirectDeliveryOneSessionPerRecipient) {
    FakeEnvironment env;
    // The second recipient's host is keyed by the entry with its display name.
    env.mailHosts = {{"a@x.test", "mx.x.test"}, {"Bob <b@y.test>", "mx.y.test"}, {"c@z.test", "mx.z.test"}};
    env.servers["mx.x.test"].refused = {"<a@x.test>"};
    // Creates the second host's server with default replies; the third host gets no server at all.
    env.servers["mx.y.test"];
    jov::SmtpMail mail = ReportMail();
    // Of the four recipients, the first is refused and the second is delivered. The third
    // recipient's host has no server, so its connection fails. The fourth has no mail host and is
    // never connected to.
    mail.recipients = "a@x.test;Bob <b@y.test>;c@z.test;d@nowhere.test";
    mail.attachments.clear();
    // An empty account sends each recipient through its own mail host on port 25; one delivery out
    // of four is enough for success.
    EXPECT_TRUE(jov::MailViaSmtp(mail, {}, env));
    EXPECT_EQ(env.connects, (std::vector<std::pair<std::string, uint16_t>>{
                                {"mx.x.test", 25}, {"mx.y.test", 25}, {"mx.z.test", 25}}));
    EXPECT_FALSE(env.servers["mx.x.test"].dataEnded);
    EXPECT_NE(env.servers["mx.y.test"].transcript.find("RCPT TO:<b@y.test>\r\nDATA"), std::string::npos);

    // Now no recipient is delivered anywhere, so the call fails; connects still holds the entries
    // of the first call.
    env.servers["mx.y.test"].refused = {"<b@y.test>"};
    EXPECT_FALSE(jov::MailViaSmtp(mail, {}, env));
    // A list of only separators and spaces names no recipient and fails.
    mail.recipients = " ; ";
    EXPECT_FALSE(jov::MailViaSmtp(mail, {}, env));
}

// Bytes as they stand, cut into pieces.
struct PlainStream : jov::StreamTransport {
    PlainStream(std::string bytes, size_t piece) : data(std::move(bytes)), chunk(piece) {}
    std::string data;
    size_t chunk;
    bool SendAll(std::string_view) override { return true; }
    // Hands out at most chunk bytes per read, never more than the caller's buffer holds, and
    // returns 0 once everything is consumed.
    size_t Receive(char* buffer, size_t size) override {
        const size_t n = std::min({size, chunk, data.size()});
        std::copy_n(data.begin(), n, buffer);
        data.erase(0, n);
        return n;
    }
};

TEST(SmtpReply, LinesWhereverTheNetworkCutsThem) {
    struct Case {
        const char* what;
        std::string replies;
        bool ok;
        bool authLogin;
    };
    // "AUTH=LOGIN" and a case-insensitive AUTH list both set authLogin. LOGIN counts only as a
    // whole word after AUTH, so "LOGIN AUTH" and "LOGINS" do not. Bare line feeds also end lines.
    // A line with another code fails the reply even between good lines, and "25" is too short for
    // a code. "cut off" never reaches a final line, and a 20000-character line fails even though a
    // valid line follows it.
    const Case cases[] = {
        {"one line", "250 ok\r\n", true, false},
        {"code alone", "250\r\n", true, false},
        {"multi-line", "250-a\r\n250-b\r\n250 c\r\n", true, false},
        {"AUTH=LOGIN", "250-a\r\n250-AUTH=LOGIN\r\n250 c\r\n", true, true},
        {"AUTH list", "250-a\r\n250 auth PLAIN login\r\n", true, true},
        {"LOGIN elsewhere", "250-LOGIN AUTH\r\n250-AUTH PLAIN LOGINS\r\n250 ok\r\n", true, false},
        {"bare line feeds", "250-a\n250 AUTH LOGIN\n", true, true},
        {"another code", "550 no\r\n", false, false},
        {"another code inside", "250-a\r\n550-b\r\n250 c\r\n", false, false},
        {"too short", "25\r\n", false, false},
        {"cut off", "250-a\r\n250-b", false, false},
        {"nothing", "", false, false},
        {"endless", "250-" + std::string(20000, 'x') + "\r\n250 ok\r\n", false, false},
    };
    // Chunks of one and three bytes cut codes and line endings apart; 1024 delivers each case in
    // one read.
    for (const size_t chunk : {size_t(1), size_t(3), size_t(1024)})
        for (const Case& c : cases) {
            // A second reply follows each case, so a reader that consumed bytes past its own reply
            // would break the next ReadReply.
            PlainStream stream{c.replies + "221 next\r\n", chunk};
            jov::SmtpReplyReader reader(stream);
            bool authLogin = false;
            // ReadReply takes the expected code and, optionally, a flag it sets when the reply
            // offers AUTH LOGIN.
            EXPECT_EQ(reader.ReadReply("250", &authLogin), c.ok) << c.what << " in " << chunk;
            EXPECT_EQ(authLogin, c.authLogin) << c.what << " in " << chunk;
            // Nothing of one reply is left over for the next.
            if (c.ok) {
                EXPECT_TRUE(reader.ReadReply("221")) << c.what << " in " << chunk;
            }
        }
}

TEST(SmtpText, SubjectAndDate) {
    // Letters and digits stay as they are; space, ':' and '?' become =20, =3A and =3F, and the
    // whole is wrapped in an ISO-8859-1 encoded-word.
    EXPECT_EQ(jov::EncodeSubject("AV at 0x1F: ok?"), "=?ISO-8859-1?Q?AV=20at=200x1F=3A=20ok=3F?=");
    // Underscore is escaped as well, since in Q-encoding a bare '_' stands for a space. The byte
    // 0xE9 becomes =E9.
    EXPECT_EQ(jov::EncodeSubject("\xE9_"), "=?ISO-8859-1?Q?=E9=5F?=");
    // The day has no leading zero, while hour, minute and second always take two digits, followed
    // by "UT".
    EXPECT_EQ(jov::SmtpDateText(2026, 12, 9, 9, 41, 2), "9 Dec 2026 09:41:02 UT");
    EXPECT_EQ(jov::SmtpDateText(1999, 1, 31, 23, 0, 59), "31 Jan 1999 23:00:59 UT");
    EXPECT_EQ(jov::SmtpDateText(2000, 5, 1, 0, 0, 0), "1 May 2000 00:00:00 UT");
}

} // namespace
