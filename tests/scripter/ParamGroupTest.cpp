// Parameterised groups: which statements qualify and how their block reads,
// then the proof that matters: every literal kind, assigned to every column
// type (by INSERT, UPDATE and a procedure's input), compared with it and
// computed with it, writes the same bytes and fails with the same report when
// sent as a parameter of a prepared block as when the plain statement runs on
// its own, in each connection character set and in dialect 1 (where the
// literal path is kept).

#include "RunnerTestDb.h"
#include "TestEnv.h"

#include "dbaccess/DbError.h"
#include "scripter/LiteralStatement.h"
#include "scripter/ScriptRunner.h"
#include "scripter/StatementGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks that the script runner's parameterised groups change nothing a script can observe. The
// first tests feed ParseLiteralStatement a table of statements: those that fit must yield a shape
// with a mark where each literal stood, plus the literals' kinds and values, made comparable by
// Readable and Describe. AddMember builds group members the way the runner does, so that
// ParamRunLength and ParamBlockText can be checked. The equality test then builds two TSide
// databases from one schema, one running scripts plainly and one grouping and parameterising. It
// runs every column-and-literal script on both, requiring equal failure reports and equal final
// row bytes.
const std::string kPassword = "masterkey";

// ---------------------------------------------------------------------------
// Which statements take parameters

struct TParseCase {
    const char* Text;
    // The verdict expected from ParseLiteralStatement; when false, Shape and Values are left empty
    // and never checked.
    bool Fits;
    const char* Shape;   // checked when it fits; "?" stands for the mark
    // Empty when the statement has no literals at all, as for a bare DELETE FROM A or EXECUTE
    // PROCEDURE P.
    const char* Values;  // kind codes and values, e.g. "i:1 s:a n"
};

// Builds the compact form used in the cases: one letter per literal, the scale after exact
// numerics and ":value" after all but NULL, space separated. For example, the literal 1.50 parsed
// as exact with scale 2 gives "e2:1.50".
std::string Describe(const TLiteralStatement& statement)
{
    std::string out;
    for (const TLiteral& lit : statement.Values) {
        if (!out.empty()) out += ' ';
        // Indexed by the kind's numeric value, so these letters must follow the order of
        // TLiteralKind; a new kind needs its letter placed at its index here.
        static const char kCodes[] = "nieasdtTb";
        out += kCodes[static_cast<int>(lit.Kind)];
        if (lit.Kind == TLiteralKind::lkExact) out += std::to_string(lit.Scale);
        if (lit.Kind != TLiteralKind::lkNull) out += ":" + lit.Value;
    }
    return out;
}

// Takes the shape by value and swaps the internal mark character for '?', so the expected shapes
// can be written as plain text.
std::string Readable(std::string shape)
{
    for (char& c : shape)
        if (c == TLiteralStatement::kMark) c = '?';
    return shape;
}

