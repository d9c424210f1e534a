// The scan: where statements begin and end, comments and strings, SET TERM,
// the end of the script, and the word-level helpers.

#include "RepairScriptText.h"
#include "ScriptParserTestSupport.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace parsertest;

namespace {

// Shared repair-script text; the first test below parses it as one statement and compares its
// lines by index.
const std::vector<std::string>& RepairScript = testenv::kRepairScriptText;

// The whole script must come out as a single trigger statement, and cutting that statement from
// the lines must give back its source lines byte for byte.
TEST(ScriptParserRepairScript, IsOneTriggerStatementWithItsLinesUnchanged)
{
    // The slice built below reaches index 26, so a shorter text would read past the end instead of
    // failing cleanly.
    ASSERT_EQ(RepairScript.size(), 31u);
    const TLineList lines(RepairScript);
    TScriptParser parser;
    const TParsed r = Parse(parser, lines);
    ASSERT_EQ(r.Full, std::vector<std::string>{"(1,4)-(3,26) skCreate okTrigger 'TRIG_ONCONNECT'"});
    EXPECT_EQ(r.Terminator, ";");

    TLineList text;
    ExtractStatementText(lines, r.Map[0].StartPos, r.Map[0].EndPos, text);
    const std::vector<std::string> expected(RepairScript.begin() + 4, RepairScript.begin() + 27);
    EXPECT_EQ(text.Lines(), expected);
    EXPECT_FALSE(parser.BlockPending());
    // With no CONNECT in the script, the parser keeps no database name.
    EXPECT_EQ(parser.CurrentDatabase(), "");
}

// One row of the scan table: input lines plus the map, texts and terminator the parse must
// produce. Fields with defaults may be left off the end of a row.
struct TScanCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<std::string> Expected = {};  // Full() of each statement
    std::vector<std::string> Texts = {};     // checked when not empty
    // The terminator string after parsing. ParseScript updates it in place, so a SET TERM in the
    // script changes it.
    std::string TerminatorAfter = ";";
    // Passed to ParseScript as its close-last flag. When false, an unterminated final statement
    // keeps end position (0,0), as the left-open rows show.
    bool CloseLast = true;
    // The terminator the caller hands in before the first line is read.
    std::string Terminator = ";";
};

// Lets gtest print a failing parameter by its name rather than dumping the struct's bytes.
void PrintTo(const TScanCase& c, std::ostream* os) { *os << c.Name; }

