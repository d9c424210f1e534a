// Grouped execution: the fitness of statements for a block, the block's text
// and the mapping of a block line back to the statement, then whole scripts
// run grouped and one by one against the embedded engine, which must leave
// the same database and report the same failure (number, line, SQL code and
// message).

#include "RunnerTestDb.h"
#include "TestEnv.h"

#include "dbaccess/DbError.h"
#include "scripter/ScriptRunner.h"
#include "scripter/StatementGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using runnertest::TChecker;

namespace {

// The password used to create each database and for every connection to it.
const std::string kPassword = "masterkey";

// ---------------------------------------------------------------------------
// Which statements may join a group

struct TFitCase {
    const char* Text;
    // Whether ExamineForGroup must accept the text.
    bool Fits;
    // Expected count of contexts, such as 1 for a plain INSERT, 2 for an UPDATE, and 4 for an
    // UPDATE with a subquery.
    int Contexts;           // checked when it fits
    const char* Procedure;  // checked when it fits
};

// Each text goes through ExamineForGroup alone, with no runner or database involved.
TEST(GroupFitness, DecidesFromTheStatementsText)
{
    // Procedure names come back upper-cased, with or without parentheses. A text that holds
    // parameters, RETURNING, more than one statement, an open string or open comment, or a clock
    // word or literal does not fit.
    const TFitCase cases[] = {
        {"INSERT INTO T VALUES (1, 'a;b')", true, 1, ""},
        {"insert into t values (1, 'it''s: ?')", true, 1, ""},
        {"INSERT INTO T (A) VALUES (1) -- trailing: ? ;", true, 1, ""},
        {"INSERT INTO T /* : ? ; */ VALUES (1)", true, 1, ""},
        {"INSERT INTO T SELECT * FROM S", true, 3, ""},
        {"DELETE FROM T WHERE ID = 3", true, 1, ""},
        {"UPDATE T SET A = 1", true, 2, ""},
        {"UPDATE T SET A = (SELECT MAX(B) FROM S)", true, 4, ""},
        {"UPDATE OR INSERT INTO T (ID) VALUES (1) MATCHING (ID)", true, 3, ""},
        {"MERGE INTO T USING S ON T.ID = S.ID WHEN MATCHED THEN UPDATE SET A = S.A", true, 3, ""},
        {"EXECUTE PROCEDURE P_ADD 1, 2", true, 1, "P_ADD"},
        {"execute procedure p_add(1, 2)", true, 1, "P_ADD"},
        {"INSERT INTO T VALUES (1) RETURNING ID", false, 0, ""},
        {"EXECUTE PROCEDURE P RETURNING_VALUES :X", false, 0, ""},
        {"EXECUTE PROCEDURE \"Mixed\"", false, 0, ""},
        {"EXECUTE BLOCK AS BEGIN END", false, 0, ""},
        {"INSERT INTO T VALUES (?)", false, 0, ""},
        {"INSERT INTO T VALUES (:P)", false, 0, ""},
        {"INSERT INTO T VALUES (1); INSERT INTO T VALUES (2)", false, 0, ""},
        {"INSERT INTO T VALUES ('open", false, 0, ""},
        {"INSERT INTO T VALUES (1) /* open", false, 0, ""},
        {"SELECT * FROM T", false, 0, ""},
        {"CREATE TABLE X (A INTEGER)", false, 0, ""},
        {"SET GENERATOR G TO 1", false, 0, ""},
        {"COMMIT", false, 0, ""},
        {"", false, 0, ""},
        // The clock stands still inside a block.
        {"INSERT INTO T VALUES (CURRENT_TIMESTAMP)", false, 0, ""},
        {"INSERT INTO T VALUES (current_time)", false, 0, ""},
        {"INSERT INTO T VALUES (CURRENT_DATE)", false, 0, ""},
        {"INSERT INTO T VALUES (LOCALTIME)", false, 0, ""},
        {"INSERT INTO T VALUES (LOCALTIMESTAMP)", false, 0, ""},
        {"INSERT INTO T VALUES (CAST('now' AS TIMESTAMP))", false, 0, ""},
        {"INSERT INTO T VALUES ('TODAY')", false, 0, ""},
        {"INSERT INTO T VALUES ('CURRENT_TIMESTAMP')", true, 1, ""},  // a string, not the clock
        {"INSERT INTO T VALUES (q'{it's}')", false, 0, ""},
        {"INSERT INTO T VALUES (' now ')", false, 0, ""},
        {"INSERT INTO T VALUES ('it''s', 'Tomorrow  ')", false, 0, ""},
        {"INSERT INTO T VALUES ('not now') -- 'NOW'", true, 1, ""},
    };
    for (const TFitCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TGroupFitness f = ExamineForGroup(c.Text);
        EXPECT_EQ(f.Fits, c.Fits);
        // Both flags are checked, so a case with wrong fitness reports only that, not its counts
        // as well.
        if (f.Fits && c.Fits) {
            EXPECT_EQ(f.Contexts, c.Contexts);
            EXPECT_EQ(f.Procedure, c.Procedure);
        }
    }
    // EndsInLineComment is set only for a trailing "--" comment, not for a closed block comment.
    EXPECT_TRUE(ExamineForGroup("INSERT INTO T VALUES (1) -- note").EndsInLineComment);
    EXPECT_FALSE(ExamineForGroup("INSERT INTO T VALUES (1) /* note */").EndsInLineComment);
}

TEST(GroupBlock, NumbersItsLinesAndFindsTheFailingStatement)
{
    TStatementGroup group;
    const TGroupFitness one = ExamineForGroup("INSERT INTO T VALUES (1)");
    const TGroupFitness commented = ExamineForGroup("INSERT INTO T VALUES (2) -- two");
    TStatementDesc desc;
    // Three statements, numbered 1 to 3; the second is spread over two lines and ends in a line
    // comment.
    group.Add(desc, TLineList{"INSERT INTO T VALUES (1)"}, 1, -1, one);
    group.Add(desc, TLineList{"INSERT INTO T", "VALUES (2) -- two"}, 2, -1, commented);
    group.Add(desc, TLineList{"INSERT INTO T VALUES (3)"}, 3, -1, one);
    std::vector<int> starts;
    const std::string block = group.BlockText(0, 3, starts);
    EXPECT_EQ(block,
              "EXECUTE BLOCK AS BEGIN\nINSERT INTO T VALUES (1);\nINSERT INTO T\nVALUES (2) -- two\n;\n"
              "INSERT INTO T VALUES (3);\nEND");
    EXPECT_EQ(starts, (std::vector<int>{2, 3, 6}));
    group.BlockText(1, 3, starts);
    EXPECT_EQ(starts, (std::vector<int>{2, 5}));

    const std::string msg = "Violation of PRIMARY or UNIQUE KEY constraint.\r\nAt trigger 'TR' line: 3, col: 5\n"
                            "At block line: 12, col: 1.\r\n";
    // BlockLineOf takes the number after "At block line:", here 12, which starts vectors like the
    // ones above turn back into a statement.
    EXPECT_EQ(BlockLineOf(msg), 12);
    // Only the block's location is dropped. The trigger's line stays and the message ends in
    // ".\r\n" as before.
    EXPECT_EQ(WithoutBlockLine(msg),
              "Violation of PRIMARY or UNIQUE KEY constraint.\r\nAt trigger 'TR' line: 3, col: 5.\r\n");
    EXPECT_EQ(WithoutBlockLine("a\r\nAt block line: 2, col: 1\r\nb"), "a\r\nb");
    // A message without a block line gives 0.
    EXPECT_EQ(BlockLineOf("Column unknown\r\nAt line 3, column 14"), 0);
    // A message giving "At line ..., column ..." is taken as compile-only; one with a block line
    // is not, since the block ran.
    EXPECT_TRUE(CompiledOnly("Column unknown.\r\nX.\r\nAt line 3, column 14.\r\n"));
    EXPECT_FALSE(CompiledOnly("Conversion error.\r\nAt block line: 3, col: 1.\r\n"));
    // A stack trace is one message: its lines are parted by LF alone.
    EXPECT_EQ(WithoutBlockLine("Check.\r\nAt trigger 'CHECK_1'\nAt block line: 5, col: 1.\r\n"),
              "Check.\r\nAt trigger 'CHECK_1'.\r\n");
}

// ---------------------------------------------------------------------------
// Scripts run both ways

struct TOutcome {
    std::vector<std::string> Events;  // "b3" before statement 3, "a3" after it
    // Only the first failure reported in a run fills these fields.
    bool Failed = false;
    std::int32_t StatementNo = 0, Line = 0, SQLCode = 0;
    std::string Msg;
    std::vector<std::string> Content;  // rows of the queries given
    std::int64_t Parameterised = 0;    // statements sent in parameterised blocks
};

// Runs one script on a fresh database, grouped or statement by statement, and records events, the
// first failure and the rows of given queries, so the two ways can be compared.
class GroupRunTest : public ::testing::Test {
protected:
    // Runs `script` on a fresh database (set up by `setup`), grouped or not,
    // with a handler that stops and rolls back unless `goOn`.
    TOutcome Run(const std::vector<std::string>& setup, const std::vector<std::string>& script,
                 const std::vector<std::string>& queries, bool grouped, bool goOn = false,
                 std::int32_t skip = 0)
    {
        // Each call makes a new database, so both runs of Both start from the same state.
        const std::string path = testenv::NewDataDir("group") + "/g.fdb";
        runnertest::CreateDatabase(path, kPassword);
        TOutcome out;
        {
            // Setup runs over its own connection, which closes at the end of this scope, before
            // the runner attaches.
            TChecker setupChecker(path, kPassword);
            if (!setup.empty()) setupChecker.Exec(setup);
        }
        {
            // Scoped, so the runner and its connection are gone before the checker reads.
            TComponent owner;
            TDatabase* con = nullptr;
            TScriptRunner* sc = nullptr;
            runnertest::WireRunner(owner, path, kPassword, con, sc);
            sc->SetGroupStatements(grouped);
            sc->BeforeStatementExecute = [&](TScriptRunner* s, std::int32_t, std::int32_t no, const TStatementDesc&,
                                             TLineList*) {
                out.Events.push_back("b" + std::to_string(no));
                // skip == 0 marks nothing, since statement numbers start at 1.
                if (no == skip) s->SetSkipStatement(true);
            };
            sc->AfterStatementExecute = [&](TScriptRunner*, std::int32_t, std::int32_t no, const TStatementDesc&,
                                            TLineList*) { out.Events.push_back("a" + std::to_string(no)); };
            sc->OnExecuteError = [&](TScriptRunner*, std::int32_t no, std::int32_t line, TLineList*,
                                     std::int32_t code, const std::string& msg, bool& doRollBack, bool& stop) {
                // Only the first failure is recorded; later ones add just an "e" event.
                if (!out.Failed) {
                    out.Failed = true;
                    out.StatementNo = no;
                    out.Line = line;
                    out.SQLCode = code;
                    out.Msg = msg;
                }
                out.Events.push_back("e" + std::to_string(no));
                // With goOn, both flags are cleared, so the run goes on with nothing rolled back.
                if (goOn) {
                    doRollBack = false;
                    stop = false;
                }
            };
            sc->SetScript(TLineList(script));
            sc->ExecuteScript(1);
            out.Parameterised = sc->ParameterisedStatements();
            // Commits whatever the run left open, so the checker sees the script's work.
            if (sc->EffectiveTransaction()->Active()) sc->EffectiveTransaction()->Commit();
        }
        TChecker checker(path, kPassword);
        // Rows from all queries go into one list in order, with the columns joined by "|", for
        // example "2|two".
        for (const std::string& q : queries)
            for (const std::string& row : checker.Rows(q)) out.Content.push_back(row);
        return out;
    }

