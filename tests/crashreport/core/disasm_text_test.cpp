/*
 * Tests the disassembly text from core::ComposeInstructionText for single instructions and from
 * core::ParseFunction for whole-function listings, both run against TestCodeEnvironment. The
 * single-instruction cases place bytes at 0x10000000 and compare the composed line. The listing
 * tests load a crafted image, resolve symbols and split the CRLF-joined output with Lines. They
 * then check labels, the '>' fault marker, comments at column 41, source line numbers, case tables
 * and the "[...]" cuts around a limited window. Some tests subclass the environment to override
 * ModuleOf, NameOfAddress or CodeRange, or to count lookups.
 */
#include "crashreport/core/DisasmText.h"
#include "crashreport/core/TestCodeEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>

using core::Address;

namespace {

// Splits only on "\r\n". The text after the last separator is always pushed, so "a\r\nb" gives
// {"a", "b"}, an empty string gives one empty line, and a trailing CRLF gives a trailing empty
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Instructions outside any module: no comments, only the text of the instruction itself.
TEST(DisasmText, InstructionLines) {
    // The expected text follows the fixed 11-character prefix "10000000   " that the loop adds.
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } const cases[] = {
        {{0x8B, 0x43, 0x08}, "mov     eax, [ebx+8]"},
        {{0x8B, 0x43, 0x10}, "mov     eax, [ebx+$10]"},
        {{0x8B, 0x43, 0xF0}, "mov     eax, [ebx-$10]"},
        {{0x8B, 0x04, 0x0B}, "mov     eax, [ebx+ecx]"},
        {{0x8B, 0x04, 0x8D, 0x00, 0x10, 0x40, 0x00}, "mov     eax, [ecx*4+$401000]"},
        {{0x8B, 0x05, 0x08, 0x00, 0x00, 0x00}, "mov     eax, [8]"},
        {{0x67, 0x8B, 0x00}, "mov     eax, [bx+si]"},
        {{0x83, 0x38, 0x05}, "cmp     dword ptr [eax], 5"},
        {{0x80, 0x7D, 0xFC, 0x00}, "cmp     byte ptr [ebp-4], 0"},
        {{0x66, 0x89, 0x08}, "mov     [eax], cx"},
        {{0x66, 0xC7, 0x00, 0x34, 0x12}, "mov     word ptr [eax], $1234"},
        {{0x64, 0xA1, 0x00, 0x00, 0x00, 0x00}, "mov     eax, dword ptr fs:[0]"},
        {{0x64, 0x89, 0x25, 0x00, 0x00, 0x00, 0x00}, "mov     fs:[0], esp"},
        {{0x83, 0xC0, 0xF0}, "add     eax, -$10"},
        {{0x6A, 0x80}, "push    $ffffff80"},
        {{0xB0, 0x80}, "mov     al, $80"},
        {{0xD1, 0xE0}, "shl     eax, 1"},
        {{0xD3, 0xE8}, "shr     eax, cl"},
        {{0x0F, 0xA5, 0xC8}, "shld    eax, ecx, cl"},
        {{0xC8, 0x10, 0x00, 0x00}, "enter   $10"},
        {{0xC8, 0x10, 0x00, 0x01}, "enter   $10, $1"},
        {{0xEA, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12}, "jmp     $1234:$56789abc"},
        {{0xF3, 0xA5}, "rep movsd"},
        {{0xF2, 0xFF, 0xE0}, "jmp     eax"},
        {{0xF3, 0xFF, 0xC0}, "inc     eax"},
        {{0xF0, 0x0F, 0xB1, 0x0E}, "lock cmpxchg [esi], ecx"},
        {{0x66, 0x98}, "cbw"},
        {{0x0E}, "push    cs"},
        {{0x0F, 0xA9}, "pop     gs"},
        {{0x0F, 0x94, 0xC0}, "setz    al"},
        {{0x0F, 0x4F, 0xC1}, "cmovg   eax, ecx"},
        {{0xF7, 0xD8}, "neg     eax"},
        {{0x0F, 0xBA, 0xE8, 0x05}, "bts     eax, 5"},
        {{0x0F, 0xB6, 0xC1}, "movzx   eax, cl"},
        {{0x0F, 0xB7, 0x00}, "movzx   eax, word ptr [eax]"},
        {{0x0F, 0x20, 0xC0}, "mov     eax, cr0"},
        {{0x0F, 0x23, 0xF8}, "mov     dr7, eax"},
        {{0x8C, 0xD8}, "mov     eax, ds"},
        {{0xE6, 0x80}, "out     $80, al"},
        {{0xEC}, "in      al, dx"},
        {{0x96}, "xchg    eax, esi"},
        {{0xD8, 0xC1}, "fadd    st, st(1)"},
        {{0xDC, 0xC1}, "fadd    st(1), st"},
        {{0xDD, 0x45, 0xF8}, "fld     qword ptr [ebp-8]"},
        {{0xDB, 0x28}, "fld     tbyte ptr [eax]"},
        {{0xD9, 0x7D, 0xFE}, "fnstcw  word ptr [ebp-2]"},
        {{0xDF, 0xE0}, "fnstsw  ax"},
        {{0xD9, 0xE8}, "fld1"},
        {{0xD9, 0xC9}, "fxch    st(1)"},
        {{0xDE, 0xE9}, "fsubp   st(1), st"},
        {{0x0F, 0x58, 0xC1}, "addps   xmm0, xmm1"},
        {{0x66, 0x0F, 0x58, 0xC1}, "addpd   xmm0, xmm1"},
        {{0xF2, 0x0F, 0x58, 0xC1}, "addsd   xmm0, xmm1"},
        {{0xF3, 0x0F, 0x58, 0x00}, "addss   xmm0, [eax]"},
        {{0xF2, 0x0F, 0x10, 0x45, 0xF8}, "movsd   xmm0, [ebp-8]"},
        {{0x0F, 0x12, 0xC1}, "movhlps xmm0, xmm1"},
        {{0x0F, 0x12, 0x00}, "movlps  xmm0, [eax]"},
        {{0xF3, 0x0F, 0x2A, 0xC0}, "cvtsi2ss xmm0, eax"},
        {{0xF2, 0x0F, 0x2C, 0xC1}, "cvttsd2si eax, xmm1"},
        {{0x0F, 0x5A, 0xC1}, "cvtps2pd xmm0, xmm1"},
        {{0xF3, 0x0F, 0x5A, 0xC1}, "cvtss2sd xmm0, xmm1"},
        {{0x0F, 0xEF, 0xC1}, "pxor    mm0, mm1"},
        {{0x66, 0x0F, 0xEF, 0xC1}, "pxor    xmm0, xmm1"},
        {{0x66, 0x0F, 0x6F, 0xC1}, "movdqa  xmm0, xmm1"},
        {{0xF3, 0x0F, 0x6F, 0x00}, "movdqu  xmm0, [eax]"},
        {{0x66, 0x0F, 0x7E, 0xC8}, "movd    eax, xmm1"},
        {{0xF3, 0x0F, 0x7E, 0xC1}, "movq    xmm0, xmm1"},
        {{0x66, 0x0F, 0xD6, 0x00}, "movq    [eax], xmm0"},
        {{0xF3, 0x0F, 0xD6, 0xC1}, "movq2dq xmm0, mm1"},
        {{0xF2, 0x0F, 0xD6, 0xC1}, "movdq2q mm0, xmm1"},
        {{0x0F, 0x71, 0xD0, 0x03}, "psrlw   mm0, 3"},
        {{0x66, 0x0F, 0x73, 0xFB, 0x04}, "pslldq  xmm3, 4"},
        {{0x0F, 0xAE, 0xF8}, "sfence"},
        {{0x0F, 0xAE, 0x38}, "clflush [eax]"},
        {{0x0F, 0x0F, 0xC1, 0x9E}, "pfadd   mm0, mm1"},
        {{0x0F, 0x1F, 0x44, 0x00, 0x00}, "nop     dword ptr [eax+eax]"},
        {{0x0F, 0x0B}, "db $0f\r\n10000001   db $0b"},
        {{0xE8, 0x00, 0x00, 0x00, 0x00}, "call    +0 ($10000005)"},
        {{0xEB, 0xFE}, "jmp     -2 ($10000000)"},
    };
    for (const Case& c : cases) {
        TestMemory memory;
        memory.Place(0x10000000, c.bytes);
        TestCodeEnvironment env;
        env.Memory().Place(0x10000000, c.bytes);
        core::TInstructionInfo info;
        // One call can return more than one line: for the 0x0F, 0x0B case the expected text holds
        // two "db" lines joined by CRLF, each with its own address. Relative branches show the
        // displacement and then the absolute target, e.g. call at 0x10000000 with 5 bytes and
        // displacement 0 gives $10000005, and jmp with 2 bytes and -2 gives $10000000.
        const std::string line = core::ComposeInstructionText(env, 0x10000000, nullptr, info, false);
        EXPECT_EQ(std::string("10000000   ") + c.text, line);
    }
}