// Shape and values are compared only when parser and case both say the statement fits, so a wrong
// verdict is reported once instead of also failing the shape checks. After the table, single calls
// check the string length limit, how the table name is unquoted or upper-cased, RerunSafe, Column
// and Verb.
TEST(LiteralStatement, TakesApartOnlyPlainLiterals)
{
    const TParseCase cases[] = {
        {"INSERT INTO T VALUES (1, 'a')", true, "INSERT INTO T VALUES (?, ?)", "i:1 s:a"},
        {"insert  into t (a,b)\n values( -12 ,'it''s;--' )", true, "insert into t (a, b) values (?, ?)",
         "i:-12 s:it's;--"},
        {"INSERT INTO \"My T\" (\"Col\") VALUES (NULL)", true, "INSERT INTO \"My T\" (\"Col\") VALUES (?)", "n"},
        {"INSERT INTO T VALUES (1.50, .5, 5., +0.125)", true, "INSERT INTO T VALUES (?, ?, ?, ?)",
         "e2:1.50 e1:.5 e0:5. e3:+0.125"},
        {"INSERT INTO T VALUES (1e3, -2.5E-7)", true, "INSERT INTO T VALUES (?, ?)", "a:1e3 a:-2.5E-7"},
        {"INSERT INTO T VALUES (TRUE, false)", true, "INSERT INTO T VALUES (?, ?)", "b:TRUE b:FALSE"},
        {"INSERT INTO T VALUES (DATE '2024-02-29', TIME '10:00:01.5', TIMESTAMP '29.02.2024 1:2:3')", true,
         "INSERT INTO T VALUES (?, ?, ?)", "d:2024-02-29 t:10:00:01.5 T:29.02.2024 1:2:3"},
        {"INSERT INTO T /* c */ VALUES (1) -- note", true, "INSERT INTO T VALUES (?)", "i:1"},
        {"INSERT INTO T VALUES (999999999999999999)", true, "INSERT INTO T VALUES (?)", "i:999999999999999999"},
        {"INSERT INTO T VALUES (0000000000000000000001)", true, "INSERT INTO T VALUES (?)",
         "i:0000000000000000000001"},
        {"INSERT INTO L (ID, A) VALUES (GEN_ID(G_L, 1), 2)", true, "INSERT INTO L (ID, A) VALUES (GEN_ID (G_L, 1), ?)",
         "i:2"},
        {"INSERT INTO L VALUES (NEXT VALUE FOR G, 'x')", true, "INSERT INTO L VALUES (NEXT VALUE FOR G, ?)", "s:x"},
        {"UPDATE A SET B = B + 12.34 WHERE ID = 5", true, "UPDATE A SET B = B + ? WHERE ID = ?", "e2:12.34 i:5"},
        {"UPDATE A SET B = -1, C = D, E = E + NULL WHERE ID = 5 AND K = DATE '2024-01-01' AND N = NULL", true,
         "UPDATE A SET B = ?, C = D, E = E + NULL WHERE ID = ? AND K = ? AND N = NULL", "i:-1 i:5 d:2024-01-01"},
        {"UPDATE A SET B = NULL WHERE S = 'x'", true, "UPDATE A SET B = ? WHERE S = ?", "n s:x"},
        {"UPDATE L SET MEMO = 'o''k', N = N + 1 WHERE ID = 3", true, "UPDATE L SET MEMO = ?, N = N + ? WHERE ID = ?",
         "s:o'k i:1 i:3"},
        {"DELETE FROM A WHERE ID = 7 AND S = 'x'", true, "DELETE FROM A WHERE ID = ? AND S = ?", "i:7 s:x"},
        {"DELETE FROM A", true, "DELETE FROM A", ""},
        {"EXECUTE PROCEDURE P 1, 2.50, 'w'", true, "EXECUTE PROCEDURE P ?, ?, ?", "i:1 e2:2.50 s:w"},
        {"execute procedure p(1)", true, "execute procedure p (?)", "i:1"},
        {"EXECUTE PROCEDURE P", true, "EXECUTE PROCEDURE P", ""},
        // Anything else keeps the literal path.
        {"INSERT INTO T VALUES (9223372036854775807)", false, "", ""},  // 19 digits
        {"INSERT INTO T VALUES (1.0000000000000000001)", false, "", ""},
        {"INSERT INTO T VALUES (1 + 2)", false, "", ""},
        {"INSERT INTO T VALUES (-(1))", false, "", ""},
        {"INSERT INTO T VALUES (- -1)", false, "", ""},
        {"INSERT INTO T VALUES (_UTF8 'x')", false, "", ""},
        {"INSERT INTO T VALUES (X'41')", false, "", ""},
        {"INSERT INTO T VALUES (q'{x}')", false, "", ""},
        {"INSERT INTO T VALUES ('NOW')", false, "", ""},
        {"INSERT INTO T VALUES (' today ')", false, "", ""},
        {"INSERT INTO T VALUES (DATE 'TODAY')", false, "", ""},
        {"INSERT INTO T VALUES (DATE '1-JAN-2024')", false, "", ""},
        {"INSERT INTO T VALUES (DATE)", false, "", ""},
        {"INSERT INTO T VALUES (1abc)", false, "", ""},
        {"INSERT INTO T VALUES (1.2.3)", false, "", ""},
        {"INSERT INTO T VALUES (1e)", false, "", ""},
        {"INSERT INTO T VALUES (DEFAULT)", false, "", ""},
        {"INSERT INTO T VALUES (UNKNOWN)", false, "", ""},
        {"INSERT INTO T VALUES (1), (2)", false, "", ""},
        {"INSERT INTO T (A, B) VALUES (1)", false, "", ""},
        {"INSERT INTO T VALUES (1) RETURNING A", false, "", ""},
        {"INSERT INTO T SELECT 1 FROM RDB$DATABASE", false, "", ""},
        {"INSERT INTO T DEFAULT VALUES", false, "", ""},
        {"INSERT INTO T VALUES ('open", false, "", ""},
        {"INSERT INTO T VALUES (1", false, "", ""},
        {"INSERT INTO S.T VALUES (1)", false, "", ""},
        {"INSERT INTO T VALUES (GEN_ID(G, X))", false, "", ""},
        {"UPDATE L SET MEMO = MEMO || 'x'", false, "", ""},
        {"UPDATE A SET B = B * 2", false, "", ""},
        {"UPDATE A SET B = 1 WHERE ID > 5", false, "", ""},
        {"UPDATE A SET B = 1 WHERE ID = 5 OR ID = 6", false, "", ""},
        {"UPDATE A SET B = (SELECT 1 FROM RDB$DATABASE)", false, "", ""},
        {"UPDATE A SET A.B = 1", false, "", ""},
        {"UPDATE A SET B = 1 RETURNING B", false, "", ""},
        {"DELETE FROM A WHERE ID IN (1, 2)", false, "", ""},
        {"DELETE FROM A WHERE 1 = ID", false, "", ""},
        {"EXECUTE PROCEDURE P 1 + 1", false, "", ""},
        {"EXECUTE PROCEDURE P (1", false, "", ""},
        {"EXECUTE BLOCK AS BEGIN END", false, "", ""},
        {"MERGE INTO T USING S ON T.ID = S.ID WHEN MATCHED THEN DELETE", false, "", ""},
        {"SELECT 1 FROM RDB$DATABASE", false, "", ""},
        {"INSERT INTO \"a\x01\" VALUES (1)", false, "", ""},  // the shape's mark in a name
        {"DELETE FROM A \x01", false, "", ""},
    };
    // One statement object is reused for every case, so these checks rely on each successful parse
    // replacing the previous Shape and Values entirely.
    TLiteralStatement statement;
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const bool fits = ParseLiteralStatement(c.Text, statement);
        EXPECT_EQ(fits, c.Fits);
        if (fits && c.Fits) {
            EXPECT_EQ(Readable(statement.Shape), c.Shape);
            EXPECT_EQ(Describe(statement), c.Values);
        }
    }
    // One byte more than kMaxStringBytes between the quotes, so the string sits just past the
    // limit.
    const std::string longString =
        "INSERT INTO T VALUES ('" + std::string(TLiteralStatement::kMaxStringBytes + 1, 'x') + "')";
    EXPECT_FALSE(ParseLiteralStatement(longString, statement));
    // A doubled quote inside a quoted name is undone, "a""b" giving the table a"b, while an
    // unquoted name is upper-cased, abc giving ABC.
    ASSERT_TRUE(ParseLiteralStatement("INSERT INTO \"a\"\"b\" VALUES (1)", statement));
    EXPECT_EQ(statement.Table, "a\"b");
    EXPECT_TRUE(statement.RerunSafe);
    ASSERT_TRUE(ParseLiteralStatement("insert into abc values (1)", statement));
    EXPECT_EQ(statement.Table, "ABC");
    ASSERT_TRUE(ParseLiteralStatement("UPDATE A SET B = 1, \"m\" = 'x' WHERE C = 'y'", statement));
    EXPECT_EQ(statement.Table, "A");
    EXPECT_FALSE(statement.RerunSafe) << "it may have changed rows before the one it failed on";
    ASSERT_EQ(statement.Values.size(), 3u);
    EXPECT_EQ(statement.Values[0].Column, "") << "not a string";
    EXPECT_EQ(statement.Values[1].Column, "m") << "a string assigned: its column, to check its length";
    EXPECT_EQ(statement.Values[2].Column, "") << "compared, not assigned";
    ASSERT_TRUE(ParseLiteralStatement("DELETE FROM A WHERE C = 'y'", statement));
    EXPECT_EQ(statement.Verb, TLiteralVerb::lvDelete);
}