    // Both ways: the same failure, the same database.
    std::pair<TOutcome, TOutcome> Both(const std::vector<std::string>& setup, const std::vector<std::string>& script,
                                       const std::vector<std::string>& queries, bool goOn = false)
    {
        // Grouped first, then one by one. Each run builds its own database, so neither sees the
        // other's work.
        TOutcome grouped = Run(setup, script, queries, true, goOn);
        TOutcome single = Run(setup, script, queries, false, goOn);
        EXPECT_EQ(grouped.Failed, single.Failed);
        EXPECT_EQ(grouped.StatementNo, single.StatementNo);
        EXPECT_EQ(grouped.Line, single.Line);
        EXPECT_EQ(grouped.SQLCode, single.SQLCode);
        EXPECT_EQ(grouped.Msg, single.Msg);
        EXPECT_EQ(grouped.Content, single.Content);
        return {grouped, single};
    }
};

// Both bounds are included: Inserts(1, 3) gives three lines, the first being "INSERT INTO T VALUES
// (1, 'row 1');".
std::vector<std::string> Inserts(int from, int to, const std::string& table = "T")
{
    std::vector<std::string> lines;
    for (int i = from; i <= to; ++i)
        lines.push_back("INSERT INTO " + table + " VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) +
                        "');");
    return lines;
}

// T has a primary key, so a repeated ID fails as a unique-key violation.
const std::vector<std::string> kTable = {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10))"};
const std::vector<std::string> kDump = {"SELECT ID, S FROM T ORDER BY ID"};

