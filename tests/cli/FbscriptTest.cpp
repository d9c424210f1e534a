// fbscript as a user runs it: the real binary against embedded databases.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "CliSupport.h"

using namespace clitest;

namespace {

// Each test gets a fresh data directory holding an embedded database t.fdb, and fbscript runs with
// that directory as its working directory, so scripts are passed by bare file name.
class FbscriptCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = testenv::NewDataDir("cli");
        Db = Dir + "/t.fdb";
        CreateDatabase(Db);
    }
    // Writes text to Dir/name and returns the bare name, so a call can sit inside an argument
    // list; reusing a name such as s.sql overwrites the earlier file.
    std::string Script(const std::string& name, const std::string& text)
    {
        WriteFile(Dir + "/" + name, text);
        return name;
    }
    TRun Run(const std::vector<std::string>& args) { return Fbscript(Dir, args); }
    // Takes the arguments by value and puts -d Db -u SYSDBA in front of them, so the caller's
    // options and script name follow; no -p is passed here.
    TRun RunOnDb(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-d", Db, "-u", "SYSDBA"});
        return Fbscript(Dir, args);
    }
    // Results come back as one string with rows joined by commas, as the expectations "1,2,3"
    // show.
    std::string Rows(const std::string& sql) { return Query(Db, sql); }

    std::string Dir, Db;
};

// The repair script the window carries, line for line.
const char* const kRepairScript =
    "SET TERM ^ ;\n\n\n\n"
    "CREATE OR ALTER TRIGGER TRIG_ONCONNECT\n"
    "ACTIVE ON CONNECT POSITION 0\n"
    "AS\n"
    "DECLARE VARIABLE ANOBASE INTEGER;\n"
    "DECLARE VARIABLE ANOATUAL INTEGER;\n"
    "DECLARE VARIABLE CODIGOPRODUTO VARCHAR(20);\n"
    "DECLARE VARIABLE PRECOCUSTO NUMERIC(15,2);\n"
    "DECLARE VARIABLE ESTOQUE NUMERIC(15,3);\n"
    "begin\n"
    "SELECT FIRST 1 COALESCE(ULTIMOANOBASEESTOQUE, 2015) FROM PADRAO INTO :ANOBASE;\n"
    "ANOATUAL = EXTRACT(YEAR FROM CURRENT_DATE);\n"
    "\n"
    "if (ANOATUAL > ANOBASE) then\n"
    "BEGIN\n"
    "   FOR SELECT CODIGO, PRECOCUSTO, COALESCE(ESTOQUEATUAL, 0.000) FROM PRODUTOS\n"
    "   INTO :CODIGOPRODUTO, :PRECOCUSTO, :ESTOQUE DO\n"
    "   BEGIN\n"
    "      UPDATE OR INSERT INTO BALANCETEANUAL(ANO, CODIGOPRODUTO, PRECOCUSTO, ESTOQUE)\n"
    "      VALUES(:ANOATUAL, :CODIGOPRODUTO, :PRECOCUSTO, :ESTOQUE);\n"
    "   END\n"
    "   UPDATE PADRAO SET ULTIMOANOBASEESTOQUE = :ANOATUAL;\n"
    "END\n"
    "end\n"
    "^\n\n\n"
    "SET TERM ; ^\n";

TEST_F(FbscriptCli, ListsTheRepairScriptAsOneTrigger)
{
    const TRun run = Run({"--list", Script("repair.sql", kRepairScript)});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "{\"no\":1,\"start\":{\"line\":4,\"col\":1},\"end\":{\"line\":26,\"col\":3},"
              "\"kind\":\"skCreate\",\"object\":\"okTrigger\",\"name\":\"TRIG_ONCONNECT\"}\n");
    // Listing writes nothing to standard error when the script parses.
    EXPECT_EQ(run.Err, "");
}

