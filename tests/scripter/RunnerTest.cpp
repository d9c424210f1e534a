// The runner core against the embedded engine: the statement loop, the
// generic path with its transaction rules, COMMIT/ROLLBACK, the error path,
// BATCH collection and the component's connection and transaction handling.

#include "RunnerTestDb.h"
#include "TestEnv.h"

#include "base/Exception.h"
#include "dbaccess/DbError.h"
#include "scripter/ScriptRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using runnertest::CreateRepairTables;
using runnertest::kRepairScript;
using runnertest::TChecker;
using runnertest::WithoutCR;

namespace {

const std::string kPassword = "masterkey";

// One event as a handler saw it.
struct TSeen {
    std::string Event;  // "before", "after", "error"
    std::int32_t Line = 0;
    std::int32_t StatementNo = 0;
    bool StatementNil = false;
    std::string Text;  // the statement's lines, each followed by CR LF
    bool Active = false;  // EffectiveTransaction was active when the event fired
};

std::string Joined(const TLineList* lines) { return lines ? lines->Text() : std::string(); }

// A window-like owner holding the connection and the runner, created in that
// order, so the runner goes first when the owner is destroyed.
class RunnerTest : public ::testing::Test {
protected:
    // Each test gets a new database file in its own data directory, so no table or row carries
    // over between tests. The checker is built last, on its own connection, and the tests read
    // through it only what the runner has committed: the counts of 0 after uncommitted INSERTs
    // depend on that.
    void SetUp() override
    {
        Path = testenv::NewDataDir("runner") + "/runner.fdb";
        runnertest::CreateDatabase(Path, kPassword);
        Owner = std::make_unique<TComponent>();
        // WireRunner sets CON and SC, which were null until now; both point into objects held by
        // Owner, so they are only valid while Owner lives.
        runnertest::WireRunner(*Owner, Path, kPassword, CON, SC);
        Checker = std::make_unique<TChecker>(Path, kPassword);
    }

    // The checker is released first, then Owner, whose destruction takes the runner and the
    // connection with it; CON and SC dangle after this and are not touched again.
    void TearDown() override
    {
        Checker.reset();
        Owner.reset();
    }

    // Replaces the whole script text before running it; from is the 1-based statement number the
    // run starts at, the first statement by default.
    void Run(std::vector<std::string> lines, std::int32_t from = 1)
    {
        SC->SetScript(TLineList(std::move(lines)));
        SC->ExecuteScript(from);
    }

    // Records every event of the runner into Seen.
    void Record()
    {
        // Both handlers append in firing order and read Active through the sender at the moment
        // the event fires, which is how tests tell whether a transaction was started before or
        // after a statement.
        SC->BeforeStatementExecute = [this](TScriptRunner* sender, std::int32_t line, std::int32_t no,
                                            const TStatementDesc&, TLineList* statement) {
            Seen.push_back({"before", line, no, statement == nullptr, Joined(statement),
                            sender->EffectiveTransaction()->Active()});
        };
        SC->AfterStatementExecute = [this](TScriptRunner* sender, std::int32_t line, std::int32_t no,
                                           const TStatementDesc&, TLineList* statement) {
            Seen.push_back({"after", line, no, statement == nullptr, Joined(statement),
                            sender->EffectiveTransaction()->Active()});
        };
    }

    // Projects Seen onto the statement numbers of one event kind in firing order, e.g. {1, 2} when
    // statements 1 and 2 each fired "before".
    std::vector<std::int32_t> Numbers(const std::string& event) const
    {
        std::vector<std::int32_t> out;
        for (const auto& s : Seen)
            if (s.Event == event) out.push_back(s.StatementNo);
        return out;
    }

    // Asks the transaction the runner really uses: a transaction set with SetTransaction while one
    // is set, otherwise the runner's internal one.
    bool Active() const { return SC->EffectiveTransaction()->Active(); }