TEST_F(GroupRunTest, RunsConsecutiveStatementsAsOneBlockWithEventsForEach)
{
    std::vector<std::string> script = Inserts(1, 3);
    script.push_back("UPDATE T SET S = 'two' WHERE ID = 2;");
    script.push_back("DELETE FROM T WHERE ID = 1;");
    script.push_back("SELECT * FROM T;");  // closes the group
    script.push_back("INSERT INTO T VALUES (9, 'nine');");
    auto [grouped, single] = Both(kTable, script, kDump);
    EXPECT_FALSE(grouped.Failed);
    EXPECT_EQ(grouped.Content, (std::vector<std::string>{"2|two", "3|row 3", "9|nine"}));
    // Grouped, the five statements get all their before events and then all their after events,
    // since the block runs once. The SELECT closes the group, and the statements from it on each
    // get b then a.
    EXPECT_EQ(grouped.Events, (std::vector<std::string>{"b1", "b2", "b3", "b4", "b5", "a1", "a2", "a3", "a4", "a5",
                                                        "b6", "a6", "b7", "a7"}));
    EXPECT_EQ(single.Events, (std::vector<std::string>{"b1", "a1", "b2", "a2", "b3", "a3", "b4", "a4", "b5", "a5",
                                                       "b6", "a6", "b7", "a7"}));
}

