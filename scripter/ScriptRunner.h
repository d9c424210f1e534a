#pragma once
// TScriptRunner: holds a SQL script, has it parsed into a statement map and
// executes the statements one after another through the access layer, with
// events before and after each statement and an error event that can stop the
// run or roll back. Besides plain SQL it carries out commands of its own:
// CONNECT, CREATE/DROP DATABASE, DISCONNECT, RECONNECT, COMMIT, ROLLBACK,
// SET AUTODDL/SQL DIALECT/NAMES/CLIENTLIB/BLOBFILE, DESCRIBE, INPUT and
// BATCH START/EXECUTE.

#include "base/Component.h"
#include "base/LineList.h"
#include "dbaccess/Database.h"
#include "dbaccess/DbError.h"
#include "dbaccess/Query.h"
#include "dbaccess/Transaction.h"
#include "scripter/ScriptParser.h"
#include "scripter/StatementGroup.h"
#include "scripter/StatementModel.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TScriptRunner;

// BeforeStatementExecute / AfterStatementExecute. `Statement` is nullptr for
// BATCH EXECUTE.
using TOnStatementExecute = std::function<void(TScriptRunner* Sender, std::int32_t Line,
                                               std::int32_t StatementNo, const TStatementDesc& Desc,
                                               TLineList* Statement)>;
// OnExecuteError. `Stop` refers to the runner's own stop request.
using TOnSQLScriptExecError = std::function<void(
    TScriptRunner* Sender, std::int32_t StatementNo, std::int32_t Line, TLineList* Statement,
    std::int32_t SQLCode, const std::string& Msg, bool& doRollBack, bool& Stop)>;

using TDynStringArray = std::vector<std::string>;

// The caller interrupted the run (TScriptRunner::Interrupt); raised before the
// next statement or line, after which the end-of-run steps still take place.
class EScriptInterrupted : public Exception {
public:
    using Exception::Exception;
};

class TScriptRunner : public TComponent {
public:
    explicit TScriptRunner(TComponent* owner = nullptr);
    ~TScriptRunner() override;

    // Published properties.
    TLineList& Script() { return FLines; }
    const TLineList& Script() const { return FLines; }
    void SetScript(const TLineList& lines);
    TDatabase* Database() const { return FConnection; }
    void SetDatabase(TDatabase* connection);
    TTransaction* Transaction() const { return FUserTransaction; }
    void SetTransaction(TTransaction* transaction);
    TOnSQLScriptExecError OnExecuteError;
    bool AutoDDL() const { return FAutoCommitDDL; }
    void SetAutoDDL(bool value) { FAutoCommitDDL = value; }
    TOnStatementExecute BeforeStatementExecute;
    TOnStatementExecute AfterStatementExecute;

    // Grouped execution (off by default): runs of consecutive INSERT, UPDATE,
    // DELETE, MERGE and EXECUTE PROCEDURE statements that need nothing back
    // are sent as one EXECUTE BLOCK. BeforeStatementExecute fires for each as
    // it joins its group, AfterStatementExecute for each after the group ran.
    // A failing group is undone by the server as one statement and its
    // failure is reported as the failing statement's own (number, line,
    // message); the statements after it in the group have not run. Meant for
    // owners whose OnExecuteError stops and rolls back: a handler that lets
    // the run go on ends grouping for the rest of the run, the group's later
    // statements then run one by one, and when the handler keeps the
    // transaction the group's earlier statements, undone with the group, are
    // run again one by one.
    bool GroupStatements() const { return FGroupStatements; }
    // Seconds a connection the script opens (CONNECT, after CREATE DATABASE,
    // RECONNECT) may take to be answered; 0 leaves it to the client library.
    int ConnectTimeout() const { return FConnectTimeout; }
    void SetConnectTimeout(int seconds) { FConnectTimeout = seconds; }
    void SetGroupStatements(bool value) { FGroupStatements = value; }
    // Within grouping (dialect 3): consecutive statements whose only
    // variable parts are plain literals (INSERT ... VALUES, simple UPDATE and
    // DELETE, EXECUTE PROCEDURE) go further, as one prepared EXECUTE BLOCK
    // re-executed with the literals as parameters, each declared with its
    // literal's own type.
    // On by default; takes effect only when GroupStatements is on.
    bool ParameteriseGroups() const { return FParameteriseGroups; }
    void SetParameteriseGroups(bool value) { FParameteriseGroups = value; }
    // Statements the last run sent in parameterised blocks, failed ones
    // included (a figure for benchmarks and tests).
    std::int64_t ParameterisedStatements() const { return FParameterisedStatements; }