    std::string Path;
    std::unique_ptr<TComponent> Owner;
    TDatabase* CON = nullptr;
    TScriptRunner* SC = nullptr;
    std::unique_ptr<TChecker> Checker;
    // Filled only by the handlers Record installs; a test that later replaces one of them gets no
    // entries of that kind unless its own handler pushes them.
    std::vector<TSeen> Seen;
};

// ---------------------------------------------------------------------------

TEST_F(RunnerTest, RepairScriptRunsAsOneCommittedDataDefinition)
{
    // Guards the slicing below, which takes the statement as indexes 4..26 and the trigger body as
    // indexes 6..26; a script of another length would make those ranges meaningless.
    ASSERT_EQ(kRepairScript.size(), 31u);
    CreateRepairTables(*Checker);
    SC->SetScript(TLineList(kRepairScript));
    // Preconditions: with no user transaction the internal one is used, and AutoDDL on is what
    // commits the trigger right after the statement.
    ASSERT_EQ(SC->Transaction(), nullptr);
    ASSERT_TRUE(SC->AutoDDL());

    TLineList sqlSent;
    int paramCount = -1;
    bool internalActive = false, ddl = false;
    Record();
    // Replaces the after-handler installed by Record, so Seen gets only "before" entries here; the
    // query's SQL, parameter count and DDL flag are copied inside the event, while the statement
    // just run is still on the query.
    SC->AfterStatementExecute = [&](TScriptRunner* sender, std::int32_t, std::int32_t, const TStatementDesc&,
                                    TLineList*) {
        sqlSent = sender->ExecQuery().SQL();
        paramCount = sender->ExecQuery().ParamCount();
        ddl = sender->ExecQuery().IsDDL();
        // True only if the statement ran on the runner's own transaction and that transaction was
        // still active in the after-event, so the AutoDDL commit comes after this event.
        internalActive = sender->EffectiveTransaction()->Active() &&
                         sender->ExecQuery().Transaction() == sender->EffectiveTransaction();
    };
    SC->ExecuteScript(1);

    // One statement, started on demand in the internal transaction, its ":"
    // names left for the trigger language.
    ASSERT_EQ(Numbers("before"), std::vector<std::int32_t>{1});
    EXPECT_EQ(Seen[0].Line, 5);
    EXPECT_FALSE(Seen[0].Active) << "no transaction before the statement";
    const std::vector<std::string> statementLines(kRepairScript.begin() + 4, kRepairScript.begin() + 27);
    EXPECT_EQ(sqlSent, TLineList(statementLines));
    EXPECT_EQ(paramCount, 0);
    EXPECT_TRUE(ddl);
    EXPECT_TRUE(internalActive);

    // Committed at once; nothing left active, the connection still open.
    EXPECT_FALSE(Active());
    EXPECT_TRUE(CON->Connected());
    std::string expectedSource;
    // The stored trigger source is indexes 6..26, each line followed by a newline; WithoutCR on
    // both sides makes the comparison independent of the line-ending style.
    for (size_t i = 6; i < 27; ++i) expectedSource += kRepairScript[i] + "\n";
    EXPECT_EQ(WithoutCR(Checker->Scalar("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                                        "WHERE RDB$TRIGGER_NAME = 'TRIG_ONCONNECT'")),
              WithoutCR(expectedSource));
    EXPECT_EQ(Checker->Scalar("SELECT RDB$TRIGGER_TYPE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRIG_ONCONNECT'"),
              "8192");  // ON CONNECT

    // A second run (same parsed map) re-creates the same single trigger.
    SC->ExecuteScript(1);
    // After the second run there is still exactly one trigger of that name and nothing active, so
    // that run also ended in a commit.
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRIG_ONCONNECT'"), "1");
    EXPECT_FALSE(Active());
}

TEST_F(RunnerTest, FromStmtSelectsWhereTheRunStarts)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    const std::vector<std::string> five = {
        "INSERT INTO T VALUES (1);", "INSERT INTO T VALUES (2);", "INSERT INTO T VALUES (3);",
        "", "INSERT INTO T VALUES (4);", "INSERT INTO T VALUES (5);",
    };
    struct TCase {
        std::int32_t From;
        std::vector<std::int32_t> Ran;
        std::vector<std::int32_t> Lines;
    };
    // 6 is one past the five statements and 99 far past; both are accepted silently, unlike a
    // number below 1.
    const TCase cases[] = {
        {3, {3, 4, 5}, {3, 5, 6}},
        {5, {5}, {6}},
        {6, {}, {}},   // past the end: nothing runs, no error
        {99, {}, {}},
    };
    Record();
    for (const auto& c : cases) {
        SCOPED_TRACE("FromStmt " + std::to_string(c.From));
        Seen.clear();
        Run(five, c.From);
        EXPECT_EQ(Numbers("before"), c.Ran);
        std::vector<std::int32_t> lines;
        for (const auto& s : Seen)
            if (s.Event == "before") lines.push_back(s.Line);
        EXPECT_EQ(lines, c.Lines);
        // Each case's uncommitted rows are rolled back, so the next case starts with nothing
        // active and no rows ever get committed.
        if (SC->EffectiveTransaction()->Active()) SC->EffectiveTransaction()->Rollback();
    }
}

TEST_F(RunnerTest, FromStmtBelowOneIsRefusedBeforeAnything)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    Record();
    SC->SetScript(TLineList({"INSERT INTO T VALUES (1);"}));
    // The values are 0, -1 and the smallest int32, written as -2147483647 - 1 because 2147483648
    // does not fit an int literal.
    for (std::int32_t from : {0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(from);
        // The EDbError clause comes before the Exception clause, so a refusal raised as a database
        // error is reported as a failure instead of reaching the generic message check.
        try {
            SC->ExecuteScript(from);
            ADD_FAILURE() << "ExecuteScript accepted " << from;
        } catch (const EDbError&) {
            ADD_FAILURE() << "refusal must not look like a database error";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(std::to_string(from)), std::string::npos) << e.Message();
        }
        // Parsed stays false, so the number is checked before the script is parsed; no event fires
        // and no transaction starts.
        EXPECT_FALSE(SC->Parsed()) << "nothing done, not even the parse";
        EXPECT_TRUE(Seen.empty());
        EXPECT_FALSE(Active());
    }
}

TEST_F(RunnerTest, EmptyScriptRunsNothing)
{
    Record();
    // The second script holds only blanks, a comment and a bare terminator; it parses to zero
    // statements, yet Parsed is true afterwards, so a parse did take place.
    for (const auto& script : std::vector<std::vector<std::string>>{{}, {"", "  ", "-- only a comment", ";"}}) {
        Run(script);
        EXPECT_TRUE(SC->Parsed());
        EXPECT_EQ(SC->StatementCount(), 0);
        EXPECT_TRUE(Seen.empty());
    }
}

TEST_F(RunnerTest, GetStatementOutsideTheMapNamesTheNumber)
{
    SC->SetScript(TLineList({"SELECT 1 FROM RDB$DATABASE;", "SELECT 2 FROM RDB$DATABASE;"}));
    // Parse takes the terminator explicitly here; ExecuteScript instead parses on demand when the
    // map is stale, as the later test shows.
    SC->Parse(";");
    ASSERT_EQ(SC->StatementCount(), 2);
    TLineList lines;
    // GetStatement fills lines with the statement's text without its terminator. Statement 2 is on
    // the second script line, yet StartPos.Line is 1: descriptor positions count lines from 0,
    // while event lines count from 1.
    const std::int32_t line = SC->GetStatement(2, lines).StartPos.Line;  // packed: copy before comparing
    EXPECT_EQ(line, 1);
    EXPECT_EQ(lines, TLineList({"SELECT 2 FROM RDB$DATABASE"}));
    // 0, 3 (one past the count of 2) and -1 each raise an Exception whose message contains the
    // number.
    for (std::int32_t n : {0, 3, -1}) {
        try {
            SC->GetStatement(n, lines);
            ADD_FAILURE() << n;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Statement \xB9" + std::to_string(n) + " don't exist");
        }
    }
    // The descriptor handed out is the stored one.
    EXPECT_EQ(&SC->GetStatement(1, lines), &SC->GetStatement(1, lines));
}

TEST_F(RunnerTest, ChangingALineMakesTheNextRunParseAgain)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    Run({"INSERT INTO T VALUES (1);", "COMMIT;"});
    EXPECT_TRUE(SC->Parsed());
    // A new runner has an empty ClientLib, as the ownership test shows; after a run on this wired
    // runner it reads kDefaultClientLibrary.
    EXPECT_EQ(SC->ClientLib(), kDefaultClientLibrary);

