#include "cli/ScriptJob.h"

#include "base/CodePage.h"
#include "base/Convert.h"
#include "base/Exception.h"
#include "base/Platform.h"
#include "cli/Interrupt.h"
#include "cli/StatementListing.h"
#include "dbaccess/Database.h"
#include "dbaccess/DbError.h"
#include "dbaccess/Transaction.h"
#include "scripter/ScriptParser.h"
#include "scripter/ScriptRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace {

constexpr std::int32_t kHeadLines = 5;  // statement lines shown with a failure

// The client library catches Ctrl-C itself to shut its engines down, which
// would cut the run's connection: while a run is under way it asks first, and
// the run is stopped in order instead, once; a second signal shuts down as
// usual.
bool OnEngineSignal()
{
    if (StopSignal() != 0) return false;
    RequestStop(2);
    return true;
}

// The runner of the run under way hears Ctrl-C and SIGTERM too: it ends
// before its next statement or line, its end-of-run steps (forced writes back
// on) done.
class TInterruptScope {
public:
    explicit TInterruptScope(TScriptRunner& runner)
    {
        SetInterruptTarget(&runner);
        SetSignalShutdownHook(OnEngineSignal);
    }
    ~TInterruptScope()
    {
        SetSignalShutdownHook(nullptr);
        SetInterruptTarget(nullptr);
    }
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;
};

// The error's message and, for a client library that could not be loaded,
// the system's reason (not found, wrong word size, ...) on a line of its own.
std::string WithReason(const Exception& e)
{
    const auto* client = dynamic_cast<const EDbClientError*>(&e);
    if (!client || client->Reason.empty()) return e.Message();
    std::string text = e.Message();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "\n" + client->Reason;
}

