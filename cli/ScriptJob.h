#pragma once
// TScriptJob: one invocation of fbscript. Reads the script, opens the -d
// connection, hands both to a TScriptRunner, watches the run through the
// runner's events (echo, progress, failures), ends the transaction the way
// the run ended and prints the summary.

#include "cli/Options.h"
#include "cli/OutputSink.h"
#include "cli/ProgressBar.h"
#include "cli/ResultPrinter.h"
#include "cli/ScriptSource.h"
#include "cli/SecretMasker.h"
#include "scripter/StatementModel.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TScriptRunner;
class TLineList;
class TQuery;
class TStatementStreamer;

enum class TExitStatus : std::uint8_t {
    esOk = 0,            // every statement ran
    esFailed = 1,        // a statement failed
    esBadInput = 2,      // bad usage, or a script that cannot be read or parsed
    esNoConnection = 3,  // no connection could be made
    esInterrupted = 130, // stopped by Ctrl-C
    esTerminated = 143,  // stopped by SIGTERM
};

class TScriptJob {
public:
    TScriptJob(TOptions options, std::FILE* out, std::FILE* err);
    ~TScriptJob();
    TExitStatus Run();

private:
    // One script file being run: the main one, or one named by INPUT. Told
    // apart by the line list the parser reads while its statements run.
    struct TLevel {
        const TLineList* Lines = nullptr;
        std::string File;
        std::int32_t Count = 0;  // statements met so far in this file
        bool FileRun = false;    // read line by line: events report lines read
    };
    // The statement under way, for messages about it.
    struct TCurrent {
        bool Valid = false;
        std::string File;
        std::int64_t Line = 0;
        std::int32_t Number = 0;
        TStatementKind Kind = TStatementKind::skUnknown;
        std::vector<std::string> Head;  // its first lines, passwords masked
        std::int32_t LineCount = 0;
        std::uint16_t StartCol = 1;  // column of its first word in the file's line
        std::string Prefix;          // that line's text before it
    };

    TExitStatus List();
    TExitStatus Execute();
    // The checks before a run over a file read statement by statement:
    // FTotal, and esOk unless the script cannot run.
    TExitStatus CountStatements();
    // The script's statements can be run from FOptions.From: esOk, or says why not.
    TExitStatus CheckCounted(bool closedAtEnd, std::int32_t lastLine);
    void ParseFailure(std::int32_t lastStatementLine, const Exception& e);
    // Hands the script's lines to `streamer`; false, having said why, when
    // it does not parse.
    bool FeedStreamer(TStatementStreamer& streamer);
    void OnBefore(TScriptRunner* sender, std::int32_t line, std::int32_t statementNo,
                  const TStatementDesc& desc, TLineList* statement);
    void OnAfter(TScriptRunner* sender);
    // isql's own commands (SET LIST, SHOW, QUIT ...): true when the statement
    // is one and has been carried out here; the runner then skips it.
    bool IsqlCommand(TScriptRunner* sender, const TStatementDesc& desc);
    // SET PLANONLY: prepares a statement the server would run, without running it.
    void PrepareOnly(TScriptRunner* sender, const TStatementDesc& desc, TLineList* statement);
    void PrintPlan(TQuery& query);
    void Show(TScriptRunner* sender, const std::vector<std::string>& upper, const std::vector<std::string>& text,
              const std::vector<bool>& quoted);
    // A failure found by fbscript itself (an isql command, SHOW): counted and
    // reported like a failed statement; stops the run unless it goes on after
    // failures.
    void CommandFailed(const std::string& message);
    void ApplyQuerySettings(TScriptRunner* sender);
    void UpdateGrouping(TScriptRunner* sender);
    // Raises EInterrupted once Ctrl-C or SIGTERM asked the run to stop.
    void CheckInterrupt();
    // Whether a file run should look again whether its file changed size.
    bool SizeCheckDue();
    TResultPrinter Printer();
    TOutputSink& Results() { return FCommandSink ? *FCommandSink : FOptionSink ? *FOptionSink : *FOutSink; }
    void OnError(TScriptRunner* sender, const TLineList* statement, std::int32_t sqlCode, const std::string& msg,
                 bool& doRollBack, bool& stop);
    // `extra` follows the message (the compiler-style position and caret).
    void ReportFailure(const std::string& what, const std::string& message, const std::string& extra = {});
    // "FILE:LINE:COL: error: ..." with the file's line and a caret under the
    // column, from the server's "At line L, column C" inside the statement;
    // empty when the message names no position.
    std::string PositionReport(const std::string& message, const TLineList* statement);
    void Message(const std::string& text);  // one or more lines on stderr, Windows-1252
    std::string ScriptName() const;

    TOptions FOptions;
    std::FILE* FOut;
    std::FILE* FErr;
    std::unique_ptr<TOutputSink> FOutSink, FErrSink;
    std::unique_ptr<TOutputSink> FOptionSink;   // -o FILE
    std::unique_ptr<TOutputSink> FCommandSink;  // the script's OUTPUT FILE
    TPrintSettings FPrint;
    bool FEcho = false;
    bool FContinue = false;  // --continue-on-error, SET BAIL OFF
    bool FCount = false;     // SET COUNT
    bool FPlanOnly = false;  // SET PLANONLY
    bool FPlan = false;      // SET PLAN
    bool FExplain = false;   // SET EXPLAIN: the detailed plan
    bool FStats = false;     // SET STATS
    bool FInRows = false;          // fetching a result's rows
    bool FLostConnection = false;  // the server went away: the run stops, nothing more to say
    std::chrono::steady_clock::time_point FStatementStart;
    std::int64_t FStartReads = 0, FStartWrites = 0, FStartFetches = 0;
    TSecretMasker FMasker;
    std::unique_ptr<TProgressBar> FProgress;
    // The runner reads the script file as it runs, holding only the open
    // statement's lines: with --stream, for a file over kStreamThreshold,
    // and for any other file after a first pass (FCounted).
    bool FFileRun = false;
    // The statements were checked and counted before the run (all but
    // --stream): a script that does not parse, ends inside a statement or
    // holds none is refused before anything runs, and progress counts
    // statements.
    bool FCounted = false;
    TStreamInfo FStreamInfo;
    std::int32_t FTotal = 0;  // statements of the script (FCounted)
    std::vector<TLevel> FLevels;
    std::string FPendingInput;  // the file the latest INPUT names
    TCurrent FCurrent;
    // Statements of a group run after their BeforeStatementExecute has gone
    // by for later ones: what a failure reports is found by its text list.
    std::vector<std::pair<const TLineList*, TCurrent>> FRecent;
    std::int64_t FRun = 0, FFailed = 0, FSkipped = 0;
    std::int32_t FLastTopNumber = 0;
    bool FNoConnection = false;
    bool FHasDatabaseOption = false;
    bool FHintShown = false;
    std::chrono::steady_clock::time_point FHandlersSetAt{};  // when CheckInterrupt last put our handlers back
    std::chrono::steady_clock::time_point FSizeCheckedAt{};  // when a file run last looked at the file's size
};
