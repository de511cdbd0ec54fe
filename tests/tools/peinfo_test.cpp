// The release checks' image reader, on an image built here byte by byte and on the win32 tree's own
// executables when that tree has been built.
#include "PeFile.h"
#include "ReleaseCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace peinfo;

// A zeroed image of 0xA00 bytes with little-endian writers. resources holds the file offset of the
// resource base, and leaf stores data-entry offsets relative to it, so it must be set before leaf
// is called.
struct Bytes {
    std::vector<std::uint8_t> b = std::vector<std::uint8_t>(0xA00, 0);
    void u16(std::size_t at, std::uint16_t v) {
        b[at] = std::uint8_t(v);
        b[at + 1] = std::uint8_t(v >> 8);
    }
    void u32(std::size_t at, std::uint32_t v) {
        u16(at, std::uint16_t(v));
        u16(at + 2, std::uint16_t(v >> 16));
    }
    void text(std::size_t at, const char* s) {
        for (; *s; ++s) b[at++] = std::uint8_t(*s);
    }
    void wide(std::size_t at, const char* s) { // a resource name: length, then UTF-16
        std::size_t n = 0;
        // Each character becomes one UTF-16 unit, so only ASCII names come out as written. The
        // length counts units, not bytes.
        for (; s[n]; ++n) u16(at + 2 + 2 * n, std::uint8_t(s[n]));
        u16(at, std::uint16_t(n));
    }
    // A resource directory: its first `named` entries carry names (the offset of the text with the high
    // bit), the others numbers.
    void directory(std::size_t at, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries,
                   std::uint16_t named = 0) {
        // The 16-byte header holds the named count at +12 and the numbered count at +14. One
        // 8-byte entry per pair follows from +16, so named entries must be listed first.
        u16(at + 12, named);
        u16(at + 14, std::uint16_t(entries.size() - named));
        for (const auto& [name, target] : entries) {
            u32(at + 16, name);
            u32(at + 20, target);
            at += 8;
        }
    }
    // A resource of one language at `languages`, its data entry at `entry`: `size` bytes at `rva`.
    void leaf(std::size_t languages, std::size_t entry, std::uint32_t rva, std::uint32_t size) {
        // One language, 0x409, whose target has no high bit: a data entry, given relative to the
        // resource base.
        directory(languages, {{0x409, std::uint32_t(entry - resources)}});
        u32(entry, rva);
        u32(entry + 4, size);
    }
    // An icon group of one 16 x 16 picture, icon `number`.
    void iconGroup(std::size_t at, std::uint16_t number) {
        // Group header: type 1 and one entry. The 20-byte entry then gives 16 × 16, one plane, 32
        // bits, 4 bytes of data, and at +18 the icon's resource number.
        u16(at + 2, 1);
        u16(at + 4, 1);
        b[at + 6] = b[at + 7] = 16;
        u16(at + 10, 1);
        u16(at + 12, 32);
        u32(at + 14, 4);
        u16(at + 18, number);
    }
    std::size_t resources = 0;
};

// Four bytes of icon content each, different, so that comparing pictures shows which icon a group
// leads to.
const std::uint8_t programPicture[4] = {'O', 'S', 'T', 'R'}, otherPicture[4] = {'E', 'R', 'R', '!'};