// The client library reads these when a CONNECT names no user or password.
void SetEnvironment(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

// A message's lines: the access layer separates them with CR LF.
std::vector<std::string> SplitLines(const std::string& text)
{
    TLineList lines;
    lines.SetText(text);
    std::vector<std::string> out;
    for (const std::string_view line : lines)
        if (!line.empty()) out.emplace_back(line);
    return out;
}

// QUIT and EXIT: the run ends here, its transaction already ended.
class EStopRun : public Exception {
public:
    using Exception::Exception;
};

// Ctrl-C or SIGTERM.
class EInterrupted : public Exception {
public:
    using Exception::Exception;
};

// A failure fbscript found and reported itself, which stops the run.
class ECommandFailed : public Exception {
public:
    using Exception::Exception;
};

// The words of a statement as the runner's parser reads them: upper-case
// form, text (quotes removed) and whether each was quoted.
struct TWords {
    std::vector<std::string> Upper;
    std::vector<std::string> Text;
    std::vector<bool> Quoted;
};

TWords StatementWords(TScriptRunner* sender, const TStatementDesc& desc, size_t most)
{
    TWords words;
    TScriptParser& parser = sender->Parser();
    const TLineList* lines = parser.ScriptLines();
    TTextPos limit = desc.EndPos;
    if (limit.Col == 0 && lines && lines->Count() > 0) {
        limit.Line = lines->Count() - 1;
        limit.Col = static_cast<std::uint16_t>(TScriptParser::MaxLineLength);
    }
    TTextPos pos = desc.StartPos;
    while (pos.Col != 0 && words.Text.size() < most) {
        std::string text;
        try {
            text = parser.TokenText(pos);
        } catch (const Exception&) {
            break;
        }
        bool quoted = false;
        if (lines && pos.Line < lines->Count()) {
            const std::string_view l = (*lines)[pos.Line];
            if (pos.Col - 1u < l.size()) quoted = l[pos.Col - 1u] == '"' || l[pos.Col - 1u] == '\'';
        }
        words.Upper.push_back(AsciiUpper(text));
        words.Text.push_back(std::move(text));
        words.Quoted.push_back(quoted);
        pos = parser.NextToken(pos, limit);
    }
    return words;
}

// The statement's text after its first word, trimmed, without the quotes
// around it: the file name of OUTPUT.
std::string TextAfterFirstWord(const TLineList& statement)
{
    std::string text = statement.Text();
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ') ++i;
    text.erase(0, i);
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.erase(0, 1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// A statement of a file read line by line that the end of the file closed:
// nothing but blanks follows its end in the buffer (a terminator follows a
// terminated one directly, or stands in column 1 of a later line).
bool Unterminated(const TLineList& lines, const TStatementDesc& desc)
{
    const std::int32_t count = lines.Count();
    std::int32_t line = desc.EndPos.Line;
    size_t from = desc.EndPos.Col;
    if (desc.EndPos.Col == 0) {
        line = count - 1;
        from = std::string::npos;
    }
    for (; line >= 0 && line < count; ++line, from = 0) {
        const std::string_view text = lines[line];
        if (from == std::string::npos) continue;
        for (size_t i = from; i < text.size(); ++i)
            if (static_cast<unsigned char>(text[i]) > ' ') return false;
    }
    return true;
}

// Kinds whose text may carry a PASSWORD clause (CONNECT, CREATE DATABASE,
// CREATE / ALTER USER, and what the parser does not know).
bool MayHoldPassword(TStatementKind kind)
{
    switch (kind) {
    case TStatementKind::skConnect:
    case TStatementKind::skCreateDatabase:
    case TStatementKind::skCreate:
    case TStatementKind::skAlter:
    case TStatementKind::skRecreate:
    case TStatementKind::skUnknown:
    case TStatementKind::skMalformed:
    case TStatementKind::skExecute:
        return true;
    default:
        return false;
    }
}

bool IsGenericKind(TStatementKind kind)
{
    switch (kind) {
    case TStatementKind::skUnknown:
    case TStatementKind::skMalformed:
    case TStatementKind::skDML:
    case TStatementKind::skCreate:
    case TStatementKind::skAlter:
    case TStatementKind::skRecreate:
    case TStatementKind::skDrop:
    case TStatementKind::skSetGenerator:
    case TStatementKind::skSetStatistics:
    case TStatementKind::skDeclare:
    case TStatementKind::skComment:
    case TStatementKind::skGrant:
    case TStatementKind::skExecute:
        return true;
    default:
        return false;
    }
}

// ON, OFF, or nothing (a toggle, as isql takes it).
bool SwitchValue(const TWords& w, size_t at, bool current, const std::string& command)
{
    if (w.Upper.size() <= at) return !current;
    if (w.Upper[at] == "ON") return true;
    if (w.Upper[at] == "OFF") return false;
    throw Exception(command + " takes ON or OFF, not '" + w.Text[at] + "'");
}

// The data type of a column from RDB$FIELDS (aliased F) and the relation
// field (RF), as SHOW TABLE prints it.
const char* const kTypeExpression =
    "trim(trim(case f.rdb$field_type "
    "when 7 then iif(f.rdb$field_scale < 0, iif(f.rdb$field_sub_type = 2, 'DECIMAL(', 'NUMERIC(') || "
    "coalesce(f.rdb$field_precision, 4) || ',' || (-f.rdb$field_scale) || ')', 'SMALLINT') "
    "when 8 then iif(f.rdb$field_scale < 0, iif(f.rdb$field_sub_type = 2, 'DECIMAL(', 'NUMERIC(') || "
    "coalesce(f.rdb$field_precision, 9) || ',' || (-f.rdb$field_scale) || ')', 'INTEGER') "
    "when 16 then iif(f.rdb$field_scale < 0, iif(f.rdb$field_sub_type = 2, 'DECIMAL(', 'NUMERIC(') || "
    "coalesce(f.rdb$field_precision, 18) || ',' || (-f.rdb$field_scale) || ')', 'BIGINT') "
    "when 10 then 'FLOAT' when 27 then 'DOUBLE PRECISION' when 12 then 'DATE' when 13 then 'TIME' "
    "when 35 then 'TIMESTAMP' when 23 then 'BOOLEAN' "
    "when 14 then 'CHAR(' || coalesce(f.rdb$character_length, f.rdb$field_length) || ')' "
    "when 37 then 'VARCHAR(' || coalesce(f.rdb$character_length, f.rdb$field_length) || ')' "
    "when 261 then 'BLOB SUB_TYPE ' || coalesce(f.rdb$field_sub_type, 0) "
    "else 'TYPE ' || f.rdb$field_type end) "
    "|| coalesce(' CHARACTER SET ' || trim((select cs.rdb$character_set_name from rdb$character_sets cs "
    "where cs.rdb$character_set_id = f.rdb$character_set_id and f.rdb$field_type in (14, 37) "
    "and f.rdb$character_set_id <> 0)), '') "
    "|| iif(coalesce(f.rdb$dimensions, 0) > 0, ' ARRAY', ''))";

}  // namespace

TScriptJob::TScriptJob(TOptions options, std::FILE* out, std::FILE* err)
    : FOptions(std::move(options)), FOut(out), FErr(err)
{
    if (FOptions.PasswordGiven && !FOptions.Password.empty()) FMasker.AddSecret(FOptions.Password);
    FOutSink = std::make_unique<TOutputSink>(out, "standard output");
    FErrSink = std::make_unique<TOutputSink>(err, "standard error");
    FEcho = FOptions.Echo;
    FContinue = FOptions.ContinueOnError;
    FPrint.Format = FOptions.Format;
}

TScriptJob::~TScriptJob() = default;

std::string TScriptJob::ScriptName() const
{
    return FOptions.ScriptFile == "-" ? std::string("<stdin>") : FOptions.ScriptFile;
}

void TScriptJob::Message(const std::string& text)
{
    if (FProgress) FProgress->Clear();
    std::string utf8 = Cp1252ToUtf8(FMasker.Scrub(text));
    if (utf8.empty() || utf8.back() != '\n') utf8 += '\n';
    try {
        FErrSink->Write(utf8);
        FErrSink->Flush();
    } catch (const Exception&) {
        // Nowhere left to say it.
    }
}

TExitStatus TScriptJob::Run()
{
    try {
        return FOptions.List ? List() : Execute();
    } catch (const EScriptFileError& e) {
        Message("fbscript: " + e.Message());
        return TExitStatus::esBadInput;
    }
}

TExitStatus TScriptJob::List()
{
    // Streamed: only the lines of the statement still open are held, so a
    // script of any size is listed in little memory.
    std::string out;
    const auto flush = [&]() {
        FOutSink->Write(out);
        out.clear();
    };
    TStatementStreamer streamer(FOptions.Terminator, [&](std::int32_t number, const TStatementDesc& desc) {
        AppendStatementJson(out, number, desc);
        out += '\n';
        if (out.size() >= (1 << 16)) flush();
    });
    if (!FeedStreamer(streamer)) return TExitStatus::esBadInput;
    flush();
    FOutSink->Flush();
    return TExitStatus::esOk;
}

bool TScriptJob::FeedStreamer(TStatementStreamer& streamer)
{
    try {
        if (FOptions.ScriptFile == "-") {
            TLineList lines;
            LoadScript(FOptions.ScriptFile, lines);
            for (const std::string_view line : lines) streamer.AddLine(line);
        } else {
            ForEachScriptLine(FOptions.ScriptFile, [&](const std::string& line) { streamer.AddLine(line); });
        }
        streamer.Finish();
    } catch (const EScriptFileError&) {
        throw;
    } catch (const Exception& e) {
        ParseFailure(streamer.LastStatementLine(), e);
        return false;
    }
    return true;
}

void TScriptJob::ParseFailure(std::int32_t lastStatementLine, const Exception& e)
{
    std::string where;
    if (lastStatementLine > 0) where = " in the statement at line " + std::to_string(lastStatementLine);
    Message("fbscript: " + ScriptName() + ": cannot parse the script" + where + ": " + e.Message());
}

TExitStatus TScriptJob::CountStatements()
{
    // A first pass through the parser, holding nothing: the run then reads
    // the file again, so that the script's text is never held whole.
    constexpr int kTrimLines = 256;  // what it holds stays small: the run's peak comes later
    TStatementStreamer streamer(
        FOptions.Terminator, [&](std::int32_t number, const TStatementDesc&) { FTotal = number; }, kTrimLines);
    if (!FeedStreamer(streamer)) return TExitStatus::esBadInput;
    return CheckCounted(streamer.ClosedAtEnd(), streamer.LastStatementLine());
}

TExitStatus TScriptJob::CheckCounted(bool closedAtEnd, std::int32_t lastLine)
{
    // A last statement without its terminator is refused before anything
    // runs, as isql refuses it: a file cut short ("DELETE FROM T WHERE ID =
    // 5;" become "DELETE FROM T W") must not run half a statement.
    if (FTotal > 0 && closedAtEnd) {
        Message("fbscript: " + ScriptName() + ": line " + std::to_string(lastLine) +
                ": the script ends inside statement " + std::to_string(FTotal) + ": add the terminator");
        return TExitStatus::esBadInput;
    }
    if (FTotal == 0) {
        Message("fbscript: " + ScriptName() + ": the script holds no statements");
        return TExitStatus::esBadInput;
    }
    if (FOptions.From > FTotal) {
        Message("fbscript: --from " + std::to_string(FOptions.From) + ": the script has only " +
                std::to_string(FTotal) + " statements");
        return TExitStatus::esBadInput;
    }
    return TExitStatus::esOk;
}

void TScriptJob::CheckInterrupt()
{
    // An embedded engine, loaded with the first attachment, puts in its own
    // handlers that shut it down at once: ours take them back, every few
    // milliseconds rather than at every statement (two system calls each).
    const auto now = std::chrono::steady_clock::now();
    if (StopSignal() == 0 && now - FHandlersSetAt >= std::chrono::milliseconds(20)) {
        InstallStopHandlers();
        FHandlersSetAt = now;
    }
    if (StopSignal() != 0) throw EInterrupted(StopSignal() == 2 ? "Ctrl-C" : "SIGTERM");
}

bool TScriptJob::SizeCheckDue()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - FSizeCheckedAt < std::chrono::milliseconds(20)) return false;
    FSizeCheckedAt = now;
    return true;
}