    // The transaction every statement runs in: Transaction, else the internal one.
    TTransaction* EffectiveTransaction() const;

    // Runs statements FromStmt (1-based, at least 1) to the last.
    void ExecuteScript(std::int32_t FromStmt);
    // Runs a script file read line by line (INPUT, or the application).
    void ExecuteFromFile(const std::string& FileName, const std::string& Terminator);

    // The statement map.
    void Parse(const std::string& terminator);
    std::int32_t StatementCount() const { return static_cast<std::int32_t>(FScriptMap.size()); }
    // Fills `lines` with statement N's text; returns its descriptor (not a copy).
    TStatementDesc& GetStatement(std::int32_t N, TLineList& lines);
    void ExtractStatementText(TTextPos start, TTextPos end, TLineList& lines) const;
    bool Parsed() const { return FParsed; }
    const TScriptMap& ScriptMap() const { return FScriptMap; }
    // For an owner that runs its script once (off by default): ExecuteScript
    // gives up the lines of the statements it has passed as it goes (their
    // memory goes back to the system), and the script is empty when the run
    // ends, however it ends.
    bool ReleaseScriptBehind() const { return FReleaseScriptBehind; }
    void SetReleaseScriptBehind(bool value) { FReleaseScriptBehind = value; }
    TScriptParser& Parser() { return *FParser; }

    // A BeforeStatementExecute handler sets this to skip the statement.
    bool SkipStatement() const { return FSkipStatement; }
    void SetSkipStatement(bool value) { FSkipStatement = value; }
    // The stop request (the error event's Stop refers to it).
    bool StopRequested() const { return FStop; }
    // While OnExecuteError runs: what the failure means (a lost connection
    // stops the run whatever the handler answers); ekOther otherwise.
    TDbErrorKind HandledErrorKind() const { return FHandledErrorKind; }
    // Asks a run in progress to end before its next statement (or the next
    // line of a file run) with EScriptInterrupted; the end-of-run steps, forced
    // writes among them, still run. Safe to call from a signal handler or
    // another thread; cleared when ExecuteScript (or an outermost file run)
    // starts.
    void Interrupt() noexcept { FInterrupt.store(true); }
    bool InterruptRequested() const noexcept { return FInterrupt.load(); }

    // Script settings, readable for callers and tests.
    std::int32_t ScriptDialect() const { return FScriptDialect; }
    const std::string& ClientLib() const { return FClientLib; }
    const std::string& NamesCharSet() const { return FNamesCharSet; }
    const std::string& BlobFileName() const { return FBlobFileName; }
    bool BlobFileOpen() const { return FBlobFile != nullptr; }
    bool OwnDatabase() const { return FOwnDatabase; }
    bool ForcedWritesOff() const { return FForcedWritesOff; }
    bool InBatch() const { return FInBatch; }
    const TDynStringArray& BatchStatements() const { return FBatchStatements; }
    TQuery& ExecQuery() { return *FExecQuery; }

    // Executes one statement (the loop of ExecuteScript and the file run).
    void ExecuteStatement(TLineList* Statement, TStatementDesc* Desc, std::int32_t StatementIndex,
                          TLineList* WorkList, std::int32_t LineNo);

