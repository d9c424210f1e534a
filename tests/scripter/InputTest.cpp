// INPUT and ExecuteFromFile against the embedded engine: statements run as
// their lines are read, the carry of an unfinished statement, SET TERM inside
// a file, nesting and its limit, batches, the end steps; and the blob file of
// SET BLOBFILE with its H<offset>_<length> parameters.

#include "RunnerTestDb.h"
#include "TestEnv.h"

#include "base/Exception.h"
#include "dbaccess/DbError.h"
#include "scripter/ScriptParser.h"
#include "scripter/ScriptRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using runnertest::TChecker;

namespace {

// Password used both to create the test database and for every connection the fixture opens to it.
const std::string kPassword = "masterkey";

// One BeforeStatementExecute call as Record stores it: the line count and statement number the
// runner passed, and the statement's text, or "<nil>" when the runner passed no statement list.
struct TEvent {
    std::int32_t Line = 0;
    std::int32_t StatementNo = 0;
    std::string Text;
};

// Each test gets a fresh database holding table T, a separate checker connection for reading
// results back, and a runner SC wired to its own connection CON. Both SC and CON live under Owner.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each fixture gets its own data directory, so the files a test writes there cannot clash
        // with those of another test.
        Dir = testenv::NewDataDir("input");
        Path = Dir + "/input.fdb";
        runnertest::CreateDatabase(Path, kPassword);
        Checker = std::make_unique<TChecker>(Path, kPassword);
        // Tests write IDs to T that Ids reads back, and text to TXT, where a terminator inside
        // quotes must survive.
        Checker->Exec({"CREATE TABLE T (ID INTEGER, TXT VARCHAR(200))"});
        // WireRunner fills CON and SC. Both stay usable only while Owner lives, which lasts until
        // TearDown resets it.
        Owner = std::make_unique<TComponent>();
        runnertest::WireRunner(*Owner, Path, kPassword, CON, SC);
    }
    void TearDown() override
    {
        // Owner goes first, taking the runner and its connection with it. The checker's connection
        // is closed after that.
        Owner.reset();
        Checker.reset();
    }

    // Writes each line followed by eol, including the last line, and returns the full path. Binary
    // mode keeps a "\r\n" eol unchanged on every platform.
    std::string File(const std::string& name, const std::vector<std::string>& lines, const char* eol = "\n")
    {
        const std::string path = Dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        for (const auto& line : lines) out << line << eol;
        return path;
    }

    void Run(std::vector<std::string> lines)
    {
        SC->SetScript(TLineList(std::move(lines)));
        SC->ExecuteScript(1);
    }

    // Every BeforeStatementExecute.
    void Record()
    {
        // Replaces any earlier handler. Events are appended in call order, so statements of nested
        // files appear between those of the outer script.
        SC->BeforeStatementExecute = [this](TScriptRunner*, std::int32_t line, std::int32_t no,
                                            const TStatementDesc&, TLineList* statement) {
            Events.push_back({line, no, statement ? statement->Text() : std::string("<nil>")});
        };
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& e : Events) out.push_back(e.Text);
        return out;
    }

    // IDs come back in ascending order joined by commas, e.g. "1,2,3". An empty T gives "<null>",
    // which the refusal test expects.
    std::string Ids() { return Checker->Scalar("SELECT LIST(ID, ',') FROM (SELECT ID FROM T ORDER BY ID)"); }

    std::string Dir, Path;
    std::unique_ptr<TChecker> Checker;
    std::unique_ptr<TComponent> Owner;
    TDatabase* CON = nullptr;
    TScriptRunner* SC = nullptr;
    std::vector<TEvent> Events;
};

}  // namespace

// ---------------------------------------------------------------------------
// The file run

