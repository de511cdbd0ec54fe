/*
 * Saves and restores desktop icon places by label through the IconView interface. Each place is
 * encoded as 8 little-endian bytes. Collecting reads every icon once into label/point pairs.
 * Restoring moves each icon to its stored place, repeating whole passes while any icon moved.
 * Label equality is always decided by the caller's SameIconName.
 */
#include "core/IconPositions.h"
#include <algorithm>

namespace core {

namespace {

void putLittleEndian(std::vector<uint8_t>& out, int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    // Lowest byte first: 258 gives 02 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

int32_t getLittleEndian(std::span<const uint8_t> bytes) {
    uint32_t bits = 0;
    // At least 4 bytes are needed; DecodeIconPoint passes exactly 4 after checking the size of 8.
    for (int i = 0; i < 4; ++i) bits |= uint32_t(bytes[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

constexpr int maxRestorePasses = 20;

} // namespace

std::vector<uint8_t> EncodeIconPoint(IconPoint point) {
    std::vector<uint8_t> out;
    putLittleEndian(out, point.x);
    putLittleEndian(out, point.y);
    return out;
}

std::optional<IconPoint> DecodeIconPoint(std::span<const uint8_t> value) {
    if (value.size() != 8) return std::nullopt;
    IconPoint point{getLittleEndian(value.first(4)), getLittleEndian(value.subspan(4))};
    // IconPoint{} is the default (-1, -1), so that mark never decodes.
    if (point == IconPoint{}) return std::nullopt;
    return point;
}

std::vector<std::pair<std::string, IconPoint>> CollectIconPositions(IconView& view,
                                                                    const SameIconName& same) {
    std::vector<std::pair<std::string, IconPoint>> entries;
    const int count = view.count();
    for (int i = 0; i < count; ++i) {
        auto label = view.label(i);
        if (!label) continue;
        // An unreadable position becomes (-1, -1), which DecodeIconPoint later rejects, so such an
        // entry is never restored.
        IconPoint point = view.position(i).value_or(IconPoint{});
        // A linear search per icon, so the cost grows with the square of the icon count.
        auto entry =
            std::find_if(entries.begin(), entries.end(), [&](auto& e) { return same(e.first, *label); });
        if (entry != entries.end())
            entry->second = point;
        else
            entries.emplace_back(std::move(*label), point);
    }
    return entries;
}

int RestoreIconPositions(IconView& view, const StoredIconPositions& stored, const SameIconName& same) {
    int passes = 0;
    bool moved = true;
    while (moved && passes < maxRestorePasses) {
        moved = false;
        ++passes;
        // The count is read again each pass, since a pass may run after icons were added or
        // removed.
        const int count = view.count();
        for (int i = 0; i < count; ++i) {
            auto label = view.label(i);
            if (!label) continue;
            auto entry =
                std::find_if(stored.begin(), stored.end(), [&](auto& e) { return same(e.first, *label); });
            if (entry == stored.end()) continue;
            auto target = DecodeIconPoint(entry->second);
            if (!target) continue;
            // An unreadable position counts as (-1, -1), which no decoded target equals, so that
            // icon is moved again on every pass.
            if (view.position(i).value_or(IconPoint{}) != *target) {
                view.move(i, *target);
                moved = true;
            }
        }
    }
    // A result of 20 may mean the last pass still moved icons.
    return passes;
}

} // namespace core