// Adds one single-line member and sets Parameterised from ParseLiteralStatement on the member's
// own Text, filling its Literals; ParamRunLength and ParamBlockText read both.
TStatementGroup::TMember& AddMember(TStatementGroup& group, const std::string& text, int no)
{
    TStatementDesc desc;
    TStatementGroup::TMember& m = group.Add(desc, TLineList{text}, no, -1, ExamineForGroup(text));
    m.Parameterised = ParseLiteralStatement(m.Text, m.Literals);
    return m;
}

// The fifth member (B * 2) does not parse, so a run starting at 0 stops after four members and a
// run starting at 4 is empty. In the block, parameters are numbered P0 upwards across members in
// literal order. Each is typed from its literal: 1.5 becomes NUMERIC(18, 1), and the 17-byte
// string becomes VARCHAR(32) in the character set passed in.
TEST(ParamBlock, DeclaresEachLiteralsTypeWithOneTextLength)
{
    TStatementGroup group;
    AddMember(group, "INSERT INTO T VALUES (1, NULL, 1.5)", 1);
    AddMember(group, "UPDATE T SET A = A - 1 WHERE ID = 2", 2);
    AddMember(group, "EXECUTE PROCEDURE P 'abcdefghijklmnopq', TRUE", 3);
    AddMember(group, "DELETE FROM T WHERE D = DATE '2024-01-01'", 4);
    AddMember(group, "UPDATE T SET A = B * 2", 5);
    EXPECT_EQ(group.ParamRunLength(0, 5), 4);
    EXPECT_EQ(group.ParamRunLength(4, 5), 0);
    EXPECT_EQ(group.ParamBlockText(0, 4, "WIN1252"),
              "EXECUTE BLOCK (P0 BIGINT = ?, P1 INTEGER = ?, P2 NUMERIC(18, 1) = ?, P3 BIGINT = ?, P4 BIGINT = ?, "
              "P5 VARCHAR(32) CHARACTER SET WIN1252 = ?, P6 BOOLEAN = ?, P7 DATE = ?)\n"
              "AS BEGIN\n"
              "INSERT INTO T VALUES (:P0, :P1, :P2);\n"
              "UPDATE T SET A = A - :P3 WHERE ID = :P4;\n"
              "EXECUTE PROCEDURE P :P5, :P6;\n"
              "DELETE FROM T WHERE D = :P7;\n"
              "END");
    static_assert(TStatementGroup::kParamBlockFirstLine == 3, "member k stands on line k + 3");

    // Long strings: fewer members, so the parameters stay within a message.
    TStatementGroup wide;
    const std::string big(4000, 'w');
    for (int i = 0; i < 20; ++i) AddMember(wide, "INSERT INTO T VALUES ('" + big + "')", i + 1);
    // Twenty members with 4000-byte strings cannot all fit, since the run's parameter bytes must
    // stay under kMaxParamBytes.
    const int run = wide.ParamRunLength(0, 20);
    EXPECT_GE(run, 1);
    // The bound counts 4096 characters per string at four bytes each; with one byte per character
    // (the third argument) the same members allow a run of 7.
    EXPECT_LE(static_cast<std::size_t>(run) * 4096 * 4, TStatementGroup::kMaxParamBytes);
    EXPECT_EQ(wide.ParamRunLength(0, 20, 1), 7) << "a single-byte character set takes more";
    // A full run stops at the member limit, and at the contexts a request may hold.
    TStatementGroup many;
    for (int i = 0; i < 100; ++i) AddMember(many, "INSERT INTO T VALUES (" + std::to_string(i) + ")", i + 1);
    // A hundred one-literal members are capped at kMaxParamMembers, well before any byte limit.
    EXPECT_EQ(many.ParamRunLength(0, 100), TStatementGroup::kMaxParamMembers);
}