    static std::int32_t HexToInt(const std::string& Text);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // Generic path, COMMIT, ROLLBACK and the error path (ScriptRunner.cpp).
    void ExecuteGeneric(TLineList* Statement, TStatementDesc& Desc, std::int32_t StatementIndex,
                        TLineList& WorkList, std::int32_t LineNo);
    void ExecuteCommit(TStatementDesc& Desc, std::int32_t StatementIndex, TLineList& WorkList);
    void ExecuteRollback();
    bool ExecuteQuitOrExit(TStatementDesc& Desc);
    // Where a failure arose: it decides what happens to the transaction after
    // the handler. esCommit: a commit failed (COMMIT, or the commit after data
    // definition): rolled back whatever the handler answers. esKeep: nothing
    // is touched (connection commands, SET TRANSACTION).
    enum class TErrorSite : std::uint8_t { esGeneric = 0, esCommit = 1, esConnect = 2, esKeep = 3 };
    // Routes an access-layer failure to OnExecuteError; rethrows when unassigned.
    // Answers whether the transaction was rolled back (the handler's doRollBack,
    // or a lost connection that took it along).
    bool HandleError(const class EDbError& error, TErrorSite site, TStatementDesc& Desc,
                     std::int32_t StatementIndex, TLineList& WorkList);
    void FireStatementEvent(const TOnStatementExecute& event, std::int32_t Line, std::int32_t StatementNo,
                            const TStatementDesc& Desc, TLineList* Statement);
    void ExecuteBatchNow(std::int32_t Line, std::int32_t StatementNo, const TStatementDesc& Desc);
    // One statement as the script loop and the file run meet it.
    void RunLoopStatement(TStatementDesc& Desc, TLineList& Text, std::int32_t StatementNo, std::int32_t LineNo);
    void EndOfRun(bool fileRun);
    // Raises EScriptInterrupted when Interrupt was called.
    void CheckInterrupt() const;

    // Grouped execution (ScriptRunnerGroup.cpp).
    void ResetGrouping();
    // True when the statement was taken care of: joined the group (or was
    // skipped by BeforeStatementExecute), or a failure of the group it
    // closed stopped the run before it.
    bool TryJoinGroup(TStatementDesc& Desc, TLineList& Text, std::int32_t StatementNo, std::int32_t LineNo);
    void FlushGroup();
    void RunGroupRange(int first, int last);
    void RunLiteralRange(int first, int last);
    void RunParamRange(int first, int last);
    void RunGroupMemberAlone(TStatementGroup::TMember& member);
    void FireAfterEvents(int first, int last);
    bool FailsToCompile(const std::string& block);
    // Runs a member's own text inside a savepoint that undoes it if it ran.
    void RunAloneInSavepoint(TStatementGroup::TMember& member);
    // A member failed while its block ran: reports `error` as its own, then,
    // when the owner goes on, runs what the block's undoing took back.
    void GroupMemberFailed(int first, int last, int failing, bool named, const class EDbError& error);
    // Whether parameterised blocks may be used on the current connection
    // (dialect 3 both sides); learns its character set once.
    bool ParamBlocksUsable();
    // Whether inserts into `table` may take parameters: not into a view or a
    // table with an identity column, whose value is drawn before the
    // inserted values are converted (a failing statement's own text could
    // not be run again for its message without drawing another).
    bool TableTakesParams(const std::string& table);
    // A query of the system tables on the statements' own connection and transaction.
    void SetUpLookup(TQuery& query, const std::string& sql) const;
    // Whether a string of `bytes` certainly fits the column an UPDATE assigns
    // it to (any string does when the column is not of a character type).
    bool StringFitsColumn(const std::string& table, const std::string& column, std::size_t bytes);
    // Whether a statement taken apart into literals may take them as parameters here.
    bool TakesParams(const TLiteralStatement& statement);
    // The prepared block for `text`, from the cache or prepared now.
    TQuery& ParamBlockQuery(const std::string& text);
    // Prepared blocks hold their tables in use: dropped before anything that
    // may change a table, and at the end of a run.
    void DropParamBlocks();
    std::int32_t GroupMemberLine(const TStatementGroup::TMember& member) const;

    // Walking the words of one statement (ScriptRunnerConnect.cpp). `limit`
    // is the statement's end: no word is read beyond it.
    TTextPos NextWord(TTextPos from, TTextPos limit) const;
    std::string WordText(TTextPos pos, TTextPos limit) const;
    bool WordIs(const char* keyword, TTextPos pos, TTextPos limit) const;
    // The word after `from` that the command's syntax requires; raises an
    // Exception naming the command and the word when the statement ends first.
    TTextPos RequireWord(TTextPos from, TTextPos limit, const char* command, const char* what) const;