TEST_F(GroupRunTest, ASkippedStatementStaysOutOfTheGroup)
{
    // Grouped, with statement 2 marked to skip from its before event.
    const TOutcome out = Run(kTable, Inserts(1, 3), kDump, true, false, 2);
    EXPECT_EQ(out.Content, (std::vector<std::string>{"1|row 1", "3|row 3"}));
    // b2 has no a2: the skipped statement stayed out of the block that ran 1 and 3.
    EXPECT_EQ(out.Events, (std::vector<std::string>{"b1", "b2", "b3", "a1", "a3"}));
}

TEST_F(GroupRunTest, AFailureInsideAGroupIsTheFailingStatementsOwn)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> Setup;
        std::string Failing;
    };
    const std::vector<std::string> checked = {
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10), N INTEGER CHECK (N < 100))"};
    const TCase cases[] = {
        {"unique key", checked, "INSERT INTO T (ID, S) VALUES (2, 'dup');"},
        {"check constraint", checked, "INSERT INTO T (ID, N) VALUES (50, 500);"},
        {"string too long", checked, "INSERT INTO T (ID, S) VALUES (51, 'abcdefghijklmnop');"},
        {"not null", checked, "INSERT INTO T (ID, S) VALUES (NULL, 'x');"},
        {"division by zero", checked, "UPDATE T SET N = 1 / (ID - 2) WHERE ID = 2;"},
        {"conversion", checked, "INSERT INTO T (ID, N) VALUES (52, 'x' || 52);"},
        {"trigger stack", {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10))",
                           "CREATE EXCEPTION E_NO 'no three'",
                           "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN IF (NEW.S = 'bad') THEN "
                           "EXCEPTION E_NO; END"},
         "INSERT INTO T (ID, S) VALUES (52, 'bad');"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> script = {"INSERT INTO T (ID, S) VALUES (1, 'one');",
                                           "INSERT INTO T (ID, S) VALUES (2, 'two');", "", "  " + c.Failing,
                                           "INSERT INTO T (ID, S) VALUES (3, 'three');"};
        auto [grouped, single] = Both(c.Setup, script, {"SELECT COUNT(*) FROM T"});
        EXPECT_TRUE(grouped.Failed);
        EXPECT_EQ(grouped.StatementNo, 3);
        EXPECT_EQ(grouped.Line, 4);
        // The message reported carries no mention of the block.
        EXPECT_EQ(grouped.Msg.find("block"), std::string::npos) << grouped.Msg;
        // No after events: the block failed as a whole, and statement 4 never ran on its own.
        EXPECT_EQ(grouped.Events, (std::vector<std::string>{"b1", "b2", "b3", "b4", "e3"}));
    }
}