    // Editing a line through Script() invalidates the parse at once: Parsed turns false and the
    // statement count drops to 0 before any new run starts.
    SC->Script().Put(0, "INSERT INTO T VALUES (2); INSERT INTO T VALUES (3);");
    EXPECT_FALSE(SC->Parsed());
    EXPECT_EQ(SC->StatementCount(), 0) << "the map goes with the old text";
    // The edited line holds two statements, so the re-parse gives 3; row 1 is still there because
    // the first run's COMMIT kept it.
    SC->ExecuteScript(1);
    EXPECT_EQ(SC->StatementCount(), 3);
    EXPECT_EQ(SC->ClientLib(), kDefaultClientLibrary);
    EXPECT_EQ(Checker->Rows("SELECT ID FROM T ORDER BY ID"), (std::vector<std::string>{"1", "2", "3"}));
}

// ---------------------------------------------------------------------------
// Transaction rules of the generic path

TEST_F(RunnerTest, AutoDDLCommitsDataDefinitionRightAfterIt)
{
    // AutoDDL on: the table is committed, so the INSERT in the next
    // transaction can use it; the INSERT itself stays uncommitted.
    Run({"CREATE TABLE T (ID INTEGER);", "INSERT INTO T VALUES (1);"});
    // With AutoDDL the CREATE is committed at once and visible to the checker, while the INSERT
    // runs in a new transaction that is still open, hence 0 rows.
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"), "1");
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "0");
    EXPECT_TRUE(Active()) << "a supplied connection's work stays in the open transaction";
    SC->EffectiveTransaction()->Commit();
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "1");
}

TEST_F(RunnerTest, WithoutAutoDDLTheTableStaysUncommitted)
{
    SC->SetAutoDDL(false);
    SC->SetScript(TLineList({"CREATE TABLE T (ID INTEGER);", "INSERT INTO T VALUES (1);"}));
    // The engine only makes the table usable once it is committed, so the
    // INSERT in the same transaction does not find it.
    try {
        SC->ExecuteScript(1);
        ADD_FAILURE() << "INSERT into an uncommitted table succeeded";
    } catch (const EDbError& e) {
        // The same SQL code the NOSUCH tests expect: the INSERT cannot see a table created in its
        // own transaction.
        EXPECT_EQ(e.SQLCode, -204) << e.Message();
    }
    // A failure with no handler leaves the transaction active with the uncommitted CREATE; the
    // checker sees no table before or after the rollback.
    EXPECT_TRUE(Active());
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"), "0");
    SC->EffectiveTransaction()->Rollback();
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"), "0");
}

TEST_F(RunnerTest, DataDefinitionCommitTakesEarlierWorkAlong)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    // The CREATE INDEX triggers the AutoDDL commit of the same transaction, so the INSERT before
    // it is committed too and nothing stays active.
    Run({"INSERT INTO T VALUES (1);", "CREATE INDEX IX_T ON T (ID);"});
    EXPECT_FALSE(Active());
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "1");
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_T'"), "1");
}

TEST_F(RunnerTest, WhichStatementsCountAsDataDefinition)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)", "CREATE INDEX IX_T ON T (ID)", "CREATE GENERATOR G"});
    struct TCase {
        const char* Statement;
        bool Committed;
    };
    // Committed means no transaction is left active after the statement. SET GENERATOR, ALTER
    // TABLE (even behind a leading comment) and COMMENT ON count as data definition; SET
    // STATISTICS, UPDATE, SELECT and EXECUTE BLOCK do not.
    const TCase cases[] = {
        {"SET GENERATOR G TO 5;", true},
        {"SET STATISTICS INDEX IX_T;", false},
        {"/* leading comment */ ALTER TABLE T ADD NAME VARCHAR(10);", true},
        {"COMMENT ON TABLE T IS 'x';", true},
        {"UPDATE T SET ID = 2;", false},
        {"SELECT ID FROM T;", false},
        {"EXECUTE BLOCK AS BEGIN END;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Statement);
        Run({c.Statement});
        EXPECT_EQ(!Active(), c.Committed);
        if (Active()) SC->EffectiveTransaction()->Rollback();
    }
    // The uncommitted cases were rolled back, but the generator value stays at 5 because SET
    // GENERATOR was committed at once.
    EXPECT_EQ(Checker->Scalar("SELECT GEN_ID(G, 0) FROM RDB$DATABASE"), "5");
}

TEST_F(RunnerTest, CommitAndRollbackStatements)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    // COMMIT and ROLLBACK with no transaction do nothing and raise nothing.
    Run({"COMMIT;", "ROLLBACK;", "COMMIT WORK;"});
    EXPECT_FALSE(Active());

    // COMMIT RETAIN still ends the transaction.
    Run({"INSERT INTO T VALUES (1);", "COMMIT RETAIN;"});
    EXPECT_FALSE(Active());
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "1");

    // ROLLBACK WORK drops row 2; row 3 goes into a new transaction that the final COMMIT keeps, so
    // the table holds 1 and 3.
    Run({"INSERT INTO T VALUES (2);", "ROLLBACK WORK;", "INSERT INTO T VALUES (3);", "COMMIT;"});
    EXPECT_FALSE(Active());
    EXPECT_EQ(Checker->Rows("SELECT ID FROM T ORDER BY ID"), (std::vector<std::string>{"1", "3"}));
}

TEST_F(RunnerTest, ASelectsResultIsClosedByTheNextStatement)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (1)"});
    std::vector<bool> openSeen;
    // Both handlers log whether the query's result set is open; the entries follow the order the
    // events fire.
    SC->AfterStatementExecute = [&](TScriptRunner* s, std::int32_t, std::int32_t, const TStatementDesc&,
                                    TLineList*) { openSeen.push_back(s->ExecQuery().Open()); };
    SC->BeforeStatementExecute = [&](TScriptRunner* s, std::int32_t, std::int32_t, const TStatementDesc&,
                                     TLineList*) { openSeen.push_back(s->ExecQuery().Open()); };
    Run({"SELECT ID FROM T;", "INSERT INTO T VALUES (2);", "COMMIT;"});
    // before SELECT, after SELECT, before INSERT, after INSERT, before COMMIT
    EXPECT_EQ(openSeen, (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "2");
}

// ---------------------------------------------------------------------------
// Events and the error path