TEST_F(InputTest, StatementsRunAsTheirLinesArrive)
{
    const std::string file = File("a.sql", {
                                               "INSERT INTO T (ID) VALUES (1);",
                                               "-- a comment line",
                                               "INSERT INTO T (ID)",
                                               "  VALUES (2);",
                                               "INSERT INTO T (ID) VALUES (3); INSERT INTO T (ID) VALUES (4);",
                                               "COMMIT;",
                                           });
    Record();
    // The INPUT statement is recorded first, before any statement read from the file.
    Run({"INPUT '" + file + "';"});

    // Line: the lines read when the statement ran; StatementNo: buffers done + 1.
    // The two statements of line 5 come from one buffer and share both.
    struct TExpected {
        std::int32_t Line, No;
        std::string Text;
    };
    const std::vector<TExpected> expected = {
        {1, 1, "INPUT '" + file + "'\r\n"},  // the outer statement
        {1, 1, "INSERT INTO T (ID) VALUES (1)\r\n"},
        {4, 2, "INSERT INTO T (ID)\r\n  VALUES (2)\r\n"},
        {5, 3, "INSERT INTO T (ID) VALUES (3)\r\n"},
        {5, 3, "INSERT INTO T (ID) VALUES (4)\r\n"},
        {6, 4, "COMMIT\r\n"},
    };
    // ASSERT stops the test here, so the loop never indexes past the end of Events.
    ASSERT_EQ(Events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Events[i].Line, expected[i].Line);
        EXPECT_EQ(Events[i].StatementNo, expected[i].No);
        EXPECT_EQ(Events[i].Text, expected[i].Text);
    }
    EXPECT_EQ(Ids(), "1,2,3,4");
}

TEST_F(InputTest, EachStatementRunsBeforeTheNextLineIsRead)
{
    // The file grows while it is read: a line appended from the event of
    // statement 1 is still found, so nothing was read ahead.
    const std::string file = File("grow.sql", {"INSERT INTO T (ID) VALUES (1);"});
    // Statement numbers count from 1 within each ExecuteFromFile call. Matching the VALUES (1)
    // text as well picks the file's first statement only.
    SC->BeforeStatementExecute = [&](TScriptRunner*, std::int32_t, std::int32_t no, const TStatementDesc&,
                                     TLineList* statement) {
        if (no == 1 && statement && statement->Text().find("VALUES (1)") != std::string::npos) {
            // This appends a second line while statement 1 has not yet run. Had the runner already
            // read to the end of the file, ID 2 would never be inserted.
            std::ofstream(file, std::ios::app) << "INSERT INTO T (ID) VALUES (2);\n";
        }
    };
    // ";" is the terminator in force when reading begins.
    SC->ExecuteFromFile(file, ";");
    // The file has no COMMIT, so a separate run on the same runner commits before the checker
    // reads T.
    Run({"COMMIT;"});
    // The line counted first decides nothing: reading goes on to the end.
    EXPECT_EQ(Ids(), "1,2");
}

// File names as the platform writes them (drive and backslashes on
// Windows), in scripts with CR LF line ends.
TEST_F(InputTest, NativeFileNamesAndCrLfScripts)
{
    const std::string inner = testenv::NativePath(
        File("inner.sql", {"INSERT INTO T (ID) VALUES (1);", "INSERT INTO T (ID)", "VALUES (2);"}, "\r\n"));
    const std::string outer = testenv::NativePath(
        File("outer.sql", {"INPUT '" + inner + "';", "INSERT INTO T (ID) VALUES (3);"}, "\r\n"));
#ifdef _WIN32
    // Only on Windows must the native form contain a backslash. This shows that a backslashed name
    // reached INPUT.
    ASSERT_NE(inner.find('\\'), std::string::npos) << inner;
#endif
    SC->ExecuteFromFile(outer, ";");
    Run({"COMMIT;"});
    EXPECT_EQ(Ids(), "1,2,3");
}

TEST_F(InputTest, AnUnfinishedStatementIsCarriedWhole)
{
    const std::string file = File("carry.sql", {
                                                   "INSERT INTO T (ID) VALUES (1); INSERT INTO T (ID, TXT)",
                                                   "VALUES",
                                                   "(2, 'x;y'); INSERT INTO T (ID)",
                                                   "VALUES (3);",
                                               });
    Record();
    SC->ExecuteFromFile(file, ";");
    // A carried statement starts at its own text, not at the start of its line. Its lines are
    // rejoined with "\r\n", and its terminator is dropped.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "INSERT INTO T (ID) VALUES (1)\r\n",
                           "INSERT INTO T (ID, TXT)\r\nVALUES\r\n(2, 'x;y')\r\n",
                           "INSERT INTO T (ID)\r\nVALUES (3)\r\n",
                       }));
    Run({"COMMIT;"});
    EXPECT_EQ(Ids(), "1,2,3");
    // Shows the quoted semicolon was stored as data.
    EXPECT_EQ(Checker->Scalar("SELECT TXT FROM T WHERE ID = 2"), "x;y");
}