// The trigger body reads PADRAO, PRODUTOS and BALANCETEANUAL, so those tables are created first in
// a run of their own.
TEST_F(FbscriptCli, RunsTheRepairScript)
{
    const TRun prepare = RunOnDb({Script("tables.sql",
                                         "CREATE TABLE PADRAO (ULTIMOANOBASEESTOQUE INTEGER);\n"
                                         "CREATE TABLE PRODUTOS (CODIGO VARCHAR(20), PRECOCUSTO NUMERIC(15,2),"
                                         " ESTOQUEATUAL NUMERIC(15,3));\n"
                                         "CREATE TABLE BALANCETEANUAL (ANO INTEGER NOT NULL, CODIGOPRODUTO "
                                         "VARCHAR(20) NOT NULL, PRECOCUSTO NUMERIC(15,2), ESTOQUE NUMERIC(15,3),"
                                         " PRIMARY KEY (ANO, CODIGOPRODUTO));\n")});
    ASSERT_EQ(prepare.Status, 0) << prepare.Err;
    // The second pass runs CREATE OR ALTER against a trigger that already exists. Each pass counts
    // one statement, because SET TERM is not counted.
    for (int pass = 0; pass < 2; ++pass) {
        const TRun run = RunOnDb({Script("repair.sql", kRepairScript)});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "1 statements run, 0 failed, 0 skipped")) << run.Err;
    }
    // Both passes leave exactly one row with this name.
    EXPECT_EQ(Rows("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRIG_ONCONNECT'"),
              "TRIG_ONCONNECT");
}

// One statement's text, with the kind, object and name that --list must print for it.
struct TListCase {
    const char* Text;
    const char* Kind;
    const char* Object;
    const char* Name;
};

TEST_F(FbscriptCli, ListsEveryStatementKind)
{
    // DISCONNECT, RECONNECT, DROP DATABASE, COMMIT and ROLLBACK name no database themselves, so
    // they report the one from the last CONNECT or CREATE DATABASE above them. Names come out
    // JSON-escaped, which doubles each backslash. GRANT reports okNone but still names T.
    const std::vector<TListCase> cases = {
        {"SELECT 1 FROM RDB$DATABASE", "skUnknown", "okNone", ""},
        {"- 1", "skMalformed", "okNone", ""},
        {"INSERT INTO T VALUES (1)", "skDML", "okNone", ""},
        {"CONNECT 'C:\\data\\x.fdb' USER 'SYSDBA'", "skConnect", "okDatabase", "C:\\\\data\\\\x.fdb"},
        {"DISCONNECT", "skDisconnect", "okDatabase", "C:\\\\data\\\\x.fdb"},
        {"RECONNECT", "skReconnect", "okDatabase", "C:\\\\data\\\\x.fdb"},
        {"CREATE DATABASE 'new.fdb'", "skCreateDatabase", "okDatabase", "new.fdb"},
        {"DROP DATABASE", "skDropDatabase", "okDatabase", "new.fdb"},
        {"COMMIT", "skCommit", "okDatabase", "new.fdb"},
        {"ROLLBACK", "skRollback", "okDatabase", "new.fdb"},
        {"CREATE TABLE \"A\xC7\xC3O\" (A INTEGER)", "skCreate", "okTable", "A\xC3\x87\xC3\x83O"},
        {"ALTER TABLE T ADD B INTEGER", "skAlter", "okTable", "T"},
        {"RECREATE VIEW V AS SELECT 1 FROM T", "skRecreate", "okView", "V"},
        {"DROP INDEX IX", "skDrop", "okIndex", "IX"},
        {"SET AUTODDL ON", "skSet", "okNone", ""},
        {"SET GENERATOR G TO 5", "skSetGenerator", "okGenerator", "G"},
        {"SET STATISTICS INDEX IX", "skSetStatistics", "okIndex", "IX"},
        {"DESCRIBE TABLE T 'text'", "skDescribe", "okTable", "T"},
        {"DECLARE EXTERNAL FUNCTION F ENTRY_POINT 'f' MODULE_NAME 'm'", "skDeclare", "okFunction", "F"},
        {"COMMENT ON TABLE T IS 'x'", "skComment", "okTable", "T"},
        {"GRANT SELECT ON T TO PUBLIC", "skGrant", "okNone", "T"},
        {"INPUT 'other.sql'", "skInput", "okNone", ""},
        {"BATCH START", "skBatchStart", "okNone", ""},
        {"BATCH EXECUTE", "skBatchExecute", "okNone", ""},
        {"EXECUTE", "skExecute", "okNone", ""},
    };
    std::string text;
    // Each statement goes on its own line, so statement i+1 starts on line i as --list counts
    // (from 0), at col 1.
    for (const auto& c : cases) text += std::string(c.Text) + ";\n";
    const TRun run = Run({"--list", Script("kinds.sql", text)});
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> lines;
    TLineList split;
    split.SetText(run.Out);
    // There must be one output line per case, in script order.
    ASSERT_EQ(split.Count(), static_cast<int>(cases.size())) << run.Out;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string line(split[static_cast<int>(i)]);
        SCOPED_TRACE(line);
        const std::string start = "{\"no\":" + std::to_string(i + 1) + ",\"start\":{\"line\":" +
                                  std::to_string(i) + ",\"col\":1},";
        // rfind with position 0 matches only at the very start, so this checks that the line
        // begins with the number and start fields.
        EXPECT_EQ(line.rfind(start, 0), 0u);
        EXPECT_TRUE(Contains(line, std::string("\"kind\":\"") + cases[i].Kind + "\",\"object\":\"" +
                                       cases[i].Object + "\",\"name\":\"" + cases[i].Name + "\"}"));
    }
}