TEST_F(RunnerTest, EventsCarryLineNumberAndText)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    Record();
    Run({"-- header", "INSERT INTO T", "  VALUES (1);  INSERT INTO T VALUES (2);", "COMMIT;"});
    ASSERT_EQ(Seen.size(), 5u);
    EXPECT_EQ(Seen[0].Event, "before");
    EXPECT_EQ(Seen[0].Line, 2);
    EXPECT_EQ(Seen[0].StatementNo, 1);
    EXPECT_EQ(Seen[0].Text, "INSERT INTO T\r\n  VALUES (1)\r\n");
    // Nothing is active before the first statement; the after-event finds the transaction started.
    EXPECT_FALSE(Seen[0].Active);
    EXPECT_EQ(Seen[1].Event, "after");
    EXPECT_TRUE(Seen[1].Active);
    EXPECT_EQ(Seen[2].Line, 3);
    EXPECT_EQ(Seen[2].StatementNo, 2);
    EXPECT_EQ(Seen[2].Text, "INSERT INTO T VALUES (2)\r\n");
    EXPECT_EQ(Seen[4].Event, "before") << "COMMIT fires no after-event";
    EXPECT_EQ(Seen[4].StatementNo, 3);
}

// One error-handler scenario: the answers the handler writes back and what the run must show
// afterwards.
struct THandlerCase {
    const char* Name;
    bool SetRollBack;  // the handler's answers
    bool SetStop;
    std::vector<std::int32_t> Ran;  // statements that reached BeforeStatementExecute
    // Whether a transaction is still active when ExecuteScript returns.
    bool ActiveAfter;
    // Rows the checker sees, that is, committed rows.
    std::vector<std::string> CommittedRows;
};

// gtest calls this to name the parameter in failure output, so only the case name is printed.
void PrintTo(const THandlerCase& c, std::ostream* os) { *os << c.Name; }

class RunnerHandlerTest : public RunnerTest, public ::testing::WithParamInterface<THandlerCase> {};

TEST_P(RunnerHandlerTest, HandlerReceivesTheFailureAndDecides)
{
    const THandlerCase& c = GetParam();
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    Record();
    struct TCall {
        std::int32_t No, Line, SQLCode;
        std::string Statement, Msg;
        bool RollBack, Stop, StopIsField;
    };
    std::vector<TCall> calls;
    // The handler records what it got, including the incoming values of doRollBack and stop, then
    // overwrites both with the case's answers.
    SC->OnExecuteError = [&](TScriptRunner* sender, std::int32_t no, std::int32_t line, TLineList* statement,
                             std::int32_t sqlCode, const std::string& msg, bool& doRollBack, bool& stop) {
        calls.push_back({no, line, sqlCode, Joined(statement), msg, doRollBack, stop, sender->StopRequested()});
        doRollBack = c.SetRollBack;
        stop = c.SetStop;
    };
    Run({"INSERT INTO T VALUES (1);", "", "INSERT INTO NOSUCH", "VALUES (2);", "INSERT INTO T VALUES (3);",
         "COMMIT;"});

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].No, 2);
    EXPECT_EQ(calls[0].Line, 3);
    EXPECT_EQ(calls[0].SQLCode, -204);
    EXPECT_NE(calls[0].Msg.find("NOSUCH"), std::string::npos) << calls[0].Msg;
    EXPECT_EQ(calls[0].Statement, "INSERT INTO NOSUCH\r\nVALUES (2)\r\n");
    // On entry the defaults are roll back and stop, and StopRequested already reads true inside
    // the handler.
    EXPECT_TRUE(calls[0].RollBack);
    EXPECT_TRUE(calls[0].Stop);
    EXPECT_TRUE(calls[0].StopIsField) << "the stop request is set before the handler runs";

    EXPECT_EQ(Numbers("before"), c.Ran);
    // After-events fire only for statements that succeed (1 and 3), never for the failing one or
    // for COMMIT; stopping ends the run before statement 3.
    EXPECT_EQ(Numbers("after"), (c.SetStop ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(Active(), c.ActiveAfter);
    EXPECT_EQ(SC->StopRequested(), c.SetStop);
    EXPECT_EQ(Checker->Rows("SELECT ID FROM T ORDER BY ID"), c.CommittedRows);
    // Only KeepAndStop ends with an active transaction; committing it gives row 1 alone, showing
    // that row 1 was still held there.
    if (Active()) {
        // What is left active still holds the work before the failure.
        SC->EffectiveTransaction()->Commit();
        EXPECT_EQ(Checker->Rows("SELECT ID FROM T ORDER BY ID"), std::vector<std::string>{"1"});
    }
}

// In each case the statements reaching the before-event are {1, 2} when stopping, since the run
// ends at the failing statement 2, and {1, 2, 3, 4} otherwise.
INSTANTIATE_TEST_SUITE_P(
    Answers, RunnerHandlerTest,
    ::testing::Values(
        // Defaults: roll back, stop after the failing statement.
        THandlerCase{"Defaults", true, true, {1, 2}, false, {}},
        // Keep the work and go on: the COMMIT at the end takes rows 1 and 3.
        THandlerCase{"KeepAndContinue", false, false, {1, 2, 3, 4}, false, {"1", "3"}},
        // Keep the work but stop: it stays in the active transaction.
        THandlerCase{"KeepAndStop", false, true, {1, 2}, true, {}},
        // Roll back and go on: row 1 is lost, row 3 committed.
        THandlerCase{"RollBackAndContinue", true, false, {1, 2, 3, 4}, false, {"3"}}),
    [](const ::testing::TestParamInfo<THandlerCase>& info) { return std::string(info.param.Name); });

// With no OnExecuteError the server error leaves ExecuteScript as EDbServerError: no stop request,
// no rollback, and committing afterwards keeps row 1.
TEST_F(RunnerTest, WithoutHandlerTheFailureLeavesTheRunUntouched)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    Record();
    SC->SetScript(TLineList({"INSERT INTO T VALUES (1);", "INSERT INTO NOSUCH VALUES (2);", "COMMIT;"}));
    try {
        SC->ExecuteScript(1);
        ADD_FAILURE() << "no exception";
    } catch (const EDbServerError& e) {
        EXPECT_EQ(e.SQLCode, -204);
    }
    EXPECT_FALSE(SC->StopRequested());
    EXPECT_EQ(Numbers("before"), (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(Active()) << "no rollback without a handler";
    SC->EffectiveTransaction()->Commit();
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "1");
}

TEST_F(RunnerTest, FailingCommitIsHandledAndRolledBack)
{
    // A commit trigger that refuses to commit a transaction holding row 666.
    Checker->Exec({"CREATE TABLE T (ID INTEGER)", "CREATE EXCEPTION E_NO_COMMIT 'commit refused'"});
    Checker->Exec({"CREATE TRIGGER T_NO_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                   "IF (EXISTS (SELECT 1 FROM T WHERE ID = 666)) THEN EXCEPTION E_NO_COMMIT; END"});
    // An attachment takes up the database triggers that exist when it attaches.
    CON->Close();
    CON->Open();

    // On a failed COMMIT the handler is entered with doRollBack false, unlike a failed statement;
    // the transaction is rolled back whatever it answers.
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "handler sets doRollBack" : "handler clears doRollBack");
        std::vector<bool> rollBackOnEntry;
        std::string message;
        SC->OnExecuteError = [&](TScriptRunner*, std::int32_t no, std::int32_t line, TLineList*, std::int32_t,
                                 const std::string& msg, bool& doRollBack, bool& stop) {
            EXPECT_EQ(no, 2);
            EXPECT_EQ(line, 2);
            EXPECT_TRUE(stop);
            rollBackOnEntry.push_back(doRollBack);
            message = msg;
            doRollBack = answer;
        };
        Run({"INSERT INTO T VALUES (666);", "COMMIT;", "INSERT INTO T VALUES (1);"});
        EXPECT_EQ(rollBackOnEntry, std::vector<bool>{false});
        EXPECT_NE(message.find("ommit refused"), std::string::npos) << message;
        EXPECT_FALSE(Active()) << "the failed transaction is rolled back whatever the answer";
        // stop stays true, so statement 3 never runs; neither pass commits a row.
        EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "0");
    }

    // Without a handler the failure leaves the run and the transaction open.
    SC->OnExecuteError = nullptr;
    SC->SetScript(TLineList({"INSERT INTO T VALUES (666);", "COMMIT;"}));
    // With no handler the failed commit propagates and the transaction stays active, unlike the
    // handled passes above.
    EXPECT_THROW(SC->ExecuteScript(1), EDbError);
    EXPECT_TRUE(Active());
    SC->EffectiveTransaction()->Rollback();
}

