/*
 * Reads debug information that starts with "FB09" or "FB0A" into a SymbolTable. The reader first
 * follows the chain of subsection directories, keeping each distinct subsection once. It reads the
 * names subsection first, then makes one pass in directory order. Module subsections queue
 * segments; symbol subsections flush that queue into the table and then add their publics; line
 * subsections add lines. A last flush follows, then `finish` sorts publics and lines and trims
 * overlapping segments. Each record is paid for from one budget equal to the data's size.
 */
#include "crashreport/core/Td32.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace core {
namespace {

enum : uint16_t {
    kModule = 0x120,
    kSymbols = 0x125,
    kSourceLines = 0x127,
    kGlobalSymbols = 0x129,
    kNames = 0x130,
};

// A bounds-checked view of part of the debug information.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::span<const uint8_t> data) : data_(data) {}

    size_t size() const { return data_.size(); }
    // Written as count <= size - offset after checking offset <= size, so offset + count can never
    // overflow.
    bool has(size_t offset, size_t count) const {
        return offset <= data_.size() && count <= data_.size() - offset;
    }
    bool u16(size_t offset, uint16_t& value) const {
        if (!has(offset, 2)) return false;
        // Values are little-endian.
        value = uint16_t(data_[offset] | data_[offset + 1] << 8);
        return true;
    }
    bool u32(size_t offset, uint32_t& value) const {
        if (!has(offset, 4)) return false;
        value = uint32_t(data_[offset]) | uint32_t(data_[offset + 1]) << 8 |
                uint32_t(data_[offset + 2]) << 16 | uint32_t(data_[offset + 3]) << 24;
        return true;
    }
    bool sub(size_t offset, size_t count, Bytes& part) const {
        if (!has(offset, count)) return false;
        part = Bytes(data_.subspan(offset, count));
        return true;
    }
    // No bounds check here: every caller first proves the range with `has` or a failed read.
    std::string_view text(size_t offset, size_t count) const {
        return {reinterpret_cast<const char*>(data_.data()) + offset, count};
    }

private:
    std::span<const uint8_t> data_;
};

struct Subsection {
    uint16_t kind;
    Bytes bytes;
};

class Td32Reader {
public:
    Td32Reader(Bytes data, SymbolTable& table) : data_(data), table_(table) {}

    bool read() {
        if (!data_.has(0, 4) || (data_.text(0, 4) != "FB09" && data_.text(0, 4) != "FB0A")) return false;
        if (!collectSubsections()) return false;
        bool hasGlobals = false;
        for (const Subsection& s : subsections_) {
            // Names are read before anything else, so name numbers resolve wherever the names
            // subsection sits in the directory.
            if (s.kind == kNames) readNames(s.bytes);
            hasGlobals |= s.kind == kGlobalSymbols;
        }
        // One pass in the directory's order: a public shapes the segments added before it, the one added
        // last above all.
        for (const Subsection& s : subsections_) {
            // `kSymbols` records count only when no `kGlobalSymbols` subsection exists; their
            // records begin at offset 4, the global ones at 32.
            const bool symbols = (s.kind == kSymbols && !hasGlobals) || s.kind == kGlobalSymbols;
            if (s.kind == kModule)
                readModule(s.bytes);
            else if (symbols && addSegments())
                readSymbols(s.bytes, s.kind == kSymbols ? 4 : 32);
            else if (s.kind == kSourceLines)
                readLines(s.bytes);
        }
        addSegments();
        finish();
        return true;
    }

private:
    // A directory holds u16 header size, u16 entry size (at least 12), u32 count and u32 next
    // offset, with the entries after the header. Reaching an offset seen before fails the read, so
    // a looping chain ends.
    bool collectSubsections() {
        uint32_t directory = 0;
        if (!data_.u32(4, directory)) return false;
        std::unordered_set<uint32_t> seen;
        std::set<std::tuple<uint16_t, uint32_t, uint32_t>> listed;
        while (directory != 0) {
            if (!seen.insert(directory).second) return false;
            uint16_t headerSize = 0, entrySize = 0;
            uint32_t count = 0, next = 0;
            if (!data_.u16(directory, headerSize) || !data_.u16(directory + size_t(2), entrySize) ||
                !data_.u32(directory + size_t(4), count) || !data_.u32(directory + size_t(8), next) ||
                entrySize < 12)
                return false;
            const size_t entries = size_t(directory) + headerSize;
            // The whole entry table is proven in bounds first, so the unchecked reads of each
            // entry below stay inside it.
            if (!data_.has(entries, size_t(count) * entrySize)) return false;
            for (uint32_t i = 0; i < count && spend(); ++i) {
                const size_t entry = entries + size_t(i) * entrySize;
                uint16_t kind = 0;
                uint32_t offset = 0, size = 0;
                data_.u16(entry, kind);
                data_.u32(entry + 4, offset);
                data_.u32(entry + 8, size);
                // A subsection listed again would be read again: once is enough.
                Subsection s{kind, {}};
                // Subsections reaching outside the data are skipped; the same kind, offset and
                // size are kept only once.
                if (data_.sub(offset, size, s.bytes) && listed.emplace(kind, offset, size).second)
                    subsections_.push_back(s);
            }
            directory = next;
        }
        return true;
    }

