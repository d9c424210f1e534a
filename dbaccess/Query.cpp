/*
 * TQuery runs SQL text through the ibase client API on a database attachment and a transaction.
 * SetSQL scans the text in one pass: it rewrites each ":name" or "?" marker to "?", merges
 * repeated names into one parameter, flags data definition and q-strings, and decides whether the
 * text can be sent as a single immediate call. ExecQuery either sends such a text at once, or
 * prepares a TStatement (handle, descriptors and per-column buffers), binds parameter values as
 * text or blobs, and executes it, opening a cursor or a one-row result. Next, the Field* getters
 * and ReadBlob then read the current row out of the output buffers. The database and transaction
 * each keep a list of their queries, and Notification clears the links when either goes away.
 */
#include "dbaccess/Query.h"

#include "base/Convert.h"
#include "base/SqlScanner.h"
#include "dbaccess/ClientLibrary.h"
#include "dbaccess/DbError.h"

#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Text scanning

namespace {

using sqlscan::FindCodeWord;
using sqlscan::FirstWord;
using sqlscan::IsNameChar;
using sqlscan::NameWordAt;
using sqlscan::SkipBlanksAndComments;

}  // namespace

// Classifies the text only by its first word: one of the listed statement verbs, or SET followed
// by GENERATOR, counts as data definition; any other first word, including none, does not.
bool TQuery::IsDataDefinition(std::string_view text)
{
    size_t pos = 0;
    const std::string first = FirstWord(text, &pos);
    static constexpr std::string_view kWords[] = {"ALTER", "CREATE", "COMMENT", "DROP",
                                                  "DECLARE", "GRANT", "RECREATE", "REVOKE"};
    for (std::string_view w : kWords)
        if (first == w) return true;
    if (first == "SET") {
        pos = SkipBlanksAndComments(text, pos);
        return NameWordAt(text, pos) == "GENERATOR";
    }
    return false;
}

// Copies the text to sqlOut with every marker turned into "?" and returns the markers' names in
// text order, one entry per marker, so a repeated name appears once per use. Unquoted names are
// uppercased; a bare "?" yields an empty name. Example: "WHERE A = :id AND B = ?" becomes "WHERE A
// = ? AND B = ?" with names {"ID", ""}.
std::vector<std::string> TQuery::ScanParams(std::string_view text, std::string& sqlOut)
{
    std::vector<std::string> names;
    sqlOut.clear();
    sqlOut.reserve(text.size());

    // An EXECUTE BLOCK takes parameters only in its header: the body after AS
    // uses ":name" for its own variables.
    size_t headerEnd = std::string_view::npos;
    {
        size_t pos = 0;
        // headerEnd stays npos for any other statement, so markers are then taken through the
        // whole text.
        if (FirstWord(text, &pos) == "EXECUTE") {
            pos = SkipBlanksAndComments(text, pos);
            if (NameWordAt(text, pos) == "BLOCK") headerEnd = FindCodeWord(text, "AS");
        }
    }

    // Text is copied in runs between markers rather than character by character, so only the
    // marker spans are replaced.
    size_t copied = 0;  // text before this has been copied to sqlOut
    sqlscan::ScanCode(text, [&](size_t i) -> size_t {
        // From the AS of an EXECUTE BLOCK on, no marker is taken; the rest of the text is appended
        // unchanged by the final append.
        if (i >= headerEnd) return std::string_view::npos;
        const char c = text[i];
        if (c != ':' && c != '?') return 0;
        size_t end = i + 1;
        std::string name;
        // A quoted name keeps its exact case and may hold any character but a double quote; an
        // empty pair ':""' or a missing closing quote is rejected.
        if (end < text.size() && text[end] == '"' && c == ':') {
            const size_t close = text.find('"', end + 1);
            if (close == std::string_view::npos || close == end + 1) throw EDbClientError("Parameter name expected");
            name = std::string(text.substr(end + 1, close - end - 1));
            end = close + 1;
        } else {
            while (end < text.size() && IsNameChar(text[end])) ++end;
            // Unquoted names are uppercased so ":id" and ":ID" name the same parameter; a "?"
            // followed by name characters takes them as its name, and a ':' followed by no name
            // character is an error.
            name = AsciiUpper(std::string(text.substr(i + 1, end - i - 1)));
            if (name.empty() && c == ':') throw EDbClientError("Parameter name expected");
        }
        sqlOut.append(text.substr(copied, i - copied));
        sqlOut += '?';
        copied = end;
        names.push_back(std::move(name));
        // The callback reports how many characters the marker used, e.g. 3 for ":id", so scanning
        // resumes after its name.
        return end - i;
    });
    // Appends whatever follows the last marker; with no markers this is the whole text.
    sqlOut.append(text.substr(copied));
    return names;
}

namespace {

// Compares text[pos, pos+len) against an already uppercase word, uppercasing one character at a
// time so no string is built; a length mismatch fails at once.
bool WordIs(std::string_view text, size_t pos, size_t len, std::string_view upper)
{
    if (len != upper.size()) return false;
    for (size_t k = 0; k < len; ++k)
        if (sqlscan::Upper(text[pos + k]) != upper[k]) return false;
    return true;
}

}  // namespace

