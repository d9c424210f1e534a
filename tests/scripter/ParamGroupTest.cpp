// Parameterised groups: which INSERTs qualify and how their block reads, then
// the proof that matters: every literal kind into every column type writes
// the same bytes, and fails with the same report, when sent as a parameter of
// a prepared block as when the plain statement runs on its own, in each
// connection character set and in dialect 1 (where the literal path is kept).

#include "RunnerTestDb.h"
#include "TestEnv.h"

#include "dbaccess/DbError.h"
#include "scripter/LiteralInsert.h"
#include "scripter/ScriptRunner.h"
#include "scripter/StatementGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kPassword = "masterkey";

// ---------------------------------------------------------------------------
// Which INSERTs take parameters

struct TParseCase {
    const char* Text;
    bool Fits;
    const char* Target;  // checked when it fits
    const char* Values;  // kind codes and values, e.g. "i:1 s:a n"
};

std::string Describe(const TLiteralInsert& insert)
{
    std::string out;
    for (const TLiteral& lit : insert.Values) {
        if (!out.empty()) out += ' ';
        static const char kCodes[] = "nieasdtTb";
        out += kCodes[static_cast<int>(lit.Kind)];
        if (lit.Kind == TLiteralKind::lkExact) out += std::to_string(lit.Scale);
        if (lit.Kind != TLiteralKind::lkNull) out += ":" + lit.Value;
    }
    return out;
}

TEST(LiteralInsert, TakesApartOnlyPlainLiterals)
{
    const TParseCase cases[] = {
        {"INSERT INTO T VALUES (1, 'a')", true, "INSERT INTO T", "i:1 s:a"},
        {"insert  into t (a,b)\n values( -12 ,'it''s;--' )", true, "INSERT INTO t (a, b)", "i:-12 s:it's;--"},
        {"INSERT INTO \"My T\" (\"Col\") VALUES (NULL)", true, "INSERT INTO \"My T\" (\"Col\")", "n"},
        {"INSERT INTO T VALUES (1.50, .5, 5., +0.125)", true, "INSERT INTO T", "e2:1.50 e1:.5 e0:5. e3:+0.125"},
        {"INSERT INTO T VALUES (1e3, -2.5E-7)", true, "INSERT INTO T", "a:1e3 a:-2.5E-7"},
        {"INSERT INTO T VALUES (TRUE, false)", true, "INSERT INTO T", "b:TRUE b:FALSE"},
        {"INSERT INTO T VALUES (DATE '2024-02-29', TIME '10:00:01.5', TIMESTAMP '29.02.2024 1:2:3')", true,
         "INSERT INTO T", "d:2024-02-29 t:10:00:01.5 T:29.02.2024 1:2:3"},
        {"INSERT INTO T /* c */ VALUES (1) -- note", true, "INSERT INTO T", "i:1"},
        {"INSERT INTO T VALUES (999999999999999999)", true, "INSERT INTO T", "i:999999999999999999"},
        {"INSERT INTO T VALUES (0000000000000000000001)", true, "INSERT INTO T", "i:0000000000000000000001"},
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
        {"UPDATE T SET A = 1", false, "", ""},
    };
    TLiteralInsert insert;
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const bool fits = ParseLiteralInsert(c.Text, insert);
        EXPECT_EQ(fits, c.Fits);
        if (fits && c.Fits) {
            EXPECT_EQ(insert.Target, c.Target);
            EXPECT_EQ(Describe(insert), c.Values);
        }
    }
    const std::string longString = "INSERT INTO T VALUES ('" + std::string(TLiteralInsert::kMaxStringBytes + 1, 'x') + "')";
    EXPECT_FALSE(ParseLiteralInsert(longString, insert));
}

TStatementGroup::TMember& AddInsert(TStatementGroup& group, const std::string& text, int no)
{
    TStatementDesc desc;
    TStatementGroup::TMember& m = group.Add(desc, TLineList{text}, no, -1, ExamineForGroup(text));
    m.Parameterised = ParseLiteralInsert(m.Text, m.Insert);
    return m;
}