TResultPrinter TScriptJob::Printer()
{
    TResultPrinter printer(Results(), FPrint);
    printer.OnRow = [this] { CheckInterrupt(); };
    return printer;
}

void TScriptJob::OnBefore(TScriptRunner* sender, std::int32_t line, std::int32_t statementNo,
                          const TStatementDesc& desc, TLineList* statement)
{
    const TLineList* lines = sender->Parser().ScriptLines();
    // Which file this statement belongs to: the level whose lines the parser
    // reads, or a new INPUT level.
    size_t level = FLevels.size();
    for (size_t i = 0; i < FLevels.size(); ++i)
        if (FLevels[i].Lines == lines) level = i;
    if (level == FLevels.size()) {
        TLevel next;
        next.Lines = lines;
        next.File = FLevels.empty() ? ScriptName() : FPendingInput;
        next.FileRun = !FLevels.empty() || FFileRun;
        FLevels.push_back(std::move(next));
    } else {
        FLevels.resize(level + 1);
    }
    TLevel& current = FLevels.back();
    const bool top = FLevels.size() == 1;
    ++current.Count;

    FCurrent.Valid = true;
    FCurrent.File = current.File;
    FCurrent.Number = (top && !FFileRun) ? statementNo : current.Count;
    FCurrent.Kind = desc.Kind;
    // A file run reports the number of lines read, the last of which ends the
    // buffer that holds the statement.
    if (current.FileRun && lines != nullptr)
        FCurrent.Line = static_cast<std::int64_t>(line) - lines->Count() + desc.StartPos.Line + 1;
    else
        FCurrent.Line = line;
    FCurrent.Head.clear();
    FCurrent.StartCol = desc.StartPos.Col;
    FCurrent.Prefix.clear();
    if (lines != nullptr && desc.StartPos.Col > 1 && desc.StartPos.Line < lines->Count())
        FCurrent.Prefix = (*lines)[desc.StartPos.Line].substr(0, desc.StartPos.Col - 1u);
    FCurrent.LineCount = statement ? statement->Count() : 0;
    FInRows = false;
    CheckInterrupt();
    if (desc.Kind == TStatementKind::skInput) {
        FPendingInput = "INPUT file";
        try {
            const TTextPos word = sender->Parser().NextToken(desc.StartPos, desc.EndPos);
            if (word.Col != 0) FPendingInput = sender->Parser().TokenText(word);
        } catch (const Exception&) {
            // The runner reports the bad name itself.
        }
    }

    if (current.FileRun && lines != nullptr && Unterminated(*lines, desc)) {
        // The end of a file read line by line, inside a statement: it does
        // not run, and the run ends as a failure.
        sender->SetSkipStatement(true);
        if (top) FLastTopNumber = FCurrent.Number;
        ++FRun;
        CommandFailed("line " + std::to_string(FCurrent.Line) + ": the script ends inside statement " +
                      std::to_string(FCurrent.Number) + ": add the terminator");
        throw ECommandFailed("unterminated statement");
    }
    // Looked at every few milliseconds, not at every statement (a path
    // lookup costs as much as a short statement): the end of the run looks
    // again before its work is kept.
    if (top && FFileRun && FStreamInfo.Size >= 0 && FOptions.ScriptFile != "-" && SizeCheckDue()) {
        std::int64_t size = -1;
        try {
            size = ScriptFileSize(FOptions.ScriptFile);
        } catch (const Exception&) {
        }
        if (size >= 0 && size != FStreamInfo.Size) {
            sender->SetSkipStatement(true);
            CommandFailed("the script file changed size while it ran (" + std::to_string(FStreamInfo.Size) +
                          " bytes at the start, " + std::to_string(size) + " now): the run stops");
            throw ECommandFailed("file changed");
        }
    }
    if (top && FFileRun && current.Count < FOptions.From) {
        sender->SetSkipStatement(true);
        ++FSkipped;
        if (FProgress && !FCounted) FProgress->Update(FStreamInfo.BytesAfterLines(line));
        return;
    }
    if (top) FLastTopNumber = FCurrent.Number;
    ++FRun;

    const bool wantHead = !FOptions.Quiet && statement != nullptr;
    if (statement != nullptr && (wantHead || FEcho)) {
        // Masking runs over the whole statement (a PASSWORD value may follow
        // on a later line) only when it is echoed.
        std::vector<std::string> text;
        const int take = FEcho ? statement->Count() : std::min(statement->Count(), kHeadLines + 1);
        text.assign(statement->begin(), statement->begin() + take);
        std::vector<std::string> masked = FMasker.MaskStatement(text);
        if (FEcho) {
            if (FProgress) FProgress->Clear();
            std::string echo;
            for (const std::string& l : masked) {
                echo += Cp1252ToUtf8(l);
                echo += '\n';
            }
            Results().Write(echo);
            Results().Flush();
        }
        if (wantHead) {
            if (masked.size() > static_cast<size_t>(kHeadLines + 1)) masked.resize(kHeadLines + 1);
            FCurrent.Head = std::move(masked);
        }
    } else if (statement != nullptr && MayHoldPassword(desc.Kind)) {
        // Not shown, but its PASSWORD values must be known before anything
        // (the server, the runner) can repeat them in a message.
        std::vector<std::string> text(statement->begin(), statement->end());
        FMasker.MaskStatement(text);
    } else if (statement == nullptr && FEcho) {
        if (FProgress) FProgress->Clear();
        Results().Write("BATCH EXECUTE\n");
        Results().Flush();
    }

    if (sender->GroupStatements()) {
        if (FRecent.size() >= static_cast<size_t>(2 * TStatementGroup::kMaxMembers))
            FRecent.erase(FRecent.begin(), FRecent.begin() + TStatementGroup::kMaxMembers);
        FRecent.emplace_back(statement, FCurrent);
    }

    if (FProgress) {
        if (FCounted && top)
            FProgress->Update(FCurrent.Number - FOptions.From + 1);
        else if (top)
            FProgress->Update(FStreamInfo.BytesAfterLines(line));
    }

    if (statement == nullptr) {
        // BATCH EXECUTE runs whatever its handler says: under PLANONLY the
        // run stops before it.
        if (FPlanOnly) {
            CommandFailed("BATCH EXECUTE cannot be only prepared: under SET PLANONLY the run stops here");
            throw ECommandFailed("BATCH EXECUTE under SET PLANONLY");
        }
        return;
    }
    if (IsqlCommand(sender, desc)) {
        sender->SetSkipStatement(true);
        UpdateGrouping(sender);
        return;
    }
    if (FPlanOnly) {
        sender->SetSkipStatement(true);
        switch (desc.Kind) {
        case TStatementKind::skConnect:
        case TStatementKind::skDisconnect:
        case TStatementKind::skReconnect:
        case TStatementKind::skSet:
        case TStatementKind::skInput:
            sender->SetSkipStatement(false);  // settings and files only: nothing runs
            break;
        default:
            if (IsGenericKind(desc.Kind)) PrepareOnly(sender, desc, statement);
            break;
        }
        return;
    }
    if ((FPlan || FExplain) && IsGenericKind(desc.Kind)) {
        // The plan of the statement about to run; a statement that cannot be
        // prepared fails when the runner executes it, and is reported then.
        TQuery& query = sender->ExecQuery();
        TDatabase* db = sender->Database();
        if (db != nullptr && db->Connected()) {
            try {
                query.SetSQL(*statement);
                TTransaction* transaction = sender->EffectiveTransaction();
                if (!transaction->Active()) transaction->StartTransaction();
                query.PrepareOnly();
                PrintPlan(query);
            } catch (const Exception&) {
            }
        }
    }
    if (FStats && IsGenericKind(desc.Kind)) {
        FStartReads = FStartWrites = FStartFetches = -1;
        TDatabase* db = sender->Database();
        if (db != nullptr && db->Connected()) {
            try {
                const TDatabase::TPageCounters c = db->PageCounters();
                FStartReads = c.Reads;
                FStartWrites = c.Writes;
                FStartFetches = c.Fetches;
            } catch (const EDbError&) {
            }
        }
        FStatementStart = std::chrono::steady_clock::now();
    }
}