// One pass of the scanner gives what IsDataDefinition, ScanParams, the
// search for RETURNING and for q-strings each found on their own, without
// a string per word.
TQuery::TTextScan TQuery::ScanText(std::string_view text)
{
    // The lambdas below track the first two words of code; markers are collected while scanning
    // and copied into out.Sent the same way ScanParams does.
    TTextScan out;
    // wkSet and wkExecute need the second word to decide; wkRows marks a text that starts a query
    // returning rows.
    enum class TWord : std::uint8_t { wkNone = 0, wkDDL = 1, wkSet = 2, wkRows = 3, wkExecute = 4, wkOther = 5 };
    TWord first = TWord::wkNone;
    bool firstKnown = false, secondKnown = false;
    bool executeBlock = false;
    bool markersOn = true;  // off in data definition and after an EXECUTE BLOCK's AS
    bool returning = false;
    size_t copied = 0;
    bool anyMarker = false;

    // The first word decides data definition (and SET GENERATOR the second).
    const auto firstWord = [&](size_t i, size_t len) {
        // Any first word ends the wait for the first word; a data definition verb sets out.DDL,
        // which then also stops marker collection for the rest of the text.
        firstKnown = true;
        static constexpr std::string_view kDDL[] = {"ALTER", "CREATE", "COMMENT", "DROP",
                                                    "DECLARE", "GRANT", "RECREATE", "REVOKE"};
        first = TWord::wkOther;
        for (std::string_view w : kDDL)
            if (WordIs(text, i, len, w)) first = TWord::wkDDL;
        if (WordIs(text, i, len, "SET")) first = TWord::wkSet;
        else if (WordIs(text, i, len, "SELECT") || WordIs(text, i, len, "WITH")) first = TWord::wkRows;
        else if (WordIs(text, i, len, "EXECUTE")) first = TWord::wkExecute;
        if (first == TWord::wkDDL) out.DDL = true;
        // Only SET and EXECUTE wait for a second word; for every other first word the second word
        // is treated as already known.
        secondKnown = first != TWord::wkSet && first != TWord::wkExecute;
    };
    const auto secondWord = [&](size_t i, size_t len) {
        secondKnown = true;
        if (first == TWord::wkSet && len > 0 && WordIs(text, i, len, "GENERATOR")) out.DDL = true;
        if (first == TWord::wkExecute && len > 0 && WordIs(text, i, len, "BLOCK")) executeBlock = true;
    };
    // Anything but a word where the first or second word was awaited.
    const auto notAWord = [&]() {
        // Anything other than a word ends the wait: before the first word it ends both waits; in
        // place of the second it counts as an empty second word, which matches neither GENERATOR
        // nor BLOCK.
        if (!firstKnown) {
            firstKnown = true;
            secondKnown = true;
        } else if (!secondKnown) {
            secondWord(0, 0);
        }
    };

    const char* s = text.data();
    const size_t len = text.size();
    TSqlLexState st;
    size_t i = 0;
    while (i < len) {
        // Inside a string, quoted name or comment the scanner state skips ahead to the end of that
        // lexeme.
        if (!st.InCode()) {
            i = sqlscan::SkipInState(st, s, len, i);
            continue;
        }
        // OpenAt returns a position past i when a string, comment or quoted name starts here; a
        // q-string is recorded because the immediate call cannot take it.
        const size_t after = sqlscan::OpenAt(st, s, len, i);
        if (after != i) {
            if (st.Lex == TSqlLex::lxQString) out.QString = true;
            // Comments are transparent to the first-word logic, but a string or quoted identifier
            // in a word's place ends the wait.
            if (st.Lex != TSqlLex::lxLineComment && st.Lex != TSqlLex::lxBlockComment) notAWord();
            i = after;
            continue;
        }
        const char c = s[i];
        if (sqlscan::IsBlank(c)) {
            ++i;
            continue;
        }
        if (IsNameChar(c)) {
            // A name character right after another one continues a word begun before this
            // position, so it is not read as a new word.
            if (i > 0 && IsNameChar(s[i - 1])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < len && IsNameChar(s[end])) ++end;
            const size_t n = end - i;
            if (!firstKnown) firstWord(i, n);
            else if (!secondKnown) secondWord(i, n);
            // RETURNING anywhere in code means even an INSERT, UPDATE or DELETE may hand back
            // values.
            if (WordIs(text, i, n, "RETURNING")) returning = true;
            // Inside an EXECUTE BLOCK, the first AS ends the header; markers after it are the
            // block's own variables and are left alone.
            if (executeBlock && markersOn && WordIs(text, i, n, "AS")) markersOn = false;
            i = end;
            continue;
        }
        notAWord();
        // Every other character, including punctuation, is skipped unless it is a marker in a text
        // that still takes markers.
        if (out.DDL || !markersOn || (c != ':' && c != '?')) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        std::string name;
        // Same marker rules as ScanParams: a quoted name keeps its case, an unquoted one is
        // uppercased, and ':' with no name is an error.
        if (end < len && s[end] == '"' && c == ':') {
            const size_t close = text.find('"', end + 1);
            if (close == std::string_view::npos || close == end + 1) throw EDbClientError("Parameter name expected");
            name = std::string(text.substr(end + 1, close - end - 1));
            end = close + 1;
        } else {
            while (end < len && IsNameChar(s[end])) ++end;
            name.reserve(end - i - 1);
            for (size_t k = i + 1; k < end; ++k) name += sqlscan::Upper(s[k]);
            if (name.empty() && c == ':') throw EDbClientError("Parameter name expected");
            // A marker's name is a word of the code all the same.
            if (name == "RETURNING") returning = true;
            if (executeBlock && name == "AS") markersOn = false;
        }
        // out.Sent is built only once a marker is found; a text with none is assigned whole at the
        // end instead of copied piece by piece.
        if (!anyMarker) {
            anyMarker = true;
            out.Sent.reserve(len);
        }
        out.Sent.append(text.substr(copied, i - copied));
        out.Sent += '?';
        copied = end;
        out.Markers.push_back(std::move(name));
        i = end;
    }
    // Example: "SELECT :a, :a FROM T" gives Sent "SELECT ?, ? FROM T" and Markers {"A", "A"}.
    if (anyMarker) out.Sent.append(text.substr(copied));
    else out.Sent.assign(text);
    // EXECUTE counts as returning rows whether it is EXECUTE PROCEDURE or EXECUTE BLOCK, since
    // either can produce output values.
    out.MayReturnRows = first == TWord::wkRows || first == TWord::wkExecute || returning;
    return out;
}

// ---------------------------------------------------------------------------
// The prepared statement