// A target without a name of its own is named after where its jump thunk leads; a target in another
// module carries that module's file name.
TEST(DisasmText, CommentsLookThroughThunksAndNameOtherModules) {
    // kOther starts a module 0x1000 bytes long, and kRoutine lies 0x10 inside it, so it counts as
    // another module's code.
    constexpr Address kOther = 0x20000000, kRoutine = kOther + 0x10;
    class TwoModules : public TestCodeEnvironment {
    public:
        bool ModuleOf(Address address, core::ModuleSpan& module) override {
            // Only addresses in [kOther, kOther+0x1000) belong to the fake module; every other
            // address falls back to the base environment.
            if (address - kOther >= 0x1000) return TestCodeEnvironment::ModuleOf(address, module);
            // The comment shows only the file name of this path, as "(other.dll)".
            module = {kOther, 0x1000, "C:\\system\\other.dll", false};
            return true;
        }
        std::string NameOfAddress(Address address) override {
            return address == kRoutine ? "Routine" : TestCodeEnvironment::NameOfAddress(address);
        }
    } env;
    ASSERT_TRUE(env.Load("crafted"));
    // The code built below overwrites f_long's bytes, while f_merge stays intact as the place
    // thunk1 jumps to.
    const Address at = env.Symbol("f_long"), merge = env.Symbol("f_merge");
    // Encodes a rel32 displacement little-endian, measured from the address of the next
    // instruction, as call and jmp expect.
    auto rel = [](Address from, Address to) {
        const Address d = to - from;
        return std::vector<std::uint8_t>{std::uint8_t(d), std::uint8_t(d >> 8), std::uint8_t(d >> 16),
                                         std::uint8_t(d >> 24)};
    };
    // at: call thunk1; at+5: call Routine; at+10: call thunk2; at+16: thunk1: jmp f_merge;
    // at+21: thunk2: jmp Routine
    std::vector<std::uint8_t> code;
    // next must be the address just past this 5-byte instruction, or the encoded target is off.
    auto put = [&](std::uint8_t op, Address next, Address to) {
        code.push_back(op);
        for (std::uint8_t b : rel(next, to)) code.push_back(b);
    };
    // Three 5-byte calls end at at+15, where the 1-byte ret sits, so thunk1 starts at at+16 and
    // thunk2 at at+21.
    put(0xE8, at + 5, at + 16);
    put(0xE8, at + 10, kRoutine);
    put(0xE8, at + 15, at + 21);
    code.push_back(0xC3);
    put(0xE9, at + 21, merge);
    put(0xE9, at + 26, kRoutine);
    env.Memory().Place(at, code);
    // The call through thunk1 is named after f_merge, and both the direct call and the call
    // through thunk2 are named "Routine (other.dll)".
    const std::pair<Address, const char*> cases[] = {
        {at, "  ; f_merge"}, {at + 5, "  ; Routine (other.dll)"}, {at + 10, "  ; Routine (other.dll)"}};
    for (const auto& [address, comment] : cases) {
        core::TInstructionInfo info;
        const std::string line = core::ComposeInstructionText(env, address, nullptr, info, false);
        EXPECT_TRUE(line.ends_with(comment)) << line;
        // Index 40 means the comment starts at column 41 whatever the instruction's length.
        EXPECT_EQ(40u, line.find("  ; ")) << line;
    }
}

