/*
 * Tests pure helpers behind the shell features, each against small in-memory inputs. FakeIcons
 * stands in for a desktop list view whose labels or positions can fail to read and whose icons can
 * ignore moves. The icon tests collect positions, encode them into stored values, disturb the fake
 * desktop and restore it, counting the moves that restoring makes. The other tests check the
 * banner's edge fading on a padded pixel buffer, the banner scroll's restart and wrap, and how a
 * stored hot-key word splits into modifiers and key.
 */
#include <gtest/gtest.h>
#include <map>
#include "core/BannerArithmetic.h"
#include "core/HotKeyCode.h"
#include "core/IconPositions.h"

using core::IconPoint;

namespace {

// A desktop list view in memory, with the failures a remote read can have.
struct FakeIcons : core::IconView {
    // One icon of the fake view; the three flags make a label read fail, a position read fail, or
    // a move be counted without taking effect.
    struct Icon {
        std::string label;
        IconPoint at;
        bool labelFails = false;
        bool positionFails = false;
        bool stuck = false; // a grid that ignores moves
    };
    // Indexed by the same int the IconView methods receive, with no bounds check.
    std::vector<Icon> icons;
    // Counts every move call, including those a stuck icon ignores, so a test can see how many
    // moves a restore made.
    int moves = 0;

    int count() override { return int(icons.size()); }
    // An empty optional stands for a remote read that failed.
    std::optional<std::string> label(int i) override {
        if (icons[i].labelFails) return std::nullopt;
        return icons[i].label;
    }
    std::optional<IconPoint> position(int i) override {
        if (icons[i].positionFails) return std::nullopt;
        return icons[i].at;
    }
    // The move is counted before the stuck check, so an icon that ignores moves still adds to
    // moves.
    void move(int i, IconPoint p) override {
        ++moves;
        if (!icons[i].stuck) icons[i].at = p;
    }
};

// Name rule passed to collect and restore: exact comparison, so "Copy" and "copy" are different
// names.
bool exact(const std::string& a, const std::string& b) {
    return a == b;
}

// Builds stored positions the way they would be read back: each point is turned into its encoded
// byte value under its name, keeping order and repeats.
core::StoredIconPositions store(const std::vector<std::pair<std::string, IconPoint>>& entries) {
    core::StoredIconPositions stored;
    for (auto& [name, point] : entries) stored.emplace_back(name, core::EncodeIconPoint(point));
    return stored;
}

} // namespace

// x comes first, then y, each as four little-endian bytes: -2 gives FE FF FF FF and 0x01020304
// gives 04 03 02 01. A decode fails when both parts are -1, or when the value is not exactly eight
// bytes long.
TEST(IconPositions, StoredValueIsEightLittleEndianBytesAndBadValuesAreSkipped) {
    auto bytes = core::EncodeIconPoint({-2, 0x01020304});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));
    EXPECT_EQ(core::DecodeIconPoint(bytes), (IconPoint{-2, 0x01020304}));
    EXPECT_FALSE(core::DecodeIconPoint(core::EncodeIconPoint({-1, -1}))) << "the unreadable mark";
    EXPECT_TRUE(core::DecodeIconPoint(core::EncodeIconPoint({-1, 5})));
    std::vector<uint8_t> shortValue(7), longValue(12);
    EXPECT_FALSE(core::DecodeIconPoint(shortValue));
    EXPECT_FALSE(core::DecodeIconPoint(longValue));
}

// Docs fails its label read and Net fails its position read.
TEST(IconPositions, SaveMoveRestorePutsEveryIconBack) {
    FakeIcons desk;
    desk.icons = {
        {"Trash", {10, 10}}, {"Home", {10, 90}}, {"Docs", {10, 170}, true}, {"Net", {10, 250}, false, true}};
    auto saved = desk.icons;
    auto entries = core::CollectIconPositions(desk, exact);
    // Docs is left out; Net is kept even though its position could not be read.
    ASSERT_EQ(entries.size(), 3u) << "an unreadable label is skipped";
    EXPECT_EQ(entries[2], (std::pair<std::string, IconPoint>{"Net", IconPoint{}}));

    for (auto& icon : desk.icons) icon.at.y += 40; // the bar shifted them
    desk.icons[3].positionFails = false;
    // Only Trash and Home move, so the result counts the icons that were moved.
    EXPECT_EQ(core::RestoreIconPositions(desk, store(entries), exact), 2);
    EXPECT_EQ(desk.icons[0].at, saved[0].at);
    EXPECT_EQ(desk.icons[1].at, saved[1].at);
    EXPECT_EQ(desk.icons[3].at, (IconPoint{10, 290})) << "an unreadable saved place never moves an icon";
}