namespace {

// Allocates a zeroed descriptor with room for count columns, at least one, so a statement without
// columns or markers still gets a valid XSQLDA; the memory comes from calloc and is released by
// TSqldaDeleter with free.
XSQLDA* NewSqlda(int count)
{
    const size_t size = XSQLDA_LENGTH(static_cast<size_t>(std::max(count, 1)));
    auto* da = static_cast<XSQLDA*>(std::calloc(1, size));
    if (!da) throw std::bad_alloc();
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(std::max(count, 1));
    return da;
}

struct TSqldaDeleter {
    void operator()(XSQLDA* da) const { std::free(da); }
};
using TSqldaPtr = std::unique_ptr<XSQLDA, TSqldaDeleter>;

// Sends a text without its length when the 16-bit length cannot hold it.
unsigned short TextLength(const std::string& text)
{
    return text.size() > std::numeric_limits<unsigned short>::max() ? 0 : static_cast<unsigned short>(text.size());
}

// The text is passed as a C string, so an embedded NUL would end it early; such text is refused
// before it is sent.
void CheckNoNul(const std::string& text)
{
    if (text.find('\0') != std::string::npos) throw EDbClientError("SQL text contains a NUL character.");
}

}  // namespace

// Holds the server statement handle and the descriptors and buffers the client library writes
// into; Out's sqldata and sqlind point into OutData and OutNull, so those vectors must not be
// resized while the descriptor is in use.
struct TQuery::TStatement {
    TDatabase* Database = nullptr;  // the attachment the handle belongs to
    TIscHandle Handle{};
    bool Prepared = false;
    std::string Text;
    int Type = 0;  // isc_info_sql_stmt_...
    TSqldaPtr In;
    TSqldaPtr Out;
    std::vector<std::string> OutData;  // one buffer per column
    std::vector<short> OutNull;
    std::vector<short> InNull;
    // One blob id per input marker, filled by BindParams; the input descriptor points at these
    // entries during execution.
    std::vector<ISC_QUAD> InBlobs;
    bool Cursor = false;      // the open result is a server cursor
    bool RowPending = false;  // a singleton result not yet read by Next
};

TQuery::TQuery(TComponent* owner) : TComponent(owner) {}

TQuery::~TQuery()
{
    // The cursor is closed before the handle is dropped, then the query removes itself from the
    // transaction's list so the transaction holds no dangling pointer.
    CloseQuietly();
    FreeStatement();
    if (FTransaction) {
        auto& list = FTransaction->FQueries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        RemoveFreeNotification(FTransaction);
        FTransaction = nullptr;
    }
    if (FDatabase) RemoveFreeNotification(FDatabase);
    FDatabase = nullptr;
}

// A query without its own database uses the transaction's default database; with neither, null is
// returned and DatabaseToExecute reports it.
TDatabase* TQuery::EffectiveDatabase() const
{
    if (FDatabase) return FDatabase;
    return FTransaction ? FTransaction->DefaultDatabase() : nullptr;
}

void TQuery::SetDatabase(TDatabase* database)
{
    // Setting the same database again keeps the prepared statement.
    if (database == FDatabase) return;
    CloseQuietly();
    FreeStatement();  // the handle belongs to the old attachment
    if (FDatabase) RemoveFreeNotification(FDatabase);
    FDatabase = database;
    if (database) FreeNotification(database);
}

void TQuery::SetTransaction(TTransaction* transaction)
{
    if (transaction == FTransaction) return;
    CloseQuietly();
    if (FTransaction) {
        auto& list = FTransaction->FQueries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        RemoveFreeNotification(FTransaction);
    }
    FTransaction = transaction;
    if (transaction) {
        transaction->FQueries.push_back(this);
        FreeNotification(transaction);
    }
    // The statement handle is kept, but it must be prepared again, because Prepare works under the
    // transaction's handle.
    if (FStatement) FStatement->Prepared = false;
}