void TScriptJob::PrintPlan(TQuery& query)
{
    const std::string plan = query.Plan(FExplain);
    if (plan.empty()) return;
    std::string text = Cp1252ToUtf8(plan);
    if (text.back() != '\n') text += '\n';
    if (FProgress) FProgress->Clear();
    Results().Write("\n" + text);
    Results().Flush();
}

void TScriptJob::PrepareOnly(TScriptRunner* sender, const TStatementDesc& desc, TLineList* statement)
{
    (void)desc;
    TDatabase* db = sender->Database();
    if (db == nullptr || !db->Connected()) {
        CommandFailed("there is no connection to prepare the statement on");
        if (!FContinue) throw ECommandFailed("no connection");
        return;
    }
    TQuery& query = sender->ExecQuery();
    try {
        query.SetSQL(*statement);
        TTransaction* transaction = sender->EffectiveTransaction();
        if (!transaction->Active()) transaction->StartTransaction();
        query.PrepareOnly();
    } catch (const EDbError& e) {
        ++FFailed;
        ReportFailure("SQLCODE " + std::to_string(e.SQLCode), e.Message(), PositionReport(e.Message(), statement));
        if (!FContinue) throw ECommandFailed(e.Message());
        return;
    }
    PrintPlan(query);
}

void TScriptJob::CommandFailed(const std::string& message)
{
    ++FFailed;
    ReportFailure("", message);
}

void TScriptJob::UpdateGrouping(TScriptRunner* sender)
{
    // A group is undone whole and its statements report together: only a
    // run that stops at its first failure and looks at no single statement
    // (counts, plans, figures, prepare-only) may send them in groups.
    sender->SetGroupStatements(!FOptions.OneByOne && !FContinue && !FPlanOnly && !FPlan && !FStats && !FCount);
}

void TScriptJob::ApplyQuerySettings(TScriptRunner* sender)
{
    // Record counts and per-statement figures need a prepared statement.
    sender->ExecQuery().SetAlwaysPrepare(FCount);
}

bool TScriptJob::IsqlCommand(TScriptRunner* sender, const TStatementDesc& desc)
{
    if (desc.Kind != TStatementKind::skSet && desc.Kind != TStatementKind::skUnknown) return false;
    const TWords w = StatementWords(sender, desc, 16);
    if (w.Upper.empty()) return false;
    const std::string& first = w.Upper[0];
    try {
        if (desc.Kind == TStatementKind::skSet) {
            if (w.Upper.size() < 2) throw Exception("SET needs a setting");
            const std::string& what = w.Upper[1];
            const std::string command = "SET " + what;
            // The runner's own settings.
            if (what == "AUTODDL" || what == "SQL" || what == "NAMES" || what == "CLIENTLIB" || what == "BLOBFILE" ||
                what == "TRANSACTION")
                return false;
            if (what == "LIST") {
                const bool on = SwitchValue(w, 2, FPrint.Format == TResultFormat::rfList, command);
                if (on) FPrint.Format = TResultFormat::rfList;
                else if (FPrint.Format == TResultFormat::rfList)
                    FPrint.Format = FOptions.Format == TResultFormat::rfList ? TResultFormat::rfTable : FOptions.Format;
            } else if (what == "HEADING" || what == "HEAD") {
                FPrint.Heading = SwitchValue(w, 2, FPrint.Heading, command);
            } else if (what == "COUNT") {
                FCount = SwitchValue(w, 2, FCount, command);
                ApplyQuerySettings(sender);
            } else if (what == "ECHO") {
                FEcho = SwitchValue(w, 2, FEcho, command);
            } else if (what == "BAIL") {
                FContinue = !SwitchValue(w, 2, !FContinue, command);
            } else if (what == "PLANONLY") {
                FPlanOnly = SwitchValue(w, 2, FPlanOnly, command);
            } else if (what == "PLAN") {
                FPlan = SwitchValue(w, 2, FPlan, command);
            } else if (what == "EXPLAIN") {
                FExplain = SwitchValue(w, 2, FExplain, command);
            } else if (what == "STATS" || what == "STAT" || what == "STATISTICS") {
                FStats = SwitchValue(w, 2, FStats, command);
            } else if (what == "WIDTH") {
                if (w.Upper.size() < 3) throw Exception("SET WIDTH needs a column name");
                const std::string column = w.Quoted[2] ? w.Text[2] : w.Upper[2];
                if (w.Upper.size() < 4) {
                    FPrint.Widths.erase(column);
                } else {
                    char* end = nullptr;
                    const long n = std::strtol(w.Text[3].c_str(), &end, 10);
                    if (*end != '\0' || n < 1 || n > 32767)
                        throw Exception("SET WIDTH: '" + w.Text[3] + "' is not a width from 1 to 32767");
                    FPrint.Widths[column] = static_cast<int>(n);
                }
            } else if (what == "BLOB" || what == "BLOBDISPLAY") {
                if (w.Upper.size() < 3 || w.Upper[2] == "OFF") {
                    FPrint.BlobSubType = TPrintSettings::kBlobOff;
                } else if (w.Upper[2] == "ALL") {
                    FPrint.BlobSubType = TPrintSettings::kBlobAll;
                } else {
                    char* end = nullptr;
                    const long n = std::strtol(w.Text[2].c_str(), &end, 10);
                    if (*end != '\0' || n < -32768 || n > 32767)
                        throw Exception("SET BLOB takes ALL, OFF or a sub-type number, not '" + w.Text[2] + "'");
                    FPrint.BlobSubType = static_cast<int>(n);
                }
            } else if (what == "ROWCOUNT" || what == "MAXROWS") {
                char* end = nullptr;
                const std::string value = w.Text.size() > 2 ? w.Text[2] : "0";
                const long long n = std::strtoll(value.c_str(), &end, 10);
                if (*end != '\0' || n < 0) throw Exception(command + ": '" + value + "' is not a row count");
                FPrint.RowCount = n;
            } else if (what == "TERMINATOR") {
                throw Exception("SET TERMINATOR is not supported by fbscript: write SET TERM");
            } else {
                throw Exception(command + " is not supported by fbscript");
            }
            return true;
        }
        if (first == "QUIT" || first == "EXIT") {
            if (w.Upper.size() > 1) return false;
            TTransaction* transaction = sender->EffectiveTransaction();
            if (transaction != nullptr && transaction->Active()) {
                if (first == "EXIT") transaction->Commit();
                else transaction->Rollback();
            }
            throw EStopRun(first);
        }
        if (first == "OUTPUT" || first == "OUT") {
            TLineList text;
            sender->ExtractStatementText(desc.StartPos, desc.EndPos, text);
            const std::string file = TextAfterFirstWord(text);
            if (FCommandSink) FCommandSink->Flush();
            FCommandSink.reset();
            if (!file.empty()) FCommandSink = TOutputSink::CreateFile(file);
            return true;
        }
        if (first == "SHOW") {
            Show(sender, w.Upper, w.Text, w.Quoted);
            return true;
        }
        static const char* const kUnsupported[] = {"BLOBDUMP", "BLOBVIEW", "EDIT", "HELP", "SHELL", "ADD", "COPY"};
        for (const char* word : kUnsupported)
            if (first == word) throw Exception(first + " is an isql command that fbscript does not support");
        return false;
    } catch (const EStopRun&) {
        throw;
    } catch (const ECommandFailed&) {
        throw;
    } catch (const Exception& e) {
        CommandFailed(e.Message());
        if (!FContinue) throw ECommandFailed(e.Message());
        return true;
    }
}

