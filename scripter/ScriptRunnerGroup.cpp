// Grouped execution: the statement loop hands each statement here first; one
// that may stand in a block joins the group, anything else closes it. A
// closed group runs as one EXECUTE BLOCK; its failure is mapped back to the
// statement on the block line the server names.

#include "scripter/ScriptRunner.h"

#include "base/SqlScanner.h"
#include "dbaccess/DbError.h"

#include <algorithm>
#include <limits>

namespace {

// "Too many Contexts of Relation/Procedure/Views": raised while the block is
// compiled, before any of it ran.
constexpr long kGdsTooManyContexts = 335544800L;

// Fewer parameterisable statements in a row than this run as a literal
// block: a prepare of their own would cost more than it saves.
constexpr int kMinParamRun = 4;

// Whether a failure came out of a trigger, procedure or function.
bool NamesRoutine(std::string_view message)
{
    return message.find("At trigger ") != std::string_view::npos ||
           message.find("At procedure ") != std::string_view::npos ||
           message.find("At function ") != std::string_view::npos;
}

class TGroupClearer {
public:
    explicit TGroupClearer(TStatementGroup& group) : FGroup(group) {}
    ~TGroupClearer() { FGroup.Clear(); }
    TGroupClearer(const TGroupClearer&) = delete;
    TGroupClearer& operator=(const TGroupClearer&) = delete;

private:
    TStatementGroup& FGroup;
};

}  // namespace

void TScriptRunner::ResetGrouping()
{
    FGroup.Clear();
    DropParamBlocks();
    FParameterisedStatements = 0;
    FGroupingSuspended = false;
    FProcedureOutputs.clear();
    FLearnProcedure.clear();
}

std::int32_t TScriptRunner::GroupMemberLine(const TStatementGroup::TMember& member) const
{
    return member.LineNo != -1 ? member.LineNo : member.Desc.StartPos.Line + 1;
}

bool TScriptRunner::TryJoinGroup(TStatementDesc& Desc, TLineList& Text, std::int32_t StatementNo,
                                 std::int32_t LineNo)
{
    if (FGroupingSuspended) return false;
    if (Desc.Kind != TStatementKind::skDML && Desc.Kind != TStatementKind::skExecute) {
        // DDL, SET, CONNECT and the like may change what a procedure returns.
        FProcedureOutputs.clear();
        return false;
    }
    FGroupScratch.clear();
    for (int i = 0; i < Text.Count(); ++i) {
        if (i) FGroupScratch += '\n';
        FGroupScratch += Text[i];
    }
    const TGroupFitness fitness = ExamineForGroup(FGroupScratch);
    if (!fitness.Fits) return false;
    if (!fitness.Procedure.empty()) {
        const auto known = FProcedureOutputs.find(fitness.Procedure);
        if (known == FProcedureOutputs.end()) {
            FLearnProcedure = fitness.Procedure;  // runs alone and tells
            return false;
        }
        if (known->second) return false;  // outputs cannot be taken inside a block
    }
    if (!FGroup.HasRoomFor(fitness, FGroupScratch.size())) {
        FlushGroup();
        if (FStop) return true;
    }

    TStatementGroup::TMember& member = FGroup.Add(Desc, Text, StatementNo, LineNo, fitness);
    FSkipStatement = false;
    try {
        FireStatementEvent(BeforeStatementExecute, GroupMemberLine(member), StatementNo, member.Desc, &member.Lines);
    } catch (...) {
        FGroup.RemoveLast();
        throw;
    }
    if (FSkipStatement) FGroup.RemoveLast();
    return true;
}

void TScriptRunner::FlushGroup()
{
    if (FGroup.Empty()) return;
    TGroupClearer clearer(FGroup);
    RunGroupRange(0, FGroup.Count());
}