void TQuery::SetSQL(const TLineList& lines)
{
    std::string text;
    // Lines are joined with CR LF and no trailing separator, so one line yields its text
    // unchanged.
    for (int i = 0; i < lines.Count(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    TTextScan scan = ScanText(text);  // may throw: nothing is changed then
    const bool ddl = scan.DDL;
    std::string& sent = scan.Sent;
    std::vector<std::string>& markers = scan.Markers;

    CloseQuietly();
    // The old prepared statement would keep the objects it read in use: a
    // DROP of its index or table would fail with "object in use".
    if (FStatement && sent != FPreparedText) FreeStatement();
    // The assignments follow the scan, so a text that fails the scan leaves the query's text and
    // parameters as they were.
    FSQL.Assign(lines);
    FIsDDL = ddl;
    FPreparedText = std::move(sent);
    FParams.clear();
    FMarkerParams.clear();
    // Each marker maps to a parameter index: a named marker reuses an earlier parameter of the
    // same name, while an unnamed "?" always gets its own. Example: ":A, ?, :A" gives two... no,
    // three markers over parameters {A, unnamed}, i.e. FMarkerParams {0, 1, 0}.
    for (std::string& name : markers) {
        int index = -1;
        if (!name.empty())
            for (size_t p = 0; p < FParams.size(); ++p)
                if (FParams[p].Name == name) index = static_cast<int>(p);
        if (index < 0) {
            TParamValue param;
            param.Name = std::move(name);
            FParams.push_back(std::move(param));
            index = static_cast<int>(FParams.size()) - 1;
        }
        FMarkerParams.push_back(index);
    }
    // The client library's immediate call reads the text with a tokenizer of
    // its own that knows no q-strings (an apostrophe inside one fails it):
    // such texts are prepared.
    FImmediate = FParams.empty() && !scan.MayReturnRows && !scan.QString;
    // Even with the same sent text the statement is marked for a new prepare, while its handle is
    // reused.
    if (FStatement) FStatement->Prepared = false;
}

void TQuery::SetSQL(const std::string& text)
{
    TLineList lines;
    lines.SetText(text);
    SetSQL(lines);
}

// Indexes count parameters, not markers: a name used twice is one index.
TParamValue& TQuery::Param(int index)
{
    if (index < 0 || index >= ParamCount())
        throw EDbClientError("Parameter index " + std::to_string(index) + " out of range.");
    return FParams[static_cast<size_t>(index)];
}

// Matches names case-insensitively in ASCII and returns the first match; unnamed "?" parameters
// are never found by name.
TParamValue* TQuery::FindParam(std::string_view name)
{
    for (TParamValue& p : FParams)
        if (!p.Name.empty() && SameTextAscii(p.Name, name)) return &p;
    return nullptr;
}

// Every value is kept as bytes and sent as text unless it is a blob; Assigned is what ExecQuery
// checks before running.
void TQuery::SetParamString(int index, const std::string& value)
{
    TParamValue& p = Param(index);
    p.IsNull = false;
    p.SQLType = kSqlTypeVarying;
    p.Bytes = value;
    p.Assigned = true;
}

void TQuery::SetParamNull(int index)
{
    TParamValue& p = Param(index);
    p.IsNull = true;
    p.Bytes.clear();
    p.Assigned = true;
}

void TQuery::SetParamBlob(int index, std::string bytes)
{
    TParamValue& p = Param(index);
    p.IsNull = false;
    p.SQLType = kSqlTypeBlob;
    p.Bytes = std::move(bytes);
    p.Assigned = true;
}

// Clears FOpen even when no statement exists, so no result stays marked open.
void TQuery::FreeStatement()
{
    FOpen = false;
    if (!FStatement) return;
    // The statement is moved out first, so FStatement is already null and the TStatement is
    // released even if the library call below throws.
    std::unique_ptr<TStatement> st = std::move(FStatement);
    TDatabase* db = st->Database;
    if (db) {
        auto& list = db->FQueries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // The handle is dropped only while the attachment is connected; any exception from the
        // drop is swallowed because this runs in destructors and setters.
        if (st->Handle && db->Connected()) {
            try {
                TStatusVector status{};
                db->Library().isc_dsql_free_statement(status.data(), &st->Handle, DSQL_drop);
            } catch (...) {
            }
        }
    }
}

// Used where a failing close must not stop the caller; on an exception the result is still marked
// closed.
void TQuery::CloseQuietly()
{
    try {
        Close();
    } catch (...) {
        FOpen = false;
    }
}

void TQuery::Close()
{
    if (!FOpen) return;
    // FOpen is cleared before any library call, so a close that throws still leaves the query
    // closed.
    FOpen = false;
    if (!FStatement) return;
    FStatement->RowPending = false;
    if (!FStatement->Cursor) return;
    FStatement->Cursor = false;
    TDatabase* db = FStatement->Database;
    if (!db || !db->Connected()) return;
    // A cursor the server closed already (its transaction ended) is gone either way.
    TStatusVector status{};
    db->Library().isc_dsql_free_statement(status.data(), &FStatement->Handle, DSQL_close);
}

// Allocates a statement handle on the given database if needed, prepares FPreparedText under the
// transaction, reads the statement type, and sets up output buffers and input descriptors.
// Precondition: FTransaction is set; ExecQuery and PrepareOnly reach here only through
// DatabaseToExecute.
void TQuery::Prepare(TDatabase& database)
{
    TClientLibrary& lib = database.Library();
    // A handle belongs to one attachment; a statement from another database is dropped and a new
    // one allocated.
    if (FStatement && FStatement->Database != &database) FreeStatement();
    if (!FStatement) {
        auto st = std::make_unique<TStatement>();
        st->Database = &database;
        TStatusVector status{};
        TIscHandle db = ToIscHandle(database.Handle());
        lib.isc_dsql_allocate_statement(status.data(), &db, &st->Handle);
        if (StatusFailed(status)) RaiseStatusError(lib, status, this);
        FStatement = std::move(st);
        database.FQueries.push_back(this);
    }
    TStatement& st = *FStatement;
    // An already prepared statement for the same text is reused without a server round trip.
    if (st.Prepared && st.Text == FPreparedText) return;
    st.Prepared = false;

    CheckNoNul(FPreparedText);
    TStatusVector status{};
    TIscHandle tr = ToIscHandle(FTransaction->Handle());
    // Prepare describes into room for 16 columns; a wider result reports sqld above sqln, and the
    // describe below refills a descriptor sized for all of them.
    st.Out.reset(NewSqlda(16));
    lib.isc_dsql_prepare(status.data(), &tr, &st.Handle, TextLength(FPreparedText), FPreparedText.c_str(),
                         static_cast<unsigned short>(database.SQLDialect()), st.Out.get());
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    if (st.Out->sqld > st.Out->sqln) {
        st.Out.reset(NewSqlda(st.Out->sqld));
        lib.isc_dsql_describe(status.data(), &st.Handle, 1, st.Out.get());
        if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    }

    const char item = isc_info_sql_stmt_type;
    char reply[16] = {};
    lib.isc_dsql_sql_info(status.data(), &st.Handle, 1, &item, sizeof reply, reply);
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    st.Type = 0;
    // The reply is the item byte, a 2-byte length, then the value; Type stays 0 if the server
    // answers with another item.
    if (reply[0] == isc_info_sql_stmt_type) {
        const int len = static_cast<int>(ReadInfoInteger(reply + 1, 2));
        st.Type = static_cast<int>(ReadInfoInteger(reply + 3, std::min(len, 4)));
    }

    // Output buffers, one per column; varying columns carry their 2-byte length.
    const int columns = st.Out->sqld;
    st.OutData.assign(static_cast<size_t>(columns), std::string());
    st.OutNull.assign(static_cast<size_t>(columns), 0);
    for (int i = 0; i < columns; ++i) {
        XSQLVAR& v = st.Out->sqlvar[i];
        size_t size = static_cast<size_t>(v.sqllen);
        if ((v.sqltype & ~1) == SQL_VARYING) size += 2;
        // Each buffer holds at least one byte so that sqldata is never null, even for a
        // zero-length column.
        st.OutData[static_cast<size_t>(i)].assign(std::max<size_t>(size, 1), '\0');
        // The client library writes fetched values straight into these buffers, and the Field*
        // getters read them back from sqldata.
        v.sqldata = st.OutData[static_cast<size_t>(i)].data();
        v.sqlind = &st.OutNull[static_cast<size_t>(i)];
    }

    // Input descriptors: the markers we found must be what the server sees.
    // A text without markers takes none (our scan is the server's rule: "?"
    // outside strings and comments), so it needs no describe round.
    st.In.reset(NewSqlda(std::max<int>(1, static_cast<int>(FMarkerParams.size()))));
    // With no markers the bind describe is skipped and In stays a one-slot descriptor with sqld 0.
    if (FMarkerParams.empty()) {
        st.Text = FPreparedText;
        st.Prepared = true;
        return;
    }
    lib.isc_dsql_describe_bind(status.data(), &st.Handle, 1, st.In.get());
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    if (st.In->sqld > st.In->sqln) {
        st.In.reset(NewSqlda(st.In->sqld));
        lib.isc_dsql_describe_bind(status.data(), &st.Handle, 1, st.In.get());
        if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    }
    // A mismatch means the scan and the server disagree on the markers, so values would go to the
    // wrong place; the statement stays unprepared and is prepared again on the next call.
    if (st.In->sqld != static_cast<int>(FMarkerParams.size()))
        throw EDbClientError("The statement takes " + std::to_string(st.In->sqld) + " parameters, but its text has " +
                             std::to_string(FMarkerParams.size()) + ".");
    st.Text = FPreparedText;
    st.Prepared = true;
}

// Fills the input descriptor from FParams through FMarkerParams, marker by marker; it runs after
// Prepare in the same ExecQuery, and the descriptor points at InNull, InBlobs and the parameters'
// Bytes, so those must stay unchanged until the execute.
void TQuery::BindParams(TDatabase& database)
{
    TStatement& st = *FStatement;
    TClientLibrary& lib = database.Library();
    const int count = st.In->sqld;
    st.InNull.assign(static_cast<size_t>(count), 0);
    st.InBlobs.assign(static_cast<size_t>(count), ISC_QUAD{});
    // Gives null and empty values a non-null sqldata pointer.
    static char dummy[1];

    for (int i = 0; i < count; ++i) {
        XSQLVAR& v = st.In->sqlvar[i];
        // describe_bind is not repeated per execution: keep its type apart.
        const int described = v.sqltype & ~1;
        const TParamValue& p = FParams[static_cast<size_t>(FMarkerParams[static_cast<size_t>(i)])];
        short& ind = st.InNull[static_cast<size_t>(i)];
        v.sqlind = &ind;
        v.sqlscale = 0;
        // A null is sent as a nullable text with indicator -1, whatever type the server described.
        if (p.IsNull) {
            ind = -1;
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = 0;
            v.sqldata = dummy;
            continue;
        }
        ind = 0;
        // A blob column or a blob-typed value is first written as a new blob in the transaction;
        // only its id is sent.
        if (described == SQL_BLOB || p.SQLType == kSqlTypeBlob) {
            ISC_QUAD& id = st.InBlobs[static_cast<size_t>(i)];
            TStatusVector status{};
            TIscHandle db = ToIscHandle(database.Handle());
            TIscHandle tr = ToIscHandle(FTransaction->Handle());
            TIscHandle blob{};
            lib.isc_create_blob2(status.data(), &db, &tr, &blob, &id, 0, nullptr);
            if (StatusFailed(status)) RaiseStatusError(lib, status, this);
            // Data is written in pieces of at most 32 KiB to fit the 16-bit segment length; 70000
            // bytes go as 32768, 32768 and 4464. On a failed write the blob is closed first, then
            // the error is raised.
            for (size_t at = 0; at < p.Bytes.size();) {
                const size_t n = std::min<size_t>(p.Bytes.size() - at, 32 * 1024);
                lib.isc_put_segment(status.data(), &blob, static_cast<unsigned short>(n), p.Bytes.data() + at);
                if (StatusFailed(status)) {
                    TStatusVector ignored{};
                    lib.isc_close_blob(ignored.data(), &blob);
                    RaiseStatusError(lib, status, this);
                }
                at += n;
            }
            lib.isc_close_blob(status.data(), &blob);
            if (StatusFailed(status)) RaiseStatusError(lib, status, this);
            v.sqltype = SQL_BLOB | 1;
            v.sqlsubtype = 0;
            v.sqllen = sizeof(ISC_QUAD);
            // The descriptor points at the id stored in InBlobs, which stays in place until the
            // next bind.
            v.sqldata = reinterpret_cast<ISC_SCHAR*>(&id);
            continue;
        }
        // Text values go through a 16-bit length; 32765 bytes is the limit enforced here.
        if (p.Bytes.size() > 32765)
            throw EDbClientError("Parameter " + (p.Name.empty() ? std::to_string(i + 1) : p.Name) +
                                 " value is too long: " + std::to_string(p.Bytes.size()) + " bytes, at most 32765.");
        // Text goes in the parameter's character set; the server converts it.
        if (described != SQL_TEXT && described != SQL_VARYING) v.sqlsubtype = 0;
        v.sqltype = SQL_TEXT | 1;
        v.sqllen = static_cast<ISC_SHORT>(p.Bytes.size());
        // Every non-blob value is sent as nullable text with its exact byte length; the server
        // converts it to the described type.
        v.sqldata = p.Bytes.empty() ? dummy : const_cast<char*>(p.Bytes.data());
    }
}

// Checks in order: a database exists and is connected, then a transaction exists and is active;
// the first failure raises its own message.
TDatabase& TQuery::DatabaseToExecute() const
{
    TDatabase* database = EffectiveDatabase();
    if (!database) throw EDbClientError("Query has no database.");
    database->CheckConnected();
    if (!FTransaction) throw EDbClientError("Query has no transaction.");
    if (!FTransaction->Active()) throw EDbClientError("Transaction is not active.");
    return *database;
}

// One round trip, no prepare: for a text without parameters that returns no rows.
void TQuery::ExecuteImmediate(TDatabase& database, const std::string& text)
{
    CheckNoNul(text);
    TClientLibrary& lib = database.Library();
    TStatusVector status{};
    TIscHandle db = ToIscHandle(database.Handle());
    TIscHandle tr = ToIscHandle(FTransaction->Handle());
    lib.isc_dsql_execute_immediate(status.data(), &db, &tr, TextLength(text), text.c_str(),
                                   static_cast<unsigned short>(database.SQLDialect()), nullptr);
    FTransaction->FHandle = FromIscHandle(tr);  // COMMIT / SET TRANSACTION change it
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
}

// Sends text unchanged as one immediate call: no marker scan, no parameters and no result, and the
// query's own text and statement stay as they are.
void TQuery::ExecDirect(const std::string& text)
{
    Close();
    TDatabase& database = DatabaseToExecute();
    ExecuteImmediate(database, text);
}

void TQuery::ExecQuery()
{
    Close();
    TDatabase& database = DatabaseToExecute();
    // FAlwaysPrepare forces the prepared path even for texts that could be sent immediately.
    if (FImmediate && !FAlwaysPrepare) {
        FreeStatement();  // no handle of an earlier text stays behind
        ExecuteImmediate(database, FPreparedText);
        return;
    }
    // Any parameter without a value stops the run before anything is sent; an unnamed one is
    // reported by its 1-based position, e.g. "Parameter 2 (?)".
    for (size_t i = 0; i < FParams.size(); ++i) {
        const TParamValue& p = FParams[i];
        if (p.Assigned) continue;
        throw EDbClientError("Parameter " + (p.Name.empty() ? std::to_string(i + 1) + " (?)" : p.Name) +
                             " has no value: nothing fills it, so the statement was not run.");
    }

    TClientLibrary& lib = database.Library();
    Prepare(database);
    BindParams(database);
    TStatement& st = *FStatement;
    TStatusVector status{};
    TIscHandle tr = ToIscHandle(FTransaction->Handle());
    // Only SELECT types open a server cursor; other statements with output columns return their
    // values straight into Out through execute2.
    const bool cursor = st.Type == isc_info_sql_stmt_select || st.Type == isc_info_sql_stmt_select_for_upd;
    if (!cursor && st.Out->sqld > 0)  // output values without a cursor (RETURNING, EXECUTE PROCEDURE)
        lib.isc_dsql_execute2(status.data(), &tr, &st.Handle, 1, st.In.get(), st.Out.get());
    else
        lib.isc_dsql_execute(status.data(), &tr, &st.Handle, 1, st.In.get());
    FTransaction->FHandle = FromIscHandle(tr);
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    if (cursor) {
        st.Cursor = true;
        FOpen = true;
    } else if (st.Out->sqld > 0) {
        st.RowPending = true;  // the output values are the result's one row
        FOpen = true;
    }
}

// Returns true when a row is in the output buffers. A one-row result gives true once and false
// after; a cursor fetches the next row into Out each call.
bool TQuery::Next()
{
    if (!FOpen || !FStatement) throw EDbClientError("Query has no open result.");
    TStatement& st = *FStatement;
    if (!st.Cursor) {
        const bool row = st.RowPending;
        st.RowPending = false;
        return row;
    }
    TClientLibrary& lib = st.Database->Library();
    TStatusVector status{};
    const TIscStatus rc = lib.isc_dsql_fetch(status.data(), &st.Handle, 1, st.Out.get());
    // Status 100 from fetch marks the end of the cursor; the cursor stays open until Close.
    if (rc == 100) return false;
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    return true;
}

// Before a prepare, and after a new text marks the statement unprepared, there are no fields, so
// every index check fails.
int TQuery::FieldCount() const { return FStatement && FStatement->Prepared ? FStatement->Out->sqld : 0; }

namespace {

// Formats an integer stored with a decimal scale. Scale -2 and value -5 give "-0.05" (digits "5"
// padded to "005", point before the last two); scale 1 and value 123 give "1230"; zero with a
// positive scale stays "0".
std::string ScaledInteger(std::int64_t value, int scale)
{
    if (scale >= 0) {
        std::string s = std::to_string(value);
        if (value != 0) s.append(static_cast<size_t>(scale), '0');
        return s;
    }
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    const size_t places = static_cast<size_t>(-scale);
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, ".");
    if (negative) digits.insert(0, 1, '-');
    return digits;
}

// Days since 17 November 1858 as a civil date.
std::string DateText(int days)
{
    // Days since 1970-01-01 (40587 days after the base), shifted to the
    // era-based civil-from-days conversion that counts from 0000-03-01.
    std::int64_t d = static_cast<std::int64_t>(days) - 40587 + 719468;
    // Example: days 40587 gives d 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, day 1, month
    // 1, and the year moves from 1969 to 1970, so the text is "1970-01-01".
    const std::int64_t era = (d >= 0 ? d : d - 146096) / 146097;
    const std::int64_t doe = d - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t dd = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t mm = mp < 10 ? mp + 3 : mp - 9;
    if (mm <= 2) ++y;
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(mm),
                  static_cast<long long>(dd));
    return buf;
}

std::string TimeText(unsigned int units)  // 1/10000 s since midnight
{
    char buf[32];
    // Example: 450005000 units give 12 hours, 750 % 60 = 30 minutes, 45000 % 60 = 0 seconds and
    // 5000 ten-thousandths, "12:30:00.5000".
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%04u", units / 36000000u, units / 600000u % 60u,
                  units / 10000u % 60u, units % 10000u);
    return buf;
}

}  // namespace

