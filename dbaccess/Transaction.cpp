/*
 * Starts, ends and tears down one database transaction through the client library, keeping its
 * handle in FHandle so that a nonzero value means active. A start either builds a parameter block
 * from TPBMode or TRParams and calls isc_start_multiple, or adopts the handle that a SET
 * TRANSACTION statement executed without one creates. A full commit or rollback first closes the
 * open results of the queries listed in FQueries. The object enters itself in its default
 * database's FTransactions list and watches the database and its queries through free
 * notifications, so the pointers on both sides are cleared when either goes away.
 */
#include "dbaccess/Transaction.h"

#include "dbaccess/ClientLibrary.h"
#include "dbaccess/DbError.h"
#include "dbaccess/ParamBlock.h"
#include "dbaccess/Query.h"

#include <ibase.h>

#include <algorithm>
#include <limits>

namespace {

// One entry of the transaction existence block that isc_start_multiple takes.
struct TTransactionEntry {
    isc_db_handle* Database;
    ISC_LONG TpbLength;
    const char* Tpb;
};

}  // namespace

TTransaction::TTransaction(TComponent* owner) : TComponent(owner) {}

TTransaction::~TTransaction()
{
    // Ending comes first because End still needs FDefaultDatabase for the library and CloseResults
    // still needs FQueries; quiet mode swallows every error here.
    EndByTimeoutAction(true);
    // A copy is walked, so the loop is unaffected if a call inside it alters FQueries.
    for (TQuery* q : std::vector<TQuery*>(FQueries)) {
        // Only a query that still names this transaction is reset, so one that has moved to
        // another keeps its link.
        if (q->FTransaction == this) q->FTransaction = nullptr;
        RemoveFreeNotification(q);
    }
    FQueries.clear();
    // Unlinks from the database's list and its default slot, so the database keeps no pointer to a
    // destroyed transaction.
    if (FDefaultDatabase) {
        auto& list = FDefaultDatabase->FTransactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (FDefaultDatabase->FDefaultTransaction == this) FDefaultDatabase->FDefaultTransaction = nullptr;
        RemoveFreeNotification(FDefaultDatabase);
        FDefaultDatabase = nullptr;
    }
}

void TTransaction::SetDefaultDatabase(TDatabase* database)
{
    // Setting the same database again is a no-op, even while active.
    if (database == FDefaultDatabase) return;
    if (Active()) throw EDbClientError("Cannot change the database of an active transaction.");
    if (FDefaultDatabase) {
        auto& list = FDefaultDatabase->FTransactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // Keep the link while the database still names us as its default.
        if (FDefaultDatabase->FDefaultTransaction != this) RemoveFreeNotification(FDefaultDatabase);
    }
    FDefaultDatabase = database;
    if (database) {
        // Entering the new database's list is what lets it end this transaction when it closes.
        database->FTransactions.push_back(this);
        FreeNotification(database);
    }
}

void TTransaction::StartTransaction()
{
    if (Active()) throw EDbClientError("Transaction is already active.");
    if (!FDefaultDatabase) throw EDbClientError("Transaction has no database.");
    FDefaultDatabase->CheckConnected();

    switch (TPBMode) {
    case TTPBMode::tpbDefault:
        break;
    case TTPBMode::tpbReadCommitted:
        // The lines are overwritten at every start, so edits to TRParams only survive under
        // tpbDefault.
        FTRParams.Assign(std::vector<std::string>{"write", "isc_tpb_nowait", "read_committed", "rec_version"});
        break;
    case TTPBMode::tpbSnapshot:
        FTRParams.Assign(std::vector<std::string>{"write", "isc_tpb_nowait", "concurrency"});
        break;
    }
    const std::string tpb = BuildTransactionParamBlock(FTRParams);

    TClientLibrary& lib = FDefaultDatabase->Library();
    TIscHandle db = ToIscHandle(FDefaultDatabase->Handle());
    // One entry for one database, matching the count of 1 passed below.
    TTransactionEntry entry{&db, static_cast<ISC_LONG>(tpb.size()), tpb.data()};
    TStatusVector status{};
    TIscHandle handle{};
    lib.isc_start_multiple(status.data(), &handle, 1, &entry);
    // FHandle is only set after success, so a failed start leaves the transaction inactive.
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    FHandle = FromIscHandle(handle);
}