// Loads the "crafted" image once per test; Parse resolves a function by symbol and by default
// lists up to 10 lines around the fault, with labels.
class Listing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env.Load("crafted")); }
    std::string Parse(const char* function, Address fault, int limit = 10, bool labels = true) {
        core::TFunctionInfo info;
        // Only the returned text is checked; the filled TFunctionInfo is thrown away.
        return core::ParseFunction(env, env.Symbol(function), fault, limit, labels, info);
    }
    TestCodeEnvironment env;
};

// Eight lowercase hex digits, the width of the address column; the 16-byte buffer holds them and
// the terminator.
std::string Hex8(Address a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", a);
    return buf;
}

TEST_F(Listing, FunctionWithLabelsCommentsAndMarker) {
    const Address f = env.Symbol("f_text");
    // The jnz target at f+31 gets a label made of "loc_" and its own address.
    const std::string loc = "loc_" + Hex8(f + 31);
    const std::vector<std::string> expected = {
        Hex8(f) + " public f_text:                   ; function entry point",
        Hex8(f) + "   mov     eax, [ebx+8]",
        Hex8(f + 3) + " > mov     eax, [ebx+$10]",
        Hex8(f + 6) + "   mov     eax, [ebx-$10]",
        Hex8(f + 9) + "   mov     eax, [ebx+ecx]",
        Hex8(f + 12) + "   mov     eax, [ebx+ecx*4+9]",
        Hex8(f + 16) + "   cmp     dword ptr [eax], 5",
        // The text after f_long_fault's inc ecx, 40 x inc edx and ret.
        Hex8(f + 19) + "   push    $" + Hex8(env.Symbol("f_long_fault") + 42) + " ",
        Hex8(f + 24) + "   jnz     " + loc,
        Hex8(f + 26),
        Hex8(f + 26) + "   call    ",
        Hex8(f + 31),
        Hex8(f + 31) + " " + loc + ":",
        Hex8(f + 31) + "   ret",
    };
    // Limit 0 lists the whole function; the fault at f+3 marks the second instruction.
    const std::vector<std::string> lines = Lines(Parse("f_text", f + 3, 0));
    ASSERT_EQ(expected.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(0u, lines[i].find(expected[i])) << lines[i];
    // The jnz line is compared in full, not as a prefix, so a displacement left on it would fail.
    EXPECT_EQ(expected[8], lines[8]) << "the target label replaces the displacement";
    // The pushed address points into code bytes that read as text, so the line gets that text as a
    // comment.
    EXPECT_EQ(40u, lines[7].find("  ; 'Hello world'")) << "text comment at column 41: " << lines[7];
    EXPECT_EQ(40u, lines[10].find("  ; f_merge")) << "target name at column 41: " << lines[10];
}

// Landing pads get their label although no jump of the function goes there.
TEST(LandingListing, PadsAreLabelled) {
    // The pads lie in both the main body and its ".cold" part; each must appear as an exact
    // "address loc_address:" line.
    TestCodeEnvironment env;
    ASSERT_TRUE(env.Load("landing"));
    core::TFunctionInfo info;
    const Address entry = env.Symbol("__Z9catch_onei"), cold = env.Symbol("__Z9catch_onei.cold");
    const std::vector<std::string> lines = Lines(core::ParseFunction(env, entry, entry, 0, true, info));
    for (const Address pad : {entry + 0x1C, cold + 0x55, cold + 0x64}) {
        const std::string label = Hex8(pad) + " loc_" + Hex8(pad) + ":";
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), label)) << label;
    }
}

