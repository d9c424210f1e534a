// Faults that Firebird's own QA scripts brought out, each against the embedded
// engine with a handler that goes on after a failure (as fbscript
// --continue-on-error does): statements after a SELECT that drop what it read,
// a failed commit after data definition, parameters nothing fills, partial
// rollbacks, SET TRANSACTION, and scripts the parser must refuse whole.

#include "RunnerTestDb.h"
#include "TestEnv.h"

#include "base/Exception.h"
#include "dbaccess/DbError.h"
#include "scripter/ScriptParser.h"
#include "scripter/ScriptRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using runnertest::TChecker;

namespace {

const std::string kPassword = "masterkey";

struct TFailure {
    std::int32_t StatementNo;
    std::int32_t SQLCode;
    std::string Msg;
};

class RealWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Path = testenv::NewDataDir("realworld") + "/realworld.fdb";
        runnertest::CreateDatabase(Path, kPassword);
        Owner = std::make_unique<TComponent>();
        runnertest::WireRunner(*Owner, Path, kPassword, CON, SC);
        Checker = std::make_unique<TChecker>(Path, kPassword);
        // Go on after every failure, leaving doRollBack as it comes.
        SC->OnExecuteError = [this](TScriptRunner*, std::int32_t no, std::int32_t, TLineList*, std::int32_t sqlCode,
                                    const std::string& msg, bool&, bool& stop) {
            Failures.push_back({no, sqlCode, msg});
            stop = false;
        };
    }

    void TearDown() override
    {
        Checker.reset();
        Owner.reset();
    }

    void Run(std::vector<std::string> lines)
    {
        SC->SetScript(TLineList(std::move(lines)));
        SC->ExecuteScript(1);
    }

    std::string Failed() const
    {
        std::string out;
        for (const TFailure& f : Failures) out += "#" + std::to_string(f.StatementNo) + ": " + f.Msg + "\n";
        return out;
    }

    // Reads one value in the runner's own (active) transaction.
    std::string InRunnerTransaction(const std::string& sql)
    {
        TQuery q;
        q.SetDatabase(CON);
        q.SetTransaction(SC->EffectiveTransaction());
        q.SetSQL(sql);
        q.ExecQuery();
        const std::string value = q.Next() ? q.FieldAsString(0) : std::string("<none>");
        q.Close();
        return value;
    }

    std::string Path;
    std::unique_ptr<TComponent> Owner;
    TDatabase* CON = nullptr;
    TScriptRunner* SC = nullptr;
    std::unique_ptr<TChecker> Checker;
    std::vector<TFailure> Failures;
};

// ---------------------------------------------------------------------------
// DROP and RECREATE after a statement that read the object: the statement
// component's earlier prepared handle must not keep it in use.

struct TInUseCase {
    const char* Name;
    std::vector<std::string> Setup;
    std::vector<std::string> Script;
    const char* Check;  // a count that must be 0 afterwards
};

void PrintTo(const TInUseCase& c, std::ostream* os) { *os << c.Name; }

class RealWorldInUse : public RealWorldTest, public ::testing::WithParamInterface<TInUseCase> {};

