/*
 * Builds and searches one module's symbol table. Segments live in two places: the sorted vector
 * `segments`, with code before data and each group by start, and the multimap `unsettled_`. Its
 * key (!code, start) sorts in that same order. Look-ups search both stores, preferring an
 * unsettled segment at an equal or later start. `SettleSegments` merges the map into the vector in
 * one linear pass. Publics and lines are found by binary search, so they must already be in
 * ascending address order. Debug-information publics may also stretch the segment added last or
 * open new zero-length ones.
 */
#include "crashreport/core/SymbolTable.h"

#include <algorithm>

#include "crashreport/core/Demangle.h"
#include "crashreport/core/TextHelpers.h"

namespace core {
namespace {

// Code sorts before data, then by start: the same order as the key (!code, start), since false
// sorts before true.
bool SegmentBefore(const TMfSegment& a, const TMfSegment& b) {
    if (a.code != b.code) return a.code;
    return a.start < b.start;
}

} // namespace

// Valid only while every code segment precedes every data one, which the merge order keeps.
size_t SymbolTable::codeSegmentCount() const {
    return std::partition_point(segments.begin(), segments.end(),
                                [](const TMfSegment& s) { return s.code; }) -
           segments.begin();
}

// Finds the last segment of the kind starting at or below the address, in either store, and
// accepts it only when address - start < length. A zero-length segment therefore holds nothing.
// With start 0x1000 and length 0x200, 0x11FF is held and 0x1200 is not.
const TMfSegment* SymbolTable::segmentHolding(bool code, uint32_t address) const {
    const size_t split = codeSegmentCount();
    const auto first = segments.begin() + (code ? 0 : split);
    const auto last = code ? segments.begin() + split : segments.end();
    auto it =
        std::upper_bound(first, last, address, [](uint32_t a, const TMfSegment& s) { return a < s.start; });
    const TMfSegment* found = it == first ? nullptr : &*(it - 1);
    // An unsettled segment with the same start was added after the settled one.
    auto u = unsettled_.upper_bound({!code, address});
    if (u != unsettled_.begin() && (--u)->first.first == !code && (!found || u->first.second >= found->start))
        found = &u->second;
    return found && address - found->start < found->length ? found : nullptr;
}

TMfSegment SymbolTable::FindSegment(uint32_t address) const {
    const TMfSegment* s = segmentHolding(true, address);
    return s ? *s : TMfSegment{};
}

// Returns the public with the greatest address at or below the one given. With publics at 0x1000
// and 0x1400, 0x1234 finds the first. Past the last public the address must still lie below
// `codeEnd`, unless `codeEnd` is 0.
TMfPublic SymbolTable::FindPublic(uint32_t address) const {
    if (!valid) return {};
    auto it = std::upper_bound(publics.begin(), publics.end(), address,
                               [](uint32_t a, const TMfPublic& p) { return a < p.address; });
    if (it == publics.begin()) return {};
    if (it == publics.end() && codeEnd != 0 && address >= codeEnd) return {};
    return *--it;
}

uint32_t SymbolTable::FindLine(uint32_t address) const {
    uint32_t rangeEnd = 0;
    return FindLine(address, rangeEnd);
}

// Takes the nearest line record at or below the address. It answers 0 unless the code segment
// holding the address also holds that record.
uint32_t SymbolTable::FindLine(uint32_t address, uint32_t& rangeEnd) const {
    if (!valid) return 0;
    auto it = std::upper_bound(lines.begin(), lines.end(), address,
                               [](uint32_t a, const TMfLine& l) { return a < l.address; });
    if (it == lines.begin()) return 0;
    if (it == lines.end() && codeEnd != 0 && address >= codeEnd) return 0;
    const TMfLine& line = *(it - 1);
    // A line belongs to the address only when both lie in the same code segment.
    const TMfSegment* segment = segmentHolding(true, address);
    if (!segment || line.address < segment->start || line.address - segment->start > segment->length)
        return 0;
    rangeEnd = it != lines.end() ? it->address : address + 1;
    return line.line;
}

TMfSegment SymbolTable::MakeSegment(bool code, uint32_t start, uint32_t length, std::string_view unit,
                                    bool relative) const {
    TMfSegment segment;
    segment.valid = true;
    segment.code = code;
    // E.g. a relative code start 0x10 with `codeBegin` 0x401000 becomes 0x401010.
    segment.start = relative ? start + (code ? codeBegin : dataBegin) : start;
    segment.length = length;
    // Only the last extension goes: "Main.obj" gives "Main", "a.b.c" gives "a.b", and a name
    // without a dot stays whole.
    const size_t dot = unit.rfind('.');
    segment.unit = std::string(dot == std::string_view::npos ? unit : unit.substr(0, dot));
    return segment;
}

void SymbolTable::AddSegment(bool code, uint32_t start, uint32_t length, std::string_view unit,
                             bool relative) {
    addUnsettled(MakeSegment(code, start, length, unit, relative));
}

void SymbolTable::AddSegments(const std::vector<TMfSegmentEntry>& entries, bool relative) {
    for (const TMfSegmentEntry& e : entries) AddSegment(e.code, e.start, e.length, e.unit, relative);
    SettleSegments();
}

void SymbolTable::addUnsettled(TMfSegment segment) {
    const SegmentKey key{!segment.code, segment.start};
    unsettled_.emplace(key, std::move(segment));
    lastUnsettled_ = key;
}

TMfSegment* SymbolTable::lastAdded() {
    // A multimap adds an equal key at the end of its range, so the entry just before `upper_bound`
    // is the one added last.
    if (lastUnsettled_) return &std::prev(unsettled_.upper_bound(*lastUnsettled_))->second;
    return lastAdded_ < segments.size() ? &segments[lastAdded_] : nullptr;
}

void SymbolTable::SettleSegments() {
    if (unsettled_.empty()) return;
    std::vector<TMfSegment> merged;
    merged.reserve(segments.size() + unsettled_.size());
    auto old = segments.begin();
    for (auto& [key, segment] : unsettled_) {
        // Settled segments that the unsettled one does not sort before go first, so it follows
        // every settled segment of equal key, as a direct insertion would place it.
        for (; old != segments.end() && !SegmentBefore(segment, *old); ++old)
            merged.push_back(std::move(*old));
        // Several unsettled entries may share the last key; each overwrites the index, so the last
        // of them wins.
        if (key == lastUnsettled_) lastAdded_ = merged.size(); // the last of its key wins
        merged.push_back(std::move(segment));
    }
    for (; old != segments.end(); ++old) merged.push_back(std::move(*old));
    segments.swap(merged);
    unsettled_.clear();
    lastUnsettled_.reset();
}

void SymbolTable::AddPublic(bool code, std::string name, uint32_t offset, bool fromDebugInfo) {
    // Compiler-generated helper symbols ("@$x?$...") name nothing a reader of a trace knows.
    if (name.size() >= 6 && name[0] == '@' && name[1] == '$' && name[2] == 'x' && name[4] == '$') return;
    std::string unit;
    jov::DemangleSymbol(name, unit);
    const uint32_t address = offset + (code ? codeBegin : dataBegin);
    const TMfSegment* holder = segmentHolding(code, address);
    if (holder) {
        // A public named like its unit becomes "initialization". One whose demangled unit differs
        // (case ignored) gets that unit as a prefix: unit "Utils" inside segment "Main" turns
        // "Run" into "Utils.Run".
        if (name == holder->unit)
            name = "initialization";
        else if (!unit.empty() && !jov::SameTextNoCase(unit, holder->unit))
            name = unit + "." + name;
    }
    publics.push_back(TMfPublic{true, code, std::move(name), address});
    if (!fromDebugInfo) return;
    const bool held = holder != nullptr;
    TMfSegment* last = lastAdded();
    // Stretches the segment added last up to the public's address when both are of one kind: start
    // 0x1000, length 0x100, public at 0x1300 gives length 0x300.
    if (last && last->code == code && last->start + last->length < address)
        last->length = address - last->start;
    // `held` was taken before the stretch. A public outside every segment, with a unit other than
    // the last segment's, opens a zero-length segment at its own address for later publics to
    // stretch.
    if (!held && (!last || unit != last->unit)) addUnsettled(MakeSegment(code, address, 0, unit, false));
}

void SymbolTable::AddLine(uint32_t line, uint32_t address, bool ordered) {
    // With `ordered`, an address at or below the last record's is dropped rather than added.
    if (ordered && !lines.empty() && address <= lines.back().address) return;
    lines.push_back(TMfLine{line, address});
}

void SymbolTable::ClearSymbols() {
    segments.clear();
    publics.clear();
    lines.clear();
    entryPoint = 0;
    unsettled_.clear();
    lastUnsettled_.reset();
    lastAdded_ = SIZE_MAX;
}

} // namespace core
