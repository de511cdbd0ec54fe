/*
 * Builds TD32 debug data in memory for tests. Names and subsections are collected on an instance,
 * and build lays them out as a signature, an offset to the directory, a directory with one entry
 * per subsection, and then the subsections in that same order. The static helpers produce the
 * bytes of single subsections or records, which callers hand to subsection; alternatingPublics
 * combines both steps for the timing tests.
 */
#pragma once
// TD32 debug information built for tests: header, one subsection directory, subsections.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace td32test {

class Td32Builder {
public:
    void name(const std::string& n) { names_.push_back(n); }
    void subsection(uint16_t kind, std::vector<uint8_t> bytes) {
        subsections_.push_back({kind, std::move(bytes)});
    }

    // Works on a copy of the list, so it can be called again, for instance with another signature.
    // The names always go last, as subsection 0x130.
    std::vector<uint8_t> build(const char* signature = "FB09") const {
        std::vector<uint8_t> out(signature, signature + 4);
        put32(out, 8);
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> all = subsections_;
        // A count comes first, then each name as a length byte, its characters and a zero. In the
        // tests' records, the first name added is index 1.
        std::vector<uint8_t> nameBytes;
        put32(nameBytes, uint32_t(names_.size()));
        for (const auto& n : names_) {
            nameBytes.push_back(uint8_t(n.size()));
            nameBytes.insert(nameBytes.end(), n.begin(), n.end());
            nameBytes.push_back(0);
        }
        all.push_back({0x130, nameBytes});
        // Directory header: its own size 16, the entry size 12, the entry count and two zero
        // words; the first zero, at directory offset 8, is read as the next directory's offset.
        put16(out, 16);
        put16(out, 12);
        put32(out, uint32_t(all.size()));
        put32(out, 0);
        put32(out, 0);
        // Subsection data starts right behind the directory: with one subsection plus the names,
        // 24 + 12 × 2 = 48.
        uint32_t offset = uint32_t(out.size() + 12 * all.size());
        for (const auto& [kind, bytes] : all) {
            put16(out, kind);
            put16(out, 0);
            put32(out, offset);
            put32(out, uint32_t(bytes.size()));
            offset += uint32_t(bytes.size());
        }
        for (const auto& s : all) out.insert(out.end(), s.second.begin(), s.second.end());
        return out;
    }

    // Low byte first.
    static void put16(std::vector<uint8_t>& v, uint16_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    }
    static void put32(std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    }
    static void set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
        std::memcpy(v.data() + at, &x, 4); // both trees are little-endian
    }

    // Module: segment entries of {flags, offset, length} for source name index.
    static std::vector<uint8_t> module(uint32_t nameIndex, std::vector<std::array<uint32_t, 3>> entries) {
        // The 28-byte header holds the entry count in byte 4 and the source name's index in bytes
        // 8–11; each entry then adds 12 bytes.
        std::vector<uint8_t> b(28, 0);
        b[4] = uint8_t(entries.size());
        set32(b, 8, nameIndex);
        for (const auto& e : entries) {
            put16(b, 1);
            put16(b, uint16_t(e[0]));
            put32(b, e[1]);
            put32(b, e[2]);
        }
        return b;
    }

    static void procedure(std::vector<uint8_t>& list, uint16_t kind, uint32_t offset, uint32_t nameIndex) {
        // The first byte holds the record's length less its two length bytes (44 − 2 = 42); the
        // kind follows at byte 2.
        std::vector<uint8_t> r(44, 0);
        r[0] = 42;
        r[2] = uint8_t(kind);
        r[3] = uint8_t(kind >> 8);
        set32(r, 28, offset);
        set32(r, 40, nameIndex);
        list.insert(list.end(), r.begin(), r.end());
    }
    static void data(std::vector<uint8_t>& list, uint16_t kind, uint32_t offset, uint32_t nameIndex) {
        std::vector<uint8_t> r(20, 0);
        r[0] = 18;
        r[2] = uint8_t(kind);
        r[3] = uint8_t(kind >> 8);
        set32(r, 4, offset);
        set32(r, 16, nameIndex);
        list.insert(list.end(), r.begin(), r.end());
    }
    static void short20(std::vector<uint8_t>& list, uint16_t kind, uint32_t offset, uint32_t nameIndex) {
        // Only the kind's low byte is written; the name index goes before the offset here, unlike
        // in the other records.
        std::vector<uint8_t> r(24, 0);
        r[0] = 22;
        r[2] = uint8_t(kind);
        set32(r, 12, nameIndex);
        set32(r, 20, offset);
        list.insert(list.end(), r.begin(), r.end());
    }

    // Source lines: one file with one block of (offset, line) pairs.
    static std::vector<uint8_t> lines(std::vector<std::pair<uint32_t, uint16_t>> pairs) {
        // The file entry begins at byte 8 and points to its block at byte 18, whose pair count
        // sits at byte 20; all offsets precede all line numbers.
        std::vector<uint8_t> b;
        put16(b, 1);
        put16(b, 0);
        put32(b, 8); // file entry
        put16(b, 1);
        put16(b, 0);
        put16(b, 0);
        put32(b, 18); // block
        put16(b, 1);
        put16(b, uint16_t(pairs.size()));
        for (const auto& p : pairs) put32(b, p.first);
        for (const auto& p : pairs) put16(b, p.second);
        return b;
    }

    // Globals of two units in turn, each outside every segment, at descending or ascending offsets.
    static std::vector<uint8_t> alternatingPublics(uint32_t records, bool descending) {
        Td32Builder b;
        b.name("@Alpha@First"); // 1
        b.name("@Beta@Second"); // 2
        std::vector<uint8_t> globals(32, 0);
        // Name indexes alternate 1, 2. With 3 records, descending gives offsets 0x30, 0x20, 0x10
        // and ascending gives 0x10, 0x20, 0x30; offset 0 never appears.
        for (uint32_t i = 0; i < records; ++i)
            short20(globals, 0x20, 0x10 * (descending ? records - i : i + 1), 1 + i % 2);
        b.subsection(0x129, globals);
        return b.build();
    }

private:
    std::vector<std::string> names_;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> subsections_;
};

} // namespace td32test
