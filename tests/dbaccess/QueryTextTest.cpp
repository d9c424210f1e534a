// How the statement component reads its text: parameter markers and the
// data-definition classification.
#include "dbaccess/DbError.h"
#include "dbaccess/Query.h"

#include "base/SqlScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each case gives a text, the marker names ScanParams must return, and the text it must write
// back. An unquoted name after ":" or "?" is upper-cased and a quoted one keeps its case. A bare
// "?" gives an empty name. Every marker outside strings, q-strings, quoted identifiers and
// comments becomes a plain "?". In the execute block case only the marker in the parameter header
// is replaced, so ":x" and ":z" in the body stay as written.
TEST(QueryText, ParameterMarkers)
{
    // Names are listed once per occurrence, so ":a, :a" expects {"A", "A"}; merging repeats is
    // left to the query itself.
    struct Case {
        const char* text;
        std::vector<std::string> names;
        const char* sent;
    } cases[] = {
        {"select * from t", {}, "select * from t"},
        {"insert into t values (:a, :Bc_1)", {"A", "BC_1"}, "insert into t values (?, ?)"},
        {"update t set x = ?name where id = ?", {"NAME", ""}, "update t set x = ? where id = ?"},
        {"select ? , ?, :x from rdb$database", {"", "", "X"}, "select ? , ?, ? from rdb$database"},
        {"select ':a', \"col:b\" from t where c = :c", {"C"}, "select ':a', \"col:b\" from t where c = ?"},
        {"select 'it''s :no' from t where x=:yes", {"YES"}, "select 'it''s :no' from t where x=?"},
        {"select 1 -- :comment ?\r\nfrom t where a=:a", {"A"}, "select 1 -- :comment ?\r\nfrom t where a=?"},
        {"select /* :x ? */ :y from t", {"Y"}, "select /* :x ? */ ? from t"},
        {"select :\"MixedCase\" from t", {"MixedCase"}, "select ? from t"},
        {"insert into t values (:H0_10, :h10_0)", {"H0_10", "H10_0"}, "insert into t values (?, ?)"},
        {"select :a, :a from t", {"A", "A"}, "select ?, ? from t"},
        {"select '/* not a comment', :p from t", {"P"}, "select '/* not a comment', ? from t"},
        {"select 1 from t /* unterminated :x", {}, "select 1 from t /* unterminated :x"},
        // q-strings hide markers and quotes; an apostrophe in a comment opens no string.
        {"select q'{it's :no ?}', :yes from t", {"YES"}, "select q'{it's :no ?}', ? from t"},
        {"select Q'!:no!' from t where a = ?", {""}, "select Q'!:no!' from t where a = ?"},
        {"select 1 -- don't\r\nfrom t where a = :a", {"A"}, "select 1 -- don't\r\nfrom t where a = ?"},
        {"select /* it's */ :b from t", {"B"}, "select /* it's */ ? from t"},
        {"execute block (x int = :x) returns (y int) as declare z int; begin y = :x + :z; suspend; end",
         {"X"}, "execute block (x int = ?) returns (y int) as declare z int; begin y = :x + :z; suspend; end"},
    };
    for (const Case& c : cases) {
        std::string sent;
        // ScanParams returns the names and fills the outgoing text through its second argument;
        // streaming the input after each check makes a failing row name itself.
        EXPECT_EQ(TQuery::ScanParams(c.text, sent), c.names) << c.text;
        EXPECT_EQ(sent, c.sent) << c.text;
    }
}

// None of these colons starts a usable name: a bare colon, a colon at the end of the text, an
// empty or unclosed quoted name, and the ":=" in "a:=1". Each must raise EDbClientError with
// exactly this message.
TEST(QueryText, ColonWithoutName)
{
    for (const char* text : {"select : from t", "select * from t where a = :", "select :\"\" from t",
                             "select :\"open from t", "select a:=1"}) {
        std::string sent;
        try {
            TQuery::ScanParams(text, sent);
            // Reached only when ScanParams returned normally, which counts as a failure.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EDbClientError& e) {
            EXPECT_EQ(e.Message(), "Parameter name expected") << text;
        }
    }
}