    // A count, then names each led by a length byte and followed by one more byte. A length of 5
    // needs 6 bytes after the length byte, and the next name starts 7 bytes on. Names stay views
    // into the data.
    void readNames(Bytes b) {
        uint32_t count = 0;
        if (!b.u32(0, count)) return;
        size_t at = 4;
        for (uint32_t i = 0; i < count && b.has(at, 1) && spend(); ++i) {
            const size_t length = b.text(at, 1)[0] & 0xFF;
            if (!b.has(at + 1, length + 1)) return;
            names_.push_back(b.text(at + 1, length));
            at += length + 2;
        }
    }

    // Names are numbered from 1; 0 and unknown numbers have no name.
    std::string_view name(uint32_t index) const {
        return index >= 1 && index <= names_.size() ? names_[index - 1] : std::string_view{};
    }

    // Count at 4, name number at 8, 12-byte segment entries from 28; flags 1 marks code. A folder
    // prefix goes: "src\Main.pas" becomes "Main.pas", and the extension is dropped later by the
    // table.
    void readModule(Bytes b) {
        uint16_t count = 0;
        uint32_t nameIndex = 0;
        if (!b.u16(4, count) || !b.u32(8, nameIndex)) return;
        std::string_view unit = name(nameIndex);
        const size_t folder = unit.find_last_of("\\/");
        if (folder != std::string_view::npos) unit.remove_prefix(folder + 1);
        for (size_t i = 0; i < count && spend(); ++i) {
            const size_t entry = 28 + i * 12;
            uint16_t flags = 0;
            uint32_t offset = 0, length = 0;
            if (!b.u16(entry + 2, flags) || !b.u32(entry + 4, offset) || !b.u32(entry + 8, length)) return;
            if (length != 0) segments_.push_back({flags == 1, offset, length, unit});
        }
    }

    // The modules read since the last call join the table in one merge; false when the budget is spent.
    // A merge costs the table's size: modules and symbols that alternate cannot make it quadratic.
    bool addSegments() {
        if (segments_.empty()) return true;
        // A merge costs the table's size, so the budget pays that before it happens.
        if (!spend(table_.segments.size())) return false;
        table_.AddSegments(segments_, true);
        segments_.clear();
        return true;
    }

    // Each record starts with u16 length and u16 kind, and the next starts length + 2 bytes on. A
    // length of 0 ends the list. Unknown kinds, short records and nameless publics add nothing.
    void readSymbols(Bytes b, size_t first) {
        for (size_t at = first; spend();) {
            uint16_t length = 0, kind = 0;
            if (!b.u16(at, length) || length == 0 || !b.u16(at + 2, kind)) return;
            const size_t left = b.size() - at;
            uint32_t offset = 0, nameIndex = 0;
            bool code = true, known = true;
            switch (kind) {
            case 0x204:
            case 0x205:
                known = left >= 44 && b.u32(at + 28, offset) && b.u32(at + 40, nameIndex);
                break;
            case 0x201:
            case 0x202:
                code = false;
                known = left >= 20 && b.u32(at + 4, offset) && b.u32(at + 16, nameIndex);
                break;
            case 0x20:
            case 0x21:
                code = kind == 0x20;
                known = left >= 24 && b.u32(at + 12, nameIndex) && b.u32(at + 20, offset);
                break;
            default:
                known = false;
            }
            if (known && !name(nameIndex).empty())
                table_.AddPublic(code, std::string(name(nameIndex)), offset, true);
            at += size_t(length) + 2;
        }
    }

