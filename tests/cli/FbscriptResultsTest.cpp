// fbscript's rows and isql's commands, run as a user runs them: the real
// binary against embedded databases, values compared with isql's.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CliSupport.h"

using namespace clitest;

namespace {

// One row of every Firebird 3 type, and a row of NULLs.
const char* const kAllTypes =
    "CREATE TABLE T (ID INTEGER, SM SMALLINT, BIG BIGINT, N2 NUMERIC(4,2), N9 NUMERIC(9,3), N18 NUMERIC(18,4),\n"
    "  D10 DECIMAL(10,1), FL FLOAT, DP DOUBLE PRECISION, DT DATE, TM TIME, TS TIMESTAMP, B BOOLEAN,\n"
    "  C CHAR(4), V VARCHAR(10), U VARCHAR(6) CHARACTER SET UTF8, L1 VARCHAR(6) CHARACTER SET ISO8859_1,\n"
    "  W VARCHAR(6) CHARACTER SET WIN1252, OC CHAR(3) CHARACTER SET OCTETS, TB BLOB SUB_TYPE 1,\n"
    "  BB BLOB SUB_TYPE 0, AR INTEGER[3]);\n"
    "INSERT INTO T VALUES (1, -32768, 9223372036854775807, -0.05, 123456.789, -922337203685477.5808,\n"
    "  123456789.5, 2.5, 0.1, '2024-02-29', '23:59:59.9999', '1858-11-17 00:00:00.0001', TRUE,\n"
    "  'ab', 'x,\"y\"', _UTF8 'ção€', _UTF8 'ÿé', _UTF8 'a€', x'610062', 'line1' || ascii_char(10) || 'line2',\n"
    "  x'00FF10', NULL);\n"
    "INSERT INTO T (ID) VALUES (2);\n"
    "COMMIT;\n";

// Fixture shared by every test below: each test gets its own data folder holding an empty
// database, t.fdb, and the helpers run fbscript or read rows there.
class FbscriptResults : public ::testing::Test {
protected:
    // Each test starts from a new data folder from testenv::NewDataDir and an empty database made
    // with the default password "masterkey". RunOnDb, Rows and Isql all use that database.
    void SetUp() override
    {
        Dir = testenv::NewDataDir("cliresults");
        Db = Dir + "/t.fdb";
        CreateDatabase(Db);
    }
    std::string Script(const std::string& name, const std::string& text)
    {
        WriteFile(Dir + "/" + name, text);
        return name;
    }
    // The connection options are put in front, so the caller's options and the script name come
    // after them. `args` is taken by value, so the caller's vector is left as it was.
    TRun RunOnDb(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-d", Db, "-u", "SYSDBA", "-p", "masterkey", "--charset", "UTF8"});
        return Fbscript(Dir, args);
    }
    // Reads the database through the library rather than through fbscript, so the checks do not
    // depend on the program under test.
    std::string Rows(const std::string& sql) { return Query(Db, sql); }
    // Builds T from kAllTypes through fbscript itself. After it, T holds rows with ID 1 (every
    // column set) and ID 2 (only ID set).
    void MakeTable()
    {
        const TRun run = RunOnDb({Script("types.sql", kAllTypes)});
        ASSERT_EQ(run.Status, 0) << run.Err;
    }
    // isql's SET LIST output of `sql` on the test database.
    std::string Isql(const std::string& sql)
    {
        // SET LIST ON gives the "NAME   value" layout that ListValues parses. Credentials come
        // from ISC_USER and ISC_PASSWORD, and both of isql's streams go into isql.out. Quote keeps
        // paths with spaces or quotes whole for the shell.
        Script("isql.sql", "SET LIST ON;\n" + sql + "\n");
        const std::string cmd = "cd " + Quote(Dir) + " && ISC_USER=SYSDBA ISC_PASSWORD=masterkey isql-fb -q -ch UTF8 " +
                                Quote(Db) + " -i isql.sql >isql.out 2>&1";
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void. The output is returned even on failure, so the comparison that follows shows it.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(Dir + "/isql.out");
        return ReadFile(Dir + "/isql.out");
    }
    // Dir is the test's data folder and Db is the database path inside it. Both are set in SetUp.
    std::string Dir, Db;
};

// "NAME   value" lines of a list layout, first row only.
std::map<std::string, std::string> ListValues(const std::string& text)
{
    // Maps column name to value for the first record only. Values keep whatever follows column 32,
    // padding included, and a repeated name keeps its last value.
    std::map<std::string, std::string> values;
    TLineList lines;
    // TLineList gets the whole text and is iterated as one view per line.
    lines.SetText(text);
    bool started = false;
    for (const std::string_view view : lines) {
        const std::string line(view);
        // Blank lines before the first record are skipped; the first blank line after it ends the
        // record.
        if (line.empty()) {
            if (started) break;
            continue;
        }
        // Lines shorter than the 32-character name field, or starting with a blank, are not
        // name/value lines and are passed over. Because line[0] is not a blank, the trim below
        // always finds a non-blank character.
        if (line.size() < 32 || line[0] == ' ') continue;
        started = true;
        // With "ID" padded to 32 characters and then "1", the name becomes "ID" after the trim and
        // the value becomes "1".
        std::string name = line.substr(0, 32);
        name.erase(name.find_last_not_of(' ') + 1);
        values[name] = line.substr(32);
    }
    return values;
}

// Selects the 18 non-blob, non-boolean, non-array columns of row 1 in list form and compares each
// value with isql's output for the same query.
TEST_F(FbscriptResults, ListValuesMatchIsqlForEveryType)
{
    MakeTable();
    const std::string sql = "SELECT ID, SM, BIG, N2, N9, N18, D10, FL, DP, DT, TM, TS, C, V, U, L1, W, OC FROM T "
                            "WHERE ID = 1;";
    const TRun run = RunOnDb({"--format", "list", Script("q.sql", sql)});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const auto ours = ListValues(run.Out);
    const auto theirs = ListValues(Isql(sql));
    // The map has one entry per distinct name, so 18 means every selected column came out under
    // its own name.
    ASSERT_EQ(ours.size(), 18u) << run.Out;
    // The loop runs over isql's names. Any name isql printed must also be in fbscript's output.
    for (const auto& [name, value] : theirs) {
        ASSERT_TRUE(ours.count(name)) << name;
        std::string mine = ours.at(name), isql = value;
        if (name == "FL" || name == "DP") {  // isql pads floating point with zeros
            EXPECT_DOUBLE_EQ(std::strtod(mine.c_str(), nullptr), std::strtod(isql.c_str(), nullptr)) << name;
            continue;
        }
        // Only isql's side is upper-cased, so fbscript's hex for OC must already be in upper case
        // to match.
        if (name == "OC") {  // hex, in either letter case
            for (char& c : isql) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(mine, isql) << name;
    }
    // Exact text pinned independently of isql. U, L1 and W were inserted as UTF-8 literals into
    // UTF8, ISO8859_1 and WIN1252 columns, and must come back as the same characters in UTF-8.
    EXPECT_EQ(ours.at("FL"), "2.5");
    EXPECT_EQ(ours.at("DP"), "0.1");
    EXPECT_EQ(ours.at("U"), "ção€");
    EXPECT_EQ(ours.at("L1"), "ÿé");
    EXPECT_EQ(ours.at("W"), "a€");
}

// Text in any of Firebird's character sets goes out in UTF-8, whether the
// connection hands it over in the column's own set (NONE) or in its own.
TEST_F(FbscriptResults, TextOfEveryCharacterSetGoesOutInUtf8)
{
    // The table is made over a UTF8 connection, so the literals are converted into each column's
    // own character set when stored.
    const TRun made = RunOnDb({Script("cs.sql",
        "CREATE TABLE CS (W VARCHAR(4) CHARACTER SET WIN1251, L VARCHAR(4) CHARACTER SET ISO8859_2,\n"
        "  K VARCHAR(4) CHARACTER SET KOI8R, S VARCHAR(4) CHARACTER SET SJIS_0208,\n"
        "  D VARCHAR(4) CHARACTER SET DOS866, G VARCHAR(4) CHARACTER SET WIN1253);\n"
        "INSERT INTO CS VALUES ('Жж', 'ąś', 'Жж', 'あ漢', 'Жж', 'Ωλ');\nCOMMIT;\n")});
    ASSERT_EQ(made.Status, 0) << made.Err;
    // CharSet is the connection character set, Columns is the select list, and Expected holds the
    // trimmed list values for that run.
    struct TCase {
        const char* CharSet;
        const char* Columns;
        std::map<std::string, std::string> Expected;
    };
    // NONE reads all six columns. Each other connection set is paired only with the columns whose
    // text it is expected to carry.
    const TCase cases[] = {
        {"NONE", "W, L, K, S, D, G", {{"W", "Жж"}, {"L", "ąś"}, {"K", "Жж"}, {"S", "あ漢"}, {"D", "Жж"}, {"G", "Ωλ"}}},
        {"WIN1251", "W, K, D", {{"W", "Жж"}, {"K", "Жж"}, {"D", "Жж"}}},
        {"KOI8R", "W", {{"W", "Жж"}}},
        {"ISO8859_2", "L", {{"L", "ąś"}}},
        {"SJIS_0208", "S", {{"S", "あ漢"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.CharSet);
        // Fbscript is called directly rather than through RunOnDb, because RunOnDb always adds
        // --charset UTF8. q.sql is rewritten on each pass.
        const TRun run = Fbscript(Dir, {"-d", Db, "-u", "SYSDBA", "-p", "masterkey", "--charset", c.CharSet,
                                        "--format", "list",
                                        Script("q.sql", std::string("SELECT ") + c.Columns + " FROM CS;")});
        ASSERT_EQ(run.Status, 0) << run.Err;
        std::map<std::string, std::string> got = ListValues(run.Out);
        // Trailing blanks are cut from every value, so the map comparison checks only the
        // characters. Comparing whole maps also fails on any extra or missing column.
        for (auto& [name, value] : got) value.erase(value.find_last_not_of(' ') + 1);
        EXPECT_EQ(got, c.Expected) << run.Out;
    }
}

// The same rows in json, csv and the default table layout.
TEST_F(FbscriptResults, PrintsEveryTypeInEachFormat)
{
    MakeTable();
    const std::string sql = "SELECT ID, BIG, N18, FL, DP, DT, TM, TS, B, V, U, OC, TB, BB, AR FROM T ORDER BY ID;";

    TRun run = RunOnDb({"--format", "json", Script("q.sql", sql)});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // JSON gives one object per row. BIG and N18 are strings, FL, DP and ID are numbers, and TS
    // uses a "T" separator. The binary OC and BB are encoded strings, TB's newline is escaped, and
    // every NULL is null.
    EXPECT_EQ(run.Out,
              "{\"ID\":1,\"BIG\":\"9223372036854775807\",\"N18\":\"-922337203685477.5808\",\"FL\":2.5,\"DP\":0.1,"
              "\"DT\":\"2024-02-29\",\"TM\":\"23:59:59.9999\",\"TS\":\"1858-11-17T00:00:00.0001\",\"B\":true,"
              "\"V\":\"x,\\\"y\\\"\",\"U\":\"ção€\",\"OC\":\"YQBi\",\"TB\":\"line1\\nline2\",\"BB\":\"AP8Q\","
              "\"AR\":null}\n"
              "{\"ID\":2,\"BIG\":null,\"N18\":null,\"FL\":null,\"DP\":null,\"DT\":null,\"TM\":null,\"TS\":null,"
              "\"B\":null,\"V\":null,\"U\":null,\"OC\":null,\"TB\":null,\"BB\":null,\"AR\":null}\n");

    // Reuses q.sql as written for the JSON run above. Rows end in CR LF, a field with a comma or
    // quote is quoted with its quotes doubled, and TB's newline stays inside its quoted field. OC
    // is hex, BB is a placeholder, and NULLs are empty fields.
    run = RunOnDb({"--format", "csv", "q.sql"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "ID,BIG,N18,FL,DP,DT,TM,TS,B,V,U,OC,TB,BB,AR\r\n"
              "1,9223372036854775807,-922337203685477.5808,2.5,0.1,2024-02-29,23:59:59.9999,"
              "1858-11-17 00:00:00.0001,TRUE,\"x,\"\"y\"\"\",ção€,610062,\"line1\nline2\",<blob sub_type 0>,\r\n"
              "2,,,,,,,,,,,,,,\r\n");

    // With no --format, output uses the table layout. Numbers are right-aligned in their column
    // width, text is left-aligned, NULL shows as <null>, TRUE as <true>, and an empty line comes
    // before and after the block.
    run = RunOnDb({Script("t.sql", "SELECT ID, SM, V, U, B FROM T ORDER BY ID;")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "\n"
              "         ID     SM V          U      B       \n"
              "=========== ====== ========== ====== ======= \n"
              "          1 -32768 x,\"y\"      ção€   <true>  \n"
              "          2 <null> <null>     <null> <null>  \n"
              "\n");
}

// One script walks through isql's SET commands in order, and each changes only the output that
// follows it.
TEST_F(FbscriptResults, IsqlSettingsShapeTheOutput)
{
    MakeTable();
    const TRun run = RunOnDb({Script("s.sql",
                                     "SET HEADING OFF;\n"
                                     "SELECT ID FROM T ORDER BY ID;\n"
                                     "SET HEADING ON;\n"
                                     "SET WIDTH V 3;\n"
                                     "SELECT V FROM T WHERE ID = 1;\n"
                                     "SET BLOB ALL;\n"
                                     "SET LIST ON;\n"
                                     "SELECT BB FROM T WHERE ID = 1;\n"
                                     "SET BLOB OFF;\n"
                                     "SELECT TB FROM T WHERE ID = 1;\n"
                                     "SET LIST OFF;\n"
                                     "SET COUNT ON;\n"
                                     "UPDATE T SET SM = 1;\n"
                                     "DELETE FROM T WHERE ID = 5;\n"
                                     "SET ECHO ON;\n"
                                     "SELECT 1 AS ONE FROM RDB$DATABASE;\n")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // HEADING OFF prints bare rows, and WIDTH V 3 cuts 'x,"y"' to 'x,"'. With LIST on, BLOB ALL
    // shows BB's bytes as hex, while BLOB OFF shows TB as a placeholder. COUNT ON reports 2 rows
    // updated and 0 deleted. ECHO ON prints the statement without its terminator before its rows,
    // followed by the count of 1.
    EXPECT_EQ(run.Out,
              "          1 \n          2 \n\n"
              "\nV   \n=== \nx,\" \n\n"
              "\nBB                              00FF10\n\n"
              "\nTB                              <blob sub_type 1>\n\n"
              "Records affected: 2\n"
              "Records affected: 0\n"
              "SELECT 1 AS ONE FROM RDB$DATABASE\n"
              "\n        ONE \n=========== \n          1 \n\nRecords affected: 1\n");
}

TEST_F(FbscriptResults, RowsGoToTheOutputFileAndQuietKeepsThem)
{
    MakeTable();
    // With -q and -o, the rows go only to rows.txt and standard output stays empty.
    TRun run = RunOnDb({"-q", "-o", "rows.txt", "--format", "csv", Script("q.sql", "SELECT ID FROM T ORDER BY ID;")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadFile(Dir + "/rows.txt"), "ID\r\n1\r\n2\r\n");

    // OUTPUT 'name' sends rows to that file (a name containing a blank). A bare OUTPUT sends them
    // back to standard output, so row 2 lands there.
    run = RunOnDb({"-q", "--format", "csv",
                   Script("o.sql", "OUTPUT 'a b.txt';\nSELECT ID FROM T WHERE ID = 1;\nOUTPUT;\n"
                                   "SELECT ID FROM T WHERE ID = 2;\n")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(Dir + "/a b.txt"), "ID\r\n1\r\n");
    EXPECT_EQ(run.Out, "ID\r\n2\r\n");
}

TEST_F(FbscriptResults, AFailureWhileFetchingIsTheStatementsFailure)
{
    MakeTable();
    // Row ID=1 gives 1/(1-2) = -1, but row ID=2 divides by zero. The failure therefore surfaces
    // while fetching, after the SELECT has already started.
    TRun run = RunOnDb({Script("f.sql", "INSERT INTO T (ID) VALUES (3);\nSELECT 1 / (ID - 2) FROM T ORDER BY ID;\n"
                                        "INSERT INTO T (ID) VALUES (4);\n")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "f.sql:2: statement 2 (line 2) failed, SQLCODE -802")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "divide by zero")) << run.Err;
    // The count is 2, not 3 or 4: the earlier INSERT of 3 was rolled back, and the INSERT of 4
    // never ran.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM T"), "2");  // the run was rolled back

    // Rows fetched to the end: a generator moved by every fetched row.
    run = RunOnDb({Script("g.sql", "CREATE SEQUENCE G;\nSELECT NEXT VALUE FOR G FROM T;\n"
                                   "SELECT GEN_ID(G, 0) FROM RDB$DATABASE;\n")});
    // T has two rows, so NEXT VALUE runs twice and GEN_ID(G, 0) reads 2. This shows every row of
    // the first SELECT was fetched.
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "GEN_ID \n==================== \n                   2 \n\n")) << run.Out;
}

TEST_F(FbscriptResults, PlanOnlyRunsNothingQuitRollsBackExitCommits)
{
    MakeTable();
    TRun run = RunOnDb({Script("p.sql",
                               "SET PLANONLY ON;\n"
                               "DELETE FROM T;\n"
                               "INSERT INTO T (ID) VALUES (7);\n"
                               "DROP TABLE T;\n"
                               "CREATE TABLE X (A INTEGER);\n"
                               "COMMIT;\n"
                               "SELECT ID FROM T WHERE ID = 1;\n")});
    // Under PLANONLY statements are only prepared, and each SELECT prints its plan. Neither the
    // DML nor the DDL nor the COMMIT changes anything, so T still has 2 rows and X does not exist.
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "PLAN (T NATURAL)")) << run.Out;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM T"), "2");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'X'"), "0");

    // A statement that fails to prepare under PLANONLY still fails the run (status 1) with its
    // position, and the DELETE after it has no effect.
    run = RunOnDb({Script("q.sql", "SET PLANONLY ON;\nSELECT NOPE FROM T;\nDELETE FROM T;\n")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "q.sql:2: statement 2 (line 2) failed")) << run.Err;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM T"), "2");

    // QUIT stops the run with status 0 and discards the INSERT of 10 made before it. The INSERT of
    // 11 after it never runs.
    run = RunOnDb({Script("quit.sql", "INSERT INTO T (ID) VALUES (10);\nQUIT;\nINSERT INTO T (ID) VALUES (11);\n")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM T"), "2");

    // EXIT also stops the run with status 0, but keeps the INSERT of 10, so the IDs read 1,2,10.
    run = RunOnDb({Script("exit.sql", "INSERT INTO T (ID) VALUES (10);\nEXIT;\nINSERT INTO T (ID) VALUES (11);\n")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Rows("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,2,10");

    // SET PLAN prints the plan before the rows of the same statement.
    run = RunOnDb({Script("plan.sql", "SET PLAN ON;\nSELECT ID FROM T WHERE ID = 1;\n")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "PLAN (T NATURAL)\n\n         ID \n")) << run.Out;

    run = RunOnDb({Script("explain.sql", "SET EXPLAIN ON;\nSELECT ID FROM T WHERE ID = 1;\n")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Select Expression\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Full Scan")) << run.Out;
}

// The script fails once with BAIL OFF and once with BAIL ON.
TEST_F(FbscriptResults, BailDecidesWhetherTheRunGoesOn)
{
    MakeTable();
    TRun run = RunOnDb({Script("b.sql", "SET BAIL OFF;\nINSERT INTO NOPE VALUES (1);\nINSERT INTO T (ID) VALUES (3);\n"
                                        "SET BAIL ON;\nINSERT INTO NOPE VALUES (1);\nINSERT INTO T (ID) VALUES (4);\n")});
    // The first failure is passed over and ID 3 is inserted. The second stops the run, the whole
    // run is rolled back, and ID 3 is gone with it.
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(Rows("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,2");  // stopped: rolled back

    // --continue-on-error keeps ID 3 after a failure, yet the status is still 1.
    run = RunOnDb({"--continue-on-error",
                   Script("c.sql", "INSERT INTO NOPE VALUES (1);\nINSERT INTO T (ID) VALUES (3);\n")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(Rows("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,2,3");
}

// No MakeTable here: each command fails on the empty database, and SHOW TABLE NOPE needs no table
// to exist.
TEST_F(FbscriptResults, UnsupportedIsqlCommandsAreFailuresNamingTheCommand)
{
    struct TCase {
        const char* Text;
        const char* Message;
    };
    const TCase cases[] = {
        {"SET TIME ON;", "SET TIME is not supported by fbscript"},
        {"SET TERMINATOR !;", "SET TERMINATOR is not supported by fbscript: write SET TERM"},
        {"SET SQLDA_DISPLAY ON;", "SET SQLDA_DISPLAY is not supported by fbscript"},
        {"BLOBDUMP 80:1 x.bin;", "BLOBDUMP is an isql command that fbscript does not support"},
        {"SHOW GRANTS;", "SHOW GRANTS is not supported by fbscript"},
        {"SET LIST MAYBE;", "SET LIST takes ON or OFF, not 'MAYBE'"},
        {"SHOW TABLE NOPE;", "There is no table NOPE in this database"},
    };
    for (const TCase& c : cases) {
        const TRun run = RunOnDb({Script("u.sql", std::string("SELECT 1 FROM RDB$DATABASE;\n\n") + c.Text + "\n")});
        EXPECT_EQ(run.Status, 1) << c.Text;
        EXPECT_TRUE(Contains(run.Err, "u.sql:3: statement 2 (line 3) failed:\n    " + std::string(c.Message)))
            << c.Text << "\n" << run.Err;
    }
}

// Creates one object of each kind, then lists and describes them in csv.
TEST_F(FbscriptResults, ShowListsAndDescribesObjects)
{
    MakeTable();
    const TRun run = RunOnDb({"--format", "csv", Script("show.sql",
                               "CREATE VIEW VT AS SELECT ID FROM T;\n"
                               "CREATE SEQUENCE S1;\n"
                               "CREATE EXCEPTION E1 'oops';\n"
                               "CREATE INDEX IX_T ON T (ID, SM);\n"
                               "SET TERM ^;\n"
                               "CREATE PROCEDURE P1 RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END^\n"
                               "CREATE TRIGGER TR1 FOR T BEFORE INSERT AS BEGIN END^\n"
                               "SET TERM ;^\n"
                               "SHOW TABLES;\nSHOW VIEWS;\nSHOW SEQUENCES;\nSHOW EXCEPTIONS;\nSHOW INDEXES T;\n"
                               "SHOW PROCEDURES;\nSHOW TRIGGERS;\nSHOW DOMAINS;\nSHOW ROLES;\nSHOW FUNCTIONS;\n"
                               "SHOW TABLE T;\nSHOW VIEW VT;\nSHOW PROCEDURE P1;\nSHOW TRIGGER TR1;\n")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Lists come as a header row and then names; sequences are headed "Generator". "No objects"
    // messages are plain lines ending in LF rather than CSV rows. A type containing a comma, such
    // as NUMERIC(18,4), is quoted.
    for (const char* part : {"Tables\r\nT\r\n", "Views\r\nVT\r\n", "Generator\r\nS1\r\n", "E1,oops\r\n",
                             "IX_T,T,,ACTIVE,\"ID, SM\"\r\n", "Procedures\r\nP1\r\n", "TR1,T,0,ACTIVE\r\n",
                             "There are no domains in this database\n", "There are no roles in this database\n",
                             "N18,\"NUMERIC(18,4)\",Nullable,,\r\n", "U,VARCHAR(6) CHARACTER SET UTF8,Nullable,,\r\n",
                             "Column,Type,Null,Domain,Default\r\nID,INTEGER,Nullable,,\r\nSource\r\nSELECT ID FROM T\r\n",
                             "P1,BEGIN X = 1; SUSPEND; END", "TR1,T,0,ACTIVE,AS BEGIN END"})
        EXPECT_TRUE(Contains(run.Out, part)) << part << "\n" << run.Out;
}

}  // namespace

namespace {

// cut.sql ends in the middle of statement 2, with no terminator.
TEST_F(FbscriptResults, AScriptEndingInsideAStatementRunsNothingOfIt)
{
    MakeTable();
    // Whole mode: refused before anything runs.
    Script("cut.sql", "INSERT INTO T (ID) VALUES (3);\nDELETE FROM T W");
    TRun run = RunOnDb({"cut.sql"});
    // By default the whole file is checked first, so it is refused with status 2 and the INSERT of
    // 3 never runs.
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(Contains(run.Err, "cut.sql: line 2: the script ends inside statement 2: add the terminator"))
        << run.Err;
    EXPECT_EQ(Rows("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,2");

    // Streamed: the statements before it ran, the run fails and its work is
    // rolled back.
    run = RunOnDb({"--stream", "cut.sql"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "fbscript: cut.sql: line 2: the statement that begins here has no terminator"))
        << run.Err;
    EXPECT_EQ(Rows("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,2");

    // A terminator alone in column 1 after an empty line does end a statement.
    Script("col1.sql", "INSERT INTO T (ID) VALUES (3)\n\n;\n-- the end\n");
    // Each mode inserts ID 3 once, so after both runs two rows have ID 3. The comment after the
    // terminator must not count as an unterminated statement.
    for (const char* mode : {"--stream", "--quiet"}) {
        run = RunOnDb({mode, "col1.sql"});
        EXPECT_EQ(run.Status, 0) << mode << run.Err;
    }
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM T WHERE ID = 3"), "2");
}

TEST_F(FbscriptResults, AFileThatChangesSizeWhileItRunsStopsTheRun)
{
    // Streamed, and read again after the first pass that counted it.
    MakeTable();
    // The file is read while running with --stream; with --quiet it is read again after the first
    // pass that counted it.
    for (const char* mode : {"--stream", "--quiet"}) {
        SCOPED_TRACE(mode);
        // The first statement keeps the server busy while the file grows.
        Script("grow.sql",
               "INSERT INTO T (ID) VALUES (3);\n"
               "SET TERM ^;\n"
               "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000000) DO I = I + 1; END^\n"
               "SET TERM ;^\n"
               "COMMIT;\n"
               "INSERT INTO T (ID) VALUES (4);\n");
        const std::string cmd = "cd " + Quote(Dir) + " && (sleep 0.3; echo '-- more' >> grow.sql) & cd " +
                                Quote(Dir) + " && " + Quote(FBSCRIPT_PATH) + " " + mode + " -d " + Quote(Db) +
                                " -u SYSDBA -p masterkey grow.sql >out.txt 2>err.txt; echo $? >rc.txt; wait";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(ReadFile(Dir + "/rc.txt"), "1\n") << ReadFile(Dir + "/err.txt");
        EXPECT_TRUE(Contains(ReadFile(Dir + "/err.txt"), "the script file changed size while it ran"))
            << ReadFile(Dir + "/err.txt");
        // Nothing after the growth is kept (the COMMIT may have come before it).
        const std::string rows = Rows("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)");
        // Whether ID 3 survives depends on whether the script's COMMIT ran before the change in
        // size was noticed. ID 4 must never be kept.
        EXPECT_TRUE(rows == "1,2" || rows == "1,2,3") << rows;
        // Deletes ID 3 and anything after it, so the second mode starts again from rows 1 and 2.
        ASSERT_EQ(RunOnDb({Script("clean.sql", "DELETE FROM T WHERE ID > 2;")}).Status, 0);
    }
}

TEST_F(FbscriptResults, StatsShowTimeAndPageCounts)
{
    MakeTable();
    const TRun run = RunOnDb({"-q", Script("st.sql", "SET STATS ON;\nSELECT COUNT(*) FROM T;\nSET STATS OFF;\n"
                                                     "SELECT COUNT(*) FROM T;\n")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Elapsed time = ")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\nFetches = ")) << run.Out;
    // STATS is on for the first SELECT only, so "Elapsed" must appear exactly once. Its first and
    // last positions are then equal.
    EXPECT_EQ(run.Out.find("Elapsed"), run.Out.rfind("Elapsed"));
}

}  // namespace

namespace {

// An INPUT file's statement fails on the server, and the error must name inc.sql, not main.sql.
TEST_F(FbscriptResults, APositionedFailurePointsAtTheFileLineAndColumn)
{
    MakeTable();
    // The statement starts on line 10 of the INPUT file; the server finds the
    // fault on its line 3, after a tab.
    Script("inc.sql",
           "-- 1\n-- 2\n-- 3\n-- 4\n-- 5\n-- 6\n-- 7\nSELECT 1 FROM RDB$DATABASE;\n-- 9\n"
           "SELECT ID,\n"
           "  SM\n"
           "\t  , NOPE FROM T;\n");
    TRun run = RunOnDb({"-q", Script("main.sql", "SELECT 2 FROM RDB$DATABASE;\nINPUT 'inc.sql';\n")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "inc.sql:12:6: error: ")) << run.Err;
    EXPECT_FALSE(Contains(run.Err, "\t  , NOPE FROM T\n")) << "quiet shows no statement text\n" << run.Err;

    run = RunOnDb({"main.sql"});
    // Without -q, the faulty line is printed and the caret line keeps the leading tab, so the
    // caret lines up under N in a terminal.
    EXPECT_TRUE(Contains(run.Err, "inc.sql:12:6: error: Column does not belong to referenced table. Dynamic SQL "
                                  "Error. SQL error code = -206. Column unknown. NOPE.\n"
                                  "\t  , NOPE FROM T\n"
                                  "\t    ^\n"))
        << run.Err;

    // A token the server does not know is placed the same way (FRM is taken
    // for an alias: the unknown token is the table name).
    run = RunOnDb({Script("token.sql", "SELECT 1 FROM RDB$DATABASE;\n\n  SELECT 1 FRM RDB$DATABASE;\n")});
    // Two leading blanks put "SELECT" at columns 3 to 8, "1" at 10 and "FRM" at 12 to 14, so
    // RDB$DATABASE starts at column 16. That gives 15 blanks before the caret.
    EXPECT_TRUE(Contains(run.Err, "token.sql:3:16: error: ")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "\n  SELECT 1 FRM RDB$DATABASE\n               ^\n")) << run.Err;

    // On the statement's first line, after another statement on that line;
    // the same in a streamed run.
    Script("one.sql", "SELECT 1 FROM RDB$DATABASE; SELECT NOPE FROM T;\n");
    for (const char* mode : {"--echo", "--stream"}) {
        run = RunOnDb({mode, "one.sql"});
        // "SELECT 1 FROM RDB$DATABASE;" takes 27 characters, then a blank, "SELECT" and another
        // blank, so NOPE is at column 36. The whole source line is shown without its final
        // terminator, with 35 blanks before the caret.
        EXPECT_TRUE(Contains(run.Err, "one.sql:1:36: error: ")) << mode << run.Err;
        EXPECT_TRUE(Contains(run.Err, "\nSELECT 1 FROM RDB$DATABASE; SELECT NOPE FROM T\n" + std::string(35, ' ') + "^\n"))
            << mode << run.Err;
    }
}

}  // namespace

namespace {

// In the cases below, a bad script named on the command line gives status 2, while the same fault
// reached through INPUT during the run gives status 1.
TEST_F(FbscriptResults, BadInputFailsWithAMessageNamingIt)
{
    MakeTable();
    // A folder to be handed to INPUT as if it were a script.
    mkdir((Dir + "/folder").c_str(), 0700);
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        const char* Said;
    };
    Script("zero.sql", "INPUT '/dev/zero';\n");
    Script("folder.sql", "INPUT 'folder';\n");
    Script("missing.sql", "INPUT 'nowhere.sql';\n");
    // Each case gives the arguments, the exit status and a part of the message. The longest
    // allowed line differs: 65535 characters for the file named on the command line, and 1048576
    // through INPUT.
    const TCase cases[] = {
        {{"/dev/zero"}, 2, "/dev/zero: line 1 is longer than 65535 characters"},
        {{"zero.sql"}, 1, "/dev/zero: line 1 is longer than 1048576 characters"},
        {{"folder.sql"}, 1, "folder: is a folder, not a script file"},
        {{"-q", "missing.sql"}, 1, "nowhere.sql: no such file"},
        {{"-q", "absent.sql"}, 2, "absent.sql: no such file"},
    };
    for (const TCase& c : cases) {
        const TRun run = RunOnDb(c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Args.back() << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Said)) << c.Args.back() << "\n" << run.Err;
    }
}

TEST_F(FbscriptResults, StreamsAFifoReadingItOnce)
{
    MakeTable();
    const std::string fifo = Dir + "/pipe.sql";
    // A FIFO can be read only once, so fbscript must take the statements in a single pass.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // printf writes into the FIFO in the background while fbscript reads it. timeout 60 ends the
    // run if it blocks, and `wait` reaps the writer before system returns.
    const std::string cmd = "cd " + Quote(Dir) + " && { printf 'INSERT INTO T (ID) VALUES (5);\\nSELECT ID FROM T " +
                            "WHERE ID = 5;\\n' >pipe.sql & timeout 60 " + Quote(FBSCRIPT_PATH) + " --stream -q -d " +
                            Quote(Db) + " -u SYSDBA -p masterkey --format csv pipe.sql >out.txt 2>err.txt; " +
                            "echo $? >rc.txt; wait; }";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadFile(Dir + "/rc.txt"), "0\n") << ReadFile(Dir + "/err.txt");
    EXPECT_EQ(ReadFile(Dir + "/out.txt"), "ID\r\n5\r\n");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM T WHERE ID = 5"), "1");
}

}  // namespace

namespace {

// Upper-cases byte by byte. The cast to unsigned char keeps bytes at or above 0x80 valid for
// std::toupper; those bytes themselves are left as they are in the "C" locale.
std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Every way a password reaches fbscript, each with a script that would make
// it print that password somewhere (echo, the failing statement, the caret
// line, a usage error), in any letter case.
TEST_F(FbscriptResults, PasswordsNeverAppearInAnythingPrinted)
{
    // pw.txt holds the --password-file password followed by a newline. inc.sql connects with one
    // password and then repeats it in lower case inside a failing SELECT.
    MakeTable();
    WriteFile(Dir + "/pw.txt", "Sekret2x\n");
    Script("inc.sql", "CONNECT '" + Db + "' USER 'SYSDBA' PASSWORD 'Sekret4x';\n"
                      "SELECT 'sekret4x' FROM NOPE;\n");
    struct TCase {
        const char* Secret;
        std::vector<std::string> Args;
        const char* Env;
        std::string Text;
    };
    // Each case uses its own secret, so any leak points to one case. The ways in are: -p, a
    // password file, ISC_PASSWORD, CONNECT inside an INPUT file, CONNECT in the script, the -pX,
    // -p=X and --password=X forms, a stray positional argument, a password written after a comment
    // or as a q'{}' string on the next line, and a CONNECT to a database that does not exist.
    const std::vector<TCase> cases = {
        {"Sekret1x", {"-d", Db, "-p", "Sekret1x", "--echo", "s.sql"}, "", "SELECT 'SEKRET1X' FROM NOPE;\n"},
        {"Sekret2x", {"-d", Db, "--password-file", "pw.txt", "--echo", "s.sql"}, "", "SELECT 'sekret2x' FROM NOPE;\n"},
        {"Sekret3x", {"-d", Db, "--echo", "s.sql"}, "ISC_PASSWORD=Sekret3x ", "SELECT 'Sekret3x' FROM NOPE;\n"},
        {"Sekret4x", {"-q", "s.sql"}, "", "INPUT 'inc.sql';\n"},
        {"Sekret5x", {"s.sql"}, "", "CONNECT '" + Db + "' USER 'SYSDBA' PASSWORD 'Sekret5x';\n"
                                          "SELECT\n  'SEKRET5X' FROM NOPE;\n"},
        {"Sekret6a", {"-pSekret6a", "s.sql"}, "", "SELECT 1 FROM RDB$DATABASE;\n"},
        {"Sekret6b", {"-p=Sekret6b", "s.sql"}, "", "SELECT 1 FROM RDB$DATABASE;\n"},
        {"Sekret6c", {"--password=Sekret6c", "-x", "s.sql"}, "", "SELECT 1 FROM RDB$DATABASE;\n"},
        {"Sekret6d", {"-d", Db, "Sekret6d", "s.sql"}, "", "SELECT 1 FROM RDB$DATABASE;\n"},
        {"Sekret7x", {"--echo", "s.sql"}, "", "CONNECT '" + Db + "' USER 'SYSDBA' PASSWORD /* it: */ 'Sekret7x';\n"
                                              "CONNECT '" + Db + "' PASSWORD -- next line\n  q'{Sekret7x}';\n"
                                              "SELECT 1 FROM NOPE;\n"},
        {"Sekret8x", {"-q", "s.sql"}, "", "CONNECT '/nowhere/x.fdb' USER 'SYSDBA' PASSWORD 'Sekret8x';\n"},
    };
    // The command is built by hand rather than with RunOnDb, so no -p masterkey is added. Env sets
    // a variable for fbscript's command only.
    for (const TCase& c : cases) {
        Script("s.sql", c.Text);
        std::string cmd = "cd " + Quote(Dir) + " && " + c.Env + Quote(FBSCRIPT_PATH);
        for (const std::string& a : c.Args) cmd += " " + Quote(a);
        cmd += " >out.txt 2>err.txt";
        const int rc = std::system(cmd.c_str());
        const std::string all = ReadFile(Dir + "/out.txt") + ReadFile(Dir + "/err.txt");
        EXPECT_NE(rc, 0) << c.Secret;  // each case fails somewhere, so that something is said
        // Both sides are upper-cased, so the secret is caught in any letter case, such as
        // 'SEKRET1X' for Sekret1x.
        EXPECT_EQ(Upper(all).find(Upper(c.Secret)), std::string::npos) << c.Secret << "\n" << all;
        EXPECT_FALSE(all.empty()) << c.Secret;
    }
}

}  // namespace