void TScriptJob::Show(TScriptRunner* sender, const std::vector<std::string>& upper,
                      const std::vector<std::string>& text, const std::vector<bool>& quoted)
{
    if (upper.size() < 2) throw Exception("SHOW needs what to show");
    TDatabase* db = sender->Database();
    if (db == nullptr || !db->Connected()) throw Exception("SHOW needs a connection");
    std::string what = upper[1];
    // The name as the catalogue holds it: quoted names as written.
    std::string name;
    if (upper.size() > 2) name = quoted[2] ? text[2] : upper[2];
    std::string sql, empty;
    bool byName = false;
    if (what == "TABLES" || (what == "TABLE" && name.empty())) {
        sql = "select trim(rdb$relation_name) as \"Tables\" from rdb$relations where rdb$view_blr is null "
              "and coalesce(rdb$system_flag, 0) = 0 order by 1";
        empty = "There are no tables in this database";
    } else if (what == "VIEWS" || (what == "VIEW" && name.empty())) {
        sql = "select trim(rdb$relation_name) as \"Views\" from rdb$relations where rdb$view_blr is not null "
              "and coalesce(rdb$system_flag, 0) = 0 order by 1";
        empty = "There are no views in this database";
    } else if (what == "PROCEDURES" || (what == "PROCEDURE" && name.empty())) {
        sql = "select trim(rdb$procedure_name) as \"Procedures\" from rdb$procedures "
              "where coalesce(rdb$system_flag, 0) = 0 order by 1";
        empty = "There are no stored procedures in this database";
    } else if (what == "TRIGGERS" || (what == "TRIGGER" && name.empty())) {
        sql = "select trim(rdb$trigger_name) as \"Trigger\", trim(rdb$relation_name) as \"Table\", "
              "rdb$trigger_sequence as \"Position\", trim(iif(rdb$trigger_inactive = 1, 'INACTIVE', 'ACTIVE')) as "
              "\"State\" from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 order by 2, 3, 1";
        empty = "There are no triggers in this database";
    } else if (what == "GENERATORS" || what == "SEQUENCES" || what == "GENERATOR" || what == "SEQUENCE") {
        sql = "select trim(rdb$generator_name) as \"Generator\" from rdb$generators "
              "where coalesce(rdb$system_flag, 0) = 0 order by 1";
        empty = "There are no generators in this database";
    } else if (what == "DOMAINS" || (what == "DOMAIN" && name.empty())) {
        sql = std::string("select trim(f.rdb$field_name) as \"Domain\", ") + kTypeExpression +
              " as \"Type\" from rdb$fields f where f.rdb$field_name not starting with 'RDB$' "
              "and coalesce(f.rdb$system_flag, 0) = 0 order by 1";
        empty = "There are no domains in this database";
    } else if (what == "EXCEPTIONS" || (what == "EXCEPTION" && name.empty())) {
        sql = "select trim(rdb$exception_name) as \"Exception\", rdb$message as \"Message\" from rdb$exceptions "
              "where coalesce(rdb$system_flag, 0) = 0 order by 1";
        empty = "There are no exceptions in this database";
    } else if (what == "ROLES" || (what == "ROLE" && name.empty())) {
        sql = "select trim(rdb$role_name) as \"Role\", trim(rdb$owner_name) as \"Owner\" from rdb$roles "
              "where coalesce(rdb$system_flag, 0) = 0 order by 1";
        empty = "There are no roles in this database";
    } else if (what == "INDEXES" || what == "INDEX" || what == "INDICES") {
        sql = "select trim(i.rdb$index_name) as \"Index\", trim(i.rdb$relation_name) as \"Table\", "
              "trim(iif(i.rdb$unique_flag = 1, 'UNIQUE', '')) as \"Unique\", "
              "trim(iif(i.rdb$index_inactive = 1, 'INACTIVE', 'ACTIVE')) as \"State\", "
              "(select list(trim(s.rdb$field_name), ', ') from rdb$index_segments s "
              "where s.rdb$index_name = i.rdb$index_name) as \"Columns\" "
              "from rdb$indices i where coalesce(i.rdb$system_flag, 0) = 0";
        if (!name.empty()) {
            sql += " and i.rdb$relation_name = ?";
            byName = true;
        }
        sql += " order by 2, 1";
        empty = name.empty() ? "There are no indices in this database" : "There are no indices on table " + name;
    } else if (what == "FUNCTIONS" || (what == "FUNCTION" && name.empty())) {
        sql = "select trim(rdb$function_name) as \"Function\" from rdb$functions "
              "where coalesce(rdb$system_flag, 0) = 0 order by 1";
        empty = "There are no user-defined functions in this database";
    } else if (what == "TABLE" || what == "VIEW") {
        sql = std::string("select trim(rf.rdb$field_name) as \"Column\", ") + kTypeExpression +
              " as \"Type\", iif(coalesce(rf.rdb$null_flag, f.rdb$null_flag) = 1, 'Not Null', 'Nullable') as "
              "\"Null\", iif(rf.rdb$field_source starting with 'RDB$', '', trim(rf.rdb$field_source)) as "
              "\"Domain\", coalesce(rf.rdb$default_source, f.rdb$default_source) as \"Default\" "
              "from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
              "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
              "where rf.rdb$relation_name = ? and r.rdb$view_blr is " +
              std::string(what == "VIEW" ? "not " : "") + "null order by rf.rdb$field_position";
        byName = true;
        empty = "There is no " + std::string(what == "VIEW" ? "view " : "table ") + name + " in this database";
        if (what == "VIEW") {
            // The columns, then the view's source text.
        }
    } else if (what == "PROCEDURE") {
        sql = "select trim(p.rdb$procedure_name) as \"Procedure\", p.rdb$procedure_source as \"Source\" "
              "from rdb$procedures p where p.rdb$procedure_name = ?";
        byName = true;
        empty = "There is no procedure " + name + " in this database";
    } else if (what == "TRIGGER") {
        sql = "select trim(t.rdb$trigger_name) as \"Trigger\", trim(t.rdb$relation_name) as \"Table\", "
              "t.rdb$trigger_sequence as \"Position\", trim(iif(t.rdb$trigger_inactive = 1, 'INACTIVE', 'ACTIVE')) as "
              "\"State\", t.rdb$trigger_source as \"Source\" from rdb$triggers t where t.rdb$trigger_name = ?";
        byName = true;
        empty = "There is no trigger " + name + " in this database";
    } else {
        throw Exception("SHOW " + what + " is not supported by fbscript");
    }

    TQuery& query = sender->ExecQuery();
    std::int64_t rows = 0;
    try {
        TTransaction* transaction = sender->EffectiveTransaction();
        if (!transaction->Active()) transaction->StartTransaction();
        query.SetSQL(sql);
        if (byName) query.SetParamString(0, name);
        query.ExecQuery();
        if (FProgress) FProgress->Clear();
        TResultPrinter printer = Printer();
        rows = printer.Print(query);
        query.Close();
        if (rows > 0 && what == "VIEW") {
            query.SetSQL("select rdb$view_source as \"Source\" from rdb$relations where rdb$relation_name = ?");
            query.SetParamString(0, name);
            query.ExecQuery();
            printer.Print(query);
            query.Close();
        }
    } catch (const EDbError& e) {
        throw Exception("SHOW " + what + ": " + e.Message());
    }
    if (rows == 0) {
        if (byName) throw Exception(empty);
        Results().Write(Cp1252ToUtf8(empty) + "\n");
        Results().Flush();
    }
}

