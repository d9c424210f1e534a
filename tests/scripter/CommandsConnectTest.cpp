// The runner's connection and SET commands against the embedded engine:
// CONNECT, CREATE DATABASE (with the forced-writes reopen), DROP DATABASE,
// DISCONNECT, RECONNECT and SET.

#include "RunnerTestDb.h"
#include "TestEnv.h"

#include "base/Exception.h"
#include "dbaccess/DbError.h"
#include "scripter/ScriptRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using runnertest::TChecker;

namespace {

// Used both for databases made outside the runner and for every login the tests check.
const std::string kPassword = "masterkey";

// Wraps a path in apostrophes, the quoted form that CONNECT and CREATE DATABASE take.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A runner on its own (no connection assigned) and a spare connection the
// test may hand to it; both belong to one owner, as on the window.
class CommandsTest : public ::testing::Test {
protected:
    // Each test gets a fresh data folder. CON and SC are owned by Owner and the test never deletes
    // them itself; TearDown resets Owner instead.
    void SetUp() override
    {
        Dir = testenv::NewDataDir("commands");
        Owner = std::make_unique<TComponent>();
        CON = new TDatabase(Owner.get());
        SC = new TScriptRunner(Owner.get());
    }
    void TearDown() override { Owner.reset(); }

    // Replaces the whole script on each call, so statements from an earlier Run are gone. Runner
    // settings that outlive a run are not reset here.
    void Run(std::vector<std::string> lines)
    {
        SC->SetScript(TLineList(std::move(lines)));
        SC->ExecuteScript(1);
    }

    // A database made outside the runner, detached.
    std::string NewDatabase(const std::string& name)
    {
        // Made and detached through the helper, so the runner's own commands find a file that
        // already exists.
        const std::string path = Dir + "/" + name;
        runnertest::CreateDatabase(path, kPassword);
        return path;
    }

    // Runs `check` in the BeforeStatementExecute of statement `no`.
    void Before(std::int32_t no, std::function<void(TScriptRunner*)> check)
    {
        // Only one hook exists at a time; a later Before replaces the earlier one. The statement
        // number is the third argument, and the tests count statements from 1.
        SC->BeforeStatementExecute = [no, check](TScriptRunner* sender, std::int32_t, std::int32_t n,
                                                 const TStatementDesc&, TLineList*) {
            if (n == no) check(sender);
        };
    }

    std::string Dir;
    std::unique_ptr<TComponent> Owner;
    TDatabase* CON = nullptr;
    TScriptRunner* SC = nullptr;
};

// One OnExecuteError call as the handler saw it.
struct TErrorSeen {
    // RollBackOnEntry and StopOnEntry record the flags as the runner passed them in. This handler
    // never changes them, so the runner's own values decide what happens next.
    int Calls = 0;
    std::int32_t StatementNo = 0;
    std::string Msg;
    bool RollBackOnEntry = true;
    bool StopOnEntry = false;
};

void CatchErrors(TScriptRunner& runner, TErrorSeen& seen)
{
    // seen is captured by reference, so it must outlive every run that can call the handler.
    runner.OnExecuteError = [&seen](TScriptRunner*, std::int32_t no, std::int32_t, TLineList*, std::int32_t,
                                    const std::string& msg, bool& doRollBack, bool& stop) {
        ++seen.Calls;
        seen.StatementNo = no;
        seen.Msg = msg;
        seen.RollBackOnEntry = doRollBack;
        seen.StopOnEntry = stop;
    };
}

}  // namespace

// ---------------------------------------------------------------------------
// CONNECT

TEST_F(CommandsTest, ConnectInLowerCaseWithClausesInAnyOrder)
{
    // The clauses come in lower case with the password first. Statement 2 inspects the connection
    // the runner opened for itself.
    const std::string path = NewDatabase("a.fdb");
    TChecker(path, kPassword).Exec({"CREATE TABLE T (A INTEGER)"});
    bool connected = false;
    std::string user, password;
    Before(2, [&](TScriptRunner* sender) {
        // Read in statement 2's hook, while the runner's own connection still exists; after the
        // run it is gone.
        connected = sender->Database() && sender->Database()->Connected();
        user = sender->Database()->ConnectParams().UserName();
        password = sender->Database()->ConnectParams().Password();
    });
    Run({"connect " + Quoted(path) + " password 'masterkey' user 'SYSDBA';", "insert into T values (1);"});

    EXPECT_TRUE(connected);
    EXPECT_EQ(user, "SYSDBA");
    EXPECT_EQ(password, "masterkey");
    // The runner made the connection itself: committed and released at the end.
    EXPECT_EQ(SC->Database(), nullptr);
    EXPECT_FALSE(SC->OwnDatabase());
    // Counting from a separate connection proves the insert was committed.
    EXPECT_EQ(TChecker(path, kPassword).Scalar("SELECT COUNT(*) FROM T"), "1");
}

