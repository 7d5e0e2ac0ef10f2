/*
 * Checks how numbers written as text become plain decimal digits, how a Variant carries that text,
 * how a trailing zone is split from a date or time, and how ISO dates and times are read. Each
 * table pairs an input with its expected result, and the input goes into every failure message so
 * a failing row names itself.
 */
#include "values/Variant.h"
#include "values/ZonedTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DecimalText, PlainDigitsFromEveryWayOfWritingANumber)
{
    struct Case {
        const char *text;
        char separator;
        const char *decimal; // nullptr: not a number
    };
    // Rows cover long digit strings, signs, padding, a comma separator and exponents, and reject a
    // second point, the wrong separator, trailing words, empty text and an out-of-range exponent.
    const Case cases[] = {
        {"12345678901234567890123456789012345678", '.', "12345678901234567890123456789012345678"},
        {" -0012.50 ", '.', "-12.50"},
        {"+.5", '.', "0.5"},
        {"7.", '.', "7"},
        {"1,005", ',', "1.005"},
        {"1.5E3", '.', "1500"},
        {"1.5e-3", '.', "0.0015"},
        {"-12E-5", '.', "-0.00012"},
        {"9.999999999999999999999999999999999E6144", '.', "9.999999999999999999999999999999999E6144"},
        {"-0", '.', "-0"},
        {"1.2.3", '.', nullptr},
        {"1,5", '.', nullptr},
        {"12abc", '.', nullptr},
        {"2); DELETE FROM X", '.', nullptr},
        {"", '.', nullptr},
        {"-", '.', nullptr},
        {"1E", '.', nullptr},
        {"1E999999", '.', nullptr},
    };
    for (const Case &c : cases) {
        std::string decimal;
        const bool read = TryDecimalText(c.text, c.separator, decimal);
        // A row with a null decimal must be rejected, and the digits are compared only when
        // reading succeeded.
        EXPECT_EQ(read, c.decimal != nullptr) << c.text;
        if (read && c.decimal) {
            EXPECT_EQ(decimal, c.decimal) << c.text;
        }
    }
    // These calls expect a double written without an exponent, so 1e21 comes out as 22 digits.
    EXPECT_EQ(ShortestDecimalText(1.005), "1.005");
    EXPECT_EQ(ShortestDecimalText(-2.5e-7), "-0.00000025");
    EXPECT_EQ(ShortestDecimalText(1e21), "1000000000000000000000");
}

TEST(DecimalText, TravelsWithItsNumberUntilComputedWith)
{
    const Variant d = Variant::Decimal(1.005, "1.005");
    ASSERT_NE(d.DecimalText(), nullptr);
    EXPECT_EQ(*Variant(d).DecimalText(), "1.005");
    EXPECT_DOUBLE_EQ(d.AsDouble(), 1.005);
    // A decimal is not a string, yet a copy keeps its text, while arithmetic, a plain double or a
    // string give none.
    EXPECT_EQ(d.StringPointer(), nullptr);
    EXPECT_EQ((d + Variant(1)).DecimalText(), nullptr);
    EXPECT_EQ(Variant(1.005).DecimalText(), nullptr);
    EXPECT_EQ(Variant("1.005").DecimalText(), nullptr);
}

TEST(ZonedTime, TheZoneIsWhatFollowsTheTime)
{
    struct Case {
        const char *text;
        const char *moment;
        const char *zone;
    };
    const Case cases[] = {
        {"2026-12-13 10:30:00 Europe/Berlin", "2026-12-13 10:30:00", "Europe/Berlin"},
        {"2026-12-13T10:30:00Z", "2026-12-13T10:30:00", "+00:00"},
        {"13/12/2026 10:30 +05:30", "13/12/2026 10:30", "+05:30"},
        {"2026-12-13T10:30:00-0800", "2026-12-13T10:30:00", "-08:00"},
        {"10:30:00+02", "10:30:00", "+02:00"},
        {"10:30 America/Argentina/Buenos_Aires", "10:30", "America/Argentina/Buenos_Aires"},
        {"10:30 UTC", "10:30", "UTC"},
        {"2026-12-13", "2026-12-13", ""}, // the "-13" is the day
        {"2026-12-13 10:30", "2026-12-13 10:30", ""},
        {"10:30 PM", "10:30 PM", ""},
    };
    for (const Case &c : cases) {
        const TZonedText split = SplitZone(c.text);
        EXPECT_EQ(split.moment, c.moment) << c.text;
        EXPECT_EQ(split.zone, c.zone) << c.text;
    }
}

TEST(ZonedTime, IsoDatesAndTimes)
{
    double dt = 0;
    ASSERT_TRUE(TryIsoDateTime("2026-12-13 10:30:15.250", false, dt));
    int y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}), (std::vector<int>{2026, 12, 13, 10, 30, 15, 250}));
    EXPECT_TRUE(TryIsoDateTime("23:59", true, dt));
    // An impossible calendar day, an hour past 23 and an hour without minutes are all refused.
    EXPECT_FALSE(TryIsoDateTime("2026-02-30", false, dt));
    EXPECT_FALSE(TryIsoDateTime("25:00", true, dt));
    EXPECT_FALSE(TryIsoDateTime("2026-12-13 10", false, dt));
}

} // namespace
