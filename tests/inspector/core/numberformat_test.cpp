/*
 * Tests number display and parsing under the bound integer and parse formats. It also covers the
 * text helpers for rectangles, CIM dates, file paths, durations and versions, and the lookup of
 * constant names. FormatScope binds the formats through pointers to its own fields, so a test
 * changes a setting just by assigning a field. Tests that rely on the current format create a
 * scope first; the others pass a format explicitly or need none.
 */
#include "core/ConstNames.h"
#include "core/DisplayFormat.h"
#include "core/NumberFormat.h"

#include "helpers/ValuePrinter.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Binds the two current formats for one test and restores the defaults afterwards.
struct FormatScope {
    std::uint8_t intFormat, parseFormat;
    // The binding takes the fields' addresses, not their values, which is why a later assignment
    // to intFormat applies at once.
    FormatScope(std::uint8_t i, std::uint8_t p) : intFormat(i), parseFormat(p) {
        BindNumberFormats(&intFormat, &parseFormat);
    }
    // Passing nulls clears the binding, so nothing keeps pointing into this scope after it ends.
    ~FormatScope() { BindNumberFormats(nullptr, nullptr); }
};

// Format 0 is decimal, 1 is "$" hex and 2 is "0x" hex, with hex padded to eight uppercase digits.
// A default text replaces only zero; an empty default lets zero print. An unknown format such as 9
// gives empty text.
TEST(FormatNumber, ThreeFormatsAndDefaults) {
    struct Case {
        std::uint32_t value;
        const char* def;
        std::uint8_t format;
        const char* expected;
    } cases[] = {
        {255, "", 0, "255"},
        {255, "", 1, "$000000FF"},
        {255, "", 2, "0x000000FF"},
        {4294967295u, "", 0, "4294967295"},
        {4294967295u, "", 1, "$FFFFFFFF"},
        {4294967295u, "", 2, "0xFFFFFFFF"},
        {0, "(None)", 0, "(None)"},
        {0, "(None)", 1, "(None)"},
        {0, "(None)", 2, "(None)"},
        {0, "", 2, "0x00000000"},
        {7, "", 9, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.def, c.format), c.expected)
            << c.value << " format " << int(c.format);
}

TEST(FormatNumber, CurrentFormatFollowsTheBoundSetting) {
    FormatScope scope(2, 3);
    // Without a format argument, FormatNumber reads the bound integer format, here 2.
    EXPECT_EQ(FormatNumber(255), "0x000000FF");
    scope.intFormat = 0; // a change of the setting applies without rebinding
    EXPECT_EQ(FormatNumber(255), "255");
}

TEST(FormatNumber64, WidensBeyond32Bits) {
    // Eight hex digits is a minimum, not a limit: 0x123456789 needs nine and gets them.
    EXPECT_EQ(FormatNumber64(0x123456789ll, "", 1), "$123456789");
    EXPECT_EQ(FormatNumber64(255, "", 2), "0x000000FF");
    EXPECT_EQ(FormatNumber64(-5, "", 0), "-5");
    EXPECT_EQ(FormatNumber64(0, "(None)", 0), "(None)");
}

// A failure gives 0 and sets the flag. Format 1 needs the "$"; format 0 refuses it yet reads
// "0x1F" as 31; format 2 wants a lower-case "0x" but also takes plain decimal. Sixteen F digits
// fill 64 bits and read as -1, while a seventeenth digit, or 2^63 in decimal, overflows.
TEST(ParseNumber, FormsPerFormat) {
    struct Case {
        std::uint8_t format;
        const char* text;
        std::int64_t value;
        bool error;
    } cases[] = {
        {1, "FF", 0, true},
        {1, "$FF", 255, false},
        {0, "$FF", 0, true},
        {0, "255", 255, false},
        {0, "-12", -12, false},
        {0, "0x1F", 31, false}, // passes the decimal form check, read as hex
        {2, "0XFF", 0, true},
        {2, "0xFF", 255, false},
        {2, "7", 7, false},
        {0, "", 0, true},
        {0, "12x", 0, true},
        {1, "$", 0, true},
        {0, "9223372036854775807", 9223372036854775807ll, false},
        {0, "9223372036854775808", 0, true},
        {1, "$FFFFFFFFFFFFFFFF", -1, false},
        {1, "$1FFFFFFFFFFFFFFFF", 0, true},
    };
    for (const Case& c : cases) {
        // The parse format stays at 3 here, so only the integer format varies from row to row.
        FormatScope scope(c.format, 3);
        bool error = false;
        EXPECT_EQ(ParseNumber(c.text, &error), c.value) << c.text << " format " << int(c.format);
        EXPECT_EQ(error, c.error) << c.text << " format " << int(c.format);
    }
}