// The statuses are 0 when everything ran, 1 when a statement failed, 2 for bad usage, unparsable
// scripts and out-of-range --from, and 3 for any connection problem. This holds whether the
// database comes from -d or from the script's own CONNECT.
TEST_F(FbscriptCli, ExitStatusTellsWhatHappened)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        std::string ScriptText;
        int Status;
        const char* ErrPart;
    };
    const std::vector<TCase> cases = {
        {"AllRan", {"-d", Db}, "CREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (1);\n", 0,
         "2 statements run, 0 failed, 0 skipped"},
        {"StatementFailed", {"-d", Db}, "SELECT 1 FROM RDB$DATABASE;\n\n  INSERT INTO MISSING\n  VALUES (1);\n", 1,
         "s.sql:3: statement 2 (line 3) failed, SQLCODE -204:"},
        {"BadUsage", {"--no-such-option"}, "SELECT 1 FROM RDB$DATABASE;\n", 2, "unknown option"},
        {"Unparsable", {"-d", Db}, "SELECT 1 FROM RDB$DATABASE;\nCREATE TABLE \"OPEN\n(A INTEGER);\n", 2,
         "cannot parse the script in the statement at line 2: Can't find end token"},
        {"FromBeyondTheEnd", {"-d", Db, "--from", "3"}, "SELECT 1 FROM RDB$DATABASE;\n", 2,
         "--from 3: the script has only 1 statements"},
        {"FromBeyondTheEndStreamed", {"-d", Db, "--stream", "--from", "3"}, "SELECT 1 FROM RDB$DATABASE;\n", 2,
         "--from 3: the script has only 1 statements"},
        {"NoDatabase", {"-d", Dir + "/missing.fdb"}, "SELECT 1 FROM RDB$DATABASE;\n", 3, "cannot connect to"},
        {"NoConnectionInScript", {}, "SELECT 1 FROM RDB$DATABASE;\n", 3, "there is no connection"},
        {"ScriptConnectFails", {}, "CONNECT '" + Dir + "/missing.fdb';\nSELECT 1 FROM RDB$DATABASE;\n",
         3, "statement 1 (line 1) failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = c.Args;
        // Each case overwrites s.sql and appends it as the last argument, after any options.
        args.push_back(Script("s.sql", c.ScriptText));
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.ErrPart)) << run.Err;
    }
}