// One member on its own, as the generic path runs it (its BeforeStatementExecute
// has fired when it joined).
void TScriptRunner::RunGroupMemberAlone(TStatementGroup::TMember& member)
{
    FExecQuery->SetSQL(member.Lines);
    try {
        TTransaction* transaction = EffectiveTransaction();
        if (!transaction->Active()) transaction->StartTransaction();
        FExecQuery->ExecQuery();
        FireStatementEvent(AfterStatementExecute, GroupMemberLine(member), member.StatementNo, member.Desc,
                           &member.Lines);
    } catch (const EDbError& error) {
        HandleError(error, TErrorSite::esGeneric, member.Desc, member.StatementNo - 1, member.Lines);
    }
}

void TScriptRunner::RunGroupRange(int first, int last)
{
    if (!FParameteriseGroups || last - first < kMinParamRun || !ParamBlocksUsable()) {
        RunLiteralRange(first, last);
        return;
    }
    for (int i = first; i < last; ++i) {
        TStatementGroup::TMember& member = FGroup.Member(i);
        member.Parameterised = ParseLiteralStatement(member.Text, member.Literals) && TakesParams(member.Literals);
    }
    // Parameterised runs long enough to pay for their prepare; the members
    // between them as literal blocks.
    int literalFrom = first;
    for (int i = first; i < last;) {
        const int run = FGroup.ParamRunLength(i, last, FParamBytesPerChar,
                                               FParamInProcess ? TStatementGroup::kMaxParamMembersInProcess
                                                               : TStatementGroup::kMaxParamMembers);
        if (run < kMinParamRun) {
            ++i;
            continue;
        }
        if (literalFrom < i) RunLiteralRange(literalFrom, i);
        if (!FStop && !FGroupingSuspended) RunParamRange(i, i + run);
        i += run;
        literalFrom = i;
        if (FStop) return;
        if (FGroupingSuspended) {
            // A failure the owner went on from: the rest one by one.
            for (int k = i; k < last && !FStop; ++k) RunGroupMemberAlone(FGroup.Member(k));
            return;
        }
    }
    if (literalFrom < last) RunLiteralRange(literalFrom, last);
}

void TScriptRunner::GroupMemberFailed(int first, int last, int failing, bool named, const EDbError& error)
{
    TStatementGroup::TMember& member = FGroup.Member(failing);
    const bool rolledBack =
        HandleError(error, TErrorSite::esGeneric, member.Desc, member.StatementNo - 1, member.Lines);
    if (FStop) return;
    // The owner goes on: from here on, one statement at a time.
    FGroupingSuspended = true;
    if (!rolledBack && named)
        for (int i = first; i < failing && !FStop; ++i) RunGroupMemberAlone(FGroup.Member(i));
    for (int i = failing + 1; i < last && !FStop; ++i) RunGroupMemberAlone(FGroup.Member(i));
}

void TScriptRunner::RunLiteralRange(int first, int last)
{
    if (last - first == 1) {
        RunGroupMemberAlone(FGroup.Member(first));
        return;
    }
    std::vector<int> startLines;
    const std::string block = FGroup.BlockText(first, last, startLines);
    try {
        TTransaction* transaction = EffectiveTransaction();
        if (!transaction->Active()) transaction->StartTransaction();
        FExecQuery->ExecDirect(block);
    } catch (const EDbError& error) {
        const auto* server = dynamic_cast<const EDbServerError*>(&error);
        if (server && server->GDSCode == kGdsTooManyContexts) {
            // Refused while compiling: nothing ran; smaller blocks will do.
            const int middle = first + (last - first) / 2;
            RunLiteralRange(first, middle);
            if (!FStop) RunLiteralRange(middle, last);
            return;
        }
        if (!server || CompiledOnly(error.Message()) ||
            (BlockLineOf(error.Message()) == 0 && FailsToCompile(block))) {
            // Failed before any statement ran (compiling the block, or an
            // error of the access layer): nothing happened, so each
            // statement goes to the server on its own and fails with its
            // own message.
            for (int i = first; i < last && !FStop; ++i) RunGroupMemberAlone(FGroup.Member(i));
            return;
        }
        // A statement failed while the block ran: the server undid the whole
        // block. Report the failure as that statement's own; running the
        // statements again would repeat what cannot be undone (sequences,
        // autonomous transactions). One that names no block line is laid on
        // the group's first statement rather than risk running any twice.
        const int blockLine = BlockLineOf(error.Message());
        int failing = first;
        for (int i = first; i < last; ++i)
            if (startLines[static_cast<std::size_t>(i - first)] <= blockLine) failing = i;
        GroupMemberFailed(first, last, failing, blockLine > 0,
                          EDbServerError(WithoutBlockLine(error.Message()), error.SQLCode, server->Status,
                                         server->GDSCode));
        return;
    }
    FireAfterEvents(first, last);
}