TEST(ParseNumber, PlaceholdersAndExplicitParseFormat) {
    for (std::uint8_t format : {0, 1, 2}) {
        FormatScope scope(format, 3);
        bool error = false;
        // Both placeholder texts read as 0 without setting the flag, whichever format is bound.
        EXPECT_EQ(ParseNumber("(None)", &error), 0);
        EXPECT_EQ(ParseNumber("(Unavailable)", &error), 0);
        EXPECT_FALSE(error);
    }
    FormatScope scope(0, 1); // reading back numbers shown in the previous format
    bool error = false;
    // The integer format is decimal, yet "$000000FF" parses because the bound parse format 1
    // accepts the "$" form.
    EXPECT_EQ(ParseNumber("$000000FF", &error), 255);
    EXPECT_FALSE(error);
    // "255" lacks the "$" that format 1 needs, so it fails and yields 0; with no flag pointer
    // given, the failure must stay silent.
    EXPECT_EQ(ParseNumber("255"), 0); // no flag given: must not crash
}

TEST(ReformatNumberText, RendersInTheNewFormat) {
    FormatScope scope(2, 1);
    std::string text = "$000000FF";
    // The text is read in parse format 1, rewritten in integer format 2, and true reports the
    // change.
    EXPECT_TRUE(ReformatNumberText(text));
    EXPECT_EQ(text, "0x000000FF");
    for (std::string kept : {"(None)", "(Unavailable)", "hello"}) {
        std::string t = kept;
        // Placeholders and non-numbers are left as they were and return false.
        EXPECT_FALSE(ReformatNumberText(t));
        EXPECT_EQ(t, kept);
    }
}

TEST(DisplayFormat, RectCimAndPaths) {
    // Width is right minus left and height is bottom minus top: -10 to 5 gives 15, and -20 to 5
    // gives 25.
    EXPECT_EQ(FormatRect(0, 0, 640, 480), "(0, 0)-(640, 480), 640x480");
    EXPECT_EQ(FormatRect(-10, -20, 5, 5), "(-10, -20)-(5, 5), 15x25");
    // 2147483647 minus -2147483648 is 4294967295, which does not fit a 32-bit signed int, so the
    // width has to be computed wider.
    EXPECT_EQ(FormatRect(-2147483647 - 1, 0, 2147483647, 0),
              "(-2147483648, 0)-(2147483647, 0), 4294967295x0");
    // The first fourteen digits are year, month, day, hour, minute and second, shown day first.
    // The "+060" offset is not applied, so the time stays 09:30:15. Ten digits or empty text come
    // back unchanged.
    EXPECT_EQ(FormatCimDateTime("20260108093015.000000+060"), "08.01.2026 09:30:15");
    EXPECT_EQ(FormatCimDateTime("20260108093015"), "08.01.2026 09:30:15");
    EXPECT_EQ(FormatCimDateTime("2026010809"), "2026010809");
    EXPECT_EQ(FormatCimDateTime(""), "");
    // The name is whatever follows the last backslash, and the path keeps that backslash. When
    // either part is empty, the default is returned.
    EXPECT_EQ(ExtractFileNameDef("C:\\Windows\\notepad.exe", "(x)"), "notepad.exe");
    EXPECT_EQ(ExtractFilePathDef("C:\\Windows\\notepad.exe", "(x)"), "C:\\Windows\\");
    EXPECT_EQ(ExtractFileNameDef("C:\\Windows\\", "(x)"), "(x)");
    EXPECT_EQ(ExtractFilePathDef("System", "(x)"), "(x)");
    EXPECT_EQ(ExtractFileNameDef("", "(x)"), "(x)");
}

TEST(DisplayFormat, Durations) {
    struct Case {
        // Values count 100-nanosecond units, 10,000,000 to the second, and print as
        // hours:minutes:seconds:milliseconds with four millisecond digits. For example, 15000000
        // is 1.5 s and 60000 is 6 ms. INT64_MAX is 922337203685 s and 477 ms, which is 256204778
        // hours with 2885 s over, that is 48 min 5 s.
        fw::Value value;
        const char* expected;
    } cases[] = {
        {fw::Value::Int64(15000000), "00:00:01:0500"},
        {fw::Value::Int64(864000000000ll - 10000), "23:59:59:0999"}, // a millisecond short of a day
        {fw::Value::Int64(864000000000ll), "24:00:00:0000"},         // the hours go on past a day
        {fw::Value::Int64(((74 * 60 + 5) * 60 + 10) * 10000000ll), "74:05:10:0000"},
        {fw::Value::Int64(((123 * 60 + 4) * 60 + 5) * 10000000ll + 60000), "123:04:05:0006"},
        {fw::Value("15000000"), "00:00:01:0500"}, // WMI's decimal text
        {fw::Value::Int64(-1), "(Unavailable)"},
        {fw::Value::Int64(INT64_MAX), "256204778:48:05:0477"},
        {fw::Value("(Unavailable)"), "(Unavailable)"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.value), c.expected) << c.value.toText();
}