// The failing INSERT spans seven lines. The message echoes the first five under "  | " and sums up
// the other two as "... (2 more lines)".
TEST_F(FbscriptCli, AFailureShowsMessageAndStatementUnlessQuiet)
{
    const std::string text = "CREATE TABLE T (A INTEGER);\n"
                             "INSERT INTO T\n  SELECT 1 FROM NOWHERE_TABLE\n  WHERE 1 = 1\n  AND 2 = 2\n"
                             "  AND 3 = 3\n  AND 4 = 4\n  AND 5 = 5;\n";
    const TRun run = RunOnDb({Script("s.sql", text)});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "s.sql:2: statement 2 (line 2) failed, SQLCODE -204:\n")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "NOWHERE_TABLE")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "  | INSERT INTO T\n  |   SELECT 1 FROM NOWHERE_TABLE\n")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "  | ... (2 more lines)\n")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "2 statements run, 1 failed, 0 skipped")) << run.Err;

    // The table from the first run still exists. --from 2 skips the CREATE, and the failure keeps
    // its number 2, because statements are numbered by their place in the script. -q drops both
    // the echoed text and the summary line.
    const TRun quiet = RunOnDb({"-q", "--from", "2", "s.sql"});
    EXPECT_EQ(quiet.Status, 1);
    EXPECT_TRUE(Contains(quiet.Err, "statement 2 (line 2) failed")) << quiet.Err;
    EXPECT_FALSE(Contains(quiet.Err, "  | ")) << quiet.Err;
    EXPECT_FALSE(Contains(quiet.Err, "statements run")) << quiet.Err;
    // Standard error is no terminal here: no progress line.
    EXPECT_FALSE(Contains(run.Err, "\r")) << run.Err;
}

// The first run stops at the duplicate on statement 5, so statement 6 counts as skipped. The work
// after the COMMIT (the row 3) is rolled back, leaving only the committed row 1.
TEST_F(FbscriptCli, FromContinuesAStoppedRunAndAFailedRunKeepsOnlyCommittedWork)
{
    const std::string text = "CREATE TABLE T (ID INTEGER PRIMARY KEY);\n"  // 1
                             "INSERT INTO T VALUES (1);\n"                   // 2
                             "COMMIT;\n"                                     // 3
                             "INSERT INTO T VALUES (3);\n"                   // 4
                             "INSERT INTO T VALUES (1);\n"                   // 5: duplicate
                             "INSERT INTO T VALUES (2);\n";                  // 6
    const TRun first = RunOnDb({Script("s.sql", text)});
    EXPECT_EQ(first.Status, 1);
    EXPECT_TRUE(Contains(first.Err, "s.sql:5: statement 5 (line 5) failed")) << first.Err;
    EXPECT_TRUE(Contains(first.Err, "5 statements run, 1 failed, 1 skipped")) << first.Err;
    EXPECT_EQ(Rows("SELECT ID FROM T ORDER BY ID"), "1");

    // Skipping 1 to 5 runs only the final INSERT, so row 3 never returns and the table holds 1 and
    // 2.
    const TRun rest = RunOnDb({"--from", "6", "s.sql"});
    EXPECT_EQ(rest.Status, 0) << rest.Err;
    EXPECT_TRUE(Contains(rest.Err, "1 statements run, 0 failed, 5 skipped")) << rest.Err;
    EXPECT_EQ(Rows("SELECT ID FROM T ORDER BY ID"), "1,2");
}

// Grouped (the default) and --one-by-one tell the same failure in the same
// words, whole and streamed.
TEST_F(FbscriptCli, AFailureInsideAGroupReadsAsWithOneByOne)
{
    const std::string text = "CREATE TABLE T (ID INTEGER PRIMARY KEY, S VARCHAR(5));\n"  // 1
                             "INSERT INTO T VALUES (1, 'a');\n"                           // 2
                             "INSERT INTO T\n  VALUES (2, 'b');\n"                       // 3
                             "INSERT INTO T VALUES (3, 'c'); INSERT INTO T\n"             // 4
                             "  VALUES (4, 'too long');\n"                                // 5
                             "INSERT INTO T VALUES (6, 'f');\n";                          // 6
    Script("s.sql", text);
    // Strips everything from the last ", " onward, so the trailing part of the summary that can
    // vary between runs is left out of the comparison.
    const auto withoutTime = [](std::string err) {
        const size_t at = err.rfind(", ");
        return at == std::string::npos ? err : err.substr(0, at);
    };
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole");
        std::vector<std::string> args = {"s.sql"};
        if (stream) args.insert(args.begin(), "--stream");
        const TRun grouped = RunOnDb(args);
        // No COMMIT appears, so the failure rolls back every INSERT. The table itself stays,
        // because AutoDDL committed it.
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM T"), "0");
        EXPECT_EQ(grouped.Status, 1);
        EXPECT_TRUE(Contains(grouped.Err, "s.sql:5: statement 5 (line 5) failed")) << grouped.Err;
        EXPECT_TRUE(Contains(grouped.Err, "  | INSERT INTO T\n  |   VALUES (4, 'too long')\n")) << grouped.Err;
        EXPECT_FALSE(Contains(grouped.Err, "block")) << grouped.Err;
        // T is dropped so the one-by-one run's CREATE TABLE can succeed again. The second drop at
        // the end of the loop clears it for the next mode.
        Script("drop.sql", "DROP TABLE T;\n");
        ASSERT_EQ(RunOnDb({"drop.sql"}).Status, 0);
        args.insert(args.begin(), "--one-by-one");
        const TRun single = RunOnDb(args);
        EXPECT_EQ(withoutTime(grouped.Err), withoutTime(single.Err));
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM T"), "0");
        ASSERT_EQ(RunOnDb({"drop.sql"}).Status, 0);
    }
}