    // A u16 file count, u32 file offsets from 4, and per file a u16 block count with u32 block
    // offsets from file + 6. Each block has a u16 pair count at +2, then all offsets (u32) and
    // then all lines (u16). With 3 pairs that is 12 bytes of offsets and 6 of lines. A bad block
    // ends its file's blocks; a bad file header ends the read.
    void readLines(Bytes b) {
        uint16_t files = 0;
        if (!b.u16(0, files)) return;
        for (size_t f = 0; f < files && spend(); ++f) {
            uint32_t file = 0;
            uint16_t blocks = 0;
            if (!b.u32(4 + f * 4, file) || !b.u16(file, blocks)) return;
            for (size_t k = 0; k < blocks && spend(); ++k) {
                uint32_t block = 0;
                uint16_t pairs = 0;
                if (!b.u32(file + size_t(6) + k * 4, block) || !b.u16(block + size_t(2), pairs) ||
                    !b.has(block + size_t(4), size_t(pairs) * 6) || !spend(pairs))
                    break;
                for (size_t p = 0; p < pairs; ++p) {
                    uint32_t offset = 0;
                    uint16_t line = 0;
                    b.u32(block + size_t(4) + p * 4, offset);
                    b.u16(block + size_t(4) + size_t(pairs) * 4 + p * 2, line);
                    // Offsets are relative to the code range and arrive in file order, hence
                    // unordered adds and the sort in `finish`.
                    table_.AddLine(line, table_.codeBegin + offset, false);
                }
            }
        }
    }

    void finish() {
        table_.SettleSegments();
        auto& publics = table_.publics;
        // A stable sort keeps same-address publics in the order added, so `FindPublic` returns the
        // one added last there.
        std::stable_sort(publics.begin(), publics.end(),
                         [](const TMfPublic& a, const TMfPublic& b) { return a.address < b.address; });
        // Line blocks come in file order; the look-up needs ascending addresses.
        auto& lines = table_.lines;
        std::stable_sort(lines.begin(), lines.end(),
                         [](const TMfLine& a, const TMfLine& b) { return a.address < b.address; });
        auto& segments = table_.segments;
        // Each segment is cut to end where the next one of its kind starts: start 0x1000 with
        // length 0x300 before one at 0x1200 gets 0x200. The 64-bit sum avoids wrapping.
        for (size_t i = 0; i + 1 < segments.size(); ++i) {
            TMfSegment& s = segments[i];
            const TMfSegment& next = segments[i + 1];
            if (s.code == next.code && uint64_t(s.start) + s.length > next.start)
                s.length = next.start - s.start;
        }
    }

    // Directories, subsections and blocks may point at the same bytes many times over: every record
    // read costs from one budget the size of the data, so no file costs more than in proportion to it.
    bool spend(size_t records = 1) {
        // Running out zeroes the budget, so every later call fails too, including small ones.
        if (records > budget_) {
            budget_ = 0;
            return false;
        }
        budget_ -= records;
        return true;
    }

    Bytes data_;
    SymbolTable& table_;
    // Initialised from `data_`, which is declared earlier and so already set.
    size_t budget_ = data_.size();
    std::vector<Subsection> subsections_;
    std::vector<TMfSegmentEntry> segments_;
    std::vector<std::string_view> names_;
};

} // namespace

// The table is cleared before reading, and cleared again if the read fails, so no partial symbols
// stay behind.
bool LoadTd32(std::span<const uint8_t> data, SymbolTable& table) {
    table.ClearSymbols();
    if (Td32Reader(Bytes(data), table).read()) return true;
    table.ClearSymbols();
    return false;
}

} // namespace core
