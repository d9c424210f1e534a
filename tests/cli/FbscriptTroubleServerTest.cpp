// fbscript when things go wrong on the way to the private server: the server
// shuts the database down under a run, a port that never answers, Ctrl-C.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CliSupport.h"

using namespace clitest;

namespace {

// Each test gets a fresh database on the private server, reached by its remote name with the
// SYSDBA password from the test environment.
class FbscriptTrouble : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = testenv::NewDataDir("cli-trouble");
        Path = Dir + "/r.fdb";
        Remote = testenv::RemoteName(Path);
        Password = testenv::SysdbaPassword();
        CreateDatabase(Remote, Password);
    }
    // Runs fbscript in the background of a shell line; `meanwhile` runs after
    // `delay` seconds; rc.txt gets the exit status.
    void RunWhile(const std::string& args, const std::string& delay, const std::string& meanwhile)
    {
        // `wait $pid` collects fbscript's status, and echo writes it to rc.txt with a newline,
        // hence expectations such as "1\n". The shell itself ends with echo, so the ASSERT only
        // checks that the line ran.
        const std::string cmd = "cd " + Quote(Dir) + " && { " + Quote(FBSCRIPT_PATH) + " " + args +
                                " >out.txt 2>err.txt & pid=$!; sleep " + delay + "; " + meanwhile +
                                "; wait $pid; echo $? >rc.txt; }";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Creates and commits T in a separate run, before any timed run starts.
    void CreateTable()
    {
        WriteFile(Dir + "/t.sql", "CREATE TABLE T (ID INTEGER);\n");
        const TRun run = Fbscript(Dir, {"-d", Remote, "-u", "SYSDBA", "-p", Password, "t.sql"});
        ASSERT_EQ(run.Status, 0) << run.Err;
    }
    std::string Err() { return ReadFile(Dir + "/err.txt"); }
    std::string Rc() { return ReadFile(Dir + "/rc.txt"); }
    std::string Dir, Path, Remote, Password;
};

// An INSERT, then a loop of 30000000 iterations that keeps the server busy. A shutdown or signal
// sent one second in lands while the loop runs.
const char* const kBusyThenMore =
    "INSERT INTO T VALUES (1);\n"
    "SET TERM ^;\n"
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 30000000) DO I = I + 1; END^\n"
    "SET TERM ;^\n";

// The search resumes at at + 1, so overlapping matches count: Count("aaa", "aa") gives 2.
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(FbscriptTrouble, ALostConnectionStopsEvenARunThatGoesOnAfterFailures)
{
    CreateTable();
    std::string script = kBusyThenMore;
    for (int i = 0; i < 500; ++i) script += "INSERT INTO T VALUES (2);\n";
    WriteFile(Dir + "/s.sql", script);
    // gfix -shut full -force 0 shuts the database down at once, under the running loop.
    RunWhile("-d " + Quote(Remote) + " -u SYSDBA -p " + Quote(Password) + " --continue-on-error s.sql", "1",
             "gfix -shut full -force 0 -user SYSDBA -password " + Quote(Password) + " " + Quote(Remote));
    EXPECT_EQ(Rc(), "1\n") << Err();
    // Even with --continue-on-error, the lost connection is reported once and the run stops.
    // Without the stop, the 500 INSERTs that follow would each fail, so at most two failure lines
    // may appear.
    EXPECT_EQ(Count(Err(), "the connection to the database was lost: the run stops"), 1) << Err();
    EXPECT_LE(Count(Err(), " failed"), 2) << Err();
    // Brings the database back online so later tests can connect.
    std::system(("gfix -online -user SYSDBA -password " + Quote(Password) + " " + Quote(Remote)).c_str());
}

TEST_F(FbscriptTrouble, CtrlCAndSigtermStopInOrderAndRollBack)
{
    CreateTable();
    WriteFile(Dir + "/s.sql", std::string(kBusyThenMore) + "INSERT INTO T VALUES (2);\nCOMMIT;\n");
    struct TCase {
        const char* Signal;
        const char* Status;
        const char* Said;
    };
    for (const TCase& c : {TCase{"INT", "130\n", "stopped by Ctrl-C after statement 2 (s.sql:3)"},
                           TCase{"TERM", "143\n", "stopped by SIGTERM after statement 2 (s.sql:3)"}}) {
        RunWhile("-d " + Quote(Remote) + " -u SYSDBA -p " + Quote(Password) + " s.sql", "1",
                 std::string("kill -") + c.Signal + " $pid");
        EXPECT_EQ(Rc(), c.Status) << Err();
        EXPECT_TRUE(Contains(Err(), std::string(c.Said) + "; uncommitted work is rolled back")) << Err();
        // The final COMMIT is never reached, so the INSERT of 1 is rolled back in both cases.
        EXPECT_EQ(Query(Remote, "SELECT COUNT(*) FROM T", Password), "0");  // the INSERT of 1 is gone
    }
}

TEST_F(FbscriptTrouble, APortThatNeverAnswersTimesOut)
{
    // A listener that accepts and then says nothing, reached through -d and
    // through the script's own CONNECT.
    const std::string port = std::to_string(std::stoi(testenv::ServerPort()) + 9);
    const std::string silent = "127.0.0.1/" + port + ":/x.fdb";
    struct TCase {
        const char* Name;
        std::string Args;
        std::string Script;
        const char* Status;
        std::string Said;
    };
    const TCase cases[] = {
        {"-d", "-d " + silent + " -u SYSDBA -p x", "SELECT 1 FROM RDB$DATABASE;\n", "3\n",
         "cannot connect to 127.0.0.1/" + port},
        {"CONNECT", "", "CONNECT '" + silent + "' USER 'SYSDBA' PASSWORD 'x';\nSELECT 1 FROM RDB$DATABASE;\n", "3\n",
         "q.sql:1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(Dir + "/q.sql", c.Script);
        // The listener accepts one connection and then sleeps for 20 seconds without sending
        // anything. The fbscript command line limits the connection attempt with --connect-timeout
        // 2.
        const std::string listener = "python3 -c \"import socket,time\ns=socket.socket()\n"
                                     "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                     "s.bind(('127.0.0.1'," + port + "))\ns.listen(5)\nc=s.accept()\ntime.sleep(20)\"";
        // The 0.5-second sleep lets the listener bind before fbscript connects. Killing and
        // waiting for the listener frees the port for the next case, and SO_REUSEADDR allows the
        // rebind.
        const std::string cmd = "cd " + Quote(Dir) + " && { " + listener + " & lp=$!; sleep 0.5; start=$(date +%s); " +
                                Quote(FBSCRIPT_PATH) + " --connect-timeout 2 " + c.Args +
                                " q.sql >out.txt 2>err.txt; echo $? >rc.txt; "
                                "echo $(( $(date +%s) - start )) >took.txt; kill $lp; wait $lp; }";
        std::system(cmd.c_str());
        EXPECT_EQ(Rc(), c.Status) << Err();
        // The run may take at most 6 seconds, well under the listener's 20, so the timeout really
        // ended the attempt.
        EXPECT_LE(std::atoi(ReadFile(Dir + "/took.txt").c_str()), 6) << Err();
        // In the CONNECT case the failure is located at the script's statement 1, q.sql:1.
        EXPECT_TRUE(Contains(Err(), c.Said)) << Err();
    }
}

}  // namespace
