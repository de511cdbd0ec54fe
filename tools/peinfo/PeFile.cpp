/*
 * Reads a PE image held in memory for the release checks. Read checks the MZ and PE signatures and
 * records the machine, PE32 or PE32+, the subsystem, where the data directories are and the
 * section table. Every later question maps RVAs to file offsets through Offset and reads through
 * U16, U32 and Text, which check the bounds. Imports walks the import descriptors and their thunk
 * tables. The resource lookups walk the type, name and language levels, whose entries
 * ResourceEntries decodes relative to the resource base. Missing data gives an empty result or
 * nullopt.
 */
#include "PeFile.h"

#include <algorithm>
#include <cctype>

namespace peinfo {

namespace {
// Indexes into the data directory table: 1 for imports, 2 for resources.
constexpr unsigned importDirectory = 1, resourceDirectory = 2;
// The signature that opens VS_FIXEDFILEINFO inside a version resource.
constexpr std::uint32_t fixedInfoSignature = 0xFEEF04BD;
// Bounds for hostile files: no walk, and no list of imports, runs longer than this many entries.
constexpr std::uint32_t maxEntries = 1u << 16;
} // namespace

// The offset is 64-bit, so a base plus a 32-bit field cannot wrap. p[3] is widened first because
// shifting it left by 24 as int would overflow when its top bit is set.
std::optional<std::uint32_t> PeFile::U32(std::uint64_t offset) const {
    if (offset + 4 > bytes_.size()) return std::nullopt;
    const std::uint8_t* p = &bytes_[offset];
    return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
}

std::optional<std::uint16_t> PeFile::U16(std::uint64_t offset) const {
    if (offset + 2 > bytes_.size()) return std::nullopt;
    return std::uint16_t(bytes_[offset] | bytes_[offset + 1] << 8);
}

// Stops at a zero byte, at the end of the bytes or at 4096 characters; an offset past the end
// gives an empty string.
std::string PeFile::Text(std::uint32_t offset) const {
    std::string text;
    for (std::size_t i = offset; i < bytes_.size() && bytes_[i] && text.size() < 4096; ++i)
        text += char(bytes_[i]);
    return text;
}

std::optional<PeFile> PeFile::Read(std::vector<std::uint8_t> bytes) {
    PeFile file;
    file.bytes_ = std::move(bytes);
    // 64 bytes cover the DOS header up to the PE-header pointer at offset 60.
    if (file.bytes_.size() < 64 || file.bytes_[0] != 'M' || file.bytes_[1] != 'Z') return std::nullopt;
    auto nt = file.U32(60);
    if (!nt || file.U32(*nt) != 0x00004550u) return std::nullopt;
    // The file header follows the 4-byte signature: machine at +0, section count at +2, optional
    // header size at +16. The optional header starts after its 20 bytes.
    std::uint64_t header = *nt + 4ull;
    auto machine = file.U16(header), sectionCount = file.U16(header + 2),
         optionalSize = file.U16(header + 16);
    std::uint64_t optional = header + 20;
    auto magic = file.U16(optional);
    if (!machine || !sectionCount || !optionalSize || !magic) return std::nullopt;
    file.machine_ = *machine;
    // 0x10B marks PE32 and 0x20B PE32+. The two agree up to the subsystem at +68 and differ after
    // it, so the directory count is at +92 or at +108.
    if (*magic != 0x10B && *magic != 0x20B) return std::nullopt;
    file.pe32_ = *magic == 0x10B;
    auto subsystem = file.U16(optional + 68);
    std::uint64_t countOffset = optional + (file.pe32_ ? 92 : 108);
    auto count = file.U32(countOffset);
    if (!subsystem || !count) return std::nullopt;
    file.subsystem_ = *subsystem;
    file.directories_ = std::uint32_t(countOffset + 4);
    // No more than the 16 standard directories are used; Directory refuses any index beyond the
    // count.
    file.directoryCount_ = std::min<std::uint32_t>(*count, 16);
    // The section table follows the optional header by its declared size, not a fixed one.
    std::uint64_t table = optional + *optionalSize;
    for (unsigned i = 0; i < *sectionCount; ++i) {
        // Each section header is 40 bytes, and a table cut short by the end of the bytes fails the
        // whole read.
        std::uint64_t s = table + 40ull * i;
        auto virtualSize = file.U32(s + 8), virtualAddress = file.U32(s + 12), rawSize = file.U32(s + 16),
             rawOffset = file.U32(s + 20);
        if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) return std::nullopt;
        file.sections_.push_back({*virtualAddress, *virtualSize, *rawOffset, *rawSize});
    }
    return file;
}