// With --continue-on-error, both the missing table (3) and the bad conversion (5) are reported
// while the run goes on. All six count as run, none as skipped, the status is still 1, and every
// good INSERT is kept.
TEST_F(FbscriptCli, ContinueOnErrorKeepsEarlierAndLaterWork)
{
    const std::string text = "CREATE TABLE T (ID INTEGER);\n"
                             "INSERT INTO T VALUES (1);\n"
                             "INSERT INTO MISSING VALUES (1);\n"
                             "INSERT INTO T VALUES (2);\n"
                             "INSERT INTO T VALUES ('x');\n"
                             "INSERT INTO T VALUES (3);\n";
    const TRun run = RunOnDb({"--continue-on-error", Script("s.sql", text)});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "statement 3 (line 3) failed")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "statement 5 (line 5) failed")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "6 statements run, 2 failed, 0 skipped")) << run.Err;
    EXPECT_EQ(Rows("SELECT ID FROM T ORDER BY ID"), "1,2,3");
}

// The script uses "!!" as its terminator and has no SET TERM, so --terminator alone must split it.
TEST_F(FbscriptCli, NoAutoDdlAndTerminatorOptions)
{
    // Without AutoDDL the new table waits in the transaction that the failure
    // rolls back; with it, the table was committed before the failure.
    Script("s.sql", "CREATE TABLE T2 (ID INTEGER)!!\nINSERT INTO MISSING VALUES (7)!!\n");
    // The lookup counts catalogue rows, so it works whether or not T2 exists.
    const std::string tables = "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T2'";
    const TRun without = RunOnDb({"--no-autoddl", "--terminator", "!!", "s.sql"});
    EXPECT_EQ(without.Status, 1) << without.Err;
    EXPECT_TRUE(Contains(without.Err, "statement 2 (line 2) failed")) << without.Err;
    EXPECT_EQ(Rows(tables), "0");
    const TRun with = RunOnDb({"--terminator", "!!", "s.sql"});
    EXPECT_EQ(with.Status, 1) << with.Err;
    EXPECT_EQ(Rows(tables), "1");
}

TEST_F(FbscriptCli, DrawsProgressOnlyOnATerminal)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs script(1) to give the program a terminal";
#endif
    // RECREATE plus 2000 INSERTs makes 2001 statements. The whole-file mode shows progress as a
    // statement count, while --stream shows bytes read out of the file's size.
    std::string text = "RECREATE TABLE T (ID INTEGER);\n";
    for (int i = 0; i < 2000; ++i) text += "INSERT INTO T VALUES (" + std::to_string(i) + ");\n";
    Script("s.sql", text);
    struct TCase {
        const char* Name;
        const char* Options;
        const char* Part;
    };
    for (const TCase& c : {TCase{"Statements", "", "/2001 statements  0:0"},
                           TCase{"Bytes", "--stream", " / 55.6 KB  0:0"}}) {
        SCOPED_TRACE(c.Name);
        // script(1) gives the program a terminal; its output lands in typescript.
        const std::string cmd = "cd " + Quote(Dir) + " && script -qec " +
                                Quote(Quote(FBSCRIPT_PATH) + " " + c.Options + " -d " + Quote(Db) + " s.sql") +
                                " typescript >/dev/null 2>&1 </dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string screen = ReadFile(Dir + "/typescript");
        // The progress line is redrawn after a carriage return. Before the summary, "\r\033[K"
        // clears the last drawn progress line.
        EXPECT_TRUE(Contains(screen, "\r[")) << screen;
        EXPECT_TRUE(Contains(screen, c.Part)) << screen;
        EXPECT_TRUE(Contains(screen, "\r\033[Kfbscript: 2001 statements run")) << screen;
    }
}

