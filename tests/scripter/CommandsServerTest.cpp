// CONNECT and CREATE DATABASE over a remote attachment to the private server,
// where user and password are really checked.

#include "RunnerTestDb.h"
#include "TestEnv.h"

#include "base/Exception.h"
#include "dbaccess/DbError.h"
#include "scripter/ScriptRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using runnertest::TChecker;

namespace {

// Each test gets a fresh data directory, the SYSDBA password from the test environment, and a
// runner with no connection wired. The scripts' own CONNECT and CREATE DATABASE supply one.
class CommandsServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = testenv::NewDataDir("commands-server");
        Password = testenv::SysdbaPassword();
        Owner = std::make_unique<TComponent>();
        // SC is not deleted here; TearDown only resets Owner.
        SC = new TScriptRunner(Owner.get());
    }
    void TearDown() override { Owner.reset(); }

    // Unlike the DESCRIBE tests' Run, this catches nothing, so a thrown error fails the test.
    void Run(std::vector<std::string> lines)
    {
        SC->SetScript(TLineList(std::move(lines)));
        SC->ExecuteScript(1);
    }

    std::string Dir, Password;
    std::unique_ptr<TComponent> Owner;
    TScriptRunner* SC = nullptr;
};

}  // namespace

TEST_F(CommandsServerTest, ConnectInLowerCaseWithPasswordBeforeUser)
{
    // RemoteName makes the path one reached through the server, where the login is checked.
    const std::string remote = testenv::RemoteName(Dir + "/a.fdb");
    runnertest::CreateDatabase(remote, Password);
    TChecker(remote, Password).Exec({"CREATE TABLE T (A INTEGER)"});

    bool connected = false;
    // Checked at statement 2, after the CONNECT has run and before the insert.
    SC->BeforeStatementExecute = [&](TScriptRunner* sender, std::int32_t, std::int32_t no, const TStatementDesc&,
                                     TLineList*) {
        if (no == 2) connected = sender->Database() && sender->Database()->Connected();
    };
    Run({"connect '" + remote + "' password '" + Password + "' user 'SYSDBA';", "insert into T values (1);"});
    EXPECT_TRUE(connected);
    // The runner holds no database after the run.
    EXPECT_EQ(SC->Database(), nullptr) << "own connection released";
    // A fresh checker connection sees only committed rows, so 1 shows the insert was committed.
    EXPECT_EQ(TChecker(remote, Password).Scalar("SELECT COUNT(*) FROM T"), "1") << "and committed";
}

TEST_F(CommandsServerTest, LoginFailuresGoToTheHandler)
{
    const std::string remote = testenv::RemoteName(Dir + "/b.fdb");
    runnertest::CreateDatabase(remote, Password);
    struct TCase {
        const char* What;
        std::string Statement;
    };
    const TCase cases[] = {
        {"wrong password", "CONNECT '" + remote + "' USER 'SYSDBA' PASSWORD 'wrong';"},
        {"no user or password item at all", "CONNECT '" + remote + "';"},
    };
    // A new handler per case, so each case's count starts at zero.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        int calls = 0;
        bool rollBackOnEntry = true;
        SC->OnExecuteError = [&](TScriptRunner*, std::int32_t, std::int32_t, TLineList*, std::int32_t,
                                 const std::string&, bool& doRollBack, bool&) {
            ++calls;
            rollBackOnEntry = doRollBack;
        };
        // SET NAMES X would set NamesCharSet if it were reached.
        Run({c.Statement, "SET NAMES X;"});
        EXPECT_EQ(calls, 1);
        // rollBackOnEntry holds doRollBack as the runner passed it in, before the handler could
        // change it.
        EXPECT_FALSE(rollBackOnEntry);
        EXPECT_TRUE(SC->StopRequested());
        EXPECT_EQ(SC->NamesCharSet(), "") << "the run stopped after the failing statement";
    }
}

TEST_F(CommandsServerTest, CreateDatabaseSendsItsUserAndPasswordClauses)
{
    const std::string path = Dir + "/created.fdb";
    const std::string remote = testenv::RemoteName(path);

    // The server refuses a wrong password: the clause really reaches it.
    bool refused = false;
    SC->OnExecuteError = [&](TScriptRunner*, std::int32_t, std::int32_t, TLineList*, std::int32_t,
                             const std::string&, bool&, bool&) { refused = true; };
    // PAGE_SIZE is given, so the later run's page size of 8192 can be checked on the created
    // database.
    Run({"CREATE DATABASE '" + remote + "' USER 'SYSDBA' PASSWORD 'wrong' PAGE_SIZE 8192;"});
    EXPECT_TRUE(refused);
    // No database file is left behind when the server refuses the creation.
    EXPECT_FALSE(std::filesystem::exists(path));
    // Cleared so that an error in the second run is not swallowed by a handler that only notes it.
    SC->OnExecuteError = nullptr;

    bool forcedWrites = true;
    SC->BeforeStatementExecute = [&](TScriptRunner* sender, std::int32_t, std::int32_t no, const TStatementDesc&,
                                     TLineList*) {
        // Reads the connection after CREATE DATABASE and before CREATE TABLE, while the run is
        // still going.
        if (no == 2) forcedWrites = sender->Database()->ForcedWrites();
    };
    Run({"create database \"" + remote + "\" user 'SYSDBA' password '" + Password + "' page_size 8192;",
         "CREATE TABLE T (A INTEGER);"});
    EXPECT_FALSE(forcedWrites) << "reopened with forced writes off";
    EXPECT_TRUE(SC->ForcedWritesOff());

    TChecker checker(remote, Password);
    // A new connection after the run sees forced writes on.
    EXPECT_TRUE(checker.Db().ForcedWrites()) << "on again after the run";
    EXPECT_EQ(checker.Scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "8192");
    EXPECT_EQ(checker.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"), "1");
}

// A Windows database name (server:C:\path) reaches the server as written:
// the connection carries it unchanged and the refusal is the server's (this
// Linux server has no such file), not a fault of the name's reading.
TEST_F(CommandsServerTest, WindowsDatabaseNameReachesTheServerUnchanged)
{
    const std::string name = "localhost/" + testenv::ServerPort() + ":C:\\Quorvel\\DADOS.FDB";
    std::string dbName;
    SC->OnExecuteError = [&](TScriptRunner* sender, std::int32_t, std::int32_t, TLineList*, std::int32_t,
                             const std::string& message, bool&, bool& stop) {
        // The runner's database may be null when the handler runs, so its name is read only when
        // there is one.
        if (sender->Database()) dbName = sender->Database()->DBName();
        EXPECT_NE(message.find("Unavailable database"), std::string::npos) << message;
        // Sets stop, so the run ends at the failed CONNECT.
        stop = true;
    };
    Run({"CONNECT '" + name + "' USER 'SYSDBA' PASSWORD '" + Password + "';"});
    EXPECT_EQ(dbName, name);
}
