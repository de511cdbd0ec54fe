/*
 * Decides which list rows match per-column patterns and uses this both to compute filter
 * visibility and to find the next matching row. NodeMatches compares a row's cells with patterns
 * as masks or by equality. FilterVisibility chooses the patterns by each row's kind and decides
 * which rows are tested. FindRow walks rows in one direction and leaves matching to the caller's
 * accept.
 */
#include "core/ListSearch.h"
#include "core/Masks.h"
#include <algorithm>
#include <cctype>

namespace core {

std::string AsciiUpperCase(std::string text) {
    // The unsigned char parameter keeps std::toupper from getting negative values for bytes above
    // 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

bool NodeMatches(const TCellText& cellText, const std::vector<std::string>& patterns, bool wildCards,
                 bool caseSensitive, TUpperCase upperCase) {
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // Columns with an empty pattern are skipped, so no cell text is fetched for them.
        if (patterns[i].empty()) continue;
        std::string text = cellText(i), pattern = patterns[i];
        if (!caseSensitive) {
            // Both the text and the pattern are upper-cased, so the comparison ignores case on
            // both sides.
            text = upperCase(std::move(text));
            pattern = upperCase(std::move(pattern));
        }
        if (!(wildCards ? MatchesMask(text, pattern) : text == pattern)) return false;
    }
    return true;
}

std::vector<bool> FilterVisibility(const std::vector<TListRow>& rows, const TListFilters& filters,
                                   const TFilterOptions& options, bool windowList,
                                   const TRowCellText& cellText, TUpperCase upperCase) {
    std::vector<bool> visible(rows.size(), true);
    // In a window list, row 0 is never tested and keeps true.
    const std::size_t first = windowList ? 1 : 0;
    for (std::size_t row = first; row < rows.size(); ++row) {
        const bool root = windowList ? rows[row].Parent == std::optional<std::size_t>(0) : !rows[row].Parent;
        // With RootOnly, rows that are not roots keep true.
        if (options.RootOnly && !root) continue;
        // A kind beyond the filter array leaves the row visible.
        if (rows[row].Kind >= filters.size()) continue;
        const TKindFilter& filter = filters[rows[row].Kind];
        // When MustHaveChildren fails, the short-circuit skips fetching any cell text.
        visible[row] = (!filter.MustHaveChildren || rows[row].HasChildren) &&
                       NodeMatches([&](std::size_t column) { return cellText(row, column); }, filter.Patterns,
                                   options.WildCards, options.CaseSensitive, upperCase);
    }
    return visible;
}

std::optional<std::size_t> FindRow(std::size_t rowCount, const TSearchRequest& request,
                                   const std::function<bool(std::size_t row)>& accept) {
    if (rowCount == 0) return std::nullopt;
    std::ptrdiff_t row;
    if (request.FromBegin) {
        row = request.Forward ? 0 : std::ptrdiff_t(rowCount) - 1;
    } else {
        if (!request.Focused || *request.Focused >= rowCount) return std::nullopt;
        // The focused row itself is never tested: from row 4 going backward, the search starts at
        // row 3.
        row = std::ptrdiff_t(*request.Focused) + (request.Forward ? 1 : -1);
    }
    const std::ptrdiff_t step = request.Forward ? 1 : -1;
    // The signed index ends the loop at -1 instead of wrapping; backward from row 0, no row is
    // tested.
    for (; row >= 0 && row < std::ptrdiff_t(rowCount); row += step)
        if (accept(std::size_t(row))) return std::size_t(row);
    return std::nullopt;
}

} // namespace core