// Case-sensitive names, repeated labels on both the collect and the restore side, and how many
// passes a restore makes.
TEST(IconPositions, RepeatedLabelsCaseAndPassLimit) {
    FakeIcons desk;
    desk.icons = {{"Copy", {0, 0}}, {"Copy", {0, 80}}, {"copy", {0, 160}}};
    auto entries = core::CollectIconPositions(desk, exact);
    // Two "Copy" icons collapse to one entry; "copy" differs under exact and keeps its own entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].second, (IconPoint{0, 80})) << "the later icon of a repeated label wins";

    desk.icons[0].at = desk.icons[1].at = {300, 300};
    core::RestoreIconPositions(desk, store({{"Copy", {5, 5}}, {"Copy", {7, 7}}}), exact);
    EXPECT_EQ(desk.icons[0].at, (IconPoint{5, 5})) << "the first stored name counts";
    EXPECT_EQ(desk.icons[1].at, (IconPoint{5, 5}));
    EXPECT_EQ(desk.icons[2].at, (IconPoint{0, 160})) << "names are told apart by the store's own rule";

    desk.icons[2].stuck = true;
    desk.moves = 0;
    // The stuck icon never reaches its place, so the restore keeps making passes; the test expects
    // the return value and the fake's move count both to stop at 20.
    EXPECT_EQ(core::RestoreIconPositions(desk, store({{"copy", {1, 1}}}), exact), 20);
    EXPECT_EQ(desk.moves, 20);
}

// Pixels are three bytes each in blue, green, red order, and the fade reaches 4 rows from each
// edge. Row r counts (4 - r) quarters of the fade colour: row 0 is pure fade, row 1 is (3*fade +
// 200)/4, row 3 is (fade + 3*200)/4. Row 4 sits 3 rows from the bottom, so it gets the same weight
// as row 3.
TEST(Banner, FadeBlendsEdgeRowsTowardsTheFadeColour) {
    const int width = 2, height = 8, stride = 8; // rows padded to 4 bytes
    std::vector<uint8_t> pixels(stride * height, 200);
    core::FadeEdges(pixels.data(), width, height, stride, 4, 0x00102030); // red 0x10, green 0x20, blue 0x30
    auto at = [&](int row, int channel) { return int(pixels[row * stride + channel]); };
    EXPECT_EQ(at(0, 0), 0x30);
    EXPECT_EQ(at(0, 1), 0x20);
    EXPECT_EQ(at(0, 2), 0x10);
    EXPECT_EQ(at(height - 1, 2), 0x10);
    EXPECT_EQ(at(1, 0), (3 * 0x30 + 200) / 4);
    EXPECT_EQ(at(3, 2), (1 * 0x10 + 3 * 200) / 4);
    EXPECT_EQ(at(4, 0), (1 * 0x30 + 3 * 200) / 4);
    // Byte 6 of row 0 comes after the 2 * 3 pixel bytes, so it is row padding.
    EXPECT_EQ(pixels[6], 200) << "row padding untouched";

    // The fade height is the smaller of the two values, so 30 on a height of 12 gives 12.
    EXPECT_EQ(core::EffectiveFadeHeight(30, 12), 12);
    EXPECT_EQ(core::EffectiveFadeHeight(10, 0), 0);
    core::FadeEdges(pixels.data(), 0, 0, 0, 10, 0); // zero size: nothing to do, nothing divided
    std::vector<uint8_t> one(4, 99);
    core::FadeEdges(one.data(), 1, 1, 4, 30, 0);
    EXPECT_EQ(one[0], 0) << "clamped to the height, the one row is the fade colour";
}

// restart puts the top at height plus space: 100 + 5 = 105. After 155 steps of 1 the top is -50;
// with text 50 tall the bottom is 0, not yet below -5. Six more steps put the bottom at -6, so
// wrap restarts the text at 105.
TEST(Banner, TextRestartsBelowTheBottomOnceItLeftTheTop) {
    core::BannerScroll scroll;
    scroll.restart(100, 5);
    EXPECT_EQ(scroll.top(), 105);
    for (int i = 0; i < 155; ++i) scroll.step(1);
    scroll.wrap(50, 100, 5);
    EXPECT_EQ(scroll.top(), -50) << "bottom at 0 is not yet past -Space";
    for (int i = 0; i < 6; ++i) scroll.step(1);
    scroll.wrap(50, 100, 5);
    EXPECT_EQ(scroll.top(), 105);
}

// Expected splits: 0x4000 gives modifiers 2, 0xE000 gives 7, 0x2000 gives 4. The low part (0x79,
// 0x41, 0x170) is the key.
TEST(HotKey, StoredWordSplitsIntoModifiersAndKey) {
    EXPECT_EQ(core::SplitHotKey(0x4079), (core::HotKeyParts{2, 0x79})) << "Ctrl+F10, the default";
    EXPECT_EQ(core::SplitHotKey(0xE041), (core::HotKeyParts{7, 0x41}));
    EXPECT_EQ(core::SplitHotKey(0x2000 | 0x0170), (core::HotKeyParts{4, 0x170}));
}