void TScriptJob::OnAfter(TScriptRunner* sender)
{
    TQuery& query = sender->ExecQuery();
    std::int64_t rows = -1;
    if (query.Open()) {
        if (FProgress) FProgress->Clear();
        TResultPrinter printer = Printer();
        FInRows = true;
        rows = printer.Print(query);
        FInRows = false;
    } else if (FCount && query.IsDML()) {
        rows = query.RowsAffected();
    }
    if (FCount && rows >= 0) {
        Results().Write("Records affected: " + std::to_string(rows) + "\n");
        Results().Flush();
    }
    if (FStats) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - FStatementStart).count();
        char buf[64];
        std::snprintf(buf, sizeof buf, "Elapsed time = %.3f sec\n", ms / 1000.0);
        std::string text = buf;
        TDatabase* db = sender->Database();
        if (FStartReads >= 0 && db != nullptr && db->Connected()) {
            const TDatabase::TPageCounters c = db->PageCounters();
            text += "Reads = " + std::to_string(c.Reads - FStartReads) + "\nWrites = " +
                    std::to_string(c.Writes - FStartWrites) + "\nFetches = " +
                    std::to_string(c.Fetches - FStartFetches) + "\n";
        }
        Results().Write(text);
        Results().Flush();
    }
}

std::string TScriptJob::PositionReport(const std::string& message, const TLineList* statement)
{
    if (!FCurrent.Valid || statement == nullptr) return {};
    // The server's position inside the statement text: "At line L, column C",
    // or "Token unknown - line L, column C".
    size_t at = message.rfind("At line ");
    if (at != std::string::npos) at += 3;
    else if ((at = message.find(" - line ")) != std::string::npos) at += 3;
    else return {};
    long line = 0, column = 0;
    if (std::sscanf(message.c_str() + at, "line %ld, column %ld", &line, &column) != 2) return {};
    if (line < 1 || line > statement->Count() || column < 1) return {};

    std::vector<std::string> text(statement->begin(), statement->end());
    const std::vector<std::string> masked = FMasker.MaskStatement(text);
    std::string source = masked[static_cast<size_t>(line - 1)];
    if (line == 1) {
        const std::vector<std::string> prefix = FMasker.MaskStatement({FCurrent.Prefix});
        source = (prefix.empty() ? std::string() : prefix.front()) + source;
        column += FCurrent.StartCol - 1;
    }
    const std::int64_t fileLine = FCurrent.Line + line - 1;

    // The message without its position line, on one line.
    std::string summary;
    for (const std::string& part : SplitLines(message)) {
        if (part.rfind("At line ", 0) == 0) continue;
        if (!summary.empty()) summary += ' ';
        summary += part;
    }
    std::string out = FCurrent.File + ":" + std::to_string(fileLine) + ":" + std::to_string(column) +
                      ": error: " + summary + "\n";
    if (!FOptions.Quiet) {
        out += source + "\n";
        // Tabs stay tabs so that the caret lines up however they are shown.
        std::string caret;
        for (long i = 0; i + 1 < column; ++i)
            caret += (static_cast<size_t>(i) < source.size() && source[static_cast<size_t>(i)] == '\t') ? '\t' : ' ';
        out += caret + "^\n";
    }
    return out;
}

void TScriptJob::ReportFailure(const std::string& what, const std::string& message, const std::string& extra)
{
    std::string text = "fbscript: ";
    if (FCurrent.Valid) {
        text += FCurrent.File + ":" + std::to_string(FCurrent.Line) + ": statement " +
                std::to_string(FCurrent.Number) + " (line " + std::to_string(FCurrent.Line) + ") failed";
    } else {
        text += ScriptName() + ": the run failed";
    }
    if (!what.empty()) text += ", " + what;
    text += ":\n";
    // The access layer's text for the SQL code often says again what the
    // server's own message says ("Deadlock." twice): each line once.
    std::vector<std::string> seen;
    for (const std::string& line : SplitLines(message)) {
        std::string key = AsciiUpper(line);
        while (!key.empty() && (key.back() == '.' || key.back() == ' ')) key.pop_back();
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        text += "    " + line + "\n";
    }
    if (!FOptions.Quiet && FCurrent.Valid && !FCurrent.Head.empty()) {
        const size_t shown = std::min<size_t>(FCurrent.Head.size(), kHeadLines);
        for (size_t i = 0; i < shown; ++i) text += "  | " + FCurrent.Head[i] + "\n";
        if (FCurrent.LineCount > static_cast<std::int32_t>(shown))
            text += "  | ... (" + std::to_string(FCurrent.LineCount - static_cast<std::int32_t>(shown)) +
                    " more lines)\n";
    }
    text += extra;
    Message(text);
}