// Worked example for reading rows: "SELECT 1 FROM T;" has its last text character at column 15
// (the ';' is column 16), hence "(1,0)-(15,0)". A terminator counts only when followed by a blank
// or the line end, which is why the glued INSERTs form one statement.
const TScanCase ScanCases[] = {
    {"select", {"SELECT 1 FROM T;"}, {"(1,0)-(15,0) skUnknown okNone ''"}, {"SELECT 1 FROM T"}},
    {"inserts_glued_are_one",
     {"INSERT INTO T VALUES (1);INSERT INTO T VALUES (2);"},
     {"(1,0)-(49,0) skDML okNone ''"},
     {"INSERT INTO T VALUES (1);INSERT INTO T VALUES (2)"}},
    {"inserts_with_blank_are_two",
     {"INSERT INTO T VALUES (1); INSERT INTO T VALUES (2);"},
     {"(1,0)-(24,0) skDML okNone ''", "(27,0)-(50,0) skDML okNone ''"},
     {"INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)"}},
    {"block_comment_before", {"/* x */ SELECT 1 FROM T;"}, {"(9,0)-(23,0) skUnknown okNone ''"}, {"SELECT 1 FROM T"}},
    {"line_comment_before", {"-- note; here", "SELECT 1 FROM T;"}, {"(1,1)-(15,1) skUnknown okNone ''"}},
    {"comments_do_not_nest", {"/* one /* two */ SELECT 1 FROM T;"}, {"(18,0)-(32,0) skUnknown okNone ''"}},
    {"line_comment_inside_hides_terminator",
     {"SELECT 1 -- a; b", "FROM T;"},
     {"(1,0)-(6,1) skUnknown okNone ''"},
     {"SELECT 1 -- a; b\nFROM T"}},
    {"block_comment_inside_across_lines",
     {"SELECT /* a;", "b; */ 1 FROM T;"},
     {"(1,0)-(14,1) skUnknown okNone ''"},
     {"SELECT /* a;\nb; */ 1 FROM T"}},
    {"string_across_lines", {"INSERT INTO T VALUES ('a;", "b;c');"}, {"(1,0)-(5,1) skDML okNone ''"}},
    {"doubled_quote_stays_in_string",
     {"INSERT INTO T VALUES ('it''s;');", "SELECT 2 FROM T;"},
     {"(1,0)-(31,0) skDML okNone ''", "(1,1)-(15,1) skUnknown okNone ''"}},
    {"quoted_identifier", {"SELECT \"A;B\" FROM T;"}, {"(1,0)-(19,0) skUnknown okNone ''"}},
    {"quoted_identifier_across_lines", {"SELECT \"A;", "B\" FROM T;"}, {"(1,0)-(9,1) skUnknown okNone ''"}},
    {"lone_dash_or_slash_is_malformed",
     {"- 1;", "/ 2;"},
     {"(1,0)-(3,0) skMalformed okNone ''", "(1,1)-(3,1) skMalformed okNone ''"}},
    {"unterminated_malformed_stays_malformed", {"SELECT 1 FROM T;", "/ 2"},
     {"(1,0)-(15,0) skUnknown okNone ''", "(1,1)-(3,1) skMalformed okNone ''"}},
    {"comment_end_split_over_lines_does_not_close",
     {"/* a *", "/ SELECT 1;", "*/ SELECT 2;"},
     {"(4,2)-(11,2) skUnknown okNone ''"}},
    {"comment_opener_star_does_not_close_it",
     {"/*/ SELECT 1; */ SELECT 2;"},
     {"(18,0)-(25,0) skUnknown okNone ''"}},
    {"terminator_glued_to_next_word_is_text",
     {"SELECT 'x' FROM T;X", "SELECT 2 FROM T;"},
     {"(1,0)-(15,1) skUnknown okNone ''"}},
    {"bracket_is_not_a_terminator", {"SELECT A[ 1] FROM T;"}, {"(1,0)-(19,0) skUnknown okNone ''"}},
    {"terminator_in_column_one", {"SELECT 1", "FROM T", ";"}, {"(1,0)-(6,1) skUnknown okNone ''"}},
    {"terminator_in_column_one_after_empty_lines",
     {"SELECT 1", "FROM T", "", "", ";", "SELECT 2 FROM T;"},
     {"(1,0)-(6,1) skUnknown okNone ''", "(1,5)-(15,5) skUnknown okNone ''"},
     {"SELECT 1\nFROM T", "SELECT 2 FROM T"}},
    {"no_terminator_at_all", {"SELECT 1", "FROM T"}, {"(1,0)-(6,1) skUnknown okNone ''"}, {"SELECT 1\nFROM T"}},
    {"closed_at_empty_last_line", {"SELECT 1", ""}, {"(1,0)-(0,1) skUnknown okNone ''"}, {"SELECT 1\n"}},
    {"only_blanks_comments_and_terminators",
     {"", "  \t", "-- x;", "/* y */ ;;; ,^", "/*", "SELECT 1;", "*/"},
     {}},
    {"set_other_than_term", {"SET SQL DIALECT 3;"}, {"(1,0)-(17,0) skSet okNone ''"}},
    {"set_generator_is_not_set_term",
     {"SET GENERATOR G TO 5;", "SELECT 1 FROM T;"},
     {"(1,0)-(20,0) skSetGenerator okGenerator 'G'", "(1,1)-(15,1) skUnknown okNone ''"}},
    {"set_term_procedure_body",
     {"SET TERM ^ ;", "CREATE PROCEDURE P AS", "BEGIN", "  X = 1;", "END ^", "SET TERM ; ^"},
     {"(1,1)-(4,4) skCreate okProcedure 'P'"},
     {"CREATE PROCEDURE P AS\nBEGIN\n  X = 1;\nEND "}},
    {"set_term_new_terminator_on_next_line",
     {"SET TERM ^", ";", "SELECT 1 FROM T^"},
     {"(1,2)-(15,2) skUnknown okNone ''"},
     {},
     "^"},
    {"set_term_two_characters_lower_case",
     {"set term !! ;", "select 1 from t !! select 2 from t!!"},
     {"(1,1)-(16,1) skUnknown okNone ''", "(20,1)-(34,1) skUnknown okNone ''"},
     {},
     "!!"},
    {"two_character_terminator_needs_both",
     {"SET TERM !! ;", "SELECT 1 ! 2 FROM T !!"},
     {"(1,1)-(20,1) skUnknown okNone ''"},
     {},
     "!!"},
    {"terminator_case_folds_letters_only",
     {"SET TERM !! ;", "SELECT AA FROM T !!"},
     {"(1,1)-(17,1) skUnknown okNone ''"},
     {},
     "!!"},
    // The delimiter after TERM begins the new terminator.
    {"set_term_glued_takes_the_delimiter",
     {"SET TERM^ ;", "SELECT 1,2 FROM T^"},
     {"(1,1)-(17,1) skUnknown okNone ''"},
     {},
     "^"},
    // Firebird 3 q-strings: the terminator and quotes inside are text.
    {"q_string_braces_hides_terminator_and_quote",
     {"INSERT INTO T VALUES (q'{it''s; fine}');", "SELECT 1 FROM T;"},
     {"(1,0)-(39,0) skDML okNone ''", "(1,1)-(15,1) skUnknown okNone ''"},
     {},
     ";"},
    {"q_string_parens_with_quotes_inside",
     {"select q'(a;b'c\"d)' from rdb$database;", "select 2 from rdb$database;"},
     {"(1,0)-(37,0) skUnknown okNone ''", "(1,1)-(26,1) skUnknown okNone ''"},
     {},
     ";"},
    {"q_string_angle_and_repeated_character",
     {"select q'<a;b'c\"d>', Q'!x;y!' from t;", "select 2 from t;"},
     {"(1,0)-(36,0) skUnknown okNone ''", "(1,1)-(15,1) skUnknown okNone ''"},
     {},
     ";"},
    {"q_string_across_lines",
     {"insert into t values (q'[a;", "b;]');", "select 2 from t;"},
     {"(1,0)-(5,1) skDML okNone ''", "(1,2)-(15,2) skUnknown okNone ''"},
     {},
     ";"},
    // A q after a name character is part of that name: 'x' is a plain string.
    {"q_inside_a_name_starts_no_q_string",
     {"select aq'{;' from t;", "select 2 from t;"},
     {"(1,0)-(20,0) skUnknown okNone ''", "(1,1)-(15,1) skUnknown okNone ''"},
     {},
     ";"},
    // TERM counts only as the word right after SET.
    {"generator_named_term_is_no_set_term",
     {"SET GENERATOR TERM TO 5;", "SELECT 1 FROM T;"},
     {"(1,0)-(23,0) skSetGenerator okGenerator 'TERM'", "(1,1)-(15,1) skUnknown okNone ''"},
     {},
     ";"},
    {"set_term_after_comments",
     {"-- c0", "set -- c1", "term /* c2 */", "^ -- c3", ";", "select 1 from rdb$database^"},
     {"(1,5)-(26,5) skUnknown okNone ''"},
     {},
     "^"},
    {"terminator_given_by_caller", {"SELECT 1; SELECT 2 FROM T^"}, {"(1,0)-(25,0) skUnknown okNone ''"}, {}, "^", true,
     "^"},
    {"unterminated_set_term_closed",
     {"SELECT 1 FROM T;", "SET TERM ^"},
     {"(1,0)-(15,0) skUnknown okNone ''", "(1,1)-(10,1) skSet okNone ''"}},
    {"unterminated_set_term_left_open",
     {"SELECT 1 FROM T;", "SET TERM ^"},
     {"(1,0)-(15,0) skUnknown okNone ''", "(1,1)-(0,0) skSet okNone ''"},
     {},
     ";",
     false},
    {"unterminated_last_statement_closed",
     {"SELECT 1 FROM T;", "COMMIT"},
     {"(1,0)-(15,0) skUnknown okNone ''", "(1,1)-(6,1) skCommit okDatabase ''"}},
    {"unterminated_last_statement_left_open",
     {"SELECT 1 FROM T;", "COMMIT"},
     {"(1,0)-(15,0) skUnknown okNone ''", "(1,1)-(0,0) skUnknown okNone ''"},
     {"SELECT 1 FROM T", "COMMIT"},
     ";",
     false},
};