// ---------------------------------------------------------------------------
// Every literal into every column: the same bytes, the same failure

struct TRunOutcome {
    // The first error the runner reported during one Run; the defaulted operator== compares every
    // field, so the message text must match too.
    bool Failed = false;
    std::int32_t StatementNo = 0, Line = 0, SQLCode = 0;
    std::string Msg;
    bool operator==(const TRunOutcome&) const = default;
};

// Lets gtest print an outcome when an EXPECT_EQ on two outcomes fails.
std::ostream& operator<<(std::ostream& os, const TRunOutcome& o)
{
    return os << (o.Failed ? "failed at " + std::to_string(o.StatementNo) + " line " + std::to_string(o.Line) +
                                 " SQLCODE " + std::to_string(o.SQLCode) + ": " + o.Msg
                           : std::string("ran"));
}

// One database with its own connection and runner.
class TSide {
public:
    // Creates a fresh database file with the chosen dialect and closes it, then opens its own
    // connection. lc_ctype is added only for a non-empty charSet. One flag turns on both grouping
    // and parameterising. The error handler is installed before the schema runs, so a schema
    // failure is caught and reported here.
    TSide(const std::string& tag, int dialect, const std::string& charSet, bool parameterised,
          const std::vector<std::string>& schema)
    {
        const std::string path = testenv::NewDataDir(tag) + "/p.fdb";
        {
            TDatabase db;
            db.SetDBName(path);
            db.SetSQLDialect(dialect);
            db.DBParams().Add("USER 'SYSDBA' PASSWORD '" + kPassword + "'");
            db.CreateDatabase();
            db.Close();
        }
        FDb = new TDatabase(&FOwner);
        runnertest::Login(*FDb, path, kPassword);
        FDb->SetSQLDialect(dialect);
        if (!charSet.empty()) FDb->DBParams().Add("lc_ctype=" + charSet);
        FDb->Open();
        FRunner = new TScriptRunner(&FOwner);
        FRunner->SetDatabase(FDb);
        FRunner->SetGroupStatements(parameterised);
        FRunner->SetParameteriseGroups(parameterised);
        FRunner->OnExecuteError = [this](TScriptRunner*, std::int32_t no, std::int32_t line, TLineList*,
                                         std::int32_t code, const std::string& msg, bool&, bool&) {
            // Keeps only the first error of a run, because the runner may report further ones
            // after it; the two bool outputs are left as the runner passed them.
            if (FOutcome.Failed) return;
            FOutcome = TRunOutcome{true, no, line, code, msg};
        };
        const TRunOutcome created = Run(schema);
        EXPECT_FALSE(created.Failed) << created;
    }