TEST_F(InputTest, SetTermInAFileStaysInThatFile)
{
    // The first file switches to "^" and never back.
    const std::string proc = File("proc.sql", {
                                                  "SET TERM ^ ;",
                                                  "CREATE PROCEDURE ADD_ROW (N INTEGER) AS",
                                                  "BEGIN",
                                                  "  INSERT INTO T (ID) VALUES (:N);",
                                                  "END^",
                                                  "EXECUTE PROCEDURE ADD_ROW(1)^",
                                              });
    // rows.sql ends its statements with ";", so it runs only if the "^" set in proc.sql did not
    // stay in force after that file.
    const std::string rows = File("rows.sql", {"EXECUTE PROCEDURE ADD_ROW(2);", "INSERT INTO T (ID) VALUES (3);"});
    // The outer INSERT between the two INPUTs also relies on ";" still being the outer terminator.
    Run({"INPUT '" + proc + "';", "INSERT INTO T (ID) VALUES (10);", "INPUT '" + rows + "';", "COMMIT;"});
    // ID 1 comes from the procedure call in proc.sql, ID 2 from the call in rows.sql, and IDs 3
    // and 10 are plain inserts.
    EXPECT_EQ(Ids(), "1,2,3,10");
}

TEST_F(InputTest, TheApplicationChoosesTheTerminator)
{
    // With "^" as the starting terminator, ';' is plain text. The file commits itself, so no outer
    // COMMIT follows.
    const std::string file = File("caret.sql", {"INSERT INTO T (ID, TXT) VALUES (1, 'a;b')^",
                                                "INSERT INTO T (ID) VALUES (2)^", "COMMIT^"},
                                  "\r\n");
    SC->ExecuteFromFile(file, "^");
    EXPECT_EQ(Ids(), "1,2");
}

// A file cut short must never run half a statement: the open last statement
// is not run, and the file's run fails naming the file and the line where
// that statement begins. The complete statements before it have run.
TEST_F(InputTest, ALastStatementWithoutTerminatorIsRefused)
{
    // Line is where the unfinished statement begins, and the error must report exactly that line.
    struct TCase {
        const char* What;
        std::vector<std::string> Lines;
        int Line;
    };
    const TCase cases[] = {
        {"on its own lines", {"INSERT INTO T (ID) VALUES (1);", "INSERT INTO T (ID)", "VALUES (2)"}, 2},
        {"carried after a terminator", {"INSERT INTO T (ID) VALUES (1); INSERT INTO T (ID) VALUES (2)"}, 1},
        {"followed by blank lines", {"INSERT INTO T (ID) VALUES (1);", "INSERT INTO T (ID) VALUES (2)", "", "  "}, 2},
        // "DELETE FROM T WHERE ID = 5;" cut short used to delete every row.
        {"cut in the middle", {"INSERT INTO T (ID) VALUES (1);", "-- x", "DELETE FROM T W"}, 3},
        {"after a SET TERM", {"SET TERM ^ ;", "INSERT INTO T (ID) VALUES (1)^", "", "DELETE FROM T; ^", "x"}, 5},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from an empty T, so Ids shows only what that case's complete statements
        // did.
        Checker->Exec({"DELETE FROM T"});
        // A distinct file name per case lets the message check below tell the cases apart.
        const std::string name = "last" + std::to_string(n++) + ".sql";
        try {
            SC->ExecuteFromFile(File(name, c.Lines), ";");
            ADD_FAILURE() << "no exception";
        } catch (const EScriptSyntaxError& e) {
            EXPECT_EQ(e.Line, c.Line);
            EXPECT_NE(e.Message().find(name + ": line " + std::to_string(c.Line) + ": "), std::string::npos)
                << e.Message();
            EXPECT_NE(e.Message().find("no terminator"), std::string::npos) << e.Message();
        }
        // Commits whatever the complete statements ran before the refusal, so the checker can see
        // it.
        Run({"COMMIT;"});
        EXPECT_EQ(Ids(), c.Line == 5 ? "<null>" : "1");  // the SET TERM case deletes before
    }
    // Blank lines and comments after the last terminator are no statement.
    Events.clear();
    Record();
    // The blank line and both comment forms after "COMMIT;" must produce no event.
    SC->ExecuteFromFile(File("tail.sql", {"COMMIT;", "", "-- done", "/* really */"}), ";");
    EXPECT_EQ(Texts(), std::vector<std::string>{"COMMIT\r\n"});
}