// A client library that cannot be used: the layer's message, then the
// system's reason or the missing entry point; nothing runs.
TEST_F(FbscriptCli, ClientLibraryThatCannotBeLoadedSaysWhy)
{
    Script("s.sql", "CREATE TABLE T (ID INTEGER);\n");
    struct TCase {
        const char* Name;
        std::string Library;
        const char* Reason;
    };
#ifdef _WIN32
    const TCase cases[] = {
        {"NotFound", "gds32-not-here.dll", "(error 126)"},  // module not found
        {"OtherWordSize", OTHER_WORD_SIZE_DLL, "(error 193)"},  // bad EXE format
        {"MissingEntryPoint", "kernel32.dll", "isc_attach_database"},
    };
#else
    // For OtherWordSize the test picks the library of the other word size by pointer width: the
    // 32-bit path in a 64-bit build, and the reverse.
    const TCase cases[] = {
        {"NotFound", "libfbclient-not-here.so.2", "No such file"},
        {"OtherWordSize", sizeof(void*) == 8 ? "/usr/lib/i386-linux-gnu/libfbclient.so.2"
                                             : "/usr/lib/x86_64-linux-gnu/libfbclient.so.2",
         "wrong ELF class"},
        {"MissingEntryPoint", "libm.so.6", "isc_attach_database"},
    };
#endif
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = RunOnDb({"--client-lib", c.Library, "s.sql"});
        EXPECT_EQ(run.Status, 3) << run.All();
        EXPECT_TRUE(Contains(run.Err, "fbscript: cannot connect to " + Db)) << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Reason)) << run.Err;
        // The MissingEntryPoint library loads, so only its missing symbol is named, not a load
        // failure.
        if (std::string(c.Name) != "MissingEntryPoint") {
            EXPECT_TRUE(Contains(run.Err, "Can't load library " + c.Library)) << run.Err;
        }
    }
    // A library failure stops the run before any statement, so T never gets created.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"), "0");
}

TEST_F(FbscriptCli, ReadsTheScriptFromStandardInput)
{
    WriteFile(Dir + "/in.sql", "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (5);\n");
    // "-" takes the script from standard input, and in.sql is passed as Fbscript's third argument
    // to be that input.
    const TRun run = Fbscript(Dir, {"-d", Db, "-"}, Dir + "/in.sql");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Rows("SELECT ID FROM T"), "5");
}