TEST(ParamBlock, RunsShareAShapeAndDeclareTheirLiteralsTypes)
{
    TStatementGroup group;
    AddInsert(group, "INSERT INTO T VALUES (1, NULL, 1.5)", 1);
    AddInsert(group, "INSERT INTO T VALUES (2, 'abc', NULL)", 2);
    AddInsert(group, "INSERT INTO T VALUES (3, 'de', 2.5)", 3);
    AddInsert(group, "INSERT INTO T VALUES (4, 'x', 2.50)", 4);     // another scale
    AddInsert(group, "INSERT INTO T VALUES (5, 6, 2.50)", 5);       // another kind
    AddInsert(group, "INSERT INTO U VALUES (6, 'x', 2.50)", 6);     // another table
    AddInsert(group, "UPDATE T SET A = 1", 7);
    EXPECT_EQ(group.ParamRunLength(0, 7), 3);
    EXPECT_EQ(group.ParamRunLength(3, 7), 1);
    EXPECT_EQ(group.ParamRunLength(6, 7), 0);
    EXPECT_EQ(group.ParamBlockText(0, 3, "WIN1252"),
              "EXECUTE BLOCK (P0 BIGINT = ?, P1 VARCHAR(16) CHARACTER SET WIN1252 = ?, P2 NUMERIC(18, 1) = ?, "
              "P3 BIGINT = ?, P4 VARCHAR(16) CHARACTER SET WIN1252 = ?, P5 NUMERIC(18, 1) = ?, "
              "P6 BIGINT = ?, P7 VARCHAR(16) CHARACTER SET WIN1252 = ?, P8 NUMERIC(18, 1) = ?)\n"
              "AS BEGIN\n"
              "INSERT INTO T VALUES (:P0, :P1, :P2);\n"
              "INSERT INTO T VALUES (:P3, :P4, :P5);\n"
              "INSERT INTO T VALUES (:P6, :P7, :P8);\n"
              "END");
    static_assert(TStatementGroup::kParamBlockFirstLine == 3, "member k stands on line k + 3");

    // Long strings: fewer members, so the parameters stay within a message.
    TStatementGroup wide;
    const std::string big(4000, 'w');
    for (int i = 0; i < 20; ++i) AddInsert(wide, "INSERT INTO T VALUES ('" + big + "')", i + 1);
    const int run = wide.ParamRunLength(0, 20);
    EXPECT_GE(run, 1);
    EXPECT_LE(static_cast<std::size_t>(run) * 4096 * 4, TStatementGroup::kMaxParamBytes);
    // A full run stops at the member limit.
    TStatementGroup many;
    for (int i = 0; i < 100; ++i) AddInsert(many, "INSERT INTO T VALUES (" + std::to_string(i) + ")", i + 1);
    EXPECT_EQ(many.ParamRunLength(0, 100), TStatementGroup::kMaxParamMembers);
}

// ---------------------------------------------------------------------------
// Every literal into every column: the same bytes, the same failure

struct TRunOutcome {
    bool Failed = false;
    std::int32_t StatementNo = 0, Line = 0, SQLCode = 0;
    std::string Msg;
    bool operator==(const TRunOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TRunOutcome& o)
{
    return os << (o.Failed ? "failed at " + std::to_string(o.StatementNo) + " line " + std::to_string(o.Line) +
                                 " SQLCODE " + std::to_string(o.SQLCode) + ": " + o.Msg
                           : std::string("ran"));
}

// One database with its own connection and runner.
class TSide {
public:
    TSide(const std::string& tag, int dialect, const std::string& charSet, bool parameterised,
          const std::string& table)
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
            if (FOutcome.Failed) return;
            FOutcome = TRunOutcome{true, no, line, code, msg};
        };
        Run({table + ";", "COMMIT;"});
    }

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

    std::int64_t Parameterised() const { return FParameterised; }