TEST_F(Listing, WithoutLabels) {
    const Address f = env.Symbol("f_text");
    const std::vector<std::string> lines = Lines(Parse("f_text", f, 0, false));
    // With labels the same function gives 14 lines; without them only the entry label remains, yet
    // the jnz still names its target as loc_.
    ASSERT_EQ(11u, lines.size()) << "entry label and the ten instructions";
    EXPECT_EQ(Hex8(f + 24) + "   jnz     loc_" + Hex8(f + 31), lines[8]);
    EXPECT_EQ(Hex8(f + 31) + "   ret", lines[10]);
}

TEST_F(Listing, LineLimit) {
    const Address f = env.Symbol("f_long");
    // A fault 30 instructions in: "[...]", ten lines, the marked one, ten more, "[...]".
    std::vector<std::string> lines = Lines(Parse("f_long", f + 30));
    // 23 = "[...]" + 10 lines before + the marked line + 10 after + "[...]". f_long's instructions
    // here are 1 byte each, so the window runs from f+20 to f+40.
    ASSERT_EQ(23u, lines.size());
    EXPECT_EQ("[...]", lines[0]);
    EXPECT_EQ(Hex8(f + 20) + "   inc     eax", lines[1]);
    EXPECT_EQ(Hex8(f + 30) + " > inc     eax", lines[11]);
    EXPECT_EQ(Hex8(f + 40) + "   inc     ecx", lines[21]);
    EXPECT_EQ("[...]", lines[22]);

    // Near the entry nothing is cut in front.
    lines = Lines(Parse("f_long", f + 5));
    // At f+5 only five lines precede the fault: entry label + 5 + marked + 10 + "[...]" = 18, with
    // no cut at the top.
    ASSERT_EQ(18u, lines.size());
    EXPECT_EQ(0u, lines[0].find(Hex8(f) + " public f_long:"));
    EXPECT_EQ("[...]", lines[17]);

    // A short function is listed whole.
    lines = Lines(Parse("f_split", env.Symbol("f_split")));
    // The fault is at the entry, so the first instruction carries the marker, and the listing ends
    // with the ret just before f_merge.
    EXPECT_EQ(Hex8(env.Symbol("f_split")) + " > mov     ecx, [esp+4]", lines[1]);
    EXPECT_EQ(Hex8(env.Symbol("f_merge") - 1) + "   ret", lines.back());

    const std::vector<std::string> whole = Lines(Parse("f_long", f + 30, 0));
    EXPECT_EQ(83u, whole.size()) << "limit 0 lists everything";

    // A fault beyond the listed code (a mismatched entry): "[...]" and the last ten lines, none marked.
    lines = Lines(Parse("f_long", f + 0x10000));
    ASSERT_EQ(11u, lines.size());
    EXPECT_EQ("[...]", lines[0]);
    EXPECT_TRUE(std::equal(lines.begin() + 1, lines.end(), whole.end() - 10));
    // Index 9 is the marker column, right after the 8 address digits and a space; lines too short
    // to have it count as unmarked.
    for (const std::string& line : lines) EXPECT_NE('>', line.size() > 9 ? line[9] : ' ') << line;
}