class ScriptParserScan : public testing::TestWithParam<TScanCase> {};

// Each row is parsed twice, once as the row asks and once with the last statement left open. The
// second parse tells whether the end of the lines was what closed the first parse's last
// statement.
TEST_P(ScriptParserScan, GivesTheExpectedMap)
{
    const TScanCase& c = GetParam();
    const TLineList lines(c.Lines);
    TScriptParser parser;
    const TParsed r = Parse(parser, lines, c.Terminator, c.CloseLast);
    // Read straight after the first parse, before anything else can touch the parser's state.
    const bool closedAtEnd = parser.ClosedAtEnd();
    EXPECT_EQ(r.Full, c.Expected);
    if (!c.Texts.empty()) {
        EXPECT_EQ(r.Texts, c.Texts);
    }
    EXPECT_EQ(r.Terminator, c.TerminatorAfter);
    // No row leaves a block half read once the parse returns.
    EXPECT_FALSE(parser.BlockPending());
    // Whether the end of the lines closed a statement is what a parse that
    // leaves it open shows: its last statement without an end.
    TScriptParser open;
    const TParsed o = Parse(open, lines, c.Terminator, false);
    // An open last statement shows as an end column of 0, which is how the left-open rows print
    // "(0,0)".
    const bool leftOpen = !o.Map.empty() && o.Map.back().EndPos.Col == 0;
    // ClosedAtEnd must be set exactly when closing was asked for and the lines ran out inside a
    // statement. For example, "select" ends at (15,0) on its own terminator, so it is false there.
    EXPECT_EQ(closedAtEnd, c.CloseLast && leftOpen);
    // With close-last off, the end of the lines never counts as a close.
    EXPECT_FALSE(open.ClosedAtEnd());
}