// A file run parses only the lines since the statements it has run; a parse
// failure still names the line in the whole file, as a parse of the whole
// text does.
TEST_F(InputTest, AParseFailureNamesItsLineInTheWholeFile)
{
    // Message is the text the error must begin with, not merely contain.
    struct TCase {
        const char* What;
        std::vector<std::string> Lines;
        int Line;
        const char* Message;
    };
    const TCase cases[] = {
        {"set term on the first line", {"SET TERM ;", "COMMIT;"}, 1, "Line 1: SET TERM needs a new terminator"},
        {"set term after statements",
         {"INSERT INTO T (ID) VALUES (1);", "", "COMMIT;", "SET TERM ;", "COMMIT;"}, 4,
         "Line 4: SET TERM needs a new terminator"},
        {"set term of two words after a body",
         {"SET TERM ^ ;", "EXECUTE BLOCK AS BEGIN", "  INSERT INTO T (ID) VALUES (1);", "END^", "SET TERM ; ; ^"},
         5, "Line 5: SET TERM takes one word"},
        {"quoted name over two lines",
         {"INSERT INTO T (ID) VALUES (1);", "COMMIT;", "CREATE TABLE \"A", "B\" (X INTEGER);"}, 3,
         "Can't find end token"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string name = "parse" + std::to_string(n++) + ".sql";
        try {
            SC->ExecuteFromFile(File(name, c.Lines), ";");
            ADD_FAILURE() << "no exception";
        } catch (const EScriptSyntaxError& e) {
            EXPECT_EQ(e.Line, c.Line);
            // rfind starting at position 0 returns 0 only when the message begins with c.Message.
            EXPECT_EQ(e.Message().rfind(c.Message, 0), 0u) << "[" << e.Message() << "]";
        }
        // Drops what the file's complete statements ran before the failure, such as the INSERT in
        // cases 2 to 4.
        Run({"ROLLBACK;"});
    }
}

TEST_F(InputTest, AMissingFileFailsBeforeAnythingOfItRuns)
{
    Record();
    // The INPUT of the missing file is statement 2, between two inserts.
    SC->SetScript(TLineList({"INSERT INTO T (ID) VALUES (1);", "INPUT '" + Dir + "/missing.sql';",
                             "INSERT INTO T (ID) VALUES (2);"}));
    try {
        SC->ExecuteScript(1);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "File not found");
    }
    // The INPUT's own event fires before the file is opened, and the failure stops the script
    // before statement 3.
    EXPECT_EQ(Events.size(), 2u) << "the INSERT before and the INPUT itself, nothing after";
    // The runner's own lines are in place again (they never left).
    TLineList text;
    EXPECT_EQ(SC->GetStatement(3, text).Kind, TStatementKind::skDML);
    EXPECT_EQ(text.Text(), "INSERT INTO T (ID) VALUES (2)\r\n");
}

TEST_F(InputTest, UnquotedFileNameEndsAtTheFirstTextDelimiter)
{
    // (An unquoted absolute POSIX path would lose its leading "/", a word
    // delimiter; a relative name shows the cut.)
    File("data", {"INSERT INTO T (ID) VALUES (7);", "COMMIT;"});
    // The working directory is process-wide. It is restored on both the failing and the normal
    // path, so later tests do not resolve relative paths against Dir.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(Dir);
    try {
        // Unquoted, the name is cut at "-", so the file run is "data", written above, and not
        // "data-1.sql".
        Run({"INPUT data-1.sql;"});
    } catch (...) {
        std::filesystem::current_path(cwd);
        throw;
    }
    std::filesystem::current_path(cwd);
    EXPECT_EQ(Ids(), "7");
}