TEST_F(FbscriptCli, RefusesFilesThatAreNoScript)
{
    WriteFile(Dir + "/empty.sql", "");
    WriteFile(Dir + "/comments.sql", "-- nothing here\n/* nor here */\n");
    // The array has an embedded NUL. sizeof - 1 drops only the terminating NUL, and the
    // length-taking constructor keeps the bytes after the embedded one.
    static const char kBinary[] = "SELECT 1\0\x01\x02 FROM X;\n";
    WriteFile(Dir + "/binary.sql", std::string(kBinary, sizeof kBinary - 1));
    // The single line is more than 70000 characters long, well beyond the 65535 limit the message
    // names.
    WriteFile(Dir + "/long.sql", "SELECT '" + std::string(70000, 'x') + "' FROM RDB$DATABASE;\n");
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        const char* ErrPart;
    };
    const std::vector<TCase> cases = {
        {"Missing", {"nothere.sql"}, "nothere.sql: no such file"},
        {"Folder", {"."}, ".: is a folder, not a script file"},
        {"Empty", {"empty.sql"}, "empty.sql: the script is empty"},
        {"OnlyComments", {"comments.sql"}, "comments.sql: the script holds no statements"},
        {"OnlyCommentsStreamed", {"--stream", "comments.sql"}, "comments.sql: the script holds no statements"},
        {"Binary", {"binary.sql"}, "binary.sql: the file holds NUL bytes; it is binary"},
        {"BinaryStreamed", {"--stream", "binary.sql"}, "binary.sql: the file holds NUL bytes; it is binary"},
        {"BinaryListed", {"--list", "binary.sql"}, "binary.sql: the file holds NUL bytes; it is binary"},
        {"EmptyStreamed", {"--stream", "empty.sql"}, "empty.sql: the script is empty"},
        {"LongLine", {"long.sql"}, "long.sql: line 1 is longer than 65535 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = {"-d", Db};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TRun run = Run(args);
        // Every refusal, including those under --stream and --list, exits with 2 and prints
        // nothing on standard output.
        EXPECT_EQ(run.Status, 2);
        EXPECT_TRUE(Contains(run.Err, c.ErrPart)) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
}

// Streaming has to apply SET TERM while reading, so the procedure body with its inner semicolons
// reaches the server whole. INPUT pulls rows.sql from the working directory, giving 10 and 20; the
// procedure adds 100 and 101.
TEST_F(FbscriptCli, StreamsAFileWithSetTermAndInput)
{
    Script("rows.sql", "INSERT INTO T VALUES (10);\nINSERT INTO T\n  VALUES (20);\n");
    const std::string text = "CREATE TABLE T (ID INTEGER);\n"
                             "SET TERM ^ ;\n"
                             "CREATE PROCEDURE ADD_ROW (V INTEGER) AS\n"
                             "BEGIN\n"
                             "  INSERT INTO T VALUES (:V);\n"
                             "  INSERT INTO T VALUES (:V + 1);\n"
                             "END^\n"
                             "SET TERM ; ^\n"
                             "INPUT 'rows.sql';\n"
                             "EXECUTE PROCEDURE ADD_ROW 100;\n";
    const TRun run = RunOnDb({"--stream", Script("main.sql", text)});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Rows("SELECT ID FROM T ORDER BY ID"), "10,20,100,101");
}

TEST_F(FbscriptCli, StreamedFailuresNameTheirFileAndLine)
{
    Script("rows.sql", "INSERT INTO T VALUES (1);\n\n\nINSERT INTO\n  MISSING VALUES (1);\n");
    const std::string text = "CREATE TABLE T (ID INTEGER);\n"
                             "\n"
                             "INSERT INTO T VALUES (2); INSERT INTO T\n"
                             "  VALUES (3);\n"
                             "INPUT 'rows.sql';\n"
                             "\n"
                             "INSERT INTO T\n"
                             "  VALUES ('not a number');\n";
    const TRun inInput = RunOnDb({"--stream", "--continue-on-error", Script("main.sql", text)});
    EXPECT_EQ(inInput.Status, 1);
    EXPECT_TRUE(Contains(inInput.Err, "rows.sql:4: statement 2 (line 4) failed")) << inInput.Err;
    EXPECT_TRUE(Contains(inInput.Err, "main.sql:7: statement 5 (line 7) failed")) << inInput.Err;
    EXPECT_EQ(Rows("SELECT ID FROM T ORDER BY ID"), "1,2,3");

    // --from counts the statements as they are read.
    const TRun from = RunOnDb({"--stream", "--from", "3", Script("tail.sql",
        "INSERT INTO T VALUES (4);\nINSERT INTO T VALUES (5);\nINSERT INTO T VALUES (6);\n")});
    EXPECT_EQ(from.Status, 0) << from.Err;
    EXPECT_TRUE(Contains(from.Err, "1 statements run, 0 failed, 2 skipped")) << from.Err;
    EXPECT_EQ(Rows("SELECT ID FROM T ORDER BY ID"), "1,2,3,6");
}