private:
    TComponent FOwner;
    TDatabase* FDb = nullptr;
    TScriptRunner* FRunner = nullptr;
    TRunOutcome FOutcome;
    std::int64_t FParameterised = 0;
};

struct TColumn {
    const char* Name;
    const char* Type;
};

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

const std::vector<TColumn> kColumns1 = {
    {"C_SMALL", "SMALLINT"}, {"C_INT", "INTEGER"},   {"C_N93", "NUMERIC(9,3)"}, {"C_N154", "NUMERIC(15,4)"},
    {"C_DOUBLE", "DOUBLE PRECISION"}, {"C_DATE", "DATE"}, {"C_CHAR", "CHAR(10)"}, {"C_VAR", "VARCHAR(10)"},
    {"C_BTEXT", "BLOB SUB_TYPE TEXT"},
};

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

const std::vector<std::string> kLiterals1 = {"0", "-7", "32768", "2147483648", "1.5", "1.005", "12345.6789",
                                             "1e0", "0.1e0", "'abc'", "'12'", "'trailing   '", "'2024-02-29'",
                                             "DATE '2024-02-29'", "NULL"};

std::string TableFor(const std::vector<TColumn>& columns)
{
    std::string table = "CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY";
    for (const TColumn& c : columns) table += std::string(", ") + c.Name + " " + c.Type;
    return table + ")";
}

struct TConfig {
    const char* Name;
    int Dialect;
    const char* CharSet;
    const std::vector<TColumn>* Columns;
    const std::vector<std::string>* Literals;
};

void PrintTo(const TConfig& config, std::ostream* os) { *os << config.Name; }

class LiteralEquality : public ::testing::TestWithParam<TConfig> {};

TEST_P(LiteralEquality, ParametersWriteWhatTheLiteralsWrite)
{
    const TConfig& config = GetParam();
    const std::string table = TableFor(*config.Columns);
    TSide plain("lit-plain", config.Dialect, config.CharSet, false, table);
    TSide grouped("lit-param", config.Dialect, config.CharSet, true, table);
    int id = 0;
    int failures = 0;
    for (const TColumn& column : *config.Columns) {
        for (const std::string& literal : *config.Literals) {
            SCOPED_TRACE(std::string(column.Name) + " <- " + literal);
            // NULLs around the literal: the member that fails is not the
            // first, and a NULL goes with the literal's kind.
            std::vector<std::string> script;
            for (int k = 0; k < 4; ++k)
                script.push_back("INSERT INTO W (ID, " + std::string(column.Name) + ") VALUES (" +
                                 std::to_string(++id) + ", " + (k % 2 ? literal : std::string("NULL")) + ");");
            const TRunOutcome a = plain.Run(script);
            const TRunOutcome b = grouped.Run(script);
            EXPECT_EQ(b, a);
            failures += a.Failed ? 1 : 0;
        }
    }
    EXPECT_EQ(grouped.Rows("SELECT * FROM W ORDER BY ID"), plain.Rows("SELECT * FROM W ORDER BY ID"));
    // The table holds both outcomes, and the parameters were really used
    // (dialect 3), or never (dialect 1).
    EXPECT_GT(failures, 10);
    if (config.Dialect == 3) EXPECT_GT(grouped.Parameterised(), 1000);
    else EXPECT_EQ(grouped.Parameterised(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryTypeAndLiteral, LiteralEquality,
                         ::testing::Values(TConfig{"Utf8", 3, "UTF8", &kColumns3, &kLiterals},
                                           TConfig{"Win1252", 3, "WIN1252", &kColumns3, &kLiterals},
                                           TConfig{"NoCharSet", 3, "", &kColumns3, &kLiterals},
                                           TConfig{"Dialect1", 1, "WIN1252", &kColumns1, &kLiterals1}),
                         [](const ::testing::TestParamInfo<TConfig>& info) { return info.param.Name; });

}  // namespace