// An alias takes precedence over the column name; an unaliased expression can yield an empty name.
std::string TQuery::FieldName(int index) const
{
    if (index < 0 || index >= FieldCount()) throw EDbClientError("Field index " + std::to_string(index) + " out of range.");
    const XSQLVAR& v = FStatement->Out->sqlvar[index];
    if (v.aliasname_length > 0) return std::string(v.aliasname, static_cast<size_t>(v.aliasname_length));
    return std::string(v.sqlname, static_cast<size_t>(v.sqlname_length));
}

bool TQuery::FieldIsNull(int index) const
{
    if (index < 0 || index >= FieldCount()) throw EDbClientError("Field index " + std::to_string(index) + " out of range.");
    const XSQLVAR& v = FStatement->Out->sqlvar[index];
    // The indicator counts only for nullable columns, those with the low type bit set; a
    // non-nullable column never reads as null.
    return (v.sqltype & 1) && v.sqlind && *v.sqlind < 0;
}

std::string TQuery::BlobText(int index) const
{
    std::string bytes;
    ReadBlob(index, [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

std::string TQuery::FieldAsString(int index) const
{
    if (FieldIsNull(index)) return {};
    const XSQLVAR& v = FStatement->Out->sqlvar[index];
    const char* data = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
        // Fixed-length text is returned with its full declared length, including any padding
        // bytes.
        return std::string(data, static_cast<size_t>(v.sqllen));
    case SQL_VARYING: {
        std::uint16_t len;
        // Varying data starts with its 2-byte length in host byte order, written by the client
        // library into the 2 extra bytes Prepare reserved.
        std::memcpy(&len, data, 2);
        return std::string(data + 2, len);
    }
    case SQL_SHORT: {
        std::int16_t x;
        std::memcpy(&x, data, sizeof x);
        return ScaledInteger(x, v.sqlscale);
    }
    case SQL_LONG: {
        std::int32_t x;
        std::memcpy(&x, data, sizeof x);
        return ScaledInteger(x, v.sqlscale);
    }
    case SQL_INT64: {
        std::int64_t x;
        std::memcpy(&x, data, sizeof x);
        return ScaledInteger(x, v.sqlscale);
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, data, sizeof x);
        char buf[64];
        // Float and double are printed with 7 and 15 significant digits, so e.g. 0.1f prints as
        // "0.1".
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(x));
        return buf;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, data, sizeof x);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", x);
        return buf;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, data, sizeof d);
        return DateText(d);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, data, sizeof t);
        return TimeText(t);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        return DateText(ts.timestamp_date) + " " + TimeText(ts.timestamp_time);
    }
    case SQL_BOOLEAN:
        // Any nonzero byte reads as TRUE.
        return *data ? "TRUE" : "FALSE";
    case SQL_BLOB:
        return BlobText(index);
    default:
        // Unhandled types yield a marker text with the type number rather than an exception.
        return "(type " + std::to_string(v.sqltype & ~1) + ")";
    }
}