// The cases require that the first word after whitespace and comments decides: CREATE, ALTER,
// DROP, RECREATE, DECLARE, GRANT, REVOKE and COMMENT count, and SET counts only when the next word
// is exactly GENERATOR. The word must end at a non-name character, so "CREATEX" and "CREATE_T" are
// not data definition, while "CREATE;", "CREATE(" and a bare "CREATE" are. Empty or blank text, a
// quoted string, and a keyword that appears only inside a comment do not count.
TEST(QueryText, DataDefinitionClassification)
{
    struct Case {
        const char* text;
        bool ddl;
    } cases[] = {
        {"CREATE TABLE T (A INT)", true},
        {"create trigger x for t as begin end", true},
        {"Alter table t add b int", true},
        {"DROP TABLE T", true},
        {"RECREATE VIEW V AS SELECT 1 FROM RDB$DATABASE", true},
        {"DECLARE EXTERNAL FUNCTION F", true},
        {"GRANT SELECT ON T TO PUBLIC", true},
        {"REVOKE ALL ON T FROM PUBLIC", true},
        {"COMMENT ON TABLE T IS 'x'", true},
        {"SET GENERATOR G TO 5", true},
        {"set  \r\n generator g to 5", true},
        {"SET /* c */ GENERATOR G TO 5", true},
        {"  \r\n\t-- leading comment\r\n/* block */ CREATE DOMAIN D INT", true},
        {"CREATE", true},
        {"CREATE;", true},
        {"CREATE(", true},
        {"CREATEX TABLE T", false},
        {"CREATE_T", false},
        {"SET STATISTICS INDEX I", false},
        {"SET GENERATORS", false},
        {"SET", false},
        {"SELECT * FROM T", false},
        {"MERGE INTO T USING S ON 1=1 WHEN MATCHED THEN DELETE", false},
        {"UPDATE T SET A = 1", false},
        {"DELETE FROM T", false},
        {"INSERT INTO T VALUES (1)", false},
        {"EXECUTE PROCEDURE P", false},
        {"EXECUTE BLOCK AS BEGIN END", false},
        {"-- CREATE in a comment\r\nSELECT 1 FROM RDB$DATABASE", false},
        {"/* CREATE */ SELECT 1 FROM RDB$DATABASE", false},
        {"", false},
        {"   ", false},
        {"'CREATE'", false},
    };
    // The text is printed with each mismatch so the failing row can be identified.
    for (const Case& c : cases) EXPECT_EQ(TQuery::IsDataDefinition(c.text), c.ddl) << c.text;
}

// Data-definition text is stored as written and never scanned for markers, so ":ANOBASE" and "?"
// in the trigger body create no parameters.
TEST(QueryText, DataDefinitionIsSentUnchanged)
{
    TQuery q;
    const std::string body =
        "CREATE TRIGGER TRIG_ONCONNECT ON CONNECT AS\r\nDECLARE VARIABLE ANOBASE INTEGER;\r\n"
        "BEGIN\r\n  SELECT 1 FROM RDB$DATABASE INTO :ANOBASE;\r\n  IF (? IS NULL) THEN EXIT;\r\nEND";
    q.SetSQL(body);
    EXPECT_TRUE(q.IsDDL());
    EXPECT_EQ(q.ParamCount(), 0);
    // The five CRLF breaks in the body split it into six entries of SQL().
    EXPECT_EQ(q.SQL().Count(), 6);
    // Not data definition: scanned, refused, and the earlier text stays.
    EXPECT_THROW(q.SetSQL("select : from t where 1=0"), EDbClientError);
    // The rejected SetSQL left both the classification and the earlier six lines in place; a text
    // that fails scanning replaces nothing.
    EXPECT_TRUE(q.IsDDL());
    EXPECT_EQ(q.SQL().Count(), 6);
}

// SetSQL joins the lines, ignores the marker in the comment line, and merges repeated names: ":a"
// occurs twice but is one parameter, so three parameters are listed in order of first appearance.
// FindParam matches names without regard to case, so "a" finds "A" and "C" finds the quoted "c".
TEST(QueryText, ParametersByPositionAndName)
{
    TQuery q;
    q.SetSQL(TLineList{"insert into t (a, b, c)", "values (:a, ?, :\"c\")", "-- :ignored", "returning :a"});
    ASSERT_EQ(q.ParamCount(), 3);  // a repeated name is one parameter
    EXPECT_EQ(q.Param(0).Name, "A");
    EXPECT_EQ(q.Param(1).Name, "");
    EXPECT_EQ(q.Param(2).Name, "c");
    EXPECT_EQ(q.FindParam("a"), &q.Param(0));
    EXPECT_EQ(q.FindParam("C"), &q.Param(2));
    EXPECT_EQ(q.FindParam("nope"), nullptr);
    // A parameter starts out null. Setting a value clears the flag, and SetParamNull sets it
    // again.
    EXPECT_TRUE(q.Param(0).IsNull);
    q.SetParamString(0, "x");
    EXPECT_FALSE(q.Param(0).IsNull);
    // The explicit length of 3 keeps the embedded NUL; constructing from a plain char pointer
    // would stop at it and give one byte.
    q.SetParamBlob(1, std::string("a\0b", 3));
    EXPECT_EQ(q.Param(1).SQLType, kSqlTypeBlob);
    EXPECT_EQ(q.Param(1).Bytes.size(), 3u);
    q.SetParamNull(0);
    EXPECT_TRUE(q.Param(0).IsNull);
    // Valid indexes run from 0 to ParamCount()-1. Both 3 and -1 throw instead of returning a
    // reference.
    EXPECT_THROW(q.Param(3), EDbClientError);
    EXPECT_THROW(q.Param(-1), EDbClientError);
}