    // Resets the outcome so each script is judged on its own, and adds this run's parameterised
    // count to the total. It commits whatever the runner left active, so rows written before a
    // failure stay and both sides are later compared on them.
    TRunOutcome Run(const std::vector<std::string>& script)
    {
        FOutcome = TRunOutcome{};
        FRunner->SetScript(TLineList(script));
        FRunner->ExecuteScript(1);
        FParameterised += FRunner->ParameterisedStatements();
        TTransaction* tr = FRunner->EffectiveTransaction();
        if (tr->Active()) tr->Commit();
        return FOutcome;
    }

    // Every row, every field as its bytes: NULL, text as stored (CHAR with
    // its blanks), blobs whole, numbers raw (doubles by their bits).
    std::vector<std::string> Rows(const std::string& sql)
    {
        std::vector<std::string> rows;
        TTransaction tr;
        tr.SetDefaultDatabase(FDb);
        tr.StartTransaction();
        {
            TQuery q;
            q.SetDatabase(FDb);
            q.SetTransaction(&tr);
            q.SetSQL(sql);
            q.ExecQuery();
            while (q.Next()) {
                std::string row;
                for (int i = 0; i < q.FieldCount(); ++i) {
                    row += '|';
                    if (q.FieldIsNull(i)) {
                        row += "<null>";
                        continue;
                    }
                    const TFieldDesc d = q.FieldDesc(i);
                    // Doubles are compared by their bits rather than as text, so a difference in
                    // the last bit cannot be hidden by formatting.
                    if (d.SQLType == 480 || d.SQLType == 482) {  // DOUBLE, FLOAT
                        const double v = q.FieldAsDouble(i);
                        std::uint64_t bits = 0;
                        std::memcpy(&bits, &v, sizeof bits);
                        row += "bits " + std::to_string(bits);
                    } else {
                        row += q.FieldAsString(i);
                    }
                }
                rows.push_back(row);
            }
        }
        tr.Commit();
        return rows;
    }