void TScriptRunner::FireAfterEvents(int first, int last)
{
    for (int i = first; i < last; ++i) {
        TStatementGroup::TMember& member = FGroup.Member(i);
        try {
            FireStatementEvent(AfterStatementExecute, GroupMemberLine(member), member.StatementNo, member.Desc,
                               &member.Lines);
        } catch (const EDbError& error) {
            HandleError(error, TErrorSite::esGeneric, member.Desc, member.StatementNo - 1, member.Lines);
            if (FStop) return;
        }
    }
}

// ---------------------------------------------------------------------------
// Parameterised blocks

bool TScriptRunner::ParamBlocksUsable()
{
    TDatabase* database = FExecQuery->Database() ? FExecQuery->Database() : EffectiveTransaction()->DefaultDatabase();
    if (!database || !database->Connected() || database->SQLDialect() != 3) return false;
    if (FParamConnection == database->Handle()) return FParamUsable;
    FParamConnection = database->Handle();
    FParamUsable = false;
    try {
        if (database->DatabaseSQLDialect() != 3) return false;
        // Literals are in the connection's character set; their parameters
        // must be declared in it.
        TTransaction* transaction = EffectiveTransaction();
        if (!transaction->Active()) transaction->StartTransaction();
        TQuery query;
        query.SetDatabase(database);
        query.SetTransaction(transaction);
        // No network protocol: the engine runs inside this process.
        query.SetSQL("SELECT TRIM(RDB$CHARACTER_SET_NAME), RDB$BYTES_PER_CHARACTER, "
                     "RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') FROM RDB$CHARACTER_SETS "
                     "WHERE RDB$CHARACTER_SET_ID = " + std::to_string(database->AttachmentCharSet()));
        query.ExecQuery();
        if (!query.Next() || query.FieldIsNull(0)) return false;
        FParamCharSet = query.FieldAsString(0);
        FParamBytesPerChar = query.FieldIsNull(1) ? 4 : std::clamp<int>(static_cast<int>(query.FieldAsInt64(1)), 1, 4);
        FParamInProcess = query.FieldIsNull(2);
        query.Close();
    } catch (const EDbError&) {
        return false;  // the literal path reports whatever is wrong
    }
    for (char c : FParamCharSet)
        if (!sqlscan::IsNameChar(c)) return false;
    FParamUsable = !FParamCharSet.empty();
    return FParamUsable;
}