// A section covers the larger of its virtual and raw sizes, and the first section that covers the
// RVA wins. Comparing rva − virtualAddress with the size avoids the sum wrapping. Example: RVA
// 0x1200 in a section at 0x1000 with raw offset 0x200 maps to 0x400.
std::optional<std::uint32_t> PeFile::Offset(std::uint32_t rva) const {
    for (const Section& s : sections_) {
        std::uint32_t size = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
            std::uint32_t into = rva - s.virtualAddress;
            if (into >= s.rawSize) return std::nullopt; // not in the file
            return s.rawOffset + into;
        }
    }
    return std::nullopt;
}

std::optional<std::array<std::uint32_t, 2>> PeFile::Directory(unsigned index) const {
    // An RVA of zero marks an unused entry.
    if (index >= directoryCount_) return std::nullopt;
    auto rva = U32(directories_ + 8ull * index), size = U32(directories_ + 8ull * index + 4);
    if (!rva || !size || *rva == 0) return std::nullopt;
    return std::array<std::uint32_t, 2>{*rva, *size};
}

// Each 20-byte descriptor gives the lookup table at +0, the module name at +12 and the address
// table at +16. One with neither name nor address ends the list. The lookup table is used unless
// its RVA is 0.
std::vector<Import> PeFile::Imports() const {
    std::vector<Import> imports;
    auto directory = Directory(importDirectory);
    if (!directory) return imports;
    auto start = Offset((*directory)[0]);
    if (!start) return imports;
    for (std::uint32_t i = 0; i < maxEntries; ++i) {
        std::uint64_t d = *start + 20ull * i;
        auto lookup = U32(d), name = U32(d + 12), bound = U32(d + 16);
        if (!lookup || !name || !bound || (*name == 0 && *bound == 0)) break;
        auto nameOffset = Offset(*name);
        std::string module = nameOffset ? Text(*nameOffset) : std::string();
        auto thunks = Offset(*lookup ? *lookup : *bound);
        // A descriptor whose thunks cannot be mapped is skipped, and the ones after it are still
        // read.
        if (!thunks) continue;
        for (std::uint32_t j = 0; j < maxEntries && imports.size() < maxEntries; ++j) {
            auto thunk = U32(*thunks + 4ull * j);
            if (!thunk || *thunk == 0) break;
            // The high bit marks an import by ordinal, with the number in the low 16 bits:
            // 0x80000007 gives "#7".
            if (*thunk & 0x80000000u) {
                std::string ordinal = "#"; // built in two steps: gcc 12 warns falsely on "#" + text
                ordinal += std::to_string(*thunk & 0xFFFF);
                imports.push_back({module, ordinal});
            } else if (auto byName = Offset(*thunk)) {
                // A name thunk points at a 2-byte hint followed by the name, hence the + 2.
                imports.push_back({module, Text(*byName + 2)});
            }
        }
    }
    return imports;
}

// directory is an offset from the resource base. The counts at +12 and +14 give the number of
// 8-byte entries after the 16-byte header. A name with the high bit points, relative to the base,
// at a length-prefixed UTF-16 string. target is returned as stored, high bit included, for the
// caller to tell subdirectories from data.
std::vector<std::pair<ResourceId, std::uint32_t>> PeFile::ResourceEntries(std::uint32_t directory) const {
    std::vector<std::pair<ResourceId, std::uint32_t>> entries;
    auto resources = Directory(resourceDirectory);
    if (!resources) return entries;
    auto base = Offset((*resources)[0]);
    if (!base) return entries;
    std::uint64_t dir = std::uint64_t(*base) + directory;
    auto named = U16(dir + 12), numbered = U16(dir + 14);
    if (!named || !numbered) return entries;
    for (std::uint32_t i = 0; i < std::uint32_t(*named) + *numbered; ++i) {
        std::uint64_t entry = dir + 16 + 8ull * i;
        auto name = U32(entry), target = U32(entry + 4);
        if (!name || !target) break;
        ResourceId id;
        if (*name & 0x80000000u) {
            std::uint64_t text = std::uint64_t(*base) + (*name & 0x7FFFFFFFu);
            auto length = U16(text);
            if (!length) break;
            // A letter beyond ASCII reads as a byte no ASCII name holds.
            for (std::size_t k = 0; k < *length; ++k) {
                auto c = U16(text + 2 + 2 * k);
                if (!c) break;
                id.text += *c < 128 ? char(*c) : '\xFF';
            }
            // A read that reaches the end of the bytes leaves the text short of its length, and
            // the walk ends instead of returning a cut name.
            if (id.text.size() != *length) break;
        } else {
            id.number = std::uint16_t(*name);
        }
        entries.emplace_back(std::move(id), *target);
    }
    return entries;
}