    // Total of ParameterisedStatements over every Run, the schema run included.
    std::int64_t Parameterised() const { return FParameterised; }

private:
    TComponent FOwner;
    TDatabase* FDb = nullptr;
    TScriptRunner* FRunner = nullptr;
    // Outcome of the current Run only; reset at its start.
    TRunOutcome FOutcome;
    std::int64_t FParameterised = 0;
};

// Name and declared type of one column; the same type text also declares the input V of that
// column's procedure.
struct TColumn {
    const char* Name;
    const char* Type;
};

// Dialect 3 columns: every numeric, date and time, text, blob and boolean type, with text columns
// in several character sets.
const std::vector<TColumn> kColumns3 = {
    {"C_SMALL", "SMALLINT"},
    {"C_INT", "INTEGER"},
    {"C_BIG", "BIGINT"},
    {"C_N42", "NUMERIC(4,2)"},
    {"C_N93", "NUMERIC(9,3)"},
    {"C_N184", "NUMERIC(18,4)"},
    {"C_D182", "DECIMAL(18,2)"},
    {"C_FLOAT", "FLOAT"},
    {"C_DOUBLE", "DOUBLE PRECISION"},
    {"C_DATE", "DATE"},
    {"C_TIME", "TIME"},
    {"C_TS", "TIMESTAMP"},
    {"C_CHAR", "CHAR(10)"},
    {"C_VAR", "VARCHAR(10)"},
    {"C_CHARU", "CHAR(5) CHARACTER SET UTF8"},
    {"C_VARW", "VARCHAR(10) CHARACTER SET WIN1252"},
    {"C_OCTETS", "VARCHAR(10) CHARACTER SET OCTETS"},
    {"C_NONE", "VARCHAR(10) CHARACTER SET NONE"},
    {"C_BTEXT", "BLOB SUB_TYPE TEXT"},
    {"C_BBIN", "BLOB SUB_TYPE BINARY"},
    {"C_BOOL", "BOOLEAN"},
};

// The column set used in the dialect 1 configuration.
const std::vector<TColumn> kColumns1 = {
    {"C_SMALL", "SMALLINT"}, {"C_INT", "INTEGER"},   {"C_N93", "NUMERIC(9,3)"}, {"C_N154", "NUMERIC(15,4)"},
    {"C_DOUBLE", "DOUBLE PRECISION"}, {"C_DATE", "DATE"}, {"C_CHAR", "CHAR(10)"}, {"C_VAR", "VARCHAR(10)"},
    {"C_BTEXT", "BLOB SUB_TYPE TEXT"},
};