TEST_F(RunnerTest, SkipRequestPassesOverAStatement)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    std::vector<std::int32_t> after;
    SC->BeforeStatementExecute = [](TScriptRunner* s, std::int32_t, std::int32_t no, const TStatementDesc&,
                                    TLineList*) {
        // Setting the skip flag in the before-event makes the runner pass over that statement
        // without an after-event. Statement 3 still runs, so the flag does not carry over; the
        // skipped COMMIT at 4 leaves rows 1 and 3 to statement 5.
        if (no == 2 || no == 4) s->SetSkipStatement(true);
    };
    SC->AfterStatementExecute = [&](TScriptRunner*, std::int32_t, std::int32_t no, const TStatementDesc&,
                                    TLineList*) { after.push_back(no); };
    // Statement 4, a COMMIT, is skipped too; statement 5 commits.
    Run({"INSERT INTO T VALUES (1);", "INSERT INTO T VALUES (2);", "INSERT INTO T VALUES (3);", "COMMIT;",
         "COMMIT;"});
    EXPECT_EQ(after, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(Checker->Rows("SELECT ID FROM T ORDER BY ID"), (std::vector<std::string>{"1", "3"}));

    // A skipped first statement does not start a transaction.
    SC->BeforeStatementExecute = [](TScriptRunner* s, std::int32_t, std::int32_t, const TStatementDesc&,
                                    TLineList*) { s->SetSkipStatement(true); };
    Run({"INSERT INTO T VALUES (4);"});
    EXPECT_FALSE(Active());
}

TEST_F(RunnerTest, ColonWithoutNameFailsBeforeAnyTransaction)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    bool handlerCalled = false;
    SC->OnExecuteError = [&](TScriptRunner*, std::int32_t, std::int32_t, TLineList*, std::int32_t,
                             const std::string&, bool&, bool&) { handlerCalled = true; };
    // The bare ":" is rejected while parameters are prepared: the EDbError leaves ExecuteScript
    // directly, the handler is never called, no stop request is set and no transaction starts.
    SC->SetScript(TLineList({"INSERT INTO T (ID) VALUES (:);", "INSERT INTO T VALUES (2);"}));
    try {
        SC->ExecuteScript(1);
        ADD_FAILURE() << "no exception";
    } catch (const EDbError& e) {
        EXPECT_NE(e.Message().find("Parameter name expected"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(handlerCalled);
    EXPECT_FALSE(SC->StopRequested());
    EXPECT_FALSE(Active());
}

TEST_F(RunnerTest, AHandlerThatThrowsReplacesTheFailure)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    // The handler's exception replaces the database error for the caller; because the handler
    // never returns its answers, nothing is rolled back.
    SC->OnExecuteError = [](TScriptRunner*, std::int32_t, std::int32_t, TLineList*, std::int32_t,
                            const std::string&, bool&, bool&) { throw Exception("handler gave up"); };
    SC->SetScript(TLineList({"INSERT INTO T VALUES (1);", "INSERT INTO NOSUCH VALUES (2);"}));
    try {
        SC->ExecuteScript(1);
        ADD_FAILURE() << "no exception";
    } catch (const EDbError&) {
        ADD_FAILURE() << "the database error came through";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "handler gave up");
    }
    EXPECT_TRUE(Active()) << "no rollback after a handler that failed";
}

TEST_F(RunnerTest, ExecuteStatementDirectly)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    SC->SetScript(TLineList({"INSERT INTO NOSUCH VALUES (1);"}));
    SC->Parse(";");
    TLineList lines;
    TStatementDesc& desc = SC->GetStatement(1, lines);
    Record();

    // No descriptor: nothing happens.
    SC->ExecuteStatement(&lines, nullptr, 0, &lines, -1);
    EXPECT_TRUE(Seen.empty());

    // A caller's line number goes to the statement events; the error event
    // takes the descriptor's line.
    std::int32_t errorLine = 0, errorNo = 0;
    SC->OnExecuteError = [&](TScriptRunner*, std::int32_t no, std::int32_t line, TLineList*, std::int32_t,
                             const std::string&, bool&, bool&) {
        errorNo = no;
        errorLine = line;
    };
    SC->ExecuteStatement(&lines, &desc, 6, &lines, 42);
    // Only the before-event is recorded because the statement fails.
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Line, 42);
    EXPECT_EQ(Seen[0].StatementNo, 7);
    EXPECT_EQ(errorLine, 1);
    EXPECT_EQ(errorNo, 7);
}