TEST_F(GroupRunTest, SequencesAndAutonomousWorkEndAsOneByOne)
{
    // A failing statement is never run a second time: what a rollback cannot
    // undo (a sequence, an autonomous transaction's rows) must come out as
    // when the statements ran one by one.
    const std::vector<std::string> setup = {
        "CREATE SEQUENCE G",
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10) CHECK (S <> 'bad'))",
        "CREATE TABLE LOG (N INTEGER)",
        "CREATE TRIGGER T_LOG FOR T BEFORE INSERT AS BEGIN IN AUTONOMOUS TRANSACTION DO "
        "INSERT INTO LOG VALUES (NEW.ID); END",
    };
    const std::vector<std::string> script = {
        "INSERT INTO T VALUES (NEXT VALUE FOR G, 'a');",
        "INSERT INTO T VALUES (NEXT VALUE FOR G, 'b');",
        "INSERT INTO T VALUES (NEXT VALUE FOR G, 'bad');",
        "INSERT INTO T VALUES (NEXT VALUE FOR G, 'c');",
    };
    const std::vector<std::string> queries = {"SELECT GEN_ID(G, 0) FROM RDB$DATABASE", "SELECT COUNT(*) FROM LOG",
                                              "SELECT COUNT(*) FROM T"};
    auto [grouped, single] = Both(setup, script, queries);
    EXPECT_EQ(grouped.StatementNo, 3);
    // Traced: statements 1 to 3 each draw a sequence value and log a row autonomously, so 3 and 3.
    // Statement 4 never runs, and the rollback empties T.
    EXPECT_EQ(grouped.Content, (std::vector<std::string>{"3", "3", "0"}));
}

TEST_F(GroupRunTest, AFailureInsideAParameterisedGroupIsTheFailingStatementsOwn)
{
    // Parameters change the texts of conversion failures (the declared
    // length for the actual one): those are taken from the statement run
    // alone, which fails on its own values before any trigger fires, so a
    // sequence, an autonomous transaction's rows and an identity end as one
    // by one; other failures are the block's.
    const std::vector<std::string> setup = {
        "CREATE SEQUENCE G",
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(5), N SMALLINT CHECK (N < 100), K INTEGER)",
        "CREATE TABLE LOG (N INTEGER)",
        "CREATE TRIGGER T_KEY FOR T BEFORE INSERT AS BEGIN NEW.K = NEXT VALUE FOR G; END",
        "CREATE TRIGGER T_LOG FOR T AFTER INSERT AS BEGIN IN AUTONOMOUS TRANSACTION DO "
        "INSERT INTO LOG VALUES (NEW.ID); END",
    };
    struct TCase {
        const char* Name;
        std::string Failing;
        const char* Says;
    };
    // Says is a fragment of the expected message. The first three cases are conversion failures
    // whose text the parameters would change.
    const TCase cases[] = {
        {"string too long", "(5, 'too long', 1)", "actual 8"},
        {"smallint overflow", "(5, 'e', 99999)", "out of range"},
        {"string into a number", "(5, 'e', 'x')", "Conversion error"},
        {"unique key", "(2, 'e', 1)", "PRIMARY"},
        {"check constraint", "(5, 'e', 500)", "CHECK"},
        {"not null", "(NULL, 'e', 1)", "null"},
    };
    const std::vector<std::string> queries = {"SELECT GEN_ID(G, 0) FROM RDB$DATABASE", "SELECT COUNT(*) FROM LOG",
                                              "SELECT COUNT(*) FROM T"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> script;
        for (int i = 1; i <= 4; ++i)
            script.push_back("INSERT INTO T (ID, S, N) VALUES (" + std::to_string(i) + ", 'r" + std::to_string(i) +
                             "', " + std::to_string(i) + ");");
        script.push_back("INSERT INTO T (ID, S, N)");
        script.push_back("  VALUES " + c.Failing + ";");
        for (int i = 6; i <= 8; ++i)
            script.push_back("INSERT INTO T (ID, S, N) VALUES (" + std::to_string(i) + ", 'r', 1);");
        auto [grouped, single] = Both(setup, script, queries);
        // Above 0: at least one statement went through the parameterised path.
        EXPECT_GT(grouped.Parameterised, 0) << "the parameterised path ran";
        EXPECT_TRUE(grouped.Failed);
        EXPECT_EQ(grouped.StatementNo, 5);
        EXPECT_EQ(grouped.Line, 5);
        EXPECT_NE(grouped.Msg.find(c.Says), std::string::npos) << grouped.Msg;
        EXPECT_EQ(grouped.Msg.find("block"), std::string::npos) << grouped.Msg;
        // The statements after it never ran (those before it may have run
        // again on their own when the block failed while compiling).
        ASSERT_FALSE(grouped.Events.empty());
        // The run ends with the failing statement's error event.
        EXPECT_EQ(grouped.Events.back(), "e5");
        for (const char* after : {"a5", "a6", "a7", "a8"})
            EXPECT_EQ(std::count(grouped.Events.begin(), grouped.Events.end(), after), 0) << after;
    }
}