TEST_F(Listing, CaseTableAndLineNumbers) {
    const Address f = env.Symbol("f_case_above");
    // Maps addresses to source line numbers; instructions show them as three zero-padded digits
    // after the address.
    env.lines = {{f, 7}, {f + 3, 8}, {f + 12, 120}};
    const std::vector<std::string> lines = Lines(Parse("f_case_above", f, 0));
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(Hex8(f) + " public f_case_above:             ; function entry point", lines[0])
        << "label lines get no number";
    EXPECT_EQ(Hex8(f) + " 007 > cmp     eax, 3", lines[1]);
    EXPECT_EQ(Hex8(f + 3) + " 008   ja      loc_" + Hex8(f + 51), lines[2]);
    const std::string table = Hex8(f + 12) + " 120   dd loc_" + Hex8(f + 28);
    auto row =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(table) == 0; });
    ASSERT_NE(lines.end(), row) << table;
    EXPECT_EQ(table + "                ; case jump table", *row);
    // f+16 has no entry of its own and keeps number 120, so its number column is left as spaces.
    EXPECT_EQ(Hex8(f + 16) + "       dd loc_" + Hex8(f + 34), *(row + 1)) << "an unchanged number is blank";
    // The row two lines above the table is a separator of dashes after the 9-character address
    // column.
    EXPECT_EQ("; ---------------------------------------------------------", (row - 2)->substr(9));
}