TQuery& TScriptRunner::ParamBlockQuery(const std::string& text)
{
    // In process, each compiled block takes our own memory.
    const std::size_t kCached = FParamInProcess ? 4 : 16;
    for (std::size_t i = FParamBlocks.size(); i-- > 0;) {
        const TQuery& cached = *FParamBlocks[i].Query;
        if (FParamBlocks[i].Text != text || cached.Transaction() != FExecQuery->Transaction() ||
            cached.Database() != FExecQuery->Database())
            continue;
        TParamBlock hit = std::move(FParamBlocks[i]);
        FParamBlocks.erase(FParamBlocks.begin() + static_cast<std::ptrdiff_t>(i));
        FParamBlocks.push_back(std::move(hit));
        return *FParamBlocks.back().Query;
    }
    auto query = std::make_unique<TQuery>();
    query->SetDatabase(FExecQuery->Database());
    query->SetTransaction(FExecQuery->Transaction());
    query->SetSQL(text);
    query->PrepareOnly();
    if (FParamBlocks.size() >= kCached) FParamBlocks.erase(FParamBlocks.begin());
    FParamBlocks.push_back(TParamBlock{text, std::move(query)});
    return *FParamBlocks.back().Query;
}

void TScriptRunner::SetUpLookup(TQuery& query, const std::string& sql) const
{
    query.SetDatabase(FExecQuery->Database());
    query.SetTransaction(FExecQuery->Transaction());
    query.SetSQL(sql);
}

bool TScriptRunner::TableTakesParams(const std::string& table)
{
    const auto known = FParamTables.find(table);
    if (known != FParamTables.end()) return known->second;
    bool takes = false;
    try {
        TQuery query;
        SetUpLookup(query, "SELECT (SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND "
                           "RDB$IDENTITY_TYPE IS NOT NULL) + (SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                           "RDB$RELATION_NAME = ? AND RDB$VIEW_BLR IS NOT NULL) FROM RDB$DATABASE");
        query.SetParamString(0, table);
        query.SetParamString(1, table);
        query.ExecQuery();
        takes = query.Next() && !query.FieldIsNull(0) && query.FieldAsString(0) == "0";
        query.Close();
    } catch (const EDbError&) {
        takes = false;  // an older server: the literal path
    }
    FParamTables.emplace(table, takes);
    return takes;
}