TEST(DisplayFormat, VersionsAndDecimals) {
    // The high 32 bits hold major and minor, 16 bits each, and the low 32 bits hold build and
    // revision. So -1 puts 65535 in every field.
    const std::int64_t xp = (std::int64_t(5 * 65536 + 1) << 32) | (2600 * 65536 + 2180);
    EXPECT_EQ(FormatVersion(fw::Value::Int64(xp)), "5.1.2600.2180");
    EXPECT_EQ(FormatVersion(fw::Value("1.2 beta")), "1.2 beta");
    EXPECT_EQ(FormatVersion(fw::Value::Int64(-1)), "65535.65535.65535.65535");
    // Only integer values give decimal text; a numeric string or a Boolean gives empty text.
    EXPECT_EQ(VariantToDecimalText(fw::Value::UInt32(4294967295u)), "4294967295");
    EXPECT_EQ(VariantToDecimalText(fw::Value::Int32(-3)), "-3");
    EXPECT_EQ(VariantToDecimalText(fw::Value::Int64(-5000000000ll)), "-5000000000");
    EXPECT_EQ(VariantToDecimalText(fw::Value("12")), "");
    EXPECT_EQ(VariantToDecimalText(fw::Value::Bool(true)), "");
    FormatScope scope(1, 3);
    // Integers are shown in the bound integer format, here 1, and text passes through unchanged.
    EXPECT_EQ(VariantToDisplayText(fw::Value::UInt32(255)), "$000000FF");
    EXPECT_EQ(VariantToDisplayText(fw::Value("text")), "text");
}

TEST(ConstNames, LookupWithAndWithoutDefault) {
    // Lookup returns the first entry holding the value. A missing value gives the default when it
    // is non-empty; with an empty default it throws EConvertError naming the value.
    EXPECT_EQ(LookupConstName(0x80, PriorityClassNames, ""), "HIGH_PRIORITY_CLASS");
    EXPECT_EQ(LookupConstName(0x00010000, WindowStyleNames, ""), "WS_TABSTOP"); // first of a shared value
    EXPECT_EQ(LookupConstName(0, ExtWindowStyleNames, ""), "WS_EX_LEFT");
    EXPECT_EQ(LookupConstName(5, ThreadStateNames, ""), "Waiting");
    EXPECT_EQ(LookupConstName(13, ThreadWaitReasonNames, ""), "UserRequest");
    EXPECT_EQ(LookupConstName(3, PriorityClassNames, "(Unavailable)"), "(Unavailable)");
    try {
        LookupConstName(4294967295u, ClassStyleNames, "");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Expression for 4294967295 doesn't exist");
    }
}

TEST(ConstNames, ErrorCodeTable) {
    auto table = SystemErrorCodeTable();
    // One code of every block, from the first to the last the table covers.
    struct Case {
        std::uint32_t code;
        const char* name;
    } const cases[] = {
        {0, "NO_ERROR"},
        {5, "ERROR_ACCESS_DENIED"},
        {1077, "ERROR_SERVICE_NEVER_STARTED"},
        {1460, "ERROR_TIMEOUT"},
        {1722, "RPC_S_SERVER_UNAVAILABLE"},
        {1753, "EPT_S_NOT_REGISTERED"},
        {1780, "RPC_X_NULL_REF_POINTER"},
        {1910, "OR_INVALID_OXID"},
        {3010, "ERROR_SUCCESS_REBOOT_REQUIRED"},
        {4006, "ERROR_RPL_NOT_ALLOWED"},
        {6000, "ERROR_ENCRYPTION_FAILED"},
        {6118, "ERROR_NO_BROWSER_SERVERS_FOUND"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, LookupConstName(c.code, table, "")) << c.code;
    // 6119 lies just past the last code the table covers, so the default comes back.
    EXPECT_EQ("(Unavailable)", LookupConstName(6119, table, "(Unavailable)"));
    // Each value appears only once, so no lookup depends on which of two entries comes first.
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            ASSERT_NE(table[i].value, table[j].value) << table[i].name << " " << table[j].name;
}

} // namespace

// Edges where a one-character slip in the readers would go unnoticed by the tables above.
TEST(NumberEdges, ExtremesDatesAndConversions) {
    {
        FormatScope scope(0, 3);
        bool error = false;
        // INT64_MIN parses exactly even though its magnitude exceeds INT64_MAX. One below it
        // fails, giving 0 and setting the flag.
        EXPECT_EQ(ParseNumber("-9223372036854775808", &error), std::numeric_limits<std::int64_t>::min());
        EXPECT_FALSE(error);
        EXPECT_EQ(ParseNumber("-9223372036854775809", &error), 0);
        EXPECT_TRUE(error);
    }
    EXPECT_EQ(FormatCimDateTime("20260315174501.000000+060"), "15.03.2026 17:45:01");
    EXPECT_EQ(FormatCimDateTime("20261130000000.000000+000"), "30.11.2026 00:00:00");
    std::int64_t out = 7;
    // 2^63 is one past INT64_MAX, so the conversion fails and leaves out at 7.
    // 9223372036854774784, which is 2^63 minus 1024, is the largest double below 2^63 and converts
    // exactly.
    EXPECT_FALSE(fw::Value::Double(9223372036854775808.0).toInt64(out)) << "2^63 has no 64-bit integer";
    EXPECT_EQ(out, 7);
    EXPECT_TRUE(fw::Value::Double(9223372036854774784.0).toInt64(out));
    EXPECT_EQ(out, 9223372036854774784ll);
}