// 64 KB of zero bytes, each pair an "add [eax], al", up to a ret: the lines around a fault in the middle are
// those of the whole listing, line numbers included, and only they are composed.
TEST(LongListing, OnlyTheLinesShownAreComposed) {
    // 0x10000 zero bytes with ret at kSize-2 give 0x7FFF two-byte adds plus the ret, i.e. kSize/2
    // instructions, since the last zero byte is never reached.
    static constexpr Address kBase = 0x10000000, kSize = 0x10000;
    class Zeros : public TestCodeEnvironment {
    public:
        Zeros() {
            std::vector<std::uint8_t> bytes(kSize);
            bytes[kSize - 2] = 0xC3;
            Memory().Place(kBase, std::move(bytes));
            lines = {{kBase, 1}, {kBase + 0x100, 2}};
        }
        // Reports the whole 64 KB as the function's code, so the walk is bounded by the ret rather
        // than by the image.
        bool CodeRange(Address, Address& begin, Address& end) override {
            begin = kBase;
            end = kBase + kSize;
            return true;
        }
        // Counts each module lookup and reports none, so lookups counts the comments looked for.
        bool ModuleOf(Address, core::ModuleSpan&) override {
            ++lookups;
            return false;
        }
        int lookups = 0;
    } env;
    core::TFunctionInfo info;
    const Address fault = kBase + 0x8000;
    const std::vector<std::string> whole = Lines(core::ParseFunction(env, kBase, fault, 0, true, info));
    ASSERT_EQ(kSize / 2 + 1, whole.size()) << "the entry label and every instruction";
    const auto marked = std::find_if(whole.begin(), whole.end(),
                                     [](const std::string& l) { return l.size() > 11 && l[11] == '>'; });
    ASSERT_EQ(Hex8(fault) + "   > add     [eax], al", *marked);
    env.lookups = 0;
    // Limit 10 gives "[...]", ten lines, the marked one, ten more and "[...]"; the 21 lookups
    // match the 21 instruction lines, so no work is spent on the 32,000-odd lines that are cut.
    const std::vector<std::string> cut = Lines(core::ParseFunction(env, kBase, fault, 10, true, info));
    ASSERT_EQ(23u, cut.size());
    EXPECT_EQ("[...]", cut.front());
    EXPECT_EQ("[...]", cut.back());
    EXPECT_TRUE(std::equal(cut.begin() + 1, cut.end() - 1, marked - 10)) << cut[1] << "\n" << *(marked - 10);
    // Ten instructions of 2 bytes each put the first line shown at fault-20.
    EXPECT_EQ(Hex8(fault - 20) + "     add     [eax], al", cut[1]) << "an unchanged number stays blank";
    EXPECT_EQ(21, env.lookups) << "a comment is looked for on each line shown, and on no other";
}

TEST_F(Listing, FailedAnalysisGivesNoText) {
    // A function whose analysis fails yields an empty string, not a partial listing.
    EXPECT_EQ("", Parse("f_bad", env.Symbol("f_bad")));
}

} // namespace