TEST_F(CommandsTest, ConnectRewritesTheLoginOfAnAssignedConnection)
{
    const std::string path = NewDatabase("b.fdb");
    // Values of an earlier connection do not survive: DBParams is emptied.
    runnertest::Login(*CON, path, kPassword);
    // A role and a character set from an earlier login must not survive CONNECT, which empties
    // DBParams.
    CON->ConnectParams().SetRoleName("OLDROLE");
    CON->ConnectParams().SetCharSet("UTF8");
    SC->SetDatabase(CON);
    Run({"CONNECT " + Quoted(path) + ";"});

    EXPECT_TRUE(CON->Connected());
    EXPECT_EQ(SC->Database(), CON) << "an assigned connection stays";
    EXPECT_EQ(CON->DBParams().Count(), 0) << CON->DBParams().Text();
    EXPECT_EQ(CON->AttachmentCharSet(), 0) << "no SET NAMES: no character set";
}

TEST_F(CommandsTest, SetNamesGivesTheCharacterSetInUpperCase)
{
    const std::string path = NewDatabase("c.fdb");
    SC->SetDatabase(CON);
    // SET NAMES before CONNECT puts lc_ctype into DBParams, upper-cased from "win1252".
    Run({"SET NAMES win1252;", "CONNECT " + Quoted(path) + " USER 'SYSDBA' PASSWORD 'masterkey';"});
    EXPECT_EQ(CON->DBParams().Value("lc_ctype"), "WIN1252");
    EXPECT_NE(CON->AttachmentCharSet(), 0);

    // The next run starts without SET NAMES.
    Run({"CONNECT " + Quoted(path) + " USER 'SYSDBA';"});
    // A run without SET NAMES leaves no lc_ctype entry, so the setting lasts only one run.
    EXPECT_EQ(CON->DBParams().IndexOfName("lc_ctype"), -1) << CON->DBParams().Text();
    EXPECT_EQ(CON->AttachmentCharSet(), 0);
}

TEST_F(CommandsTest, UnquotedNameEndsAtTheFirstTextDelimiter)
{
    SC->SetDatabase(CON);
    TErrorSeen seen;
    CatchErrors(*SC, seen);
    // srv:/data/a.fdb is cut at its "/" the same way; a local name keeps
    // the test off the network.
    Run({"CONNECT nofile-x.fdb USER SYSDBA;"});
    // The unquoted name stops at "-", so the runner tries to attach to "nofile", and that attach
    // fails.
    EXPECT_EQ(CON->DBName(), "nofile");
    // The attach failure went to the handler, with doRollBack false and Stop true.
    EXPECT_EQ(seen.Calls, 1);
    EXPECT_FALSE(seen.RollBackOnEntry);
    EXPECT_TRUE(seen.StopOnEntry);
    // The stop request is still set after the run.
    EXPECT_TRUE(SC->StopRequested());

    // In quotes the whole path is taken, "-" and "/" included.
    const std::string path = NewDatabase("with-dash.fdb");
    Run({"CONNECT \"" + path + "\";"});
    // A double-quoted name is taken whole, including "-" and "/".
    EXPECT_EQ(CON->DBName(), path);
    EXPECT_TRUE(CON->Connected());
}

TEST_F(CommandsTest, ConnectFailureWithoutHandlerEndsTheRun)
{
    // With no OnExecuteError handler, the attach error leaves ExecuteScript as EDbError and
    // statement 2 never starts.
    SC->SetDatabase(CON);
    std::vector<std::int32_t> ran;
    SC->BeforeStatementExecute = [&](TScriptRunner*, std::int32_t, std::int32_t no, const TStatementDesc&,
                                     TLineList*) { ran.push_back(no); };
    SC->SetScript(TLineList({"CONNECT '" + Dir + "/missing.fdb';", "SET NAMES X;"}));
    EXPECT_THROW(SC->ExecuteScript(1), EDbError);
    EXPECT_EQ(ran, std::vector<std::int32_t>{1});
}