// ---------------------------------------------------------------------------
// BATCH

TEST_F(RunnerTest, BatchCollectsAndExecutesInOneStep)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    Record();
    std::vector<std::string> collected;
    SC->BeforeStatementExecute = [&](TScriptRunner* s, std::int32_t line, std::int32_t no, const TStatementDesc&,
                                     TLineList* statement) {
        Seen.push_back({"before", line, no, statement == nullptr, "", s->EffectiveTransaction()->Active()});
        collected = s->BatchStatements();
    };
    Run({"BATCH START;", "INSERT INTO T", "VALUES (1);", "INSERT INTO T VALUES (2);", "BATCH EXECUTE;"});

    ASSERT_EQ(Seen.size(), 1u) << "only BATCH EXECUTE fires an event";
    EXPECT_EQ(Seen[0].StatementNo, 4);
    EXPECT_EQ(Seen[0].Line, 5);
    EXPECT_TRUE(Seen[0].StatementNil);
    EXPECT_TRUE(Seen[0].Active) << "the transaction is started before the event";
    EXPECT_EQ(collected, (std::vector<std::string>{"INSERT INTO T\r\nVALUES (1)\r\n", "INSERT INTO T VALUES (2)\r\n"}));
    // After execution the runner leaves batch mode with an empty collection; no commit follows, so
    // the test commits to make rows 1 and 2 visible.
    EXPECT_FALSE(SC->InBatch());
    EXPECT_TRUE(SC->BatchStatements().empty());
    EXPECT_TRUE(Active()) << "no commit follows a batch";
    SC->EffectiveTransaction()->Commit();
    EXPECT_EQ(Checker->Rows("SELECT ID FROM T ORDER BY ID"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(RunnerTest, BatchOnlyCollectsWhateverTheKind)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    Record();
    // A COMMIT and a CONNECT inside the batch are not interpreted.
    Run({"BATCH START;", "INSERT INTO T VALUES (1);", "COMMIT;", "CONNECT 'nowhere.fdb';"});
    // No event fires for collected statements; with no BATCH EXECUTE the runner stays in batch
    // mode with all three texts and no transaction.
    EXPECT_TRUE(Seen.empty());
    EXPECT_TRUE(SC->InBatch());
    EXPECT_EQ(SC->BatchStatements(),
              (std::vector<std::string>{"INSERT INTO T VALUES (1)\r\n", "COMMIT\r\n", "CONNECT 'nowhere.fdb'\r\n"}));
    EXPECT_FALSE(Active());

    // A run that ends inside a batch leaves the runner collecting: the next
    // run's statements join the collection until its BATCH EXECUTE.
    SC->BeforeStatementExecute = nullptr;
    SC->SetScript(TLineList({"BATCH START;", "INSERT INTO T VALUES (1);"}));
    // The earlier collection held three texts, yet afterwards only one is left: BATCH START begins
    // a new collection and drops the old one.
    SC->ExecuteScript(1);
    EXPECT_EQ(SC->BatchStatements(), std::vector<std::string>{"INSERT INTO T VALUES (1)\r\n"});
    // This script has no BATCH START; its INSERT joins the collection, BATCH EXECUTE runs both
    // INSERTs, and the COMMIT keeps rows 1 and 2.
    SC->SetScript(TLineList({"INSERT INTO T VALUES (2);", "BATCH EXECUTE;", "COMMIT;"}));
    SC->ExecuteScript(1);
    EXPECT_FALSE(SC->InBatch());
    EXPECT_EQ(Checker->Rows("SELECT ID FROM T ORDER BY ID"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(RunnerTest, FailingBatchPropagatesAndKeepsItsTexts)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    bool handlerCalled = false;
    SC->OnExecuteError = [&](TScriptRunner*, std::int32_t, std::int32_t, TLineList*, std::int32_t,
                             const std::string&, bool&, bool&) { handlerCalled = true; };
    SC->SetScript(TLineList({"BATCH START;", "INSERT INTO T VALUES (1);", "INSERT INTO NOSUCH VALUES (2);",
                             "BATCH EXECUTE;", "INSERT INTO T VALUES (3);"}));
    // A failing batch bypasses the error handler and propagates; batch mode ends, the two
    // collected texts stay in BatchStatements, the statement after BATCH EXECUTE never runs, and
    // after the rollback no row remains.
    EXPECT_THROW(SC->ExecuteScript(1), EDbError);
    EXPECT_FALSE(handlerCalled);
    EXPECT_FALSE(SC->InBatch());
    EXPECT_EQ(SC->BatchStatements().size(), 2u);
    if (Active()) SC->EffectiveTransaction()->Rollback();
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "0");
}

// ---------------------------------------------------------------------------
// The component: ownership, Database, Transaction, removal notices

TEST_F(RunnerTest, OwnsItsTransactionAndStatementComponent)
{
    // A runner made without an owner creates two child components: its internal transaction at
    // index 0 and the statement component at index 1, which already points at that transaction.
    TScriptRunner runner;
    ASSERT_EQ(runner.ComponentCount(), 2);
    auto* transaction = dynamic_cast<TTransaction*>(runner.Components(0));
    auto* query = dynamic_cast<TQuery*>(runner.Components(1));
    ASSERT_NE(transaction, nullptr);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(&runner.ExecQuery(), query);
    EXPECT_EQ(query->Transaction(), transaction);
    EXPECT_EQ(runner.EffectiveTransaction(), transaction);
    // Defaults: the internal transaction rolls back on timeout and is read-committed; AutoDDL is
    // on, the dialect is 3, ClientLib is empty, there is no database or user transaction and
    // nothing is parsed.
    EXPECT_EQ(transaction->TimeoutAction, TTransactionAction::TARollback);
    EXPECT_EQ(transaction->TPBMode, TTPBMode::tpbReadCommitted);
    EXPECT_TRUE(runner.AutoDDL());
    EXPECT_EQ(runner.ScriptDialect(), 3);
    EXPECT_TRUE(runner.ClientLib().empty());
    EXPECT_EQ(runner.Database(), nullptr);
    EXPECT_EQ(runner.Transaction(), nullptr);
    EXPECT_FALSE(runner.Parsed());
}

TEST_F(RunnerTest, ChangingDatabaseCommitsTheOpenTransaction)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    Run({"INSERT INTO T VALUES (1);"});
    ASSERT_TRUE(Active());
    // Setting the database, even to null, commits the open transaction first and then detaches the
    // query and the transaction from the old connection.
    SC->SetDatabase(nullptr);
    EXPECT_FALSE(Active());
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "1");
    EXPECT_EQ(SC->ExecQuery().Database(), nullptr);
    EXPECT_EQ(SC->EffectiveTransaction()->DefaultDatabase(), nullptr);
    EXPECT_TRUE(CON->Connected()) << "a supplied connection is not the runner's to close";

    // Without a connection a statement fails in the access layer, through
    // the error path.
    std::int32_t calls = 0;
    SC->OnExecuteError = [&](TScriptRunner*, std::int32_t, std::int32_t, TLineList*, std::int32_t,
                             const std::string&, bool&, bool&) { ++calls; };
    // With no database the INSERT fails in the access layer and reaches the handler once, like a
    // server error.
    Run({"INSERT INTO T VALUES (2);"});
    EXPECT_EQ(calls, 1);

    SC->SetDatabase(CON);
    SC->OnExecuteError = nullptr;
    // After the connection is set again statements work as before; row 2 was never stored, so the
    // table holds 1 and 3.
    Run({"INSERT INTO T VALUES (3);", "COMMIT;"});
    EXPECT_EQ(Checker->Rows("SELECT ID FROM T ORDER BY ID"), (std::vector<std::string>{"1", "3"}));
}