// One section at RVA 0x1000 (file 0x200): imports of KERNEL32.dll (GetTickCount64, Sleep, ordinal 7), a
// resource "EXCEPT" of type "JOV", a version resource 1.2.3.4, and two icon groups: the named one, first,
// with icon 1 showing `firstPicture`, and the program's icon, group 1, with icon 2.
std::vector<std::uint8_t> SampleImage(std::uint16_t subsystem = subsystemWindowsGui,
                                      const char* firstGroup = "APPICON",
                                      const std::uint8_t* firstPicture = programPicture) {
    Bytes x;
    x.text(0, "MZ");
    x.u32(60, 0x40);
    x.text(0x40, "PE");
    x.u16(0x44, machineI386);
    x.u16(0x46, 1);    // sections
    x.u16(0x54, 0xE0); // optional header size
    // The PE signature is at 0x40 and the 20-byte file header at 0x44, so the optional header
    // starts at 0x58. Its data directories follow 96 fixed PE32 bytes, at 0xB8. The section table
    // follows the declared 0xE0 bytes, at 0x138.
    const std::size_t optional = 0x58, directories = optional + 96, sections = optional + 0xE0;
    x.u16(optional, 0x10B);
    x.u16(optional + 68, subsystem);
    // Sixteen directories: imports are index 1, at +8, and resources index 2, at +16.
    x.u32(optional + 92, 16);
    x.u32(directories + 8, 0x1000); // imports
    x.u32(directories + 12, 40);
    x.u32(directories + 16, 0x1200); // resources
    x.u32(directories + 20, 0x200);
    x.text(sections, ".rdata");
    // The single section maps RVA 0x1000 to 0x17FF onto file bytes 0x200 to 0x9FF, so a file
    // offset is RVA − 0xE00. Example: the resources at RVA 0x1200 lie at file offset 0x400.
    x.u32(sections + 8, 0x800);
    x.u32(sections + 12, 0x1000);
    x.u32(sections + 16, 0x800);
    x.u32(sections + 20, 0x200);

    const std::size_t file = 0x200; // RVA 0x1000
    // One import descriptor: lookup table at RVA 0x1100, name at 0x1080, address table also at
    // 0x1100. The zeroed descriptor after it ends the list.
    x.u32(file + 0, 0x1100);
    x.u32(file + 12, 0x1080);
    x.u32(file + 16, 0x1100);
    x.text(file + 0x80, "KERNEL32.dll");
    // Two name thunks point at hint/name entries whose text starts 2 bytes later, at 0x1122 and
    // 0x1142. The third has the high bit set and asks for ordinal 7, and the zero after it ends
    // the table.
    x.u32(file + 0x100, 0x1120);
    x.u32(file + 0x104, 0x1140);
    x.u32(file + 0x108, 0x80000007u);
    x.text(file + 0x122, "GetTickCount64");
    x.text(file + 0x142, "Sleep");

    const std::size_t r = x.resources = file + 0x200; // resource base, RVA 0x1200
    const std::uint32_t sub = 0x80000000u, named = 0x80000000u;
    // The root: the named type first, its name at +0x100, then icons, icon groups and version by
    // number. A high bit on a target marks a subdirectory, given relative to the resource base.
    x.directory(r,
                {{named | 0x100, sub | 0x30},
                 {resourceIcon, sub | 0x120},
                 {resourceIconGroup, sub | 0x190},
                 {resourceVersion, sub | 0x80}},
                1);
    x.wide(r + 0x100, "JOV");
    x.wide(r + 0x110, "EXCEPT");
    x.directory(r + 0x30, {{named | 0x110, sub | 0x50}}, 1);
    // EXCEPT's data is 4 bytes at RVA 0x1400, file offset 0x600, where the text below is written.
    x.leaf(r + 0x50, r + 0x70, 0x1400, 4);
    x.directory(r + 0x80, {{1, sub | 0xA0}});
    x.leaf(r + 0xA0, r + 0xC0, 0x1500, 0x60);
    x.text(file + 0x400, "JOV!");

    // Icons 1 and 2 hold 4 bytes each, at RVA 0x1580 and 0x1590, which are r + 0x380 and r + 0x390
    // in the file.
    x.directory(r + 0x120, {{1, sub | 0x140}, {2, sub | 0x158}});
    x.leaf(r + 0x140, r + 0x170, 0x1580, 4);
    x.leaf(r + 0x158, r + 0x180, 0x1590, 4);
    std::copy_n(firstPicture, 4, &x.b[r + 0x380]);
    std::copy_n(programPicture, 4, &x.b[r + 0x390]);
    x.wide(r + 0xD0, firstGroup);
    // The icon groups, named first, then number 1. Each holds 20 bytes, one group entry, at RVA
    // 0x15A0 and 0x15C0, where iconGroup writes them.
    x.directory(r + 0x190, {{named | 0xD0, sub | 0x1B0}, {1, sub | 0x1C8}}, 1);
    x.leaf(r + 0x1B0, r + 0x1E0, 0x15A0, 20);
    x.leaf(r + 0x1C8, r + 0x1F0, 0x15C0, 20);
    x.iconGroup(r + 0x3A0, 1);
    x.iconGroup(r + 0x3C0, 2);
    // The version data lies at file offset 0x700 (RVA 0x1500). Its fixed part starts at +40,
    // aligned to 4 as FileVersion expects. FileVersionMS and LS follow 8 and 12 bytes further and
    // give 1.2 and 3.4.
    x.u32(file + 0x500 + 40, 0xFEEF04BDu);
    x.u32(file + 0x500 + 48, 0x00010002u);
    x.u32(file + 0x500 + 52, 0x00030004u);
    return x.b;
}