// SetSQL's single pass finds what the separate scans find, failures included,
// over texts put together at random from the pieces that matter.
TEST(QueryText, OnePassAgreesWithTheSeparateScans)
{
    // The expected outcome, built from the separate scans, plus a flag telling whether ScanParams
    // threw.
    struct TReference {
        bool Threw = false;
        TQuery::TTextScan Scan;
    };
    const auto reference = [](const std::string& text) {
        TReference r;
        r.Scan.DDL = TQuery::IsDataDefinition(text);
        try {
            // Data-definition text bypasses ScanParams, so a stray colon inside it never throws
            // and no markers are recorded.
            if (r.Scan.DDL) r.Scan.Sent = text;
            else r.Scan.Markers = TQuery::ScanParams(text, r.Scan.Sent);
        } catch (const EDbClientError&) {
            r.Threw = true;
        }
        const std::string first = sqlscan::FirstWord(text);
        // A text may return rows when its first word is SELECT, WITH or EXECUTE, or when
        // FindCodeWord locates RETURNING in it.
        r.Scan.MayReturnRows = first == "SELECT" || first == "WITH" || first == "EXECUTE" ||
                               sqlscan::FindCodeWord(text, "RETURNING") != std::string::npos;
        // Of the text as written; SetSQL asks only when there are no markers,
        // and then it is the text sent.
        r.Scan.QString = sqlscan::ContainsQString(text);
        return r;
    };
    // The pieces cover the classification keywords, markers in every form including broken ones,
    // strings, q-strings, openers without closers, and name characters. Random joins therefore
    // produce unterminated comments, lone colons and keywords glued to other words.
    const char* const pieces[] = {
        "SET", "GENERATOR", "generator", "EXECUTE", "BLOCK", "AS", "as", "SELECT", "with", "CREATE", "Drop",
        "INSERT", "RETURNING", "returningx", "PROCEDURE", ":a", ":B1", "?", "?x", ":\"N m\"", ":\"", ":", "'x:y'",
        "'it''s ?'", "\"q:\"", "q'{a'b}'", "Q'!x!'", "q", "'", "--c :x\n", "-- ?", "/*c:?*/", "/*", "*/", " ", "  ",
        "\r\n", "\t", ";", "(", ")", ",", "=", "1", "ab", "x$", "_", "-", "/"};
    // A fixed seed makes every failing text reproduce on every run; the brackets in the messages
    // show leading and trailing blanks.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1);
    // Up to nine pieces per text; zero pieces gives the empty text.
    std::uniform_int_distribution<int> length(0, 9);
    for (int round = 0; round < 40000; ++round) {
        std::string text;
        const int n = length(random);
        for (int k = 0; k < n; ++k) {
            text += pieces[pick(random)];
            // A space follows only pieces at even k (0, 2, 4, …). A piece at odd k runs straight
            // into the next one, so ":a" followed by "ab" becomes ":aab".
            if (k % 2 == 0) text += ' ';
        }
        const TReference want = reference(text);
        TQuery::TTextScan got;
        bool threw = false;
        try {
            got = TQuery::ScanText(text);
        } catch (const EDbClientError& e) {
            threw = true;
            // When both scans fail, the one-pass scan must fail with the same message as
            // ScanParams.
            EXPECT_EQ(e.Message(), "Parameter name expected");
        }
        // ASSERT ends the test at the first disagreement, so only one failing text is reported.
        ASSERT_EQ(threw, want.Threw) << "[" << text << "]";
        // After a shared failure there is no scan result to compare.
        if (threw) continue;
        ASSERT_EQ(got.DDL, want.Scan.DDL) << "[" << text << "]";
        ASSERT_EQ(got.Markers, want.Scan.Markers) << "[" << text << "]";
        ASSERT_EQ(got.Sent, want.Scan.Sent) << "[" << text << "]";
        ASSERT_EQ(got.MayReturnRows, want.Scan.MayReturnRows) << "[" << text << "]";
        ASSERT_EQ(got.QString, want.Scan.QString) << "[" << text << "]";
    }
}

}  // namespace