void TTransaction::StartWithStatement(const std::string& text, int dialect)
{
    if (Active()) throw EDbClientError("Transaction is already active.");
    if (!FDefaultDatabase) throw EDbClientError("Transaction has no database.");
    FDefaultDatabase->CheckConnected();
    if (text.find('\0') != std::string::npos) throw EDbClientError("SQL text contains a NUL character.");
    // The length goes to the call as an unsigned short, so 65535 bytes is the most accepted.
    if (text.size() > std::numeric_limits<unsigned short>::max())
        throw EDbClientError("The statement is too long to start a transaction with.");

    TClientLibrary& lib = FDefaultDatabase->Library();
    TIscHandle db = ToIscHandle(FDefaultDatabase->Handle());
    TStatusVector status{};
    TIscHandle handle{};
    // The zero transaction handle lets the SET TRANSACTION statement start a transaction and hand
    // its handle back in `handle`.
    lib.isc_dsql_execute_immediate(status.data(), &db, &handle, static_cast<unsigned short>(text.size()),
                                   text.c_str(), static_cast<unsigned short>(dialect), nullptr);
    if (StatusFailed(status)) {
        // A handle obtained despite the error is rolled back so no transaction is left open on the
        // server.
        if (handle) {
            TStatusVector ignored{};
            lib.isc_rollback_transaction(ignored.data(), &handle);
        }
        RaiseStatusError(lib, status, this);
    }
    // A statement that executed without error but is not a SET TRANSACTION leaves the handle zero.
    if (!handle) throw EDbClientError("The statement started no transaction.");
    FHandle = FromIscHandle(handle);
}

void TTransaction::CloseResults()
{
    for (TQuery* q : std::vector<TQuery*>(FQueries))
        if (q->Open()) q->CloseQuietly();
}

void TTransaction::End(bool commit, bool retaining)
{
    if (!Active()) throw EDbClientError("Transaction is not active.");
    if (!FDefaultDatabase) throw EDbClientError("Transaction has no database.");
    // A full end closes the server's cursors: close ours first.
    if (!retaining) CloseResults();
    TClientLibrary& lib = FDefaultDatabase->Library();
    TStatusVector status{};
    // The library writes the handle back: a full commit or rollback zeroes it, so Active turns
    // false, while the retaining forms keep the transaction running.
    TIscHandle handle = ToIscHandle(FHandle);
    if (commit) {
        if (retaining) lib.isc_commit_retaining(status.data(), &handle);
        else lib.isc_commit_transaction(status.data(), &handle);
    } else {
        if (retaining) lib.isc_rollback_retaining(status.data(), &handle);
        else lib.isc_rollback_transaction(status.data(), &handle);
    }
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);  // still active
    FHandle = FromIscHandle(handle);
}

void TTransaction::Commit() { End(true, false); }
void TTransaction::Rollback() { End(false, false); }
void TTransaction::CommitRetaining() { End(true, true); }
void TTransaction::RollbackRetaining() { End(false, true); }

void TTransaction::EndByTimeoutAction(bool quiet)
{
    if (!Active()) return;
    // Ending because the connection goes away: the retaining forms end fully too.
    const bool commit = TimeoutAction == TTransactionAction::TACommit ||
                        TimeoutAction == TTransactionAction::TACommitRetaining;
    // Not quiet: a failed end raises the database error and the transaction stays active.
    if (!quiet) {
        End(commit, false);
        return;
    }
    // Quiet: a failed commit falls back to a rollback, and if that fails too the handle is
    // forgotten below.
    try {
        End(commit, false);
        return;
    } catch (...) {
    }
    if (commit) {
        try {
            End(false, false);
            return;
        } catch (...) {
        }
    }
    // Nothing more can be done with this handle; forget it so the detach goes on.
    FHandle = 0;
}

void TTransaction::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove && component) {
        if (component == FDefaultDatabase) {
            // The database ended us as it closed; only the pointer is left.
            FHandle = 0;
            FDefaultDatabase = nullptr;
        }
        // A query being freed is dropped from FQueries; a component that is not listed is left as
        // is.
        FQueries.erase(std::remove(FQueries.begin(), FQueries.end(), component), FQueries.end());
    }
    TComponent::Notification(component, operation);
}