// gtest builds the test names from Name, so every Name must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptParserScan, testing::ValuesIn(ScanCases),
                         [](const testing::TestParamInfo<TScanCase>& info) { return std::string(info.param.Name); });

// The parser and the map are reused for a second script. Neither the earlier statements nor the
// earlier database may leak into the new result.
TEST(ScriptParserMap, ReusedMapKeepsNothingOfTheEarlierParse)
{
    TScriptParser parser;
    TScriptMap map;
    std::string term = ";";
    const TLineList first{"CONNECT 'a.fdb';", "CREATE TABLE T (A INTEGER);", "DROP TABLE T;", "DROP TABLE U;"};
    // The CONNECT statement sets the parser's current database from its quoted name.
    parser.ParseScript(first, term, map, true);
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(parser.CurrentDatabase(), "a.fdb");

    const TLineList second{"SELECT 1 FROM T; COMMIT;"};
    parser.ParseScript(second, term, map, true);
    // Two entries, not six: ParseScript clears the map it is given rather than appending to it.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(Full(map[0]), "(1,0)-(15,0) skUnknown okNone ''");
    EXPECT_EQ(Full(map[1]), "(18,0)-(23,0) skCommit okDatabase ''");  // current database emptied
    // The parser keeps a pointer to the last list it parsed, so that list must outlive any later
    // lookup through the parser.
    EXPECT_EQ(parser.ScriptLines(), &second);
}