TFieldDesc TQuery::FieldDesc(int index) const
{
    if (index < 0 || index >= FieldCount()) throw EDbClientError("Field index " + std::to_string(index) + " out of range.");
    const XSQLVAR& v = FStatement->Out->sqlvar[index];
    TFieldDesc d;
    d.Name = FieldName(index);
    d.Relation.assign(v.relname, static_cast<size_t>(std::max<short>(v.relname_length, 0)));
    d.SQLType = v.sqltype & ~1;
    d.SubType = v.sqlsubtype;
    d.Scale = v.sqlscale;
    d.Length = v.sqllen;
    d.Nullable = (v.sqltype & 1) != 0;
    // For text columns the low byte of the subtype is the character set; for a blob of subtype 1
    // the code reads it from the low byte of sqlscale; for other types CharSet keeps its default.
    if (d.SQLType == SQL_TEXT || d.SQLType == SQL_VARYING) d.CharSet = v.sqlsubtype & 0xFF;
    else if (d.SQLType == SQL_BLOB && v.sqlsubtype == 1) d.CharSet = v.sqlscale & 0xFF;
    return d;
}

// Nulls read as 0. Floating columns are copied directly; all others go through FieldAsString and
// strtod, so a scaled integer "12.50" gives 12.5 and text that is not a number gives 0.
double TQuery::FieldAsDouble(int index) const
{
    if (FieldIsNull(index)) return 0;
    const XSQLVAR& v = FStatement->Out->sqlvar[index];
    switch (v.sqltype & ~1) {
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return x;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return x;
    }
    default:
        return std::strtod(FieldAsString(index).c_str(), nullptr);
    }
}

