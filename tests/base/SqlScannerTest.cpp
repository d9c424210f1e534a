// The shared SQL scanner: which characters are code, across the states of its
// table, on adversarial texts (many taken from the splitting cases of isql's
// own lexer tests), and the word helpers.

#include "base/SqlScanner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The text with every character that is not code replaced by ".".
std::string CodeMask(std::string_view text, TSqlLexState& st)
{
    // Every character starts as a dot. ScanCode calls back only for code characters, and the
    // callback copies each one and returns 1 for the single character it took. The state st is
    // shared with the caller, so a string or comment still open at the end shows in st.Lex.
    std::string mask(text.size(), '.');
    sqlscan::ScanCode(text, st, [&](std::size_t i) -> std::size_t {
        mask[i] = text[i];
        return 1;
    });
    return mask;
}

struct TMaskCase {
    const char* Name;
    std::string Text;
    std::string Mask;
    // This is the state expected after the last character. Most cases end back in normal code.
    TSqlLex After = TSqlLex::lxNormal;
};

// This makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const TMaskCase& c, std::ostream* os) { *os << c.Name; }

class SqlScannerMask : public testing::TestWithParam<TMaskCase> {};

TEST_P(SqlScannerMask, MarksTheCode)
{
    const TMaskCase& c = GetParam();
    TSqlLexState st;
    EXPECT_EQ(CodeMask(c.Text, st), c.Mask);
    EXPECT_EQ(st.Lex, c.After);
}

// A q-string opens only when q or Q stands alone before the quote and is followed by a non-blank
// character. The four bracket pairs close with their partner, and any other character closes with
// itself, but only when the quote follows. Texts left open end in the state given in After.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlScannerMask,
    testing::Values(
        TMaskCase{"plain", "select 1", "select 1"},
        TMaskCase{"single_quoted_with_doubled_quote", "a 'it''s' b", "a ....... b"},
        TMaskCase{"double_quoted_name", "a \"x;y\" b", "a ..... b"},
        TMaskCase{"line_comment_to_line_feed", "a -- x'y\nb", "a .......b"},
        TMaskCase{"block_comment", "a /* x'y */ b", "a ......... b"},
        TMaskCase{"block_comments_do_not_nest", "/* a /* b */ c */", "............ c */"},
        // The star of the opening "/*" does not close it.
        TMaskCase{"slash_star_slash_opens", "a /*/ b */ c", "a ........ c"},
        TMaskCase{"comment_end_split_over_lines_stays_open", "/* a *\n/ b", "..........", TSqlLex::lxBlockComment},
        TMaskCase{"apostrophe_in_comment_opens_no_string", "-- don't\nPASSWORD 'x'", ".........PASSWORD ..."},
        TMaskCase{"q_string_braces", "q'{it's; fine}' x", "q.............. x"},
        TMaskCase{"q_string_parens", "q'(a;b'c\"d)' x", "q........... x"},
        TMaskCase{"q_string_angle", "Q'<a>b>' x", "Q....... x"},
        TMaskCase{"q_string_brackets", "q'[a]' x", "q..... x"},
        TMaskCase{"q_string_repeated_character", "q'!a'b!' x", "q....... x"},
        // The closing character must be followed by the quote.
        TMaskCase{"q_string_close_without_quote", "q'{a}b}' x", "q....... x"},
        TMaskCase{"q_after_a_name_character_is_a_plain_string", "aq'{' x", "aq... x"},
        TMaskCase{"q_then_blank_is_a_plain_string", "q' ' x", "q... x"},
        TMaskCase{"unterminated_string_runs_on", "a 'b", "a ..", TSqlLex::lxSingleQuoted},
        TMaskCase{"unterminated_q_string_runs_on", "q'{a'", "q....", TSqlLex::lxQString},
        TMaskCase{"lone_dash_and_slash_are_code", "a - b / c", "a - b / c"},
        TMaskCase{"line_comment_without_line_feed", "a -- b", "a ....", TSqlLex::lxLineComment}),
    [](const testing::TestParamInfo<TMaskCase>& info) { return std::string(info.param.Name); });