// Each literal is tried against each column, so many combinations fail by design (overflow,
// impossible dates, text where a number goes). Those failure reports are compared along with the
// successes.
const std::vector<std::string> kLiterals = {
    // integers
    "0", "7", "-7", "+5", "000123", "32767", "32768", "-2147483648", "2147483648", "999999999999999999",
    "-999999999999999999",
    // exact numerics: rounding into fewer digits, overflow
    "1.5", "1.005", "-0.125", "99.995", "12345.6789", "0.0000001", ".5", "5.", "-0.00", "123456789012345.678",
    // approximate numerics: the last bit, the extremes, overflow
    "1e0", "1.5E3", "3.14159265358979e0", "0.1e0", "1e-300", "2.5e-5", "1.7976931348623157e308", "-0.0e0",
    "1e400", "123456789.123456789e0", "4.9e-324",
    // strings: blanks, quotes, lengths, numbers and dates as text, bytes beyond ASCII
    "''", "'abc'", "'it''s'", "'trailing   '", "'   leading'", "'0123456789AB'", "'12'", "' 42 '", "'1.5'",
    "'1e2'", "'2024-02-29'", "'2024-02-30'", "'13:45:10.1234'", "'2024-01-01 10:00:00.5'", "'true'", "'a;b--c'",
    "'\xE9t\xE9'", "'\xC3\xA7\xC3\xA3o'", "'\xE2\x82\xAC'",
    // typed date and time literals
    "DATE '2024-02-29'", "DATE '29.02.2024'", "DATE '02/29/2024'", "DATE '2024-02-30'", "TIME '23:59:59.9999'",
    "TIME '1:2:3'", "TIME '24:00:00'", "TIMESTAMP '2024-01-01 00:00:00.1'", "TIMESTAMP '2024-01-01'",
    // booleans and NULL
    "TRUE", "FALSE", "NULL",
};

// The literal set used in the dialect 1 configuration.
const std::vector<std::string> kLiterals1 = {"0", "-7", "32768", "2147483648", "1.5", "1.005", "12345.6789",
                                             "1e0", "0.1e0", "'abc'", "'12'", "'trailing   '", "'2024-02-29'",
                                             "DATE '2024-02-29'", "NULL"};

// The table, and for each column a procedure that inserts a row with it.
std::vector<std::string> SchemaFor(const std::vector<TColumn>& columns)
{
    // For C_INT the script gets "CREATE PROCEDURE P_C_INT (I INTEGER, V INTEGER) AS BEGIN INSERT
    // INTO W (ID, C_INT) VALUES (:I, :V); END^". SET TERM switches the terminator to ^ around
    // these statements because their bodies contain semicolons.
    std::string table = "CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY";
    for (const TColumn& c : columns) table += std::string(", ") + c.Name + " " + c.Type;
    std::vector<std::string> schema = {table + ");", "COMMIT;", "SET TERM ^ ;"};
    for (const TColumn& c : columns)
        schema.push_back(std::string("CREATE PROCEDURE P_") + c.Name + " (I INTEGER, V " + c.Type +
                         ") AS BEGIN INSERT INTO W (ID, " + c.Name + ") VALUES (:I, :V); END^");
    schema.push_back("SET TERM ; ^");
    schema.push_back("COMMIT;");
    return schema;
}

// One instantiation: dialect, connection character set (empty leaves lc_ctype unset) and the
// column and literal sets to combine.
struct TConfig {
    const char* Name;
    int Dialect;
    const char* CharSet;
    const std::vector<TColumn>* Columns;
    const std::vector<std::string>* Literals;
};

// Prints only the name, so gtest shows configurations readably instead of dumping the struct's
// bytes.
void PrintTo(const TConfig& config, std::ostream* os) { *os << config.Name; }

class LiteralEquality : public ::testing::TestWithParam<TConfig> {};