    // Connection and SET commands (ScriptRunnerConnect.cpp).
    void EnsureDatabase();
    void ApplyConnectWords(TTextPos From, TTextPos Limit);
    void ExecuteConnect(TStatementDesc& Desc, std::int32_t StatementIndex, TLineList& WorkList);
    void ExecuteCreateDatabase(TStatementDesc& Desc, std::int32_t StatementIndex, TLineList& WorkList);
    void ExecuteDropDatabase(TStatementDesc& Desc);
    void ExecuteDisconnect();
    void ExecuteReconnect();
    void ExecuteSet(TStatementDesc& Desc, std::int32_t StatementIndex, TLineList& WorkList);
    void ExecuteSetTransaction(TStatementDesc& Desc, std::int32_t StatementIndex, TLineList& WorkList);

    // DESCRIBE (ScriptRunnerDescribe.cpp).
    void ExecuteDescribe(TStatementDesc& Desc);

    // INPUT, blob parameters (ScriptRunnerInput.cpp).
    void ExecuteInput(TStatementDesc& Desc);
    void LoadBlobParams();
    void CloseBlobFile();

    TLineList FLines;
    std::unique_ptr<TScriptParser> FParser;
    TScriptMap FScriptMap;
    bool FParsed = false;
    TDatabase* FConnection = nullptr;
    TTransaction* FUserTransaction = nullptr;
    TTransaction* FInternalTransaction = nullptr;  // owned as a component
    TQuery* FExecQuery = nullptr;                  // owned as a component
    bool FAutoCommitDDL = true;
    bool FStop = false;
    TDbErrorKind FHandledErrorKind = TDbErrorKind::ekOther;
    bool FSkipStatement = false;
    bool FInBatch = false;
    TDynStringArray FBatchStatements;
    std::int32_t FScriptDialect = 3;
    std::string FClientLib;
    std::string FNamesCharSet;
    std::string FBlobFileName;
    std::unique_ptr<std::ifstream> FBlobFile;
    std::int64_t FBlobFileSize = 0;
    bool FOwnDatabase = false;
    bool FForcedWritesOff = false;
    std::string FForcedWritesDBName;  // the database CREATE DATABASE left with forced writes off
    std::atomic<bool> FInterrupt{false};
    int FInputDepth = 0;  // nesting of INPUT files
    bool FRunning = false;  // inside ExecuteScript's loop: Script may not change
    bool FGroupStatements = false;
    bool FReleaseScriptBehind = false;
    int FConnectTimeout = 0;
    bool FGroupingSuspended = false;  // the owner went on after a failure
    TStatementGroup FGroup;
    std::string FGroupScratch;
    bool FParameteriseGroups = true;
    std::int64_t FParameterisedStatements = 0;
    struct TParamBlock {
        std::string Text;
        std::unique_ptr<TQuery> Query;
    };
    std::vector<TParamBlock> FParamBlocks;  // most recently used last
    // The connection the facts below were learnt on (its handle), and them.
    std::uintptr_t FParamConnection = 0;
    bool FParamUsable = false;
    std::string FParamCharSet;
    int FParamBytesPerChar = 4;
    bool FParamInProcess = false;  // the engine runs in this process (embedded)
    std::unordered_map<std::string, bool> FParamTables;  // TableTakesParams' answers
    // StringFitsColumn's: table NUL column -> the most bytes certain to fit
    std::unordered_map<std::string, std::size_t> FParamColumns;
    // EXECUTE PROCEDURE: whether the procedure has outputs, learnt from its
    // first call, which runs alone; forgotten at any statement that may
    // change it.
    std::unordered_map<std::string, bool> FProcedureOutputs;
    std::string FLearnProcedure;
    // The lines ExtractStatementText and the parser read: FLines, or a file
    // run's buffer while it runs.
    TLineList* FCurrentLines = &FLines;
};