std::int64_t TQuery::FieldAsInt64(int index) const
{
    if (FieldIsNull(index)) return 0;
    const XSQLVAR& v = FStatement->Out->sqlvar[index];
    switch (v.sqltype & ~1) {
    case SQL_SHORT: {
        std::int16_t x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return x;
    }
    case SQL_LONG: {
        std::int32_t x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return x;
    }
    case SQL_INT64: {
        std::int64_t x;
        std::memcpy(&x, v.sqldata, sizeof x);
        return x;
    }
    default:
        throw EDbClientError("Field " + FieldName(index) + " is not an integer.");
    }
}

// Streams a field to onPiece: a non-blob field arrives as its text in one piece, a null field
// calls onPiece not at all, and a blob is read in segments of up to 32 KiB within the query's
// transaction.
void TQuery::ReadBlob(int index, const std::function<void(std::string_view)>& onPiece) const
{
    if (index < 0 || index >= FieldCount()) throw EDbClientError("Field index " + std::to_string(index) + " out of range.");
    if (FieldIsNull(index)) return;
    const XSQLVAR& v = FStatement->Out->sqlvar[index];
    // Non-blob fields need no transaction and no server calls.
    if ((v.sqltype & ~1) != SQL_BLOB) {
        onPiece(FieldAsString(index));
        return;
    }
    TDatabase& database = *FStatement->Database;
    TClientLibrary& lib = database.Library();
    if (!FTransaction || !FTransaction->Active()) throw EDbClientError("Transaction is not active.");
    ISC_QUAD id;
    std::memcpy(&id, v.sqldata, sizeof id);
    TStatusVector status{};
    TIscHandle db = ToIscHandle(database.Handle());
    TIscHandle tr = ToIscHandle(FTransaction->Handle());
    TIscHandle blob{};
    lib.isc_open_blob2(status.data(), &db, &tr, &blob, &id, 0, nullptr);
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    // The blob is closed on every way out, also when onPiece throws.
    struct TCloser {
        TClientLibrary& Lib;
        TIscHandle& Blob;
        ~TCloser()
        {
            if (Blob) {
                TStatusVector ignored{};
                Lib.isc_close_blob(ignored.data(), &Blob);
            }
        }
    } closer{lib, blob};
    char buffer[32 * 1024];
    for (;;) {
        unsigned short got = 0;
        const TIscStatus rc = lib.isc_get_segment(status.data(), &blob, &got, sizeof buffer, buffer);
        // isc_segment reports a segment larger than the buffer: the part read is passed on and the
        // loop continues; only end of blob ends the loop without error.
        if (rc == isc_segstr_eof) break;
        if (rc != 0 && rc != isc_segment) RaiseStatusError(lib, status, this);
        onPiece(std::string_view(buffer, got));
    }
    // The explicit close reports its status to the caller; TCloser only calls close while the
    // handle is still nonzero.
    lib.isc_close_blob(status.data(), &blob);
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
}

