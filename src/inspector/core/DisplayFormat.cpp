/*
 * Turns raw values into display text: rectangles, WMI date texts, 100 ns durations, packed version
 * numbers, numbers in the current format, and the name or directory part of a path. The fw::Value
 * formatters fall back to the value's own text whenever it does not read as a 64-bit integer.
 */
#include "core/DisplayFormat.h"

#include "core/NumberFormat.h"
#include "core/Placeholders.h"

#include <cstdio>

std::string FormatRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    // Widths are computed in 64 bits: extreme coordinates must not overflow.
    char buffer[128];
    // For example, left -2147483648 and right 2147483647 give a width of 4294967295, which fits
    // only in the 64-bit subtraction.
    std::snprintf(buffer, sizeof buffer, "(%ld, %ld)-(%ld, %ld), %lldx%lld", static_cast<long>(left),
                  static_cast<long>(top), static_cast<long>(right), static_cast<long>(bottom),
                  static_cast<long long>(right) - left, static_cast<long long>(bottom) - top);
    return buffer;
}

std::string FormatCimDateTime(const std::string& cimText) {
    // Characters 0–3 are the year, 4–5 the month, 6–7 the day and 8–13 the time of day; anything
    // after the 14th character is dropped.
    if (cimText.size() < 14) return cimText;
    const std::string& t = cimText;
    return t.substr(6, 2) + "." + t.substr(4, 2) + "." + t.substr(0, 4) + " " + t.substr(8, 2) + ":" +
           t.substr(10, 2) + ":" + t.substr(12, 2);
}

std::string FormatDurationTicks(std::int64_t ticks) {
    if (ticks < 0) return TextUnavailable;
    // 10000 ticks make one millisecond. For example, 36610000000 ticks give 3661000 ms, shown as
    // 01:01:01:0000.
    const std::int64_t ms = ticks / 10000;
    char buffer[48];
    // Hours go on past a day: a wrap would show a thread three days old as two hours.
    std::snprintf(buffer, sizeof buffer, "%.2lld:%.2d:%.2d:%.4d", static_cast<long long>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000));
    return buffer;
}

std::string FormatDuration(const fw::Value& value) {
    std::int64_t ticks = 0;
    if (!value.toInt64(ticks)) return value.toText();
    return FormatDurationTicks(ticks);
}

std::string FormatVersion(const fw::Value& value) {
    std::int64_t v = 0;
    // A text is returned before any number is read from it, so even a numeric text is not taken
    // apart. Each part is 16 bits, with the first in the top word: 0x0001000200030004 gives
    // 1.2.3.4.
    if (value.isText() || !value.toInt64(v)) return value.toText();
    const auto bits = static_cast<std::uint64_t>(v);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", static_cast<unsigned>(bits >> 48 & 0xFFFF),
                  static_cast<unsigned>(bits >> 32 & 0xFFFF), static_cast<unsigned>(bits >> 16 & 0xFFFF),
                  static_cast<unsigned>(bits & 0xFFFF));
    return buffer;
}

std::string VariantToDecimalText(const fw::Value& value) {
    return value.isInteger() ? value.toText() : std::string();
}

std::string VariantToDisplayText(const fw::Value& value) {
    if (value.isText()) return value.text();
    std::int64_t v = 0;
    if (!value.toInt64(v)) return value.toText();
    return FormatNumber(static_cast<std::uint32_t>(v), {}, FormatCurrent);
}

namespace {
std::size_t afterLastDelimiter(const std::string& path) {
    // A colon also ends the directory part. "C:\dir\a.txt" gives position 7: name "a.txt",
    // directory "C:\dir\". With no delimiter the position is 0, so the whole path is the name and
    // the directory is empty.
    std::size_t pos = path.find_last_of("\\:");
    return pos == std::string::npos ? 0 : pos + 1;
}
} // namespace

std::string ExtractFileNameDef(const std::string& path, const std::string& defaultText) {
    std::string name = path.substr(afterLastDelimiter(path));
    // A path ending in a delimiter has an empty name and gets defaultText.
    return name.empty() ? defaultText : name;
}

std::string ExtractFilePathDef(const std::string& path, const std::string& defaultText) {
    std::string dir = path.substr(0, afterLastDelimiter(path));
    return dir.empty() ? defaultText : dir;
}