bool TScriptRunner::StringFitsColumn(const std::string& table, const std::string& column, std::size_t bytes)
{
    std::string key = table;
    key += '\0';
    key += column;
    auto known = FParamColumns.find(key);
    if (known == FParamColumns.end()) {
        // A literal has at least as many bytes as characters: within the
        // column's length in characters it cannot be cut.
        std::size_t fits = 0;
        try {
            TQuery query;
            SetUpLookup(query, "SELECT F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                               "WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?");
            query.SetParamString(0, table);
            query.SetParamString(1, column);
            query.ExecQuery();
            if (query.Next() && !query.FieldIsNull(0)) {
                const std::int64_t type = query.FieldAsInt64(0);
                const bool characters = type == 14 || type == 37 || type == 40;  // CHAR, VARCHAR, CSTRING
                if (!characters) fits = std::numeric_limits<std::size_t>::max();
                else if (!query.FieldIsNull(1)) fits = static_cast<std::size_t>(std::max<std::int64_t>(0, query.FieldAsInt64(1)));
            }
            query.Close();
        } catch (const EDbError&) {
            fits = 0;  // the literal path reports whatever is wrong
        }
        known = FParamColumns.emplace(std::move(key), fits).first;
    }
    return bytes <= known->second;
}

bool TScriptRunner::TakesParams(const TLiteralStatement& statement)
{
    switch (statement.Verb) {
    case TLiteralVerb::lvInsert:
        return TableTakesParams(statement.Table);
    case TLiteralVerb::lvUpdate:
        for (const TLiteral& lit : statement.Values)
            if (!lit.Column.empty() && !StringFitsColumn(statement.Table, lit.Column, lit.Value.size())) return false;
        return true;
    case TLiteralVerb::lvDelete:
    case TLiteralVerb::lvExecute:
        return true;
    }
    return false;
}

void TScriptRunner::DropParamBlocks()
{
    FParamBlocks.clear();  // each frees its statement
    FParamTables.clear();
    FParamColumns.clear();
    FParamConnection = 0;
    FParamUsable = false;
}

void TScriptRunner::RunParamRange(int first, int last)
{
    const std::string text = FGroup.ParamBlockText(first, last, FParamCharSet);
    TQuery* query = nullptr;
    try {
        TTransaction* transaction = EffectiveTransaction();
        if (!transaction->Active()) transaction->StartTransaction();
        query = &ParamBlockQuery(text);
    } catch (const EDbError&) {
        // Refused while preparing: nothing ran; the literal block says why.
        RunLiteralRange(first, last);
        return;
    }
    int param = 0;
    for (int i = first; i < last; ++i)
        for (const TLiteral& lit : FGroup.Member(i).Literals.Values) {
            if (lit.Kind == TLiteralKind::lkNull) query->SetParamNull(param++);
            else query->SetParamString(param++, lit.Value);
        }
    FParameterisedStatements += last - first;
    try {
        query->ExecQuery();
    } catch (const EDbError& error) {
        const auto* server = dynamic_cast<const EDbServerError*>(&error);
        const int blockLine = BlockLineOf(error.Message());
        const bool conversion = server && server->Kind == TDbErrorKind::ekConversion;
        if (!server || (blockLine == 0 && conversion)) {
            // The parameters were refused on their way in, before any
            // statement ran: the literal block reports it as the statement's own.
            RunLiteralRange(first, last);
            return;
        }
        const int failing = blockLine > 0 ? std::clamp(first + blockLine - TStatementGroup::kParamBlockFirstLine,
                                                       first, last - 1)
                                          : first;
        // What the statement's own text says. Parameters change the texts of
        // conversion failures ("actual length" is the declared one): such a
        // failure of the statement's own values (not of a trigger or routine
        // it set off, which sees the same values either way) is taken from
        // its text run alone inside a savepoint; it fails where it did, on
        // its values, before any trigger. Any other failure its literal text
        // gives while compiling comes out of a prepare, which runs nothing.
        TStatementGroup::TMember& member = FGroup.Member(failing);
        const bool ownValues = blockLine > 0 && conversion && member.Literals.RerunSafe &&
                               !NamesRoutine(WithoutBlockLine(error.Message()));
        try {
            if (ownValues) RunAloneInSavepoint(member);
            else {
                FExecQuery->SetSQL(member.Lines);
                FExecQuery->PrepareOnly();
            }
        } catch (const EDbError& own) {
            GroupMemberFailed(first, last, failing, blockLine > 0, own);
            return;
        }
        GroupMemberFailed(first, last, failing, blockLine > 0,
                          EDbServerError(WithoutBlockLine(error.Message()), error.SQLCode, server->Status,
                                         server->GDSCode));
        return;
    }
    FireAfterEvents(first, last);
}

// Some compile failures name no line ("Conversion error from string" of a
// typed literal); whether a block without a block line in its failure failed
// while compiling is asked of a prepare, which runs nothing.
bool TScriptRunner::FailsToCompile(const std::string& block)
{
    try {
        FExecQuery->SetSQL(block);
        FExecQuery->PrepareOnly();
    } catch (const EDbError&) {
        return true;
    }
    return false;
}

void TScriptRunner::RunAloneInSavepoint(TStatementGroup::TMember& member)
{
    static const std::string kSavepoint = "RESTAUROL$OWN_TEXT";
    FExecQuery->ExecDirect("SAVEPOINT " + kSavepoint);
    try {
        FExecQuery->SetSQL(member.Lines);
        FExecQuery->ExecQuery();
    } catch (const EDbError&) {
        try {
            FExecQuery->ExecDirect("RELEASE SAVEPOINT " + kSavepoint + " ONLY");
        } catch (const EDbError&) {
        }
        throw;
    }
    // It ran this time: nothing of it stays.
    FExecQuery->ExecDirect("ROLLBACK TO SAVEPOINT " + kSavepoint);
    FExecQuery->ExecDirect("RELEASE SAVEPOINT " + kSavepoint + " ONLY");
}