TEST_P(RealWorldInUse, DropAfterUseSucceeds)
{
    const TInUseCase& c = GetParam();
    Checker->Exec(c.Setup);
    // The checker's attachment keeps what it created or used loaded (in use
    // for another attachment's DROP): a fresh one is made for the checks.
    Checker = std::make_unique<TChecker>(Path, kPassword);
    Run(c.Script);
    EXPECT_EQ(Failed(), "");
    EXPECT_EQ(Checker->Scalar(c.Check), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealWorldInUse,
    ::testing::Values(
        TInUseCase{"drop_index_after_select",
                   {"CREATE TABLE T (A INTEGER)", "CREATE INDEX IX ON T (A)", "INSERT INTO T VALUES (1)"},
                   {"SELECT A FROM T WHERE A = 1;", "COMMIT;", "DROP INDEX IX;", "COMMIT;"},
                   "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX'"},
        TInUseCase{"recreate_table_after_select",
                   {"CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1)"},
                   {"SELECT A FROM T WHERE A > 0;", "COMMIT;", "RECREATE TABLE T (B INTEGER);"},
                   "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' AND RDB$FIELD_NAME = 'A'"},
        TInUseCase{"drop_procedure_after_select_from_it",
                   {"CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END"},
                   {"SELECT X FROM P;", "COMMIT;", "DROP PROCEDURE P;"},
                   "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'P'"}),
    [](const ::testing::TestParamInfo<TInUseCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// A commit after data definition that fails (a unique index over duplicates)
// rolls the transaction back at once: later statements are not poisoned.

TEST_F(RealWorldTest, FailedCommitAfterDataDefinitionIsRolledBackAndSaysSo)
{
    Checker->Exec({"CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (1)"});
    Run({"CREATE UNIQUE INDEX UX ON T (A);", "INSERT INTO T VALUES (2);", "CREATE TABLE U (B INTEGER);",
         "INSERT INTO U VALUES (3);", "COMMIT;"});
    ASSERT_EQ(Failures.size(), 1u) << Failed();
    EXPECT_EQ(Failures[0].StatementNo, 1);
    EXPECT_NE(Failures[0].Msg.find("transaction is rolled back"), std::string::npos) << Failures[0].Msg;
    EXPECT_FALSE(SC->EffectiveTransaction()->Active());
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UX'"), "0");
    EXPECT_EQ(Checker->Rows("SELECT A FROM T ORDER BY A"), (std::vector<std::string>{"1", "1", "2"}));
    EXPECT_EQ(Checker->Scalar("SELECT B FROM U"), "3");
}

// ---------------------------------------------------------------------------
// Parameters that nothing fills are refused, naming them; nothing changes.

struct TUnfilledCase {
    const char* Name;
    const char* Statement;
    const char* Parameter;  // as the message names it
};

void PrintTo(const TUnfilledCase& c, std::ostream* os) { *os << c.Name; }

class RealWorldUnfilled : public RealWorldTest, public ::testing::WithParamInterface<TUnfilledCase> {};

TEST_P(RealWorldUnfilled, IsRefusedNamingTheParameter)
{
    const TUnfilledCase& c = GetParam();
    Checker->Exec({"CREATE TABLE T (A INTEGER, B INTEGER)", "INSERT INTO T VALUES (1, 10)"});
    Run({c.Statement, "COMMIT;"});
    ASSERT_EQ(Failures.size(), 1u) << Failed();
    EXPECT_EQ(Failures[0].StatementNo, 1);
    EXPECT_NE(Failures[0].Msg.find(std::string("Parameter ") + c.Parameter + " has no value"), std::string::npos)
        << Failures[0].Msg;
    EXPECT_EQ(Checker->Rows("SELECT A, B FROM T"), std::vector<std::string>{"1|10"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealWorldUnfilled,
    ::testing::Values(TUnfilledCase{"question_mark", "UPDATE T SET B = ?;", "1 (?)"},
                      TUnfilledCase{"second_question_mark", "UPDATE T SET B = 5 WHERE A = ? OR A = ?;", "1 (?)"},
                      TUnfilledCase{"colon_name", "UPDATE T SET B = :NEWB;", "NEWB"},
                      TUnfilledCase{"insert_colon_name", "INSERT INTO T (A, B) VALUES (2, :b);", "B"},
                      TUnfilledCase{"execute_block_header",
                                    "EXECUTE BLOCK (X INTEGER = ?) AS BEGIN UPDATE T SET B = :X; END;", "1 (?)"}),
    [](const ::testing::TestParamInfo<TUnfilledCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// ROLLBACK TO a savepoint is a partial rollback; SAVEPOINT and RELEASE
// SAVEPOINT run; a plain ROLLBACK still ends the whole transaction.

struct TRollbackCase {
    const char* Name;
    std::vector<std::string> Script;
    std::vector<std::string> Rows;
};

void PrintTo(const TRollbackCase& c, std::ostream* os) { *os << c.Name; }

class RealWorldRollback : public RealWorldTest, public ::testing::WithParamInterface<TRollbackCase> {};

TEST_P(RealWorldRollback, UndoesWhatItNames)
{
    const TRollbackCase& c = GetParam();
    Checker->Exec({"CREATE TABLE T (A INTEGER)"});
    Run(c.Script);
    EXPECT_EQ(Failed(), "");
    EXPECT_EQ(Checker->Rows("SELECT A FROM T ORDER BY A"), c.Rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealWorldRollback,
    ::testing::Values(
        TRollbackCase{"to_savepoint",
                      {"INSERT INTO T VALUES (1);", "SAVEPOINT SP1;", "INSERT INTO T VALUES (2);",
                       "ROLLBACK TO SAVEPOINT SP1;", "INSERT INTO T VALUES (3);", "RELEASE SAVEPOINT SP1;", "COMMIT;"},
                      {"1", "3"}},
        TRollbackCase{"to_name_lower_case",
                      {"insert into t values (1);", "savepoint a;", "insert into t values (2);", "rollback to a;",
                       "commit;"},
                      {"1"}},
        TRollbackCase{"plain_rollback_work",
                      {"INSERT INTO T VALUES (1);", "ROLLBACK WORK;", "INSERT INTO T VALUES (2);", "COMMIT;"},
                      {"2"}}),
    [](const ::testing::TestParamInfo<TRollbackCase>& info) { return std::string(info.param.Name); });

TEST_F(RealWorldTest, QStringIsStoredWhole)
{
    Checker->Exec({"CREATE TABLE T (S VARCHAR(30))"});
    Run({"INSERT INTO T VALUES (q'{it's; fine}');", "INSERT INTO T VALUES (Q'!a;b!');", "COMMIT;"});
    EXPECT_EQ(Failed(), "");
    EXPECT_EQ(Checker->Rows("SELECT S FROM T ORDER BY S"), (std::vector<std::string>{"a;b", "it's; fine"}));
}

// ---------------------------------------------------------------------------
// SET TRANSACTION starts the runner's transaction with its parameters; while
// a transaction is active it is refused and nothing is lost.

TEST_F(RealWorldTest, SetTransactionStartsTheRunnersTransaction)
{
    Checker->Exec({"CREATE TABLE T (A INTEGER)"});
    Run({"SET TRANSACTION SNAPSHOT;", "INSERT INTO T VALUES (1);"});
    EXPECT_EQ(Failed(), "");
    ASSERT_TRUE(SC->EffectiveTransaction()->Active());
    EXPECT_EQ(InRunnerTransaction("SELECT RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') FROM RDB$DATABASE"),
              "SNAPSHOT");
    SC->EffectiveTransaction()->Commit();

    Run({"SET TRANSACTION READ ONLY;", "INSERT INTO T VALUES (2);", "COMMIT;"});
    ASSERT_EQ(Failures.size(), 1u) << Failed();
    EXPECT_EQ(Failures[0].StatementNo, 2);
    EXPECT_NE(Failures[0].Msg.find("read-only"), std::string::npos) << Failures[0].Msg;
    EXPECT_EQ(Checker->Rows("SELECT A FROM T"), std::vector<std::string>{"1"});
}

TEST_F(RealWorldTest, SetTransactionWhileActiveIsRefusedAndLosesNothing)
{
    Checker->Exec({"CREATE TABLE T (A INTEGER)"});
    Run({"INSERT INTO T VALUES (1);", "SET TRANSACTION READ ONLY;", "INSERT INTO T VALUES (2);", "COMMIT;"});
    ASSERT_EQ(Failures.size(), 1u) << Failed();
    EXPECT_EQ(Failures[0].StatementNo, 2);
    EXPECT_NE(Failures[0].Msg.find("commit or roll back first"), std::string::npos) << Failures[0].Msg;
    EXPECT_EQ(Checker->Rows("SELECT A FROM T ORDER BY A"), (std::vector<std::string>{"1", "2"}));
}

// isql's SET PLANONLY would only prepare what follows: passed over, the
// statements would run without a word. It is reported; the work stays.
TEST_F(RealWorldTest, SetPlanOnlyIsReportedNotPassedOver)
{
    Checker->Exec({"CREATE TABLE T (A INTEGER)"});
    Run({"INSERT INTO T VALUES (1);", "set planonly;", "INSERT INTO T VALUES (2);", "SET PLANONLY OFF;", "COMMIT;"});
    ASSERT_EQ(Failures.size(), 1u) << Failed();
    EXPECT_EQ(Failures[0].StatementNo, 2);
    EXPECT_NE(Failures[0].Msg.find("SET PLANONLY"), std::string::npos) << Failures[0].Msg;
    EXPECT_EQ(Checker->Rows("SELECT A FROM T ORDER BY A"), (std::vector<std::string>{"1", "2"}));
}

// isql's QUIT rolls back and stops, EXIT commits and stops; neither is sent
// to the server. A QUIT inside a longer statement is no command.
TEST_F(RealWorldTest, QuitAndExitEndTheRunAsIsqlDoes)
{
    Checker->Exec({"CREATE TABLE T (A INTEGER)"});
    std::vector<std::int32_t> before;
    SC->BeforeStatementExecute = [&](TScriptRunner*, std::int32_t, std::int32_t no, const TStatementDesc&,
                                     TLineList*) { before.push_back(no); };
    Run({"INSERT INTO T VALUES (1);", "COMMIT;", "INSERT INTO T VALUES (2);", "quit;", "INSERT INTO T VALUES (3);"});
    EXPECT_EQ(Failed(), "");
    EXPECT_EQ(before, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_FALSE(SC->EffectiveTransaction()->Active());
    EXPECT_EQ(Checker->Rows("SELECT A FROM T ORDER BY A"), std::vector<std::string>{"1"});

    before.clear();
    Run({"INSERT INTO T VALUES (4);", "EXIT;", "INSERT INTO T VALUES (5);"});
    EXPECT_EQ(before, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Checker->Rows("SELECT A FROM T ORDER BY A"), (std::vector<std::string>{"1", "4"}));

    Run({"QUIT NOW;"});
    ASSERT_EQ(Failures.size(), 1u) << "sent to the server, which refuses it";
}

// ---------------------------------------------------------------------------
// A lost connection stops the run whatever the handler answers: nothing after
// it could run.

TEST_F(RealWorldTest, LostConnectionStopsTheRun)
{
    Checker->Exec({"CREATE TABLE T (A INTEGER)"});
    std::vector<std::int32_t> before;
    SC->BeforeStatementExecute = [&](TScriptRunner*, std::int32_t, std::int32_t no, const TStatementDesc&,
                                     TLineList*) {
        before.push_back(no);
        // Another attachment ends the runner's.
        if (no == 2) Checker->Exec({"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"});
    };
    Run({"INSERT INTO T VALUES (1);", "INSERT INTO T VALUES (2);", "INSERT INTO T VALUES (3);",
         "INSERT INTO T VALUES (4);"});
    ASSERT_EQ(Failures.size(), 1u) << Failed();
    EXPECT_NE(Failures[0].Msg.find("connection is lost"), std::string::npos) << Failures[0].Msg;
    EXPECT_EQ(before, (std::vector<std::int32_t>{1, 2})) << "the handler's Stop = false is overruled";
    EXPECT_TRUE(SC->StopRequested());
}

// ---------------------------------------------------------------------------
// A SET TERM that leaves no single terminator fails the parse: nothing of the
// script runs (it used to swallow the DELETE into the terminator, or delete).

TEST_F(RealWorldTest, BadSetTermRunsNothing)
{
    Checker->Exec({"CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1)"});
    for (const char* setTerm : {"set term;", "SET TERM ^ x;"}) {
        SCOPED_TRACE(setTerm);
        SC->SetScript(TLineList({"INSERT INTO T VALUES (2);", setTerm, "DELETE FROM T;", "COMMIT;"}));
        EXPECT_THROW(SC->ExecuteScript(1), EScriptSyntaxError);
        EXPECT_FALSE(SC->EffectiveTransaction()->Active());
        EXPECT_EQ(Checker->Rows("SELECT A FROM T"), std::vector<std::string>{"1"});
    }
}

}  // namespace
