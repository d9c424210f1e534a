/*
 * Tests the text conversions: integer parsing with its exact error message, dequoting, ASCII-only
 * case changes, the Windows-1252 mappings to UTF-8 and to wide strings, and the system code-page
 * converter. Each test runs a table of inputs through one function, so a failing row is named by
 * its input or, in the last test, by its case name.
 */
#include "base/Convert.h"

#include "base/CodePage.h"
#include "base/Exception.h"
#include "base/Platform.h"

#include <gtest/gtest.h>

namespace {

TEST(Convert, StrToInt)
{
    // The accepted forms include surrounding blanks, a sign, and a hex prefix of '$' or '0x', so
    // '$1F' gives 1*16+15 = 31. The last row is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit an int.
    const struct { const char* text; int value; } good[] = {
        {"3", 3}, {" 1 ", 1}, {"-12", -12}, {"+7", 7}, {"$1F", 31}, {"0x10", 16},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;

    // Each input must raise EConvertError: no digits, a fraction, trailing letters, one past
    // INT_MAX, a doubled sign, or a hex prefix with no digits.
    for (const char* bad : {"x", "", "1.5", "3x", "2147483648", "--1", "0x"}) {
        try {
            StrToInt(bad);
            // This is reached only if StrToInt returned, and the failure then names the input.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid integer value");
        }
    }
}

TEST(Convert, AnsiDequotedStr)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"'abc'", "abc"},
        {"'it''s'", "it's"},
        {"'a'b", "a"},              // text after the closing quote is dropped
        {"'open", "open"},          // no closing quote: the rest
        {"plain\r\n", "plain\r\n"}, // not quoted: unchanged
        {"''\r\n", "''\r\n"},       // empty quoted text: unchanged
        {"", ""},
        {"'line1\r\nline2'\r\n", "line1\r\nline2"},
    };
    // A doubled quote yields one quote. Line breaks inside the quotes are kept, while those after
    // the closing quote are dropped with the rest.
    for (const auto& c : cases) EXPECT_EQ(AnsiDequotedStr(c.in, '\''), c.out) << c.in;
}

TEST(Convert, AsciiCaseLeavesHighBytesAlone)
{
    // Only a-z and A-Z change case, and bytes above 0x7F pass through, so the result does not
    // depend on the locale.
    EXPECT_EQ(AsciiUpper("j\xE1 foi"), "J\xE1 FOI");
    EXPECT_EQ(AsciiLower("RESTAUROL.EXE"), "restaurol.exe");
    EXPECT_TRUE(SameTextAscii("Quorvel", "QUORVEL"));
    // Two different high bytes never compare equal, because only ASCII letters are folded.
    EXPECT_FALSE(SameTextAscii("\xE1", "\xC1"));
}

TEST(CodePage, RoundTripsEveryAssignedByte)
{
    EXPECT_EQ(Cp1252ToUtf8("j\xE1"), "j\xC3\xA1");
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    // Byte 0 is skipped. Every byte from 1 to 255 must come back unchanged after the trip to UTF-8
    // and back.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, char(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << b;
    }
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");  // no Windows-1252 form
}

// What the wide-character calls of Windows are given: one code unit per byte,
// the same code points as the UTF-8 form, whatever the machine's code page.
TEST(CodePage, WideFormMatchesUtf8FormAndRoundTrips)
{
    EXPECT_EQ(Cp1252ToWide("j\xE1"), L"j\u00E1");
    // Each byte becomes exactly one code unit. A byte with no assigned character keeps its own
    // value as the code point.
    EXPECT_EQ(Cp1252ToWide("\x80\x9F\x81"), L"\u20AC\u0178\u0081");
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, char(b));
        const std::wstring wide = Cp1252ToWide(one);
        // ASSERT ends the test at the first byte that widens to more than one unit, since the
        // comparisons below assume one.
        ASSERT_EQ(wide.size(), 1u) << b;
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), WideToCp1252(wide)) << b;
        EXPECT_EQ(WideToCp1252(wide), one) << b;
    }
    EXPECT_EQ(WideToCp1252(L"\u4E2D"), "?");
    // The surrogate pair counts as one character and yields one '?', not two.
    EXPECT_EQ(WideToCp1252(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), L'x'}), "?x");  // one character
}

}  // namespace

namespace {

// The system's converter, on each platform: single- and multi-byte pages,
// and what it must refuse.
TEST(SystemCodePage, ConvertsToUtf8OrRefuses)
{
    // Page carries both a numeric page and a name. Converted is the expected return value, and
    // Utf8 is checked only when Converted is true.
    struct TCase {
        const char* Name;
        TSystemCodePage Page;
        std::string Bytes;
        bool Converted;
        std::string Utf8;
    };
    const TCase cases[] = {
        {"win1251", {1251, "CP1251"}, "\xC6\xE6", true, "Жж"},
        {"koi8r", {20866, "KOI8-R"}, "\xF6\xD6", true, "Жж"},
        {"iso8859_2", {28592, "ISO-8859-2"}, "\xB1\xB6", true, "ąś"},
        {"shift_jis", {932, "SHIFT_JIS"}, "\x82\xA0\x8A\xBF", true, "あ漢"},
        {"ascii_stays", {1251, "CP1251"}, "abc", true, "abc"},
        {"empty", {1251, "CP1251"}, "", true, ""},
        {"cut_double_byte", {932, "SHIFT_JIS"}, "\x82", false, ""},
        {"unknown_page", {12345, "NO-SUCH-PAGE"}, "abc", false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The output is seeded with text, so a case that reports success must overwrite it, even
        // with an empty result.
        std::string utf8 = "left over";
        EXPECT_EQ(SystemCodePageToUtf8(c.Bytes, c.Page, utf8), c.Converted);
        if (c.Converted) {
            EXPECT_EQ(utf8, c.Utf8);
        }
    }
}

}  // namespace