void TScriptJob::OnError(TScriptRunner* sender, const TLineList* statement, std::int32_t sqlCode,
                         const std::string& msg, bool& doRollBack, bool& stop)
{
    if (FLostConnection) {
        stop = true;
        doRollBack = false;
        return;
    }
    ++FFailed;
    const bool connecting = FCurrent.Kind == TStatementKind::skConnect ||
                            FCurrent.Kind == TStatementKind::skCreateDatabase;
    TDatabase* db = sender->Database();
    const bool attached = db != nullptr && db->Connected();
    if (connecting || !attached) FNoConnection = true;
    std::string what = "SQLCODE " + std::to_string(sqlCode);
    ReportFailure(what, msg, PositionReport(msg, statement));
    if (!attached && !connecting && !FHasDatabaseOption && !FHintShown) {
        FHintShown = true;
        Message("fbscript: there is no connection: give -d DATABASE, or begin the script with CONNECT "
                "or CREATE DATABASE");
    }
    // The database shut down or the server went away: no later statement
    // can run.
    if (!connecting && sender->HandledErrorKind() == TDbErrorKind::ekConnectionLost) {
        // Going on would only fail again for every statement left.
        FLostConnection = true;
        stop = true;
        doRollBack = false;
        Message("fbscript: the connection to the database was lost: the run stops");
        return;
    }
    if (FContinue) {
        doRollBack = false;
        stop = false;
    }
}