TEST(SqlScannerLines, StateCarriesAcrossLinesAndLineCommentsEnd)
{
    TSqlLexState st;
    // The state passes from one call to the next: the string opened here closes on the second
    // line, and the q-string opened there closes on the third.
    EXPECT_EQ(CodeMask("a 'x", st), "a ..");
    EXPECT_EQ(CodeMask("y' b q'{", st), ".. b q..");
    EXPECT_EQ(st.Lex, TSqlLex::lxQString);
    EXPECT_EQ(CodeMask("}' c -- d", st), ".. c ....");
    // When lines are scanned one at a time without their line feed, only EndLine ends a line
    // comment. Without it, "e" would still be treated as comment.
    sqlscan::EndLine(st);
    EXPECT_EQ(CodeMask("e", st), "e");
}

TEST(SqlScannerClasses, OneTable)
{
    using namespace sqlscan;
    EXPECT_TRUE(IsBlank('\t') && IsBlank('\n') && IsBlank('\r') && IsBlank(' '));
    // Form feed is not treated as blank.
    EXPECT_FALSE(IsBlank('\f'));
    for (char c : std::string(",-/;^")) EXPECT_TRUE(Is(c, ccKeyDelim)) << c;
    // The classes come from one table, and '(' ends text but is neither a key delimiter nor a word
    // delimiter.
    EXPECT_FALSE(Is('(', ccKeyDelim));
    EXPECT_TRUE(Is('(', ccTextDelim));
    EXPECT_FALSE(Is('(', ccWordDelim));
    for (char c : std::string("azAZ09_$")) EXPECT_TRUE(IsNameChar(c)) << c;
    // Only ASCII letters, digits, '_' and '$' make names, and a high byte does not.
    for (char c : std::string("-.'\" \xE9")) EXPECT_FALSE(IsNameChar(c)) << c;
}

TEST(SqlScannerWords, Helpers)
{
    using namespace sqlscan;
    // The position is 1-based, and case is ignored. What follows the word decides: a blank or ';'
    // accepts it, while a name character or ')' refuses it. The character before it is not
    // checked, as "XTERM;" shows.
    EXPECT_TRUE(KeywordAt("SET", "set term", 1));
    EXPECT_FALSE(KeywordAt("SET", "SETTINGS", 1));
    EXPECT_FALSE(KeywordAt("END", "END)", 1));
    EXPECT_TRUE(KeywordAt("TERM", "XTERM;", 2));
    EXPECT_FALSE(KeywordAt(";", "[", 1));

    std::size_t after = 0;
    // Blanks and both comment kinds are skipped, and the word comes back upper-cased. Here
    // "select" starts at offset 17, so after is set to 23, just past it.
    EXPECT_EQ(FirstWord("  /* c */ -- d\n  select 1", &after), "SELECT");
    EXPECT_EQ(after, 23u);
    // A string standing first gives an empty word, not the word after it.
    EXPECT_EQ(FirstWord("'x' select"), "");

    // Only the last "as", at offset 31, is code. The quoted, double-quoted and commented ones are
    // skipped, and a_as is a single name.
    EXPECT_EQ(FindCodeWord("select 'as' \"AS\" /* as */ a_as as", "AS"), 31u);
    EXPECT_EQ(FindCodeWord("select q'{ as }' x", "AS"), std::string_view::npos);
    EXPECT_EQ(FindCodeWord("WHERE", "WHERE"), 0u);

    EXPECT_TRUE(ContainsQString("select q'{a}' from t"));
    // Only a q in code and standing alone counts, so q's inside strings, inside comments or after
    // a name character do not.
    EXPECT_FALSE(ContainsQString("select 'q''{a}' /* q'{ */ from t"));
    EXPECT_FALSE(ContainsQString("select aq'{a' from t"));

    EXPECT_TRUE(IsBlankOrComment("  -- x\n /* y */ "));
    EXPECT_FALSE(IsBlankOrComment(" -- x\n z"));
}

}  // namespace