TEST(PeFile, ReadsHeadersImportsAndResources) {
    auto image = PeFile::Read(SampleImage());
    ASSERT_TRUE(image);
    EXPECT_EQ(machineI386, image->Machine());
    EXPECT_TRUE(image->Pe32());
    EXPECT_EQ(subsystemWindowsGui, image->Subsystem());
    std::vector<std::string> imports;
    for (const auto& i : image->Imports()) imports.push_back(i.module + "!" + i.function);
    EXPECT_EQ(
        (std::vector<std::string>{"KERNEL32.dll!GetTickCount64", "KERNEL32.dll!Sleep", "KERNEL32.dll!#7"}),
        imports);
    // Type and name are both named ids here. Type 10 below is numbered and does not appear in the
    // root.
    EXPECT_TRUE(image->HasResource({0, "JOV"}, {0, "EXCEPT"}));
    EXPECT_TRUE(image->HasResource({0, "jov"}, {0, "Except"})) << "names ignore letter case";
    EXPECT_FALSE(image->HasResource({0, "JOV"}, {0, "EXCEPTION"}));
    EXPECT_FALSE(image->HasResource({10, {}}, {0, "EXCEPT"}));
    auto version = image->FileVersion();
    ASSERT_TRUE(version);
    EXPECT_EQ((std::array<std::uint16_t, 4>{1, 2, 3, 4}), *version);
}

TEST(ReleaseCheck, NamesEveryProblem) {
    auto good = PeFile::Read(SampleImage());
    ASSERT_TRUE(good);
    EXPECT_EQ((std::vector<std::string>{"imports KERNEL32.dll!GetTickCount64, which Windows 2000 lacks"}),
              ReleaseProblems(*good));
    // Subsystem 3 fails the GUI check, and with a limit of 0x100 bytes the 0xA00-byte image is
    // reported as 2560 bytes.
    auto console = PeFile::Read(SampleImage(3));
    auto problems = ReleaseProblems(*console, 0x100);
    ASSERT_EQ(3u, problems.size());
    EXPECT_EQ("not a GUI image", problems[0]);
    EXPECT_EQ("2560 bytes, not under 256", problems[1]);
    for (const char* name : {"GetTickCount64", "AddVectoredExceptionHandler", "RegDeleteTreeA",
                             "InitializeConditionVariable", "AcquireSRWLockExclusive", "InitOnceExecuteOnce",
                             "GetModuleHandleExA", "IsWow64Process", "AttachConsole"}) {
        // Each of these names must be found in FunctionsWindows2000Lacks().
        auto list = FunctionsWindows2000Lacks();
        EXPECT_NE(
            std::find_if(list.begin(), list.end(), [&](const char* n) { return std::string(n) == name; }),
            list.end())
            << name;
    }
}