TEST_F(CommandsTest, ConnectDialectAboveThreeIsRefusedInsideTheGuard)
{
    const std::string path = NewDatabase("d.fdb");
    SC->SetDatabase(CON);
    TErrorSeen seen;
    CatchErrors(*SC, seen);
    // SET accepts dialect 4 in statement 1; the refusal comes at CONNECT, statement 2, through the
    // handler, and the connection is never opened.
    Run({"SET SQL DIALECT 4;", "CONNECT " + Quoted(path) + ";"});
    EXPECT_EQ(seen.Calls, 1);
    EXPECT_EQ(seen.StatementNo, 2);
    EXPECT_FALSE(CON->Connected());
}

// ---------------------------------------------------------------------------
// CREATE DATABASE

TEST_F(CommandsTest, CreateDatabaseFailureLeavesTheLoginNotTheOptionLines)
{
    // A folder that does not exist makes the creation fail. The option lines
    // it was given would be read as parameter block lines by the next attach
    // (a DROP DATABASE, RECONNECT): the statement's login replaces them.
    SC->SetDatabase(CON);
    TErrorSeen seen;
    CatchErrors(*SC, seen);
    const std::string path = Dir + "/nowhere/x.fdb";
    // The statement spans two lines, with the password and page size on the second.
    Run({"CREATE DATABASE \"" + path + "\" USER 'SYSDBA'", "  PASSWORD 'pw' PAGE_SIZE 8192;"});

    EXPECT_EQ(seen.Calls, 1);
    EXPECT_FALSE(seen.RollBackOnEntry);
    EXPECT_EQ(CON->DBName(), path);
    // After the failed creation DBParams holds only the login from the statement's clauses;
    // PAGE_SIZE is not kept.
    EXPECT_EQ(CON->DBParams().Text(), TLineList({"user_name=SYSDBA", "password=pw"}).Text());
}

