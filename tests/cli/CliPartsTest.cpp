// The pieces of fbscript that need no database: password masking, option
// parsing, JSON escaping, the progress line.

#include "cli/Options.h"
#include "cli/ProgressBar.h"
#include "cli/ScriptSource.h"
#include "cli/SecretMasker.h"
#include "cli/StatementListing.h"
#include "scripter/ScriptParser.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnv.h"

namespace {

// Lines hold one statement split over lines. Expected is the same lines with only the password
// values turned into ***.
struct TMaskCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<std::string> Expected;
};
// Keeps test names stable: the case is named by the test's suffix.
inline void PrintTo(const TMaskCase&, std::ostream* os) { *os << "case"; }

class MaskStatement : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(MaskStatement, HidesPasswordValuesOnly)
{
    // Each case gets a fresh masker, so no secret remembered from another case can change the
    // result.
    TSecretMasker masker;
    EXPECT_EQ(masker.MaskStatement(GetParam().Lines), GetParam().Expected);
}

// The value after PASSWORD is hidden whether it is quoted, unquoted, a q-string or on the next
// line. The word counts only as a whole word in code, so strings, comments and longer names keep
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskStatement,
    ::testing::Values(
        TMaskCase{"Quoted", {"CONNECT 'a.fdb' USER 'SYSDBA' PASSWORD 'abc123'"},
                  {"CONNECT 'a.fdb' USER 'SYSDBA' PASSWORD ***"}},
        TMaskCase{"LowerCaseUnquoted", {"connect a.fdb password masterkey user sysdba"},
                  {"connect a.fdb password *** user sysdba"}},
        TMaskCase{"ValueOnNextLine", {"CREATE DATABASE 'x.fdb' USER 'SYSDBA' PASSWORD", "  'pw-on-next' PAGE_SIZE 8192"},
                  {"CREATE DATABASE 'x.fdb' USER 'SYSDBA' PASSWORD", "  *** PAGE_SIZE 8192"}},
        TMaskCase{"DoubledQuoteInValue", {"ALTER USER BOB PASSWORD 'it''s;x' FIRSTNAME 'B'"},
                  {"ALTER USER BOB PASSWORD *** FIRSTNAME 'B'"}},
        TMaskCase{"WordInsideString", {"INSERT INTO T VALUES ('password secret', 'PASSWORD x')"},
                  {"INSERT INTO T VALUES ('password secret', 'PASSWORD x')"}},
        TMaskCase{"StringAcrossLines", {"INSERT INTO T VALUES ('first", "password keep')"},
                  {"INSERT INTO T VALUES ('first", "password keep')"}},
        TMaskCase{"LongerWord", {"SELECT PASSWORD_HASH, OLDPASSWORD FROM USERS"},
                  {"SELECT PASSWORD_HASH, OLDPASSWORD FROM USERS"}},
        TMaskCase{"TwoClauses", {"CREATE USER A PASSWORD 'one1'; CREATE USER B PASSWORD two2"},
                  {"CREATE USER A PASSWORD ***; CREATE USER B PASSWORD ***"}},
        // An apostrophe in a comment opens no string: the clause after it is code.
        TMaskCase{"ApostropheInLineComment", {"-- don't forget", "CREATE USER A PASSWORD 'leak1'"},
                  {"-- don't forget", "CREATE USER A PASSWORD ***"}},
        TMaskCase{"ApostropheInBlockComment", {"/* it's */ CONNECT 'a.fdb' PASSWORD 'leak2'"},
                  {"/* it's */ CONNECT 'a.fdb' PASSWORD ***"}},
        TMaskCase{"CommentBetweenWordAndValue", {"CREATE USER A PASSWORD /* new */ 'leak3'"},
                  {"CREATE USER A PASSWORD /* new */ ***"}},
        TMaskCase{"WordInsideComment", {"/* password kept */ SELECT 1 FROM T -- password kept"},
                  {"/* password kept */ SELECT 1 FROM T -- password kept"}},
        TMaskCase{"QStringValue", {"CREATE USER A PASSWORD q'{le ak4}' FIRSTNAME 'B'"},
                  {"CREATE USER A PASSWORD *** FIRSTNAME 'B'"}},
        TMaskCase{"QStringHidesWord", {"INSERT INTO T VALUES (q'{it's password x}')"},
                  {"INSERT INTO T VALUES (q'{it's password x}')"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SecretMasker, ScrubsRememberedSecretsFromMessages)
{
    TSecretMasker masker;
    masker.AddSecret("Sup3rSecret");
    masker.AddSecret("pw");  // too short to blot out of free text
    masker.MaskStatement({"CONNECT 'x' PASSWORD 'FromScript9'"});
    // MaskStatement also remembers each value it hides, so Scrub blots out both the added secret
    // and the script's password. A secret given to AddSecret is later hidden even inside a plain
    // string literal, with its quotes kept.
    EXPECT_EQ(masker.Scrub("login Sup3rSecret failed; FromScript9 too; pw stays"),
              "login *** failed; *** too; pw stays");
    // The command line's password inside a statement is hidden too, clause or not.
    EXPECT_EQ(masker.MaskStatement({"INSERT INTO T VALUES ('Sup3rSecret')"}),
              std::vector<std::string>{"INSERT INTO T VALUES ('***')"});
}

struct TOptionErrorCase {
    const char* Name;
    std::vector<std::string> Args;
    // The message part needs only to appear somewhere in the error text.
    const char* MessagePart;
};
// Keeps test names stable: the case is named by the test's suffix.
inline void PrintTo(const TOptionErrorCase&, std::ostream* os) { *os << "case"; }

class OptionErrors : public ::testing::TestWithParam<TOptionErrorCase> {};

TEST_P(OptionErrors, AreRefusedWithAClearMessage)
{
    // The program name comes first, because ParseOptions takes the whole argument vector.
    std::vector<std::string> args{"fbscript"};
    args.insert(args.end(), GetParam().Args.begin(), GetParam().Args.end());
    try {
        ParseOptions(args);
        FAIL() << "accepted";
    } catch (const EUsageError& e) {
        EXPECT_NE(e.Message().find(GetParam().MessagePart), std::string::npos) << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionErrors,
    ::testing::Values(
        TOptionErrorCase{"NoScript", {"-d", "x.fdb"}, "no script"},
        TOptionErrorCase{"Unknown", {"--frob", "a.sql"}, "unknown option '--frob'"},
        TOptionErrorCase{"MissingValue", {"a.sql", "-d"}, "-d needs a value"},
        TOptionErrorCase{"DialectRange", {"--dialect", "4", "a.sql"}, "from 1 to 3"},
        TOptionErrorCase{"FromZero", {"--from", "0", "a.sql"}, "--from"},
        TOptionErrorCase{"FromText", {"--from=ten", "a.sql"}, "'ten' is not a number"},
        TOptionErrorCase{"TwoScripts", {"a.sql", "b.sql"}, "only one script"},
        TOptionErrorCase{"FlagWithValue", {"--quiet=yes", "a.sql"}, "takes no value"},
        TOptionErrorCase{"BlankTerminator", {"--terminator", "; ;", "a.sql"}, "without blanks"},
        TOptionErrorCase{"StreamStdin", {"--stream", "-"}, "--stream needs a file"},
        TOptionErrorCase{"PasswordTwice", {"-p", "x", "--password-file", "f", "a.sql"}, "either"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Options, ReadsValuesInBothFormsAndFallsBackToTheEnvironment)
{
    // When no user or password is given on the command line, they come from ISC_USER and
    // ISC_PASSWORD. PasswordGiven is set in that case too.
    testenv::SetEnv("ISC_USER", "ENVUSER");
    testenv::SetEnv("ISC_PASSWORD", "envpass");
    // Long options accept their value either after '=' or as the next argument.
    TOptions o = ParseOptions({"fbscript", "--database=h/3050:/d.fdb", "--from", "7", "-q", "--echo",
                               "--terminator=^", "--no-autoddl", "--continue-on-error", "s.sql"});
    EXPECT_EQ(o.Database, "h/3050:/d.fdb");
    EXPECT_EQ(o.From, 7);
    EXPECT_TRUE(o.Quiet && o.Echo && o.NoAutoDDL && o.ContinueOnError);
    EXPECT_EQ(o.Terminator, "^");
    EXPECT_EQ(o.ScriptFile, "s.sql");
    EXPECT_EQ(o.User, "ENVUSER");
    EXPECT_EQ(o.Password, "envpass");
    EXPECT_TRUE(o.PasswordGiven);

    // Command-line values win over the environment, which is still set here.
    TOptions given = ParseOptions({"fbscript", "-u", "ME", "-p", "mine", "-"});
    EXPECT_EQ(given.User, "ME");
    EXPECT_EQ(given.Password, "mine");
    EXPECT_EQ(given.ScriptFile, "-");

    const std::string dir = testenv::NewDataDir("cli-options");
    {
        // Only the first line of the password file is used, without its \r\n.
        std::ofstream(dir + "/pw", std::ios::binary) << "fromfile\r\nsecond line\n";
    }
    TOptions fromFile = ParseOptions({"fbscript", "--password-file", dir + "/pw", "s.sql"});
    EXPECT_EQ(fromFile.Password, "fromfile");
    // These are cleared so that later tests do not inherit the values.
    testenv::SetEnv("ISC_USER", "");
    testenv::SetEnv("ISC_PASSWORD", "");
}

TEST(JsonEscape, EscapesAndConvertsToUtf8)
{
    EXPECT_EQ(JsonEscape("PLAIN_NAME"), "PLAIN_NAME");
    EXPECT_EQ(JsonEscape("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(JsonEscape(std::string("tab\there\x01")), "tab\\there\\u0001");
    EXPECT_EQ(JsonEscape("A\xC7\xC3O"), "A\xC3\x87\xC3\x83O");  // AÇÃO
    EXPECT_EQ(JsonEscape("\x80"), "\xE2\x82\xAC");               // the euro sign
}

TEST(StatementJson, WritesPositionsAndEnumeratorNames)
{
    TStatementDesc desc;
    desc.StartPos = {1, 4};
    desc.EndPos = {3, 26};
    desc.Kind = TStatementKind::skCreate;
    desc.ObjectKind = TObjectKind::okTrigger;
    desc.ObjectName = "TRIG_ONCONNECT";
    EXPECT_EQ(StatementJson(1, desc),
              R"({"no":1,"start":{"line":4,"col":1},"end":{"line":26,"col":3},"kind":"skCreate",)"
              R"("object":"okTrigger","name":"TRIG_ONCONNECT"})");
}

// --list streams: whatever the number of lines it keeps, the statements it
// hands out are those of a parse of the whole text, positions included.
TEST(StatementStreamer, GivesTheMapOfAWholeParse)
{
    // Hand-written scripts with nested bodies, SET TERM, comments and strings spanning lines, and
    // unterminated names come first. Every file of the fuzz corpus is added after them.
    std::vector<std::pair<std::string, std::string>> scripts = {
        {"procedure under ;", "CREATE PROCEDURE P AS\nDECLARE VARIABLE X INTEGER;\nBEGIN\n  X = 1;\n  BEGIN\n"
                              "    X = 2;\n  END\nEND;\nINSERT INTO T VALUES (1); INSERT INTO T\n  VALUES (2);\n"},
        {"set term", "SET TERM ^ ;\nCREATE TRIGGER TR FOR T AS\nBEGIN\n  X = 1;\nEND^\nSET TERM ; ^\nCOMMIT;\n"
                     "/* a;\nb; */ SELECT 'x;\ny' FROM T;\n-- c;\nINSERT INTO T VALUES (3)\n"},
        {"body after a statement", "SELECT 1 FROM T;\nCREATE PROCEDURE P AS\nDECLARE VARIABLE X INTEGER;\n"
                                   "BEGIN X = 1;\nEND;\nCOMMIT;\n"},
        {"unterminated name", "INSERT INTO T VALUES (1);\nSELECT \"open FROM T;\nCOMMIT;\n"},
        {"unterminated name later", "INSERT INTO T VALUES (1);\nCOMMIT;\n\nCOMMIT;\nSELECT \"open FROM T;\n"},
        {"set term without a terminator", "INSERT INTO T VALUES (1);\nCOMMIT;\nCOMMIT;\n\nSET TERM ;\nCOMMIT;\n"},
    };
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        scripts.emplace_back(entry.path().filename().string(), text.str());
    }
    for (const auto& [name, text] : scripts) {
        TLineList lines;
        lines.SetText(text);
        std::string whole;
        bool wholeFailed = false;
        std::string wholeMessage;
        {
            TScriptParser parser;
            TScriptMap map;
            std::string terminator = ";";
            try {
                // This is the reference run, parsing the whole text at once with ';'. An exception
                // is kept, so the streamed runs must fail with the same message.
                parser.ParseScript(lines, terminator, map, true);
            } catch (const Exception& e) {
                wholeFailed = true;
                wholeMessage = e.Message();
            }
            if (!wholeFailed)
                for (size_t i = 0; i < map.size(); ++i)
                    whole += StatementJson(static_cast<std::int32_t>(i + 1), map[i]) + "\n";
        }
        // Each trim is how many lines the streamer may keep. Every size must give the same
        // statements, numbers and positions.
        for (const int trim : {1, 2, 3, 7, 4096}) {
            SCOPED_TRACE(name + ", trimmed at " + std::to_string(trim) + " lines");
            std::string streamed;
            bool failed = false;
            // Each statement is handed out with its number as soon as it is known. Its JSON is
            // joined exactly as for the whole parse.
            TStatementStreamer streamer(";", [&](std::int32_t no, const TStatementDesc& desc) {
                streamed += StatementJson(no, desc) + "\n";
            }, trim);
            std::string message;
            try {
                for (const std::string_view line : lines) streamer.AddLine(line);
                // Finish is called after the last line, and an error from it counts the same as
                // one from AddLine.
                streamer.Finish();
            } catch (const Exception& e) {
                failed = true;
                message = e.Message();
            }
            EXPECT_EQ(failed, wholeFailed);
            // Line numbers in the message count from the start of the text.
            EXPECT_EQ(message, wholeMessage);
            if (!failed) {
                EXPECT_EQ(streamed, whole);
            }
        }
    }
}

// The whole script is read into one buffer made to the file's size: the
// lines must come out as the line splitter makes them, whatever ends them.
TEST(LoadScript, ReadsTheLinesAsTheSplitterMakesThem)
{
    // In the case across a read, 65535 spaces put the \r at offset 65535 and its \n at 65536, on
    // either side of a 65536-byte boundary.
    const std::pair<const char*, std::string> cases[] = {
        {"LF", "SELECT 1 FROM T;\nSELECT 2 FROM T;\n"},
        {"CR LF", "SELECT 1 FROM T;\r\nSELECT 2\r\nFROM T;\r\n"},
        {"lone CR", "SELECT 1\rFROM T;\r\rSELECT 2 FROM T;\r"},
        {"no final line end", "SELECT 1 FROM T;\nSELECT 2 FROM T;"},
        {"empty lines", "\n\nSELECT 1 FROM T;\n\n\n"},
        {"CR LF across a read", std::string(65535, ' ') + "\r\nSELECT 1 FROM T;\r\n"},
        {"Windows-1252 bytes", "INSERT INTO T VALUES ('caf\xE9 \x80 \x93q\x94');\n"},
        {"long lines", std::string(65535, 'x') + "\n" + std::string(40000, 'y') + "\n"},
    };
    // One fixed file is rewritten with trunc for each case and removed at the end.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "fbscript-loadscript-test.sql";
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text;
        }
        TLineList loaded;
        LoadScript(file.string(), loaded);
        TLineList split;
        split.SetText(text);
        EXPECT_EQ(loaded.Lines(), split.Lines());
        // The stored text must not exceed the file's byte count.
        EXPECT_LE(loaded.TextSize(), text.size());
    }
    std::filesystem::remove(file);
}

TEST(ProgressBar, RendersCountsTimesAndEstimate)
{
    // The last argument is the total, and the third chooses bytes over statements. At 50 of 100
    // after 10 s, 12 of the 24 cells are filled and the estimate left is another 10 s.
    TProgressBar statements(stderr, false, false, 100);
    EXPECT_EQ(statements.Render(50, 10.0),
              "[############............] 50/100 statements  0:10 elapsed  ~0:10 left");
    // No estimate from nothing done yet.
    EXPECT_EQ(statements.Render(0, 3.0), "[........................] 0/100 statements  0:03 elapsed");
    TProgressBar bytes(stderr, false, true, 300LL * 1024 * 1024);
    // A quarter of 300 MB fills 6 of 24 cells. 3725 s prints as 1:02:05, and the remaining three
    // quarters at the same rate take 11175 s, shown as 3:06:15.
    EXPECT_EQ(bytes.Render(75LL * 1024 * 1024, 3725.0),
              "[######..................] 75.0 MB / 300.0 MB  1:02:05 elapsed  ~3:06:15 left");
}

TEST(StreamInfo, BytesAfterLinesFollowsTheCheckpoints)
{
    const std::string dir = testenv::NewDataDir("cli-scan");
    const std::string file = dir + "/s.sql";
    {
        std::ofstream out(file, std::ios::binary);
        // Mixed line ends: each line is 10 bytes with its end.
        for (int i = 0; i < 10000; ++i) out << (i % 2 ? "SELECT 12\n" : "SELECT 1\r\n");
        out << "LAST";
    }
    const TStreamInfo info = ScanScript(file);
    EXPECT_EQ(info.Size, 100004);
    EXPECT_EQ(info.Lines, 10001);
    // The byte offsets are kept every 256 lines. Below 256 the answer is 0, and 256 lines give
    // 2560 bytes. 9000 rounds down to 8960 lines, or 89600 bytes, and the full line count gives
    // the full size.
    EXPECT_EQ(info.BytesAfterLines(0), 0);
    EXPECT_EQ(info.BytesAfterLines(255), 0);
    EXPECT_EQ(info.BytesAfterLines(256), 2560);
    EXPECT_EQ(info.BytesAfterLines(9000), 89600);
    EXPECT_EQ(info.BytesAfterLines(10001), 100004);
}

}  // namespace