TEST_F(RunnerTest, UserTransactionIsUsedAndForgottenWhenDestroyed)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    // The user transaction belongs to Owner, not to the runner; setting it gives it the runner's
    // connection as default database and makes it the effective transaction.
    auto* TR = new TTransaction(Owner.get());
    SC->SetTransaction(TR);
    EXPECT_EQ(TR->DefaultDatabase(), CON);
    EXPECT_EQ(SC->EffectiveTransaction(), TR);
    Run({"INSERT INTO T VALUES (1);"});
    EXPECT_TRUE(TR->Active());
    TR->Commit();
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "1");

    // Destroying it puts the runner back on its internal transaction.
    delete TR;
    // The runner drops the destroyed transaction and points the query back at its internal one
    // before the next run.
    EXPECT_EQ(SC->Transaction(), nullptr);
    EXPECT_EQ(SC->ExecQuery().Transaction(), SC->EffectiveTransaction());
    Run({"INSERT INTO T VALUES (2);", "COMMIT;"});
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "2");

    // Unsetting it neither commits nor rolls it back.
    auto* other = new TTransaction(Owner.get());
    SC->SetTransaction(other);
    Run({"INSERT INTO T VALUES (3);"});
    SC->SetTransaction(nullptr);
    EXPECT_TRUE(other->Active());
    EXPECT_EQ(SC->ExecQuery().Transaction(), SC->EffectiveTransaction());
    other->Rollback();
}

TEST_F(RunnerTest, DestroyedConnectionIsForgotten)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    Run({"INSERT INTO T VALUES (1);"});
    delete CON;  // rolls the runner's transaction back with it
    // Clearing CON keeps the fixture from holding a dangling pointer.
    CON = nullptr;
    // The runner drops the destroyed connection; the transaction is no longer active, row 1 is
    // gone, and a later statement fails through the error handler.
    EXPECT_EQ(SC->Database(), nullptr);
    EXPECT_FALSE(Active());
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM T"), "0");
    std::int32_t calls = 0;
    SC->OnExecuteError = [&](TScriptRunner*, std::int32_t, std::int32_t, TLineList*, std::int32_t,
                             const std::string&, bool&, bool&) { ++calls; };
    Run({"INSERT INTO T VALUES (2);"});
    EXPECT_EQ(calls, 1);
}