TEST_F(GroupRunTest, ATableWithAnIdentityKeepsTheLiteralPath)
{
    // Its value is drawn before the inserted values convert: the failing
    // statement could not run again for its own message without drawing
    // another, so its inserts are never parameterised.
    const std::vector<std::string> setup = {
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(5), X INTEGER GENERATED BY DEFAULT AS IDENTITY)"};
    std::vector<std::string> script;
    for (int i = 1; i <= 6; ++i)
        script.push_back("INSERT INTO T (ID, S) VALUES (" + std::to_string(i) + (i == 5 ? ", 'too long');" : ", 'r');"));
    // The query is an INSERT RETURNING X. The identity value it draws shows how many were drawn
    // before, and it must be the same both ways.
    auto [grouped, single] = Both(setup, script, {"INSERT INTO T (ID) VALUES (1000) RETURNING X"});
    EXPECT_EQ(grouped.Parameterised, 0);
    EXPECT_EQ(grouped.StatementNo, 5);
    EXPECT_NE(grouped.Msg.find("actual 8"), std::string::npos) << grouped.Msg;
}

TEST_F(GroupRunTest, AnUpdateTakesAStringAsAParameterOnlyWhereItFitsItsColumn)
{
    // A string cut by its column would name the parameter's declared length,
    // and an UPDATE cannot run again alone for its own message (the row it
    // met was inserted by the block its failure undid). The column's length
    // is read again after DDL: here the table comes back with a shorter one.
    const std::vector<std::string> setup = {
        "CREATE SEQUENCE G",
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(5), K INTEGER)",
        "CREATE TABLE LOG (N INTEGER)",
    };
    const std::vector<std::string> triggers = {
        "SET TERM ^ ;",
        "CREATE TRIGGER T_KEY FOR T BEFORE UPDATE AS BEGIN NEW.K = NEXT VALUE FOR G; END^",
        "CREATE TRIGGER T_LOG FOR T AFTER UPDATE AS BEGIN IN AUTONOMOUS TRANSACTION DO "
        "INSERT INTO LOG VALUES (NEW.ID); END^",
        "SET TERM ; ^",
    };
    std::vector<std::string> script = triggers;
    for (int i = 1; i <= 4; ++i) script.push_back("INSERT INTO T (ID) VALUES (" + std::to_string(i) + ");");
    for (int i = 1; i <= 4; ++i) script.push_back("UPDATE T SET S = 'abc' WHERE ID = " + std::to_string(i) + ";");
    // T comes back with S as VARCHAR(2), so 'abc' no longer fits where it did before.
    script.push_back("DROP TABLE T;");
    script.push_back("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(2), K INTEGER);");
    for (const std::string& line : triggers) script.push_back(line);
    for (int i = 1; i <= 4; ++i) script.push_back("INSERT INTO T (ID) VALUES (" + std::to_string(i) + ");");
    script.push_back("UPDATE T SET S = 'ab' WHERE ID = 1;");
    script.push_back("UPDATE T SET S = 'abc' WHERE ID = 2;");
    script.push_back("UPDATE T SET S = 'ab' WHERE ID = 3;");
    const std::vector<std::string> queries = {"SELECT GEN_ID(G, 0) FROM RDB$DATABASE", "SELECT COUNT(*) FROM LOG"};
    auto [grouped, single] = Both(setup, script, queries);
    // Traced: the 8 statements before the DROP, then the 4 inserts and the first 'ab' update, make
    // 13. The 'abc' update and the one after it are not counted.
    EXPECT_EQ(grouped.Parameterised, 13) << "all but the two updates from the one that does not fit";
    EXPECT_TRUE(grouped.Failed);
    // "actual 3" is the length of the value written, not the parameter's declared one.
    EXPECT_NE(grouped.Msg.find("actual 3"), std::string::npos) << grouped.Msg;
    EXPECT_EQ(grouped.Msg.find("block"), std::string::npos) << grouped.Msg;
}