TExitStatus TScriptJob::Execute()
{
    const auto started = std::chrono::steady_clock::now();
    // A pipe or FIFO (size -1) can be read only once.
    const std::int64_t size = FOptions.ScriptFile == "-" ? -1 : ScriptFileSize(FOptions.ScriptFile);
    FFileRun = FOptions.Stream || size > kStreamThreshold;
    FCounted = !FFileRun;

    // The connection outlives the runner, which refers to it.
    std::unique_ptr<TDatabase> database;
    TScriptRunner runner;
    if (FFileRun) {
        if (size >= 0) FStreamInfo = ScanScript(FOptions.ScriptFile);
        else FStreamInfo.Size = -1;
    } else if (size >= 0) {
        // Checked and counted first, then read again as it runs: the
        // script's text is never held whole.
        const TExitStatus counted = CountStatements();
        if (counted != TExitStatus::esOk) return counted;
        FStreamInfo.Size = size;
        FFileRun = true;
    } else {
        // Standard input or a pipe: held whole, parsed before the run.
        LoadScript(FOptions.ScriptFile, runner.Script());
        try {
            runner.Parse(FOptions.Terminator);
        } catch (const Exception& e) {
            std::int32_t lastLine = 0;
            if (runner.StatementCount() > 0) {
                try {
                    TLineList scratch;
                    lastLine = runner.GetStatement(runner.StatementCount(), scratch).StartPos.Line + 1;
                } catch (const Exception&) {
                }
            }
            ParseFailure(lastLine, e);
            return TExitStatus::esBadInput;
        }
        FTotal = runner.StatementCount();
        const TExitStatus checked = CheckCounted(
            runner.Parser().ClosedAtEnd(), FTotal > 0 ? runner.ScriptMap().back().StartPos.Line + 1 : 0);
        if (checked != TExitStatus::esOk) return checked;
    }

    if (!FOptions.Database.empty()) {
        FHasDatabaseOption = true;
        database = std::make_unique<TDatabase>();
        try {
            database->SetDBName(FOptions.Database);
            if (!FOptions.ClientLib.empty()) database->SetLibraryName(FOptions.ClientLib);
            database->DBParams().Add("connect_timeout=" + std::to_string(FOptions.ConnectTimeout));
            database->SetSQLDialect(FOptions.Dialect);
            TConnectParams& params = database->ConnectParams();
            if (!FOptions.User.empty()) params.SetUserName(FOptions.User);
            if (FOptions.PasswordGiven) params.SetPassword(FOptions.Password);
            if (!FOptions.Role.empty()) params.SetRoleName(FOptions.Role);
            if (!FOptions.CharSet.empty()) params.SetCharSet(FOptions.CharSet);
            database->Open();
            CheckInterrupt();
        } catch (const Exception& e) {
            std::string text = "fbscript: cannot connect to " + FOptions.Database + ":\n";
            for (const std::string& line : SplitLines(WithReason(e))) text += "    " + line + "\n";
            Message(text);
            return TExitStatus::esNoConnection;
        }
        runner.SetDatabase(database.get());
    } else {
        // The script connects by itself: the login given here serves a
        // CONNECT that names none, through the client library's variables.
        if (!FOptions.User.empty()) SetEnvironment("ISC_USER", FOptions.User);
        if (FOptions.PasswordGiven) SetEnvironment("ISC_PASSWORD", FOptions.Password);
        if (!FOptions.Role.empty() || !FOptions.CharSet.empty() || FOptions.DialectGiven ||
            !FOptions.ClientLib.empty())
            Message("fbscript: --role, --charset, --dialect and --client-lib apply to the -d connection only; "
                    "the script's own CONNECT follows its SET commands");
    }
    runner.SetAutoDDL(!FOptions.NoAutoDDL);
    // The script runs once: the lines of the statements done are let go.
    runner.SetReleaseScriptBehind(true);
    if (!FOptions.OutputFile.empty()) {
        try {
            FOptionSink = TOutputSink::CreateFile(FOptions.OutputFile);
        } catch (const Exception& e) {
            Message("fbscript: " + e.Message());
            return TExitStatus::esBadInput;
        }
    }
    ApplyQuerySettings(&runner);
    runner.AfterStatementExecute = [this](TScriptRunner* sender, std::int32_t, std::int32_t, const TStatementDesc&,
                                          TLineList*) { OnAfter(sender); };
    runner.BeforeStatementExecute = [this](TScriptRunner* sender, std::int32_t line, std::int32_t no,
                                           const TStatementDesc& desc, TLineList* statement) {
        OnBefore(sender, line, no, desc, statement);
    };
    runner.OnExecuteError = [this](TScriptRunner* sender, std::int32_t, std::int32_t, TLineList* statement,
                                   std::int32_t sqlCode, const std::string& msg, bool& doRollBack,
                                   bool& stop) {
        // In a group the later statements were announced but have not run.
        std::int64_t later = 0;
        for (auto it = FRecent.rbegin(); it != FRecent.rend(); ++it, ++later)
            if (it->first == statement) {
                FCurrent = it->second;
                FRun -= later;
                if (later > 0 && FLevels.size() == 1) FLastTopNumber = FCurrent.Number;
                break;
            }
        FRecent.clear();
        OnError(sender, statement, sqlCode, msg, doRollBack, stop);
    };
    UpdateGrouping(&runner);
    runner.SetConnectTimeout(FOptions.ConnectTimeout);

    const bool tty = IsTerminal(FErr);
    if (tty && !FOptions.Quiet) {
        if (FCounted)
            FProgress = std::make_unique<TProgressBar>(*FErrSink, true, false, FTotal - FOptions.From + 1);
        else if (FStreamInfo.Size >= 0)
            FProgress = std::make_unique<TProgressBar>(*FErrSink, true, true, FStreamInfo.Size);
        // else a pipe: nothing to measure the progress against
    }

    bool escaped = false;  // a failure left the run as an exception
    TExitStatus status = TExitStatus::esOk;
    try {
        TInterruptScope interrupt(runner);
        if (FFileRun)
            runner.ExecuteFromFile(FOptions.ScriptFile, FOptions.Terminator);
        else
            runner.ExecuteScript(FOptions.From);
    } catch (const EStopRun&) {
        // QUIT or EXIT: the transaction has been ended as the command says.
    } catch (const EScriptInterrupted&) {
        // The runner's own check between statements and lines of a file.
        escaped = true;
        status = StopSignal() == 15 ? TExitStatus::esTerminated : TExitStatus::esInterrupted;
        Message("fbscript: stopped by " + std::string(StopSignal() == 15 ? "SIGTERM" : "Ctrl-C") +
                (FCurrent.Valid ? " after statement " + std::to_string(FCurrent.Number) + " (" + FCurrent.File +
                                      ":" + std::to_string(FCurrent.Line) + ")"
                                : std::string()) +
                (FHasDatabaseOption ? "; uncommitted work is rolled back" : ""));
    } catch (const EInterrupted& e) {
        escaped = true;
        status = StopSignal() == 2 ? TExitStatus::esInterrupted : TExitStatus::esTerminated;
        Message("fbscript: stopped by " + e.Message() +
                (FCurrent.Valid ? std::string(FInRows ? " while fetching the rows of" : " before") + " statement " +
                                      std::to_string(FCurrent.Number) + " (" + FCurrent.File + ":" +
                                      std::to_string(FCurrent.Line) + ")"
                                : std::string()) +
                (FHasDatabaseOption ? "; uncommitted work is rolled back" : ""));
    } catch (const ECommandFailed&) {
        escaped = true;  // reported already
    } catch (const EDbError& e) {
        escaped = true;
        if (!FLostConnection) {
            ++FFailed;
            ReportFailure("SQLCODE " + std::to_string(e.SQLCode), WithReason(e));
        }
    } catch (const EInOutError& e) {
        // A script file that cannot be read: say which, and what it is.
        escaped = true;
        ++FFailed;
        const std::string file = FCurrent.Valid && FCurrent.Kind == TStatementKind::skInput ? FPendingInput
                                 : FCurrent.Valid                                          ? FCurrent.File
                                                                                           : ScriptName();
        std::string what = e.Message();
        if (e.ErrorCode == ENOENT) what = "no such file";
        else if (e.ErrorCode == EISDIR) what = "is a folder, not a script file";
        else if (e.ErrorCode == EACCES) what = "permission denied";
        ReportFailure("", file + ": " + what);
    } catch (const EScriptUnterminated& e) {
        // A file read line by line that ends inside a statement: that
        // statement did not run, and the run is a failure. The message names
        // the file and line, not the statement before.
        escaped = true;
        ++FFailed;
        Message("fbscript: " + e.Message());
    } catch (const EScriptSyntaxError& e) {
        escaped = true;
        ++FFailed;
        status = TExitStatus::esBadInput;
        Message("fbscript: " + (FCurrent.Valid ? FCurrent.File : ScriptName()) + ": cannot parse the script" +
                (FCurrent.Valid ? " after line " + std::to_string(FCurrent.Line) : std::string()) + ": " +
                e.Message());
    } catch (const Exception& e) {
        escaped = true;
        ++FFailed;
        ReportFailure("", e.Message());
    } catch (const std::exception& e) {
        escaped = true;
        ++FFailed;
        ReportFailure("", e.what());
    }
    if (FProgress) FProgress->Clear();

    // End the transaction on the connection we gave: keep the work of a run
    // that ended normally, as isql does at the end of its input; drop the
    // uncommitted work of a run that a failure stopped.
    if (FFileRun && !escaped && FStreamInfo.Size >= 0 && FOptions.ScriptFile != "-") {
        // Whatever the file holds now is not what ran: its work is not kept.
        std::int64_t size = -1;
        try {
            size = ScriptFileSize(FOptions.ScriptFile);
        } catch (const Exception&) {
        }
        if (size != FStreamInfo.Size) {
            escaped = true;
            FCurrent.Valid = false;
            CommandFailed("the script file changed size while it ran (" + std::to_string(FStreamInfo.Size) +
                          " bytes at the start, " + (size < 0 ? std::string("gone") : std::to_string(size)) +
                          " at the end)");
        }
    }
    const bool stopped = escaped || (FFailed > 0 && !FContinue);
    if (database && database->Connected()) {
        TTransaction* transaction = runner.EffectiveTransaction();
        if (transaction != nullptr && transaction->Active()) {
            try {
                if (stopped)
                    transaction->Rollback();
                else
                    transaction->Commit();
            } catch (const Exception& e) {
                if (FLostConnection) return TExitStatus::esFailed;  // said already
                ++FFailed;
                FCurrent.Valid = false;
                Message("fbscript: " + std::string(stopped ? "rolling back" : "committing") +
                        " the work at the end of the run failed:\n    " + e.Message());
            }
        }
    }

    if (!FCounted && !escaped && FFailed == 0) {
        // What the first pass finds before the run, a stream run learns at its end.
        FTotal = FLevels.empty() ? 0 : FLevels.front().Count;
        const TExitStatus checked = CheckCounted(false, 0);
        if (checked != TExitStatus::esOk) return checked;
    }
    if (FCounted) FSkipped = (FOptions.From - 1) + (FTotal - std::max(FLastTopNumber, FOptions.From - 1));
    if (!FOptions.Quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char timing[64];
        std::snprintf(timing, sizeof timing, "%.2f s", seconds);
        Message("fbscript: " + std::to_string(FRun) + " statements run, " + std::to_string(FFailed) +
                " failed, " + std::to_string(FSkipped) + " skipped, " + timing);
    }
    if (status != TExitStatus::esOk) return status;
    if (FNoConnection) return TExitStatus::esNoConnection;
    if (FFailed > 0) return TExitStatus::esFailed;
    return TExitStatus::esOk;
}