// Checks the database and transaction and prepares without binding or executing, so Plan, IsDML
// and FieldCount can be read before a run.
void TQuery::PrepareOnly()
{
    Close();
    TDatabase& database = DatabaseToExecute();
    Prepare(database);
}

// Returns the server's plan text, or empty when the statement is not prepared or the answer cannot
// be read.
std::string TQuery::Plan(bool explained) const
{
    if (!FStatement || !FStatement->Prepared) return {};
    TStatement& st = *FStatement;
    TClientLibrary& lib = st.Database->Library();
    const char item = explained ? isc_info_sql_explain_plan : isc_info_sql_get_plan;
    // The reply buffer grows 4096, 16384, then 65536, but the request is capped at 32767 bytes; a
    // reply still truncated at that cap returns empty.
    for (size_t size = 4096; size <= 1024 * 1024; size *= 4) {
        std::string reply(size, '\0');
        TStatusVector status{};
        lib.isc_dsql_sql_info(status.data(), &st.Handle, 1, &item, static_cast<short>(std::min<size_t>(size, 32767)),
                              reply.data());
        if (StatusFailed(status)) RaiseStatusError(lib, status, this);
        if (reply[0] == isc_info_truncated) {
            if (size >= 32767) return {};
            continue;
        }
        if (reply[0] != item) return {};
        // The reply is the item byte, a 2-byte length and the plan text; leading line breaks are
        // stripped from the text.
        const size_t len = static_cast<size_t>(ReadInfoInteger(reply.data() + 1, 2)) & 0xFFFF;
        std::string plan = reply.substr(3, std::min(len, reply.size() - 3));
        while (!plan.empty() && (plan.front() == '\n' || plan.front() == '\r')) plan.erase(0, 1);
        return plan;
    }
    return {};
}

// Returns -1 when not prepared or when the server's reply is not a records item.
std::int64_t TQuery::RowsAffected() const
{
    if (!FStatement || !FStatement->Prepared) return -1;
    TStatement& st = *FStatement;
    TClientLibrary& lib = st.Database->Library();
    const char item = isc_info_sql_records;
    char reply[128] = {};
    TStatusVector status{};
    lib.isc_dsql_sql_info(status.data(), &st.Handle, 1, &item, sizeof reply, reply);
    if (StatusFailed(status)) RaiseStatusError(lib, status, this);
    if (reply[0] != isc_info_sql_records) return -1;
    const size_t total = static_cast<size_t>(ReadInfoInteger(reply + 1, 2)) & 0xFFFF;
    std::int64_t inserted = 0, updated = 0, deleted = 0, selected = 0;
    // After the 3-byte header the reply holds clusters of code, 2-byte length and count; each is
    // read while it fits in the 128-byte buffer, stopping at isc_info_end.
    for (size_t pos = 3; pos + 3 <= std::min(total + 3, sizeof reply);) {
        const char code = reply[pos];
        if (code == isc_info_end) break;
        const int len = static_cast<int>(ReadInfoInteger(reply + pos + 1, 2));
        if (pos + 3 + static_cast<size_t>(len) > sizeof reply) break;
        const std::int64_t n = ReadInfoInteger(reply + pos + 3, len);
        switch (code) {
        case isc_info_req_insert_count: inserted = n; break;
        case isc_info_req_update_count: updated = n; break;
        case isc_info_req_delete_count: deleted = n; break;
        case isc_info_req_select_count: selected = n; break;
        default: break;
        }
        pos += 3 + static_cast<size_t>(len);
    }
    // The count matching the statement type is returned; any other type, e.g. a procedure call,
    // returns the sum of inserted, updated and deleted rows.
    switch (st.Type) {
    case isc_info_sql_stmt_insert: return inserted;
    case isc_info_sql_stmt_update: return updated;
    case isc_info_sql_stmt_delete: return deleted;
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd: return selected;
    default: return inserted + updated + deleted;
    }
}

// Counts select, insert, update, delete and procedure calls as data manipulation, and only once
// prepared; an unprepared query answers false.
bool TQuery::IsDML() const
{
    if (!FStatement || !FStatement->Prepared) return false;
    switch (FStatement->Type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
        return true;
    default:
        return false;
    }
}

// An empty list does nothing and does not close an open result; otherwise each text is sent
// unchanged as its own immediate call, in order, under the same transaction.
void TQuery::ExecuteBatch(const std::vector<std::string>& texts)
{
    if (texts.empty()) return;
    Close();
    TDatabase& database = DatabaseToExecute();
    for (const std::string& text : texts) ExecuteImmediate(database, text);
}

// When a linked database or transaction is removed, the link is cleared so the query never touches
// it again; the statement is dropped only if it belongs to the removed database.
void TQuery::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove && component) {
        if (component == FDatabase) {
            if (FStatement && FStatement->Database == FDatabase) FreeStatement();
            FDatabase = nullptr;
        }
        if (component == FTransaction) {
            FOpen = false;
            FTransaction = nullptr;
        }
    }
    TComponent::Notification(component, operation);
}