TEST(ReleaseCheck, TheFileShowsTheProgramsIcon) {
    auto good = PeFile::Read(SampleImage());
    ASSERT_TRUE(good);
    // In the default image the named group leads to icon 1 and group 1 to icon 2, and both icons
    // hold programPicture, so the two pictures compare equal. The lower-case "appicon" also shows
    // that names ignore case.
    EXPECT_EQ(IconGroupPictures(*good, programIconGroup), IconGroupPictures(*good, {0, "appicon"}));

    // The crash reporter's named icon sorts before the program's number.
    auto crashIconFirst = PeFile::Read(SampleImage(subsystemWindowsGui, "JEIBIGICON", otherPicture));
    ASSERT_TRUE(crashIconFirst);
    // Names come back in the order the directory stores them: the named group first, then number
    // 1.
    auto groups = crashIconFirst->ResourceNames({resourceIconGroup, {}});
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ("JEIBIGICON", groups[0].text);
    EXPECT_EQ(1, groups[1].number);
    auto problems = ReleaseProblems(*crashIconFirst);
    EXPECT_NE(
        std::find(problems.begin(), problems.end(),
                  "the first icon group, \"JEIBIGICON\", which the shell shows for the file, is not the "
                  "program's icon"),
        problems.end());

    auto bytes = SampleImage();
    bytes[0x400 + 0x190 + 24] = 7; // the icon groups' numbered entry: group 7, not 1
    auto withoutProgramIcon = PeFile::Read(bytes);
    ASSERT_TRUE(withoutProgramIcon);
    problems = ReleaseProblems(*withoutProgramIcon);
    EXPECT_NE(std::find(problems.begin(), problems.end(), "no program icon (icon group 1)"), problems.end());
}

// Damaged files read as "not found": every shortened and every byte-flipped variant is read in full.
TEST(PeFile, DamagedImagesStayInBounds) {
    const auto sample = SampleImage();
    auto readAll = [](std::vector<std::uint8_t> bytes) {
        if (auto image = PeFile::Read(std::move(bytes))) {
            image->Imports();
            image->HasResource({0, "JOV"}, {0, "EXCEPT"});
            image->FileVersion();
            ReleaseProblems(*image);
        }
    };
    // Cut lengths of 0, 7, 14 and so on below 0xA00 end the image inside every structure in turn.
    for (std::size_t size = 0; size < sample.size(); size += 7)
        readAll(std::vector<std::uint8_t>(sample.begin(), sample.begin() + std::ptrdiff_t(size)));
    // The first 0x500 bytes hold the headers, the imports and the first 0x100 bytes of the
    // resource tree; each byte is inverted in turn.
    for (std::size_t at = 0; at < 0x500; ++at) {
        auto damaged = sample;
        damaged[at] ^= 0xFF;
        readAll(damaged);
    }
    // 100 bytes still hold both signatures and the file header, but the subsystem field at 0x9C
    // lies past the end, so Read gives nothing.
    EXPECT_FALSE(PeFile::Read(std::vector<std::uint8_t>(sample.begin(), sample.begin() + 100)));
}

// A file that cannot be opened gives no image; otherwise its whole content is read as bytes.
std::optional<PeFile> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return PeFile::Read({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// The win32 tree's executables, as a user gets them; skipped until that tree is built.
TEST(ReleaseImage, ShippedExecutableOfTheWin32Tree) {
    const std::filesystem::path tree = OSTREL_WIN32_BUILD;
    if (!std::filesystem::exists(tree / "release" / "ostrel.exe")) GTEST_SKIP() << "no win32 release build";
    auto shipped = ReadFile(tree / "release" / "ostrel.exe");
    auto full = ReadFile(tree / "ostrel.exe");
    ASSERT_TRUE(shipped);
    ASSERT_TRUE(full);
    // The shipped file must pass every release check, the full one must import nothing Windows
    // 2000 lacks, and both must carry the same version.
    EXPECT_EQ(std::vector<std::string>{}, ReleaseProblems(*shipped));
    EXPECT_EQ(std::vector<std::string>{}, Windows2000MissingImports(*full));
    EXPECT_EQ(full->FileVersion(), shipped->FileVersion());
    EXPECT_TRUE(std::filesystem::exists(tree / "release" / "ostrel.debug"));
    std::printf("ostrel.exe: %zu bytes in full, %zu shipped\n", full->FileSize(), shipped->FileSize());
}

} // namespace