TEST_F(CommandsTest, CreateDatabaseAppliesItsClausesAndReopensWithForcedWritesOff)
{
    const std::string path = Dir + "/created.fdb";
    bool forcedWrites = true, flagged = false;
    TLineList params;
    // Statement 2 is the CREATE TABLE, so the hook sees the connection after the reopen.
    Before(2, [&](TScriptRunner* sender) {
        forcedWrites = sender->Database()->ForcedWrites();
        flagged = sender->ForcedWritesOff();
        params = sender->Database()->DBParams();
    });
    Run({"CREATE DATABASE '" + path + "' USER 'SYSDBA' PASSWORD 'masterkey'", "PAGE_SIZE 16384",
         "DEFAULT CHARACTER SET WIN1252;",
         "CREATE TABLE T (A INTEGER);"});

    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(forcedWrites) << "forced writes are off while the script runs";
    EXPECT_TRUE(flagged);
    // The reopen logs in with the statement's clauses; the options are gone.
    EXPECT_EQ(params, TLineList({"user_name=SYSDBA", "password=masterkey", "force_write=0"}));

    TChecker checker(path, kPassword);
    // Checked through a new connection once the run is over.
    EXPECT_TRUE(checker.Db().ForcedWrites()) << "switched on again at the end of the run";
    EXPECT_EQ(checker.Scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "16384");
    EXPECT_EQ(runnertest::WithoutCR(checker.Scalar("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")),
              "WIN1252");
    EXPECT_EQ(checker.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"), "1");
    EXPECT_EQ(SC->Database(), nullptr) << "the runner's own connection is released";
}

TEST_F(CommandsTest, SqlDialectOneCreatesADialectOneDatabaseForThisRunOnly)
{
    const std::string first = Dir + "/d1.fdb", second = Dir + "/d3.fdb";
    // SET SQL DIALECT 1 applies to the database created in the same run; the next run starts again
    // at dialect 3.
    Run({"SET SQL DIALECT 1;", "CREATE DATABASE '" + first + "' USER 'SYSDBA';"});
    EXPECT_EQ(SC->ScriptDialect(), 1);
    Run({"CREATE DATABASE '" + second + "' USER 'SYSDBA';"});
    EXPECT_EQ(SC->ScriptDialect(), 3);

    // Each file's dialect is read back through its own new connection.
    for (const auto& [path, dialect] : {std::pair{first, 1}, std::pair{second, 3}}) {
        TChecker checker(path, kPassword);
        EXPECT_EQ(checker.Db().DatabaseSQLDialect(), dialect) << path;
    }
}

TEST_F(CommandsTest, CreateDatabaseFailureWithHandlerStopsTheRun)
{
    // The file already exists, so CREATE DATABASE fails and the handler is called once. The run
    // still stops, so statement 2 never starts.
    const std::string path = NewDatabase("exists.fdb");
    TErrorSeen seen;
    CatchErrors(*SC, seen);
    std::vector<std::int32_t> ran;
    SC->BeforeStatementExecute = [&](TScriptRunner*, std::int32_t, std::int32_t no, const TStatementDesc&,
                                     TLineList*) { ran.push_back(no); };
    Run({"CREATE DATABASE '" + path + "';", "SET NAMES X;"});
    EXPECT_EQ(seen.Calls, 1) << "the file is already there";
    EXPECT_EQ(ran, std::vector<std::int32_t>{1});
}

// ---------------------------------------------------------------------------
// DROP DATABASE, DISCONNECT, RECONNECT

TEST_F(CommandsTest, DropDatabaseReadsTheTwoPlacesAfterTheFileName)
{
    struct TCase {
        const char* Clauses;
        const char* User;      // ConnectParams after the drop
        const char* Password;
    };
    // The connection is set up with SYSDBA; a clause that is looked at
    // replaces it, one behind a ROLE clause is not looked at.
    const TCase cases[] = {
        {"PASSWORD 'masterkey' USER 'SYSDBA'", "SYSDBA", "masterkey"},
        {"USER 'sysdba' PASSWORD 'pw2'", "sysdba", "pw2"},
        {"ROLE 'R' USER 'BOB'", "SYSDBA", "preset"},
        {"", "SYSDBA", "preset"},
    };
    // n gives every case its own database file.
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Clauses);
        const std::string path = NewDatabase("drop" + std::to_string(n++) + ".fdb");
        // Each case resets the login to SYSDBA / preset. A user or password that is still there
        // after the drop shows that no clause replaced it. In the ROLE case, ROLE takes the first
        // place after the file name, so the USER behind it is not read.
        CON->DBParams().Clear();
        CON->ConnectParams().SetUserName("SYSDBA");
        CON->ConnectParams().SetPassword("preset");
        SC->SetDatabase(CON);
        Run({"DROP DATABASE '" + path + "' " + c.Clauses + ";"});
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(CON->Connected());
        // The connection keeps naming the dropped file after the drop.
        EXPECT_EQ(CON->DBName(), path) << "still names the dropped file";
        EXPECT_EQ(CON->ConnectParams().UserName(), c.User);
        EXPECT_EQ(CON->ConnectParams().Password(), c.Password);
    }
}

TEST_F(CommandsTest, DisconnectWithoutAConnectionDoesNothing)
{
    // With no connection assigned, both commands do nothing and throw nothing.
    EXPECT_NO_THROW(Run({"DISCONNECT;", "RECONNECT;"}));
    EXPECT_EQ(SC->Database(), nullptr);

    const std::string path = NewDatabase("e.fdb");
    runnertest::Login(*CON, path, kPassword);
    CON->Open();
    SC->SetDatabase(CON);
    // Words after DISCONNECT are ignored.
    Run({"DISCONNECT WHATEVER;"});
    EXPECT_FALSE(CON->Connected());
}

TEST_F(CommandsTest, ReconnectCommitsPendingWork)
{
    const std::string path = NewDatabase("f.fdb");
    TChecker checker(path, kPassword);
    checker.Exec({"CREATE TABLE T (A INTEGER)"});
    runnertest::Login(*CON, path, kPassword);
    CON->Open();
    SC->SetDatabase(CON);
    // RECONNECT commits the insert, so the ROLLBACK after it has nothing to undo; the separate
    // connection counts one row.
    Run({"INSERT INTO T VALUES (1);", "RECONNECT;", "ROLLBACK;"});
    EXPECT_TRUE(CON->Connected());
    EXPECT_EQ(checker.Scalar("SELECT COUNT(*) FROM T"), "1");
}

// ---------------------------------------------------------------------------
// SET