TEST_F(GroupRunTest, ParameterisedGroupsAreReusedAndLeaveTheirTablesFree)
{
    // 300 inserts: blocks of one shape re-executed; the DDL after them and
    // at the end of a run finds its table free ("object in use" otherwise).
    std::vector<std::string> script = Inserts(1, 300);
    script.push_back("ALTER TABLE T ADD EXTRA INTEGER;");
    for (int i = 301; i <= 310; ++i)
        script.push_back("INSERT INTO T (ID, EXTRA) VALUES (" + std::to_string(i) + ", 1);");
    script.push_back("COMMIT;");
    script.push_back("DROP TABLE T;");
    script.push_back("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10));");
    for (const std::string& line : Inserts(1, 5)) script.push_back(line);
    // Only T's count and ID sum are compared between the two ways.
    auto [grouped, single] = Both(kTable, script, {"SELECT COUNT(*), SUM(ID) FROM T"});
    EXPECT_FALSE(grouped.Failed) << grouped.Msg;
    // Only the five inserts after the DROP remain: 1+2+3+4+5 = 15.
    EXPECT_EQ(grouped.Content, (std::vector<std::string>{"5|15"}));
    // 300 + 10 + 5 = 315 statements went through parameterised blocks.
    EXPECT_EQ(grouped.Parameterised, 315);
}

TEST_F(GroupRunTest, StatementsReadingTheClockRunAlone)
{
    const std::vector<std::string> setup = {"CREATE TABLE C (ID INTEGER, TS TIMESTAMP)"};
    const std::vector<std::string> script = {
        "INSERT INTO C VALUES (1, NULL);",
        "INSERT INTO C VALUES (2, CURRENT_TIMESTAMP);",
        "INSERT INTO C VALUES (3, 'NOW');",
        "INSERT INTO C VALUES (4, NULL);",
        "INSERT INTO C VALUES (5, NULL);",
    };
    const TOutcome out = Run(setup, script, {"SELECT COUNT(*) FROM C"}, true);
    EXPECT_EQ(out.Content, (std::vector<std::string>{"5"}));
    // Statement 1 has no fitting neighbour and runs alone. Statements 2 and 3 read the clock and
    // run alone, and 4 and 5 form a group.
    EXPECT_EQ(out.Events, (std::vector<std::string>{"b1", "a1", "b2", "a2", "b3", "a3", "b4", "b5", "a4", "a5"}));

    // Inside a parameterised run too: the clock word, blanks around it, runs alone.
    std::vector<std::string> run;
    for (int i = 1; i <= 9; ++i)
        run.push_back("INSERT INTO C VALUES (" + std::to_string(i) + ", " +
                      (i == 5 ? std::string("' now '") : "TIMESTAMP '2024-01-0" + std::to_string(i) + "'") + ");");
    const TOutcome mixed = Run(setup, run, {"SELECT COUNT(*) FROM C WHERE TS > TIMESTAMP '2025-01-01'"}, true);
    // Only the row holding the clock's value passes the filter; the fixed timestamps fall before
    // it.
    EXPECT_EQ(mixed.Content, (std::vector<std::string>{"1"}));
    // 8: the nine statements less the one reading the clock.
    EXPECT_EQ(mixed.Parameterised, 8);
    // The clock statement splits the run into two groups of four, with statement 5 alone between
    // them.
    EXPECT_EQ(mixed.Events, (std::vector<std::string>{"b1", "b2", "b3", "b4", "a1", "a2", "a3", "a4", "b5", "a5",
                                                      "b6", "b7", "b8", "b9", "a6", "a7", "a8", "a9"}));
}