TEST_P(LiteralEquality, ParametersWriteWhatTheLiteralsWrite)
{
    const TConfig& config = GetParam();
    const std::vector<std::string> schema = SchemaFor(*config.Columns);
    // Different tags give the two sides separate data directories, and each side runs the schema
    // in its constructor.
    TSide plain("lit-plain", config.Dialect, config.CharSet, false, schema);
    TSide grouped("lit-param", config.Dialect, config.CharSet, true, schema);
    // One counter for every script of every column and literal, so no insert reuses a primary key
    // from an earlier script on either side.
    int id = 0;
    int failures = 0;
    for (const TColumn& column : *config.Columns) {
        const std::string c = column.Name;
        for (const std::string& literal : *config.Literals) {
            SCOPED_TRACE(c + " <- " + literal);
            // Each call returns the next id; ids are taken in script order because a braced list
            // evaluates its elements left to right.
            const auto next = [&] { return std::to_string(++id); };
            // Assigned: a NULL before it, so the member that fails is not
            // the first; into a column, a row and a procedure's input.
            const std::string id1 = next(), id2 = next(), id3 = next(), id4 = next();
            // The NULL insert normally succeeds, so a failing literal fails in a later member and
            // the reported statement number and line are actually exercised.
            const std::vector<std::string> assigned = {
                "INSERT INTO W (ID, " + c + ") VALUES (" + id1 + ", NULL);",
                "INSERT INTO W (ID, " + c + ") VALUES (" + id2 + ", " + literal + ");",
                "EXECUTE PROCEDURE P_" + c + " " + id3 + ", " + literal + ";",
                "INSERT INTO W (ID, " + c + ") VALUES (" + id4 + ", " + literal + ");",
            };
            // Assigned by an UPDATE, after rows it does not touch.
            const std::string id5 = next();
            // id5 is the first of three new rows, and only it is updated; the other two sit in the
            // same run untouched.
            const std::vector<std::string> updated = {
                "INSERT INTO W (ID) VALUES (" + id5 + ");",
                "INSERT INTO W (ID) VALUES (" + next() + ");",
                "INSERT INTO W (ID) VALUES (" + next() + ");",
                "UPDATE W SET " + c + " = " + literal + " WHERE ID = " + id5 + ";",
            };
            // Compared and computed with.
            const std::vector<std::string> compared = {
                "INSERT INTO W (ID) VALUES (" + next() + ");",
                "INSERT INTO W (ID) VALUES (" + next() + ");",
                "DELETE FROM W WHERE ID = " + id2 + " AND " + c + " = " + literal + ";",
                "UPDATE W SET " + c + " = " + c + " + " + literal + " WHERE ID = " + id3 + ";",
                "UPDATE W SET " + c + " = " + c + " || " + literal + " WHERE ID = " + id4 + ";",
            };
            // The compared script deletes row id2 only if its column still equals the literal, and
            // applies + and || to rows id3 and id4. On many types + or || fail, and those reports
            // must match too. Each script runs plainly first, then grouped.
            for (const auto* script : {&assigned, &updated, &compared}) {
                const TRunOutcome a = plain.Run(*script);
                const TRunOutcome b = grouped.Run(*script);
                EXPECT_EQ(b, a);
                // Failures are counted from the plain side only; since EXPECT_EQ above requires
                // the grouped side to match it, one count covers both.
                failures += a.Failed ? 1 : 0;
            }
        }
    }
    // The final table, compared byte for byte, catches any difference that did not surface as an
    // error.
    EXPECT_EQ(grouped.Rows("SELECT * FROM W ORDER BY ID"), plain.Rows("SELECT * FROM W ORDER BY ID"));
    // The table holds both outcomes, and the parameters were really used
    // (dialect 3), or never (dialect 1).
    EXPECT_GT(failures, 10);
    // In dialect 3 the grouped side must really have sent over a thousand statements as
    // parameters; in dialect 1 it must have sent none.
    if (config.Dialect == 3) EXPECT_GT(grouped.Parameterised(), 1000);
    else EXPECT_EQ(grouped.Parameterised(), 0);
}

// Four configurations, each test named after its Name field.
INSTANTIATE_TEST_SUITE_P(EveryTypeAndLiteral, LiteralEquality,
                         ::testing::Values(TConfig{"Utf8", 3, "UTF8", &kColumns3, &kLiterals},
                                           TConfig{"Win1252", 3, "WIN1252", &kColumns3, &kLiterals},
                                           TConfig{"NoCharSet", 3, "", &kColumns3, &kLiterals},
                                           TConfig{"Dialect1", 1, "WIN1252", &kColumns1, &kLiterals1}),
                         [](const ::testing::TestParamInfo<TConfig>& info) { return info.param.Name; });

}  // namespace
