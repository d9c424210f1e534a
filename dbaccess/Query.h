#pragma once
// TQuery: one SQL statement with parameters, executed in a transaction.

#include "base/Component.h"
#include "base/LineList.h"
#include "dbaccess/Database.h"
#include "dbaccess/Transaction.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// SQL types of parameter values, as the client library numbers them.
inline constexpr int kSqlTypeText = 452;
inline constexpr int kSqlTypeVarying = 448;
inline constexpr int kSqlTypeBlob = 520;

// What the server says of one output column.
struct TFieldDesc {
    std::string Name;      // alias, or the column's own name
    std::string Relation;  // the table it comes from; empty for expressions
    int SQLType = 0;       // without the nullable bit (SQL_TEXT = 452 ...)
    int SubType = 0;       // blob sub-type; for text the character set in the low byte
    int Scale = 0;         // exact numerics: digits after the point, negative
    int Length = 0;        // bytes
    int CharSet = 0;       // text and text blobs: the character set id the bytes are in
    bool Nullable = false;
};

struct TParamValue {
    std::string Name;     // as written; unquoted names in upper case
    bool IsNull = true;
    int SQLType = kSqlTypeVarying;
    std::string Bytes;    // the value's bytes (text, or the blob's contents)
    bool Assigned = false;  // set by SetParamString/Null/Blob; ExecQuery refuses a marker without one
};

class TQuery : public TComponent {
public:
    explicit TQuery(TComponent* owner = nullptr);
    ~TQuery() override;  // closes an open result, frees the statement

    TDatabase* Database() const { return FDatabase; }
    void SetDatabase(TDatabase* database);
    TTransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TTransaction* transaction);

    const TLineList& SQL() const { return FSQL; }
    // Copies the lines and scans them for parameter markers (:NAME, ?NAME and
    // ? outside strings and comments); text classified as data definition is
    // taken unchanged. A ":" that no name follows raises EDbClientError
    // "Parameter name expected".
    void SetSQL(const TLineList& lines);
    void SetSQL(const std::string& text);

    int ParamCount() const { return static_cast<int>(FParams.size()); }
    TParamValue& Param(int index);             // by position, from 0
    TParamValue* FindParam(std::string_view name);  // case-insensitive; nullptr if none
    void SetParamString(int index, const std::string& value);
    void SetParamNull(int index);
    void SetParamBlob(int index, std::string bytes);  // SQL type BLOB (520)

    // Whether the current text is data definition (see IsDataDefinition).
    bool IsDDL() const { return FIsDDL; }

    // Prepares (when the text changed) and executes the statement in
    // Transaction. A statement that returns rows leaves its result open. A
    // parameter that no Set... call has given a value is refused before
    // anything is sent (EDbClientError naming it): it never runs as NULL.
    // The prepared handle is dropped as soon as the text changes or a text is
    // executed immediately, so it holds no objects in use (DROP after SELECT).
    void ExecQuery();
    // Executes `text` once in Transaction without preparing it and without
    // touching SQL or the parameters: for a statement that takes no
    // parameters and returns nothing (an EXECUTE BLOCK built by the caller).
    void ExecDirect(const std::string& text);
    bool Open() const { return FOpen; }  // a result set is open
    void Close();                        // closes an open result set

    // Reading an open result.
    bool Next();  // fetches the next row; false at the end
    int FieldCount() const;
    std::string FieldName(int index) const;
    bool FieldIsNull(int index) const;
    std::string FieldAsString(int index) const;  // blobs read whole, numbers as text

    // Column descriptions of the prepared statement (FieldCount of them).
    TFieldDesc FieldDesc(int index) const;
    // The value of a FLOAT or DOUBLE PRECISION column, unrounded.
    double FieldAsDouble(int index) const;
    // The raw integer of SMALLINT, INTEGER, BIGINT and exact numerics (its
    // scale is in FieldDesc).
    std::int64_t FieldAsInt64(int index) const;
    // Reads the blob of a blob column piece by piece; `onPiece` gets each
    // piece's bytes in order. Nothing is held beyond one piece.
    void ReadBlob(int index, const std::function<void(std::string_view)>& onPiece) const;

    // Prepares the current text in Transaction without executing it (the
    // server checks and plans it); statements that run without preparing are
    // prepared too.
    void PrepareOnly();
    // The plan of the prepared statement, as the server writes it; empty when
    // it has none (data definition, a statement executed without preparing).
    // `explained`: the detailed form (one access step a line).
    std::string Plan(bool explained = false) const;
    // Rows the last execution inserted, updated, deleted or selected, from the
    // server's record counts; -1 when the statement was not prepared.
    std::int64_t RowsAffected() const;
    // Whether the last prepared statement is a data-manipulation statement
    // (INSERT, UPDATE, DELETE, MERGE, EXECUTE PROCEDURE, SELECT).
    bool IsDML() const;
    // Always prepare, never use the one-trip execution: plans and record
    // counts are then available for every statement. Off by default.
    bool AlwaysPrepare() const { return FAlwaysPrepare; }
    void SetAlwaysPrepare(bool value) { FAlwaysPrepare = value; }

    // Executes the texts in order in Transaction (Firebird has no batch call
    // for immediate statements); the first failure raises the database error.
    void ExecuteBatch(const std::vector<std::string>& texts);

    // Data definition: after blanks and comments the first word is ALTER,
    // CREATE, COMMENT, DROP, DECLARE, GRANT, RECREATE or REVOKE, or the words
    // SET GENERATOR; texts beginning SELECT, MERGE, UPDATE, DELETE, INSERT or
    // EXECUTE never are.
    static bool IsDataDefinition(std::string_view text);
    // The parameter markers of `text` in order (names as reported) and the text
    // with every named marker replaced by "?".
    static std::vector<std::string> ScanParams(std::string_view text, std::string& sqlOut);
    // All of SetSQL's findings in one pass over the text: IsDataDefinition;
    // the markers and the sent text as ScanParams gives them (none, and the
    // text unchanged, for data definition); whether the statement may hand
    // back rows (first word SELECT, WITH or EXECUTE, or RETURNING in its
    // code); whether the text as written holds a q-string.
    struct TTextScan {
        bool DDL = false;
        bool MayReturnRows = false;
        bool QString = false;
        std::vector<std::string> Markers;
        std::string Sent;
    };
    static TTextScan ScanText(std::string_view text);

private:
    friend class TDatabase;
    friend class TTransaction;
    struct TStatement;  // prepared statement and its descriptor areas (Query.cpp)
    // Drops the statement handle (before its attachment goes); never throws.
    void FreeStatement();
    // Closes an open result, ignoring errors (its transaction is ending).
    void CloseQuietly();
    TDatabase* EffectiveDatabase() const;
    // The database, checked ready: attached, with an active transaction.
    TDatabase& DatabaseToExecute() const;
    void ExecuteImmediate(TDatabase& database, const std::string& text);
    void Prepare(TDatabase& database);
    void BindParams(TDatabase& database);
    std::string BlobText(int index) const;

    TDatabase* FDatabase = nullptr;
    TTransaction* FTransaction = nullptr;
    TLineList FSQL;
    std::string FPreparedText;  // the text sent to the server
    std::vector<TParamValue> FParams;
    std::vector<int> FMarkerParams;  // for each marker in order, its index in FParams
    bool FIsDDL = false;
    bool FImmediate = false;  // no parameters and no rows: execute without preparing
    bool FOpen = false;
    bool FAlwaysPrepare = false;
    std::unique_ptr<TStatement> FStatement;

protected:
    void Notification(TComponent* component, TOperation operation) override;
};