// A null id takes the first entry. Otherwise named entries match by length and case-insensitive
// ASCII, numbered ones by number, and the first match wins. A numbered entry has empty text, so a
// named id never matches one.
std::optional<std::uint32_t> PeFile::FindResourceEntry(std::uint32_t directory, const ResourceId* id) const {
    for (const auto& [entry, target] : ResourceEntries(directory)) {
        if (!id) return target;
        bool matches =
            entry.text.size() == id->text.size() &&
            (entry.text.empty() ? entry.number == id->number
                                : std::equal(entry.text.begin(), entry.text.end(), id->text.begin(),
                                             [](unsigned char a, unsigned char b) {
                                                 return std::toupper(a) == std::toupper(b);
                                             }));
        if (matches) return target;
    }
    return std::nullopt;
}

// Walks type, then name, then language. The first two targets must be subdirectories (high bit
// set), the last a data entry (clear), whose first two fields give the data's RVA and size. A null
// name takes the first one.
std::optional<std::array<std::uint32_t, 2>> PeFile::ResourceData(const ResourceId& type,
                                                                 const ResourceId* name) const {
    auto names = FindResourceEntry(0, &type);
    if (!names || !(*names & 0x80000000u)) return std::nullopt;
    auto languages = FindResourceEntry(*names & 0x7FFFFFFFu, name);
    if (!languages || !(*languages & 0x80000000u)) return std::nullopt;
    auto data = FindResourceEntry(*languages & 0x7FFFFFFFu, nullptr);
    if (!data || (*data & 0x80000000u)) return std::nullopt;
    // FindResourceEntry found an entry above, which it could only do after Directory and Offset
    // succeeded, so resources and base are present here.
    auto resources = Directory(resourceDirectory);
    auto base = Offset((*resources)[0]);
    auto rva = U32(std::uint64_t(*base) + *data), size = U32(std::uint64_t(*base) + *data + 4);
    if (!rva || !size) return std::nullopt;
    return std::array<std::uint32_t, 2>{*rva, *size};
}

// The resource counts only when the RVA of its data maps into the file.
bool PeFile::HasResource(const ResourceId& type, const ResourceId& name) const {
    auto data = ResourceData(type, &name);
    return data && Offset((*data)[0]);
}

std::vector<ResourceId> PeFile::ResourceNames(const ResourceId& type) const {
    std::vector<ResourceId> names;
    auto directory = FindResourceEntry(0, &type);
    if (!directory || !(*directory & 0x80000000u)) return names;
    for (auto& entry : ResourceEntries(*directory & 0x7FFFFFFFu)) names.push_back(std::move(entry.first));
    return names;
}

// Copies only data that lies wholly in the file; the 64-bit sum keeps a large size from wrapping.
std::optional<std::vector<std::uint8_t>> PeFile::ResourceBytes(const ResourceId& type,
                                                               const ResourceId& name) const {
    auto data = ResourceData(type, &name);
    if (!data) return std::nullopt;
    auto start = Offset((*data)[0]);
    if (!start || std::uint64_t(*start) + (*data)[1] > bytes_.size()) return std::nullopt;
    return std::vector<std::uint8_t>(bytes_.begin() + *start, bytes_.begin() + *start + (*data)[1]);
}

// Takes the first name and language of the version type. Example: FileVersionMS 0x00010002 and LS
// 0x00030004 give {1, 2, 3, 4}.
std::optional<std::array<std::uint16_t, 4>> PeFile::FileVersion() const {
    auto data = ResourceData({resourceVersion, {}}, nullptr);
    if (!data) return std::nullopt;
    auto start = Offset((*data)[0]);
    if (!start) return std::nullopt;
    // The fixed part follows the key text, aligned to 4 bytes: find its signature.
    for (std::uint64_t at = *start; at + 16 <= std::uint64_t(*start) + (*data)[1]; at += 4) {
        // The scan stops 16 bytes before the end, so the signature and both version words, at +8
        // and +12, lie within the declared data.
        if (U32(at) != fixedInfoSignature) continue;
        auto ms = U32(at + 8), ls = U32(at + 12);
        if (!ms || !ls) return std::nullopt;
        return std::array<std::uint16_t, 4>{std::uint16_t(*ms >> 16), std::uint16_t(*ms),
                                            std::uint16_t(*ls >> 16), std::uint16_t(*ls)};
    }
    return std::nullopt;
}

} // namespace peinfo