TEST_F(FbscriptCli, PasswordsNeverAppearInOutput)
{
    // Passwords arrive from four places: -p, CONNECT, ALTER USER (on a line of its own) and CREATE
    // DATABASE. The last one names the fixture's own t.fdb, which already exists.
    const std::string text =
        "CONNECT '" + Db + "' USER 'SYSDBA' PASSWORD 'Scr1ptPass';\n"
        "CREATE TABLE T (ID INTEGER);\n"
        "ALTER USER NO_SUCH_USER_X PASSWORD\n  'UserPw99Secret';\n"
        "INSERT INTO T VALUES (1);\n"
        "CREATE DATABASE '" + Dir + "/t.fdb' USER 'SYSDBA' PASSWORD 'Cre8Pw77';\n";
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole");
        std::vector<std::string> args = {"-d", Db, "-u", "SYSDBA", "-p", "CmdL1nePw", "--echo",
                                         "--continue-on-error"};
        if (stream) args.push_back("--stream");
        args.push_back(Script("s.sql", text));
        const TRun run = Run(args);
        // The CREATE DATABASE of an existing file fails and leaves no connection.
        EXPECT_EQ(run.Status, 3) << run.All();
        for (const char* secret : {"CmdL1nePw", "Scr1ptPass", "UserPw99Secret", "Cre8Pw77"})
            EXPECT_FALSE(Contains(run.All(), secret)) << secret << "\n" << run.All();
        // --echo writes each statement to standard output with the password value replaced by ***.
        EXPECT_TRUE(Contains(run.Out, "USER 'SYSDBA' PASSWORD ***\n")) << run.Out;
        EXPECT_TRUE(Contains(run.Out, "CREATE TABLE T (ID INTEGER)")) << run.Out;
        // The failing ALTER USER echoes its second line, which holds only the password, as "  |
        // ***".
        EXPECT_TRUE(Contains(run.Err, "  |   ***\n")) << run.Err;  // the failing ALTER USER's second line
    }
}

}  // namespace

namespace {

#ifndef _WIN32
// (A signal sent by a shell: Linux only. Windows consoles deliver Ctrl-C as
// a console event, which no test here can send.)
// Ctrl-C ends the run before its next statement; the end of the run still
// switches a created database's forced writes back on.
TEST_F(FbscriptCli, CtrlCEndsTheRunAndRestoresForcedWrites)
{
    // There is no -d: the script's CREATE DATABASE makes the connection. The signal arrives one
    // second into the three-second EXECUTE BLOCK.
    const std::string created = Dir + "/interrupted.fdb";
    Script("long.sql", "CREATE DATABASE '" + created + "' USER 'SYSDBA' PASSWORD 'masterkey';\n"
                       "CREATE TABLE T (ID INTEGER);\n"
                       "SET TERM ^ ;\n"
                       // Busy for three seconds: Ctrl-C comes while it runs.
                       "EXECUTE BLOCK AS DECLARE T0 TIMESTAMP; DECLARE I INTEGER = 0; BEGIN\n"
                       "  T0 = CAST('NOW' AS TIMESTAMP);\n"
                       "  WHILE (CAST('NOW' AS TIMESTAMP) < DATEADD(3 SECOND TO T0)) DO I = I + 1;\n"
                       "END^\n"
                       "SET TERM ; ^\n"
                       "INSERT INTO T VALUES (1);\n");
    const std::string cmd = "cd " + Quote(Dir) + " && { " + Quote(FBSCRIPT_PATH) +
                            " long.sql >out.txt 2>err.txt & pid=$!; sleep 1; kill -INT $pid; wait $pid; }";
    const int rc = std::system(cmd.c_str());
    // fbscript catches the signal and exits normally; dying on the signal would fail WIFEXITED.
    ASSERT_TRUE(WIFEXITED(rc)) << "fbscript ended on the signal";
    EXPECT_EQ(WEXITSTATUS(rc), 130);  // as a shell reports a program ended by Ctrl-C
    const std::string err = ReadFile(Dir + "/err.txt");
    EXPECT_NE(err.find("stopped by Ctrl-C after statement 3 (long.sql:4)"), std::string::npos) << err;
    // The created database is opened directly to read its forced-writes setting after the run.
    TDatabase db;
    Login(db, created, "masterkey");
    db.Open();
    EXPECT_TRUE(db.ForcedWrites());
    db.Close();
    EXPECT_EQ(Query(created, "SELECT COUNT(*) FROM T"), "0") << "the INSERT after the interrupt did not run";
}
#endif

}  // namespace
