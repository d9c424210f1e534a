#pragma once
// Printing the rows of an open result as they are fetched: aligned table,
// isql's list layout, CSV or JSON lines. Nothing is held beyond the row being
// printed; column widths come from the column descriptions.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class TQuery;
class TOutputSink;
struct TFieldDesc;

enum class TResultFormat : std::uint8_t { rfTable = 0, rfList = 1, rfCsv = 2, rfJson = 3 };

// "table", "list", "csv", "json"; false for anything else.
bool ParseResultFormat(std::string_view text, TResultFormat& format);

struct TPrintSettings {
    TResultFormat Format = TResultFormat::rfTable;
    bool Heading = true;
    std::map<std::string, int> Widths;  // SET WIDTH: column name (upper case) to characters
    // SET BLOB: which blobs show their contents in table, list and CSV.
    static constexpr int kBlobAll = -1;
    static constexpr int kBlobOff = -2;
    int BlobSubType = 1;
    std::int64_t RowCount = 0;  // SET ROWCOUNT: rows shown at most; 0 = all
};

// Text of a column value in the character set `charSet` (a Firebird id) as
// UTF-8. NONE takes text that already is UTF-8 as it is, other bytes as
// Windows-1252.
std::string TextToUtf8(std::string_view bytes, int charSet);
// Characters of UTF-8 text, for alignment.
std::size_t Utf8Length(std::string_view text);
std::string Base64(std::string_view bytes);
// Shortest text that reads back as the same value.
std::string FloatText(double value, bool single);

class TResultPrinter {
public:
    TResultPrinter(TOutputSink& sink, const TPrintSettings& settings);
    // Fetches every row of the query's open result (also those not shown),
    // printing them; returns the number fetched. A fetch error propagates.
    std::int64_t Print(TQuery& query);

    // Column width in characters of the table layout.
    static int DisplayWidth(const TFieldDesc& desc);
    // Called before each row is printed; may throw to stop the fetching.
    std::function<void()> OnRow;

private:
    std::string Value(TQuery& query, int index, const TFieldDesc& desc, bool forJson, bool& quoted);
    TOutputSink& FSink;
    const TPrintSettings& FSettings;
};