TEST_F(InputTest, AnOwnConnectionIsReleasedAfterInput)
{
    const std::string file = File("own.sql", {"INSERT INTO T (ID) VALUES (1);"});
    // With no database set, the CONNECT statement gives the runner a connection of its own.
    SC->SetDatabase(nullptr);
    bool connectionAfter = true;
    SC->BeforeStatementExecute = [&](TScriptRunner* sender, std::int32_t, std::int32_t no, const TStatementDesc&,
                                     TLineList*) {
        // Statement 3 is the INSERT after the INPUT. Its event shows whether the runner still
        // holds a connection at that point.
        if (no == 3) connectionAfter = sender->Database() != nullptr;
    };
    SC->SetScript(TLineList({"CONNECT '" + Path + "' USER 'SYSDBA';", "INPUT '" + file + "';",
                             "INSERT INTO T (ID) VALUES (2);"}));
    EXPECT_THROW(SC->ExecuteScript(1), Exception) << "the third statement has no connection";
    EXPECT_FALSE(connectionAfter);
    // No script here commits, yet the checker sees ID 1.
    EXPECT_EQ(Ids(), "1") << "the file's work was committed when its connection was released";
}

TEST_F(InputTest, NestingIsLimitedTo64Levels)
{
    // A chain of exactly 64 files runs...
    for (int level = 64; level >= 1; --level) {
        const std::string next = level == 64 ? std::string("INSERT INTO T (ID) VALUES (64);")
                                             : "INPUT '" + Dir + "/chain" + std::to_string(level + 1) + ".sql';";
        File("chain" + std::to_string(level) + ".sql", {next});
    }
    SC->ExecuteFromFile(Dir + "/chain1.sql", ";");
    Run({"COMMIT;"});
    EXPECT_EQ(Ids(), "64");

    // ...a file that inputs itself stops at the 65th.
    const std::string self = Dir + "/self.sql";
    // Inserts ID 1 and then inputs itself, so nesting grows until the limit stops it. The message
    // must name this file in quotes and mention 64.
    File("self.sql", {"INSERT INTO T (ID) VALUES (1);", "INPUT '" + self + "';"});
    try {
        SC->ExecuteFromFile(self, ";");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("\"" + self + "\""), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("64"), std::string::npos) << e.Message();
    }
    // Every level gave the runner its lines back.
    Run({"ROLLBACK;", "INSERT INTO T (ID) VALUES (65);", "COMMIT;"});
    EXPECT_EQ(Ids(), "64,65");
}

TEST_F(InputTest, AHandledFailureStopsTheFileAndTheOuterScript)
{
    const std::string file = File("stop.sql", {"INSERT INTO T (ID) VALUES (1);", "INSERT INTO NOPE VALUES (2);",
                                               "INSERT INTO T (ID) VALUES (3);"});
    std::int32_t errorLine = 0, errorNo = 0;
    // Records the failing statement's number and line, and sets doRollBack to false so the earlier
    // insert of ID 1 survives for the later COMMIT.
    SC->OnExecuteError = [&](TScriptRunner*, std::int32_t no, std::int32_t line, TLineList*, std::int32_t,
                             const std::string&, bool& doRollBack, bool&) {
        errorNo = no;
        errorLine = line;
        doRollBack = false;
    };
    Run({"INPUT '" + file + "';", "INSERT INTO T (ID) VALUES (4);"});
    // The number counts statements within the file, where the failing insert is the second.
    EXPECT_EQ(errorNo, 2);
    EXPECT_EQ(errorLine, 1) << "the line within the buffer";
    Run({"COMMIT;"});
    // Neither ID 3 from the file nor ID 4 from the outer script ran after the handled failure.
    EXPECT_EQ(Ids(), "1");
}

TEST_F(InputTest, BatchInAFileCollectsTextsWithoutTerminators)
{
    const std::string file = File("batch.sql", {"BATCH START;", "INSERT INTO T (ID) VALUES (1);",
                                                "INSERT INTO T (ID)", "VALUES (2);", "BATCH EXECUTE;", "COMMIT;"});
    std::vector<std::string> collected;
    std::int32_t batchLine = 0;
    bool statementNil = false;
    // Only the BATCH EXECUTE event is kept. At that moment the runner still holds the texts it
    // collected since BATCH START.
    SC->BeforeStatementExecute = [&](TScriptRunner* sender, std::int32_t line, std::int32_t, const TStatementDesc& d,
                                     TLineList* statement) {
        if (d.Kind == TStatementKind::skBatchExecute) {
            collected = sender->BatchStatements();
            batchLine = line;
            statementNil = statement == nullptr;
        }
    };
    SC->ExecuteFromFile(file, ";");
    EXPECT_EQ(collected, (std::vector<std::string>{"INSERT INTO T (ID) VALUES (1)\r\n",
                                                   "INSERT INTO T (ID)\r\nVALUES (2)\r\n"}));
    EXPECT_EQ(batchLine, 5);
    // The runner passes no statement list for BATCH EXECUTE, so the handler sees nullptr.
    EXPECT_TRUE(statementNil);
    EXPECT_FALSE(SC->InBatch());
    EXPECT_EQ(Ids(), "1,2");
}