TEST_F(GroupRunTest, AGroupOverTheContextLimitRunsEveryStatementOnce)
{
    // Tables listed with commas are contexts the group's count does not
    // see: each INSERT takes six, so a full group exceeds the 256 a request
    // may hold. The refusal comes while compiling, before anything ran; the
    // group is halved (or its statements run alone: the outcome is the same,
    // and it is the outcome that is checked here).
    const std::vector<std::string> setup = {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10))"};
    std::vector<std::string> script;
    for (int i = 1; i <= 300; ++i)
        script.push_back("INSERT INTO T (ID, S) SELECT " + std::to_string(i) +
                         ", 'r' FROM RDB$DATABASE A, RDB$DATABASE B, RDB$DATABASE C, RDB$DATABASE D, RDB$DATABASE E;");
    // Only the grouped way runs here; the sum checks that every statement ran exactly once.
    const TOutcome out = Run(setup, script, {"SELECT COUNT(*), SUM(ID) FROM T"}, true);
    EXPECT_FALSE(out.Failed) << out.Msg;
    // IDs 1 to 300 sum to 300 × 301 / 2 = 45150.
    EXPECT_EQ(out.Content, (std::vector<std::string>{"300|45150"}));
}

TEST_F(GroupRunTest, ACompileErrorInAGroupIsReportedAsTheStatementAloneGivesIt)
{
    std::vector<std::string> script = Inserts(1, 2);
    script.push_back("INSERT INTO T (ID, NOSUCH) VALUES (3, 1);");
    script.push_back("INSERT INTO T VALUES (4, 'four');");
    auto [grouped, single] = Both(kTable, script, kDump);
    EXPECT_EQ(grouped.StatementNo, 3);
    // The message names the unknown column, as it does when the statement is compiled alone.
    EXPECT_NE(grouped.Msg.find("NOSUCH"), std::string::npos) << grouped.Msg;
}

TEST_F(GroupRunTest, ProceduresWithOutputsStayOutOfBlocks)
{
    const std::vector<std::string> setup = {
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10))",
        "CREATE PROCEDURE P_ADD (ID INTEGER) AS BEGIN INSERT INTO T VALUES (:ID, 'p'); END",
        "CREATE PROCEDURE P_NEXT (ID INTEGER) RETURNS (R INTEGER) AS BEGIN INSERT INTO T VALUES (:ID, 'n'); "
        "R = ID + 1; END",
    };
    const std::vector<std::string> script = {
        "EXECUTE PROCEDURE P_ADD 1;", "EXECUTE PROCEDURE P_ADD 2;", "EXECUTE PROCEDURE P_ADD 3;",
        "EXECUTE PROCEDURE P_NEXT 4;", "EXECUTE PROCEDURE P_NEXT 5;",
    };
    // Both ways must leave the same rows, though the events differ.
    auto [grouped, single] = Both(setup, script, kDump);
    EXPECT_FALSE(grouped.Failed) << grouped.Msg;
    // Five rows: three from P_ADD and two from P_NEXT.
    EXPECT_EQ(grouped.Content.size(), 5u);
    // The first call of each procedure runs alone and tells whether it has outputs.
    EXPECT_EQ(grouped.Events, (std::vector<std::string>{"b1", "a1", "b2", "b3", "a2", "a3", "b4", "a4", "b5", "a5"}));
}

TEST_F(GroupRunTest, AHandlerThatGoesOnEndsAsOneByOne)
{
    std::vector<std::string> script = Inserts(1, 3);
    script.push_back("INSERT INTO T VALUES (2, 'dup');");
    for (const std::string& line : Inserts(4, 6)) script.push_back(line);
    // goOn: the duplicate fails, the handler lets the run go on with nothing rolled back, and
    // later inserts still run.
    auto [grouped, single] = Both(kTable, script, kDump, true);
    // Six rows, IDs 1 to 6: only the duplicate of ID 2 was rejected.
    EXPECT_EQ(grouped.Content.size(), 6u);
}

}  // namespace