TEST(ScriptParserMap, GrowsPastItsInitialCapacity)
{
    // 3 lines give the minimal capacity of 3; 200 statements make it grow
    // through all three step sizes.
    std::string line;
    // The blank after each terminator matters: a terminator glued to the next word is text and
    // would merge all 200 selects into one statement.
    for (int i = 0; i < 200; ++i) line += "SELECT " + std::to_string(i) + " FROM T; ";
    // The two empty lines bring the list to three lines without adding statements.
    const TLineList lines{line, "", ""};
    TScriptParser parser;
    const TParsed r = Parse(parser, lines);
    ASSERT_EQ(r.Map.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(r.Texts[i], "SELECT " + std::to_string(i) + " FROM T");
}

// A quoted name that continues on the next line cannot be taken as a name.
TEST(ScriptParserFailure, BrokenQuotedNameRaisesAndKeepsWhatWasFound)
{
    const TLineList lines{"SELECT 1 FROM T;", "CREATE TABLE \"My", "Table\" (A INTEGER);", "SELECT 2 FROM T;"};
    // The failure must look the same whether or not the last statement is closed at the end.
    for (bool closeLast : {true, false}) {
        TScriptParser parser;
        TScriptMap map(10);
        std::string term = ";";
        try {
            parser.ParseScript(lines, term, map, closeLast);
            // ADD_FAILURE rather than FAIL, so the checks on the map below still run when no
            // exception comes.
            ADD_FAILURE() << "no exception";
        } catch (const EScriptSyntaxError& e) {
            EXPECT_EQ(e.Message(), "Can't find end token");
            EXPECT_EQ(e.Line, 2);
        }
        // The map keeps the finished SELECT plus the entry the CREATE TABLE had started when the
        // parse stopped.
        ASSERT_EQ(map.size(), 2u) << closeLast;
        EXPECT_EQ(Full(map[0]), "(1,0)-(15,0) skUnknown okNone ''");
        EXPECT_EQ(map[1].StartPos, (TTextPos{1, 1}));
        EXPECT_FALSE(parser.BlockPending());
    }
}

// A SET TERM must leave one non-empty word as the new terminator; otherwise the
// parse fails naming the line, and nothing after it is taken for statements.
struct TSetTermFailure {
    const char* Name;
    std::vector<std::string> Lines;
    const char* Terminator;
    // The 1-based line the error must name. It is the line where the missing or extra word was
    // found, which may be after the SET TERM itself.
    std::int32_t Line;
    const char* MessagePart;
};

void PrintTo(const TSetTermFailure& c, std::ostream* os) { *os << c.Name; }

class ScriptParserSetTermFailure : public testing::TestWithParam<TSetTermFailure> {};

TEST_P(ScriptParserSetTermFailure, RefusesTheScriptNamingTheLine)
{
    const TSetTermFailure& c = GetParam();
    const TLineList lines(c.Lines);
    TScriptParser parser;
    TScriptMap map;
    // Passed by reference to ParseScript; the check after the catch shows a failed SET TERM leaves
    // it untouched.
    std::string term = c.Terminator;
    try {
        parser.ParseScript(lines, term, map, true);
        ADD_FAILURE() << "no exception";
    } catch (const EScriptSyntaxError& e) {
        EXPECT_EQ(e.Line, c.Line);
        // The message must carry the same 1-based line as the exception's Line field, written as
        // "Line N: ".
        EXPECT_NE(e.Message().find("Line " + std::to_string(c.Line) + ": "), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(c.MessagePart), std::string::npos) << e.Message();
    }
    EXPECT_EQ(term, c.Terminator) << "the terminator is not changed";
    for (const TStatementDesc& d : map) {
        const std::int32_t start = d.StartPos.Line;  // a packed field: copied, not bound
        EXPECT_LT(start, c.Line - 1) << "nothing after the SET TERM";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptParserSetTermFailure,
    testing::Values(
        // Used to swallow the next statement into the terminator "select...".
        TSetTermFailure{"empty_glued", {"set term;", "delete from t;", "commit;"}, ";", 1, "needs a new terminator"},
        TSetTermFailure{"empty_on_next_line", {"select 1 from t;", "SET TERM", ";"}, ";", 3, "needs a new terminator"},
        // "^" is already the terminator: it ends the SET TERM at once.
        TSetTermFailure{"current_terminator_again", {"SET TERM ^;", "select 1 from t^"}, "^", 1,
                        "needs a new terminator"},
        TSetTermFailure{"two_words", {"SET TERM ^ x;", "select 1 from t^"}, ";", 1, "one word"},
        TSetTermFailure{"two_words_over_lines", {"SET TERM !!", "x ;"}, ";", 2, "one word"}),
    [](const testing::TestParamInfo<TSetTermFailure>& info) { return std::string(info.param.Name); });

TEST(ScriptParserFailure, LineTooLongForAColumnIsRefusedWithItsNumberAndLength)
{
    const TLineList lines{"SELECT 1 FROM T;", "SELECT '" + std::string(70000, 'x') + "' FROM T;"};
    TScriptParser parser;
    TScriptMap map(5);
    std::string term = ";";
    try {
        parser.ParseScript(lines, term, map, true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("Line 2 "), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("70017"), std::string::npos) << e.Message();
    }
    // Even the valid first line produced no entry, so nothing of the map survives the refusal.
    EXPECT_TRUE(map.empty());
}

TEST(ScriptParserFailure, LineOfExactlyTheColumnLimitIsParsed)
{
    // 17 fixed characters plus 65518 x's give exactly 65535, the largest value of the 16-bit
    // column that the TokenText test casts to.
    const std::string big = "SELECT '" + std::string(65535 - 17, 'x') + "' FROM T;";
    ASSERT_EQ(big.size(), 65535u);
    const TLineList lines{big, "SELECT 2 FROM T;"};
    TScriptParser parser;
    const TParsed r = Parse(parser, lines);
    ASSERT_EQ(r.Full.size(), 2u);
    // The terminator sits at column 65535, so the statement text ends at 65534.
    EXPECT_EQ(r.Full[0], "(1,0)-(65534,0) skUnknown okNone ''");
    EXPECT_EQ(r.Texts[0], big.substr(0, 65534));
}

// ---- word-level helpers ----

struct TKeywordCase {
    const char* Keyword;
    const char* Line;
    int Col;
    bool Expected;
};

// KeywordAt takes a 1-based column. A match needs the word followed by a delimiter or the line
// end: blank, tab, ',', ';', '^', '-' and '/' qualify, while '(' and ')' do not. The character
// before the column is not examined ("XTERM;" at 2). An upper-case keyword matches any case ("END"
// in "eNd"), but lower-case "go" matches only "go". An empty keyword is true at a delimiter and
// false inside a word.
TEST(ScriptParserKeywordAt, Table)
{
    const TKeywordCase cases[] = {
        {"SET", "set term", 1, true},      {"SET", "SETTINGS", 1, false},  {"END", "END)", 1, false},
        {"TERM", "XTERM;", 2, true},       {"END", "END;", 1, true},       {"END", "eNd", 1, true},
        {"TABLE", "TABLE(", 1, false},     {"TABLE", "TABLE,X", 1, true},  {"TABLE", "TABLE^", 1, true},
        {"TABLE", "TABLE-", 1, true},      {"TABLE", "TABLE/", 1, true},   {"TABLE", "TABLE\tT", 1, true},
        {"SET", "SE", 1, false},           {"SET", "SET", 2, false},       {"X", "abc", 0, false},
        {"X", "x", 2, false},              {"", "a b", 2, true},           {"", "ab", 1, false},
        {"", ";", 1, true},                {";", "[ x", 1, false},         {"^", "~ x", 1, false},
        {"!!", "AA B", 1, false},          {"go", "GO", 1, false},         {"go", "go", 1, true},
        {"!!", "!!", 1, true},             {"!!", "!", 1, false},
    };
    for (const TKeywordCase& c : cases)
        EXPECT_EQ(TScriptParser::KeywordAt(c.Keyword, c.Line, c.Col), c.Expected)
            << "'" << c.Keyword << "' in '" << c.Line << "' at " << c.Col;
}

// From and Limit bound the search. Expected is the start of the next word, with (0,0) meaning
// none.
struct TNextTokenCase {
    std::vector<std::string> Lines;
    TTextPos From;
    TTextPos Limit;
    TTextPos Expected;
};

// NextToken skips the rest of the word at From, then blanks, comments and empty lines, and returns
// where the next word begins if that is before Limit. For example, from column 1 of "CREATE TABLE
// ..." it returns (8,0), the T of TABLE.
TEST(ScriptParserNextToken, Table)
{
    const TNextTokenCase cases[] = {
        {{"CREATE TABLE T (A INTEGER)"}, {1, 0}, {26, 0}, {8, 0}},
        {{"CREATE TABLE T (A INTEGER)"}, {14, 0}, {26, 0}, {16, 0}},
        // The last word before the limit has no next word, even if a
        // statement follows on the same line.
        {{"SELECT A FROM T; SELECT B FROM U;"}, {15, 0}, {15, 0}, {0, 0}},
        {{"SELECT A FROM T; SELECT B FROM U;"}, {15, 0}, {33, 0}, {18, 0}},
        {{"SELECT 'a b' FROM T"}, {8, 0}, {19, 0}, {14, 0}},
        {{"SELECT \"x"}, {8, 0}, {9, 0}, {0, 0}},  // unclosed quote runs to the line end
        {{"A -- x y", "/* c", "d */ B"}, {1, 0}, {6, 2}, {6, 2}},
        {{"A", "", "  B"}, {1, 0}, {3, 2}, {3, 2}},
        {{"A;B"}, {1, 0}, {3, 0}, {3, 0}},
        {{"A-B/C"}, {1, 0}, {5, 0}, {3, 0}},
        {{"A - / B"}, {1, 0}, {7, 0}, {7, 0}},
        {{"A /*/ B */ C"}, {1, 0}, {12, 0}, {12, 0}},
        {{"A /* B"}, {1, 0}, {6, 0}, {0, 0}},
        {{"A -", "-B"}, {1, 0}, {2, 1}, {2, 1}},  // "-" at a line end is no comment
        {{"A B"}, {1, 0}, {2, 0}, {0, 0}},         // limit stops before B
        {{"A", "B"}, {1, 0}, {0, 1}, {0, 0}},      // limit column 0: nothing on its line
        {{"A  "}, {9, 0}, {3, 0}, {0, 0}},         // from beyond the line end
        {{"A", "B"}, {5, 0}, {1, 1}, {1, 1}},
        // Stale or missing positions answer "none".
        {{"A B"}, {0, 0}, {3, 0}, {0, 0}},
        {{"A B"}, {1, 7}, {3, 9}, {0, 0}},
        {{"A B"}, {1, -1}, {3, 0}, {0, 0}},
        {{"A B"}, {1, 0}, {3, -1}, {0, 0}},
        {{"A B", "C"}, {1, 0}, {200, 50}, {3, 0}},  // a limit past the lines is the end
    };
    for (const TNextTokenCase& c : cases) {
        const TLineList lines(c.Lines);
        TScriptParser parser;
        // The lines are set directly instead of through a parse. They stay alive for the whole
        // iteration in which NextToken reads them.
        parser.SetScriptLines(&lines);
        EXPECT_EQ(Pos(parser.NextToken(c.From, c.Limit)), Pos(c.Expected))
            << c.Lines[0] << " from " << Pos(c.From) << " limit " << Pos(c.Limit);
    }
}

TEST(ScriptParserTokenText, Table)
{
    // One line holding every token shape under test, plus an empty second line; the lone quote at
    // column 62 has no closing quote on either line.
    const TLineList lines{"'abc' 'it''s' VARCHAR(20) C:\\data\\base.fdb A-B C/D \"My Name\" '", ""};
    TScriptParser parser;
    parser.SetScriptLines(&lines);
    const struct {
        int Col;
        const char* Expected;
    } cases[] = {{1, "abc"},  {7, "it"}, {15, "VARCHAR"}, {23, "20)"}, {27, "C:\\data\\base.fdb"},
                 {44, "A"},   {46, "B"}, {48, "C"},       {52, "My Name"}, {200, ""}};
    // Col is 16-bit, so the int column from the table is narrowed explicitly.
    for (const auto& c : cases) EXPECT_EQ(parser.TokenText(TTextPos{static_cast<std::uint16_t>(c.Col), 0}), c.Expected) << c.Col;

    // Column 0, a line past the end and an empty line all answer an empty string rather than
    // throwing.
    EXPECT_EQ(parser.TokenText(TTextPos{0, 0}), "");
    EXPECT_EQ(parser.TokenText(TTextPos{1, 1}), "");
    EXPECT_EQ(parser.TokenText(TTextPos{1, 5}), "");
    try {
        (void)parser.TokenText(TTextPos{62, 0});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can't find end token");
    }
}

// A parser that was never given lines answers every lookup with "none" or empty instead of
// reading.
TEST(ScriptParserWithoutLines, ReadsNothing)
{
    TScriptParser parser;
    EXPECT_EQ(parser.ScriptLines(), nullptr);
    EXPECT_EQ(parser.NextToken({1, 0}, {10, 0}).Col, 0);
    EXPECT_EQ(parser.TokenText({1, 0}), "");
    EXPECT_EQ(parser.ObjectKindAt({1, 0}), TObjectKind::okNone);
    TStatementDesc desc;
    // Stale positions and a stale name: ClassifyStatement must overwrite them, not keep them.
    desc.StartPos = {1, 0};
    desc.EndPos = {10, 0};
    desc.ObjectName = "stale";
    // It still reports true and resets the description to unknown kind, no object and an empty
    // name.
    EXPECT_TRUE(parser.ClassifyStatement(desc, true));
    EXPECT_EQ(Kinds(desc), "skUnknown okNone ''");
}

}  // namespace