// ---------------------------------------------------------------------------
// Blob parameters

class BlobInputTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // Four blob columns let one row take several blob parameters at once.
        Checker->Exec({"CREATE TABLE B (ID INTEGER, A BLOB, C BLOB, D BLOB, E BLOB)"});
        // The blob file is exactly 1000 bytes long, the size the range errors must report.
        Bytes.resize(1000);
        for (size_t i = 0; i < Bytes.size(); ++i) Bytes[i] = static_cast<char>((i * 7 + 3) % 256);
        BlobPath = Dir + "/blob.bin";
        // Written in binary, so every byte reaches the file unchanged.
        std::ofstream(BlobPath, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    }

    // The row's blob columns as raw bytes; "<null>" for NULL.
    std::vector<std::string> Row()
    {
        // Reads through a new connection of its own on each call.
        TChecker reader(Path, kPassword);
        std::vector<std::string> out;
        for (const char* column : {"ID", "A", "C", "D", "E"}) {
            const auto rows = reader.Rows(std::string("SELECT ") + column + " FROM B");
            out.push_back(rows.empty() ? "<none>" : rows.front());
        }
        return out;
    }

    std::string Bytes, BlobPath;
};

TEST_F(BlobInputTest, ParametersNamedHTakeTheirBytesFromTheBlobFile)
{
    // Offsets and lengths are hex: H0_10 reads 16 bytes from offset 0, and H10_20 reads 32 bytes
    // from offset 16. A length of 0, as in h0_0, leaves the column NULL.
    Run({"SET BLOBFILE '" + BlobPath + "';",
         "INSERT INTO B (ID, A, C, D, E) VALUES (7, :H0_10, :H10_20, :h0_0, :HOUR);", "COMMIT;"});
    // :HOUR reads as length 0. (A marker that is no blob reference, such as
    // :ID, has no value and is refused: RunnerTest's unfilled parameters.)
    EXPECT_EQ(Row(), (std::vector<std::string>{"7", Bytes.substr(0, 16), Bytes.substr(16, 32), "<null>",
                                               "<null>"}));
    EXPECT_FALSE(SC->BlobFileOpen()) << "closed at the end of the run";
    // The name is kept after the file is closed.
    EXPECT_EQ(SC->BlobFileName(), BlobPath);
}

TEST_F(BlobInputTest, BlobFileNamedAsThePlatformWritesIt)
{
    const std::string native = testenv::NativePath(BlobPath);
    Run({"SET BLOBFILE '" + native + "';", "INSERT INTO B (ID, A) VALUES (1, :H0_10);", "COMMIT;"});
    EXPECT_EQ(Row()[1], Bytes.substr(0, 16));
    // The name is kept as written, in its native form.
    EXPECT_EQ(SC->BlobFileName(), native);
}

// Without SET BLOBFILE nothing fills them: the statement is refused, naming
// the marker, instead of writing NULL.
TEST_F(BlobInputTest, WithoutABlobFileTheParametersAreRefused)
{
    try {
        Run({"INSERT INTO B (ID, A) VALUES (1, :H0_10);", "COMMIT;"});
        ADD_FAILURE() << "no exception";
    } catch (const EDbClientError& e) {
        EXPECT_NE(e.Message().find("Parameter H0_10 has no value"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Row()[0], "<none>");
}

TEST_F(BlobInputTest, RangesOutsideTheFileAreRefused)
{
    struct TCase {
        const char* Param;
        const char* Sizes;  // part of the message
    };
    // 3E0 = 992 plus length 10 = 16 ends at 1008, 8 bytes past 1000. 3E8 = 1000 is the first
    // offset past the end. 80000000 and FFFFFFFF read as negative 32-bit values.
    const TCase cases[] = {
        {"H3E0_10", "16 bytes at offset 992"},         // runs 8 bytes past the end
        {"H3E8_1", "1 bytes at offset 1000"},          // starts at the end
        {"H80000000_10", "16 bytes at offset -2147483648"},
        {"H0_FFFFFFFF", "-1 bytes at offset 0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Param);
        SC->SetScript(TLineList({"SET BLOBFILE '" + BlobPath + "';",
                                 std::string("INSERT INTO B (ID, A) VALUES (1, :") + c.Param + ");"}));
        try {
            SC->ExecuteScript(1);
            ADD_FAILURE() << "no error";
        } catch (const EDbError& e) {
            // An EDbError means the range check let the insert through to the database.
            ADD_FAILURE() << "reached the database: " << e.Message();
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.Param), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.Sizes), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(BlobPath), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("1000 bytes"), std::string::npos) << e.Message();
        }
        // Ends the failed script's transaction before the next case.
        Run({"ROLLBACK;"});
    }
    EXPECT_EQ(Checker->Scalar("SELECT COUNT(*) FROM B"), "0");

    // The last byte itself is in range.
    Run({"SET BLOBFILE '" + BlobPath + "';", "INSERT INTO B (ID, A) VALUES (1, :H3E7_1);", "COMMIT;"});
    EXPECT_EQ(Row()[1], Bytes.substr(999, 1));
}