TEST_F(RunnerTest, ScriptCannotChangeWhileItRuns)
{
    Checker->Exec({"CREATE TABLE T (ID INTEGER)"});
    // Adding a line from inside an event raises an Exception mentioning "running"; the script
    // keeps its two lines and its parse.
    SC->BeforeStatementExecute = [](TScriptRunner* s, std::int32_t, std::int32_t, const TStatementDesc&,
                                    TLineList*) { s->Script().Add("DROP TABLE T;"); };
    SC->SetScript(TLineList({"INSERT INTO T VALUES (1);", "INSERT INTO T VALUES (2);"}));
    try {
        SC->ExecuteScript(1);
        ADD_FAILURE() << "the script changed under the run";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("running"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(SC->Script().Count(), 2);
    EXPECT_TRUE(SC->Parsed());

    // Nor can a second run start inside the first.
    SC->BeforeStatementExecute = [](TScriptRunner* s, std::int32_t, std::int32_t, const TStatementDesc&,
                                    TLineList*) { s->ExecuteScript(1); };
    EXPECT_THROW(SC->ExecuteScript(1), Exception);
    // After the run the script may change again.
    SC->BeforeStatementExecute = nullptr;
    // With no run in progress an edit is accepted and makes the parse stale again.
    SC->Script().Add("COMMIT;");
    EXPECT_FALSE(SC->Parsed());
}

}  // namespace

// ---------------------------------------------------------------------------
// Letting go of the lines already run

namespace {

struct TReleaseCase {
    const char* Name;
    bool Grouped;
    // 1-based statement number where ExecuteScript starts; 1200 starts in the middle of the
    // script.
    std::int32_t From;
    bool GoOn;  // the handler lets the run go on after a failure
};

void PrintTo(const TReleaseCase& c, std::ostream* os) { *os << c.Name; }

class RunnerReleaseTest : public ::testing::TestWithParam<TReleaseCase> {};

// A script over several quarter megabytes, so that pages are handed back
// while it runs: long INSERTs (some over several lines), a procedure under
// SET TERM, a failing statement, a COMMIT in the middle.
std::vector<std::string> ReleaseScript()
{
    // The SET TERM lines switch the terminator to ^ and back, so the ";" inside the procedure body
    // and inside its literal do not end statements.
    std::vector<std::string> lines = {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(300));",
                                      "SET TERM ^ ;",
                                      "CREATE PROCEDURE P_ADD (N INTEGER) AS",
                                      "BEGIN",
                                      "  INSERT INTO T VALUES (:N, 'from p; ok');",
                                      "END^",
                                      "SET TERM ; ^"};
    const std::string pad(250, 'x');
    // Every 7th row is split over two lines with a 200-character pad. i = 1500 is a multiple of
    // 500 but takes the duplicate branch, so procedure calls with COMMIT happen at 500, 1000,
    // 2000, 2500 and 3000.
    for (int i = 1; i <= 3000; ++i) {
        const std::string row = std::to_string(i);
        if (i % 7 == 0) {
            lines.push_back("INSERT INTO T");
            lines.push_back("  VALUES (" + row + ", '" + pad.substr(0, 200) + "');");
        } else if (i == 1500) {
            // Key 1 was already inserted at i = 1, so the primary key refuses this row: the
            // script's failure.
            lines.push_back("INSERT INTO T VALUES (1, 'a duplicate key');");
        } else if (i % 500 == 0) {
            lines.push_back("EXECUTE PROCEDURE P_ADD " + std::to_string(100000 + i) + "; COMMIT;");
        } else {
            lines.push_back("INSERT INTO T VALUES (" + row + ", '" + pad + "');");
        }
    }
    return lines;
}

struct TReleaseOutcome {
    std::vector<std::string> Events;
    std::vector<std::string> Rows;
    int ScriptLinesAfter = -1;
    bool ParsedAfter = true;
};

// Runs the whole script once in a new database named after the case and the release flag, records
// every event as one string, commits whatever is left active, and reads the committed rows through
// a new checker after the runner's owner is gone.
TReleaseOutcome RunReleasing(const TReleaseCase& c, bool release)
{
    TReleaseOutcome out;
    // Separate directories per case and per flag, so the held and the released run cannot see each
    // other's data.
    const std::string path =
        testenv::NewDataDir(std::string("release-") + c.Name + (release ? "-on" : "-off")) + "/r.fdb";
    runnertest::CreateDatabase(path, kPassword);
    // A run from the middle passes over the table's creation.
    if (c.From > 1) TChecker(path, kPassword).Exec({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(300))"});
    {
        TComponent owner;
        TDatabase* con = nullptr;
        TScriptRunner* sc = nullptr;
        runnertest::WireRunner(owner, path, kPassword, con, sc);
        sc->SetGroupStatements(c.Grouped);
        sc->SetReleaseScriptBehind(release);
        // The before-entry also carries the descriptor's start column and end position, so a
        // change in positions or text between a held and a released script shows up in the
        // comparison.
        sc->BeforeStatementExecute = [&](TScriptRunner*, std::int32_t line, std::int32_t no, const TStatementDesc& d,
                                         TLineList* statement) {
            out.Events.push_back("b" + std::to_string(no) + "@" + std::to_string(line) + " " +
                                 std::to_string(d.StartPos.Col) + ":" + std::to_string(d.EndPos.Line) + ":" +
                                 std::to_string(d.EndPos.Col) + " " + Joined(statement));
        };
        sc->AfterStatementExecute = [&](TScriptRunner*, std::int32_t, std::int32_t no, const TStatementDesc&,
                                        TLineList* statement) {
            out.Events.push_back("a" + std::to_string(no) + " " + Joined(statement));
        };
        sc->OnExecuteError = [&](TScriptRunner*, std::int32_t no, std::int32_t line, TLineList* statement,
                                 std::int32_t code, const std::string& msg, bool& doRollBack, bool& stop) {
            out.Events.push_back("e" + std::to_string(no) + "@" + std::to_string(line) + " " +
                                 std::to_string(code) + " " + msg + " " + Joined(statement));
            // Only GoOn changes the answers; otherwise the defaults roll back and stop at the
            // failure.
            if (c.GoOn) {
                doRollBack = false;
                stop = false;
            }
        };
        sc->SetScript(TLineList(ReleaseScript()));
        sc->ExecuteScript(c.From);
        if (sc->EffectiveTransaction()->Active()) sc->EffectiveTransaction()->Commit();
        // Read inside the block, while the runner still exists.
        out.ScriptLinesAfter = sc->Script().Count();
        out.ParsedAfter = sc->Parsed();
    }
    TChecker checker(path, kPassword);
    // Count, sum of IDs and largest text together sum up the table's content for comparison.
    out.Rows = checker.Rows("SELECT COUNT(*), SUM(ID), MAX(S) FROM T");
    return out;
}

// Releasing lines already run must not change any event or any data; it shows only afterwards,
// when the released runner has an empty script and no parse while the held one keeps every line.
TEST_P(RunnerReleaseTest, GivesTheRunOfAScriptHeldWhole)
{
    const TReleaseCase& c = GetParam();
    const TReleaseOutcome held = RunReleasing(c, false);
    const TReleaseOutcome released = RunReleasing(c, true);
    EXPECT_EQ(released.Events, held.Events);
    EXPECT_EQ(released.Rows, held.Rows);
    // More than 100 events proves the run got well past the start rather than stopping at once.
    EXPECT_GT(held.Events.size(), 100u);
    // 7 header lines plus 3000 rows, with the 428 rows at multiples of 7 taking two lines each.
    EXPECT_GT(held.ScriptLinesAfter, 3000);
    EXPECT_TRUE(held.ParsedAfter);
    // Run once: the script is gone afterwards, and so is its map.
    EXPECT_EQ(released.ScriptLinesAfter, 0);
    EXPECT_FALSE(released.ParsedAfter);
}

// Per-statement and grouped execution, each stopping at the failure or going on, plus a grouped
// run from statement 1200.
const TReleaseCase ReleaseCases[] = {
    {"one_by_one_stopping", false, 1, false},
    {"one_by_one_going_on", false, 1, true},
    {"grouped_stopping", true, 1, false},
    {"grouped_going_on", true, 1, true},
    {"from_the_middle", true, 1200, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunnerReleaseTest, testing::ValuesIn(ReleaseCases),
                         [](const testing::TestParamInfo<TReleaseCase>& info) { return std::string(info.param.Name); });

}  // namespace
