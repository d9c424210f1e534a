// Grouped execution: the statement loop hands each statement here first; one
// that may stand in a block joins the group, anything else closes it. A
// closed group runs as one EXECUTE BLOCK; its failure is mapped back to the
// statement on the block line the server names.

#include "scripter/ScriptRunner.h"

#include "dbaccess/DbError.h"

namespace {

// "Too many Contexts of Relation/Procedure/Views": raised while the block is
// compiled, before any of it ran.
constexpr long kGdsTooManyContexts = 335544800L;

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
            RunGroupRange(first, middle);
            if (!FStop) RunGroupRange(middle, last);
            return;
        }
        if (!server || CompiledOnly(error.Message())) {
            // Failed before any statement ran (compiling the block, or an
            // error of the access layer): nothing happened, so each
            // statement goes to the server on its own and fails with its
            // own message.
            for (int i = first; i < last && !FStop; ++i) RunGroupMemberAlone(FGroup.Member(i));
            return;
        }
        // A failure while the block ran names its line; one that names none
        // is laid on the group's first statement rather than risk running
        // any statement twice.
        const int blockLine = BlockLineOf(error.Message());
        // A statement failed while the block ran: the server undid the whole
        // block. Report the failure as that statement's own; running the
        // statements again would repeat what cannot be undone (sequences,
        // autonomous transactions).
        int failing = first;
        for (int i = first; i < last; ++i)
            if (startLines[static_cast<std::size_t>(i - first)] <= blockLine) failing = i;
        TStatementGroup::TMember& member = FGroup.Member(failing);
        const bool named = blockLine > 0;
        bool rolledBack = true;
        try {
            throw EDbServerError(WithoutBlockLine(error.Message()), error.SQLCode, server->Status, server->GDSCode);
        } catch (const EDbError& own) {
            rolledBack = HandleError(own, TErrorSite::esGeneric, member.Desc, member.StatementNo - 1, member.Lines);
        }
        if (FStop) return;
        // The owner goes on: from here on, one statement at a time.
        FGroupingSuspended = true;
        if (!rolledBack && named)
            for (int i = first; i < failing && !FStop; ++i) RunGroupMemberAlone(FGroup.Member(i));
        for (int i = failing + 1; i < last && !FStop; ++i) RunGroupMemberAlone(FGroup.Member(i));
        return;
    }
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