TEST_F(CommandsTest, SetAutoDDLOffOutlivesTheRun)
{
    const std::string path = NewDatabase("g.fdb");
    runnertest::Login(*CON, path, kPassword);
    CON->Open();
    SC->SetDatabase(CON);
    // AUTODDL OFF outlives the run: in the next run the CREATE TABLE stays uncommitted in the
    // effective transaction.
    Run({"SET AUTODDL OFF;"});
    EXPECT_FALSE(SC->AutoDDL());
    Run({"CREATE TABLE T (A INTEGER);"});
    EXPECT_TRUE(SC->EffectiveTransaction()->Active()) << "not committed";
    // ROLLBACK discards the table, and the lower-case "set autoddl on" turns the setting back on.
    Run({"ROLLBACK;", "set autoddl on;"});
    EXPECT_TRUE(SC->AutoDDL());
}

TEST_F(CommandsTest, SetCommandsAndTheirValues)
{
    // Values in apostrophes or double quotes are stored without the quotes.
    Run({"SET CLIENTLIB 'libfbclient.so.2';", "SET NAMES \"iso8859_1\";", "SET SQL DIALECT 1;",
         "SET BLOBFILE '/tmp/b.bin';"});
    EXPECT_EQ(SC->ClientLib(), "libfbclient.so.2");
    EXPECT_EQ(SC->NamesCharSet(), "iso8859_1") << "kept as written; CONNECT upper-cases it";
    EXPECT_EQ(SC->ScriptDialect(), 1);
    EXPECT_EQ(SC->BlobFileName(), "/tmp/b.bin");

    // Unknown settings, missing values and other words do nothing.
    Run({"SET WHATEVER 1;", "SET NAMES;", "SET AUTODDL MAYBE;", "SET SQL CHARSET 1;", "SET SQL DIALECT;"});
    // In this second run every statement is ignored. AutoDDL stays on because MAYBE changes
    // nothing, the dialect and NAMES are back to their per-run starting values, and BLOBFILE keeps
    // the value from the earlier run.
    EXPECT_TRUE(SC->AutoDDL());
    EXPECT_EQ(SC->ScriptDialect(), 3);
    EXPECT_EQ(SC->NamesCharSet(), "");
    EXPECT_EQ(SC->BlobFileName(), "/tmp/b.bin") << "outlives the run";
}

TEST_F(CommandsTest, SetSqlDialectNeedsAnInteger)
{
    // A non-numeric dialect leaves ExecuteScript as EConvertError, with the offending word quoted
    // in the message.
    SC->SetScript(TLineList({"SET SQL DIALECT x;"}));
    try {
        SC->ExecuteScript(1);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
    }
}

TEST_F(CommandsTest, ValuesNeverTakeInTheTerminator)
{
    // "^" is no text delimiter: without care the word would read "WIN1252^".
    Run({"SET TERM ^ ;", "SET NAMES WIN1252^", "SET CLIENTLIB libx.so^", "SET TERM ; ^"});
    // Under the "^" terminator the values stop before it, giving WIN1252 and libx.so.
    EXPECT_EQ(SC->NamesCharSet(), "WIN1252");
    EXPECT_EQ(SC->ClientLib(), "libx.so");
}

// ---------------------------------------------------------------------------
// Statements missing a word their syntax requires

TEST_F(CommandsTest, MissingRequiredWordsFailNamingTheCommand)
{
    struct TCase {
        std::string Statement;
        std::string Message;
    };
    // Each statement lacks the word its command or clause needs; the message names the command and
    // the missing part.
    const TCase cases[] = {
        {"CONNECT;", "CONNECT: the database name is missing"},
        {"CONNECT 'x.fdb' USER;", "CONNECT: the value of USER is missing"},
        {"CONNECT 'x.fdb' USER 'A' ROLE;", "CONNECT: the value of ROLE is missing"},
        {"CREATE DATABASE;", "CREATE DATABASE: the file name is missing"},
        {"DROP DATABASE;", "DROP DATABASE: the file name is missing"},
        {"DROP DATABASE 'x.fdb' USER;", "DROP DATABASE: the value of USER is missing"},
        {"INPUT;", "INPUT: the file name is missing"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Statement);
        // Whatever follows on the next line is not taken for the missing word.
        SC->SetScript(TLineList({c.Statement, "'next.fdb';"}));
        try {
            // The second line starts with a quoted name, which must not be taken as the missing
            // word.
            SC->ExecuteScript(1);
            ADD_FAILURE() << "no error";
        } catch (const EDbError& e) {
            // An EDbError means the statement reached the database layer instead of being rejected
            // first. It is caught before Exception so the two cases are told apart.
            ADD_FAILURE() << "reached the access layer: " << e.Message();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // The failing statement created no connection.
        EXPECT_EQ(SC->Database(), nullptr) << "nothing was created";
    }
}