TEST_F(BlobInputTest, ANewBlobFileClosesTheOldOne)
{
    const std::string other = Dir + "/other.bin";
    // A 16-byte file, so HA_4 reads offset 10, length 4: "ABCD".
    std::ofstream(other, std::ios::binary) << "0123456789ABCDEF";
    // One entry per statement event. The INSERT's own event sees the file still closed, because it
    // opens only when that statement's parameter is filled.
    std::vector<bool> open;
    SC->BeforeStatementExecute = [&](TScriptRunner* sender, std::int32_t, std::int32_t, const TStatementDesc&,
                                     TLineList*) { open.push_back(sender->BlobFileOpen()); };
    Run({"SET BLOBFILE '" + BlobPath + "';", "INSERT INTO B (ID, A) VALUES (1, :H0_4);",
         "SET BLOBFILE '" + other + "';", "INSERT INTO B (ID, A) VALUES (2, :HA_4);", "COMMIT;"});
    // Open from the first blob parameter on, closed by the second SET BLOBFILE.
    EXPECT_EQ(open, (std::vector<bool>{false, false, true, false, true}));
    EXPECT_EQ(Checker->Rows("SELECT A FROM B ORDER BY ID"),
              (std::vector<std::string>{Bytes.substr(0, 4), "ABCD"}));
}

TEST_F(BlobInputTest, AMissingBlobFileCannotBeOpened)
{
    SC->SetScript(TLineList({"SET BLOBFILE '" + Dir + "/none.bin';", "INSERT INTO B (ID, A) VALUES (1, :H0_1);"}));
    bool handled = false;
    // Only notes that the handler was called.
    SC->OnExecuteError = [&](TScriptRunner*, std::int32_t, std::int32_t, TLineList*, std::int32_t,
                             const std::string&, bool&, bool&) { handled = true; };
    try {
        SC->ExecuteScript(1);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        // The open failure escapes as EFOpenError, with the path in quotes and the system's
        // reason.
        EXPECT_EQ(e.Message(), "Cannot open file \"" + Dir + "/none.bin\". No such file or directory");
    }
    EXPECT_FALSE(handled) << "not an error of the access layer";
}

TEST(HexToInt, ReadsOnlyDigitsOneToNineAndUpperCaseLetters)
{
    struct TCase {
        const char* Text;
        std::int32_t Value;
    };
    // Each character outside 1-9 and A-F counts as a zero digit, so "1G2" gives 0x102 and "ff"
    // gives 0. Only the last eight characters count, so "F00000001" gives 1.
    const TCase cases[] = {
        {"", 0},         {"0", 0},           {"10", 16},         {"1A0", 416},
        {"FF", 255},     {"ff", 0},          {"0ff", 0},         {"HOUR", 0},
        {"H", 0},        {"1G2", 0x102},     {"7FFFFFFF", 0x7FFFFFFF},
        {"80000000", std::int32_t(0x80000000u)}, {"FFFFFFFF", -1},
        {"123456789", 0x23456789},  // only the last eight characters count
        {"F00000001", 1},
    };
    for (const TCase& c : cases) EXPECT_EQ(TScriptRunner::HexToInt(c.Text), c.Value) << c.Text;
}
