/*
 * Turns the columns of a query's open result into UTF-8 text and writes each fetched row to a sink
 * in table, list, CSV or JSON layout. Print reads the column descriptions once, derives widths,
 * the heading or unique JSON keys from them, and writes that before the first fetch. After that,
 * each row is formatted by Value column by column and written on its own. Helpers convert Firebird
 * character sets to UTF-8 and escape text for CSV and JSON. The settings are held by reference, so
 * SET commands take effect at the next Print.
 */
#include "cli/ResultPrinter.h"

#include "base/CodePage.h"
#include "base/Platform.h"
#include "cli/OutputSink.h"
#include "dbaccess/Query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// SQL type numbers of the client library (no ibase.h outside the access layer).
constexpr int kText = 452, kVarying = 448, kShort = 500, kLong = 496, kFloat = 482, kDouble = 480,
              kDFloat = 530, kTimestamp = 510, kBlob = 520, kArray = 540, kTime = 560, kDate = 570,
              kInt64 = 580, kBoolean = 32764;
// Character set ids.
constexpr int csNone = 0, csOctets = 1, csAscii = 2, csFss = 3, csUtf8 = 4, csLatin1 = 21, csWin1252 = 53;

// Limits a width derived from the column description; a SET WIDTH value is not limited by it.
constexpr int kWidthCap = 80;

// Numeric columns are right-aligned in the table layout, both heading and values.
bool IsNumeric(int type)
{
    return type == kShort || type == kLong || type == kInt64 || type == kFloat || type == kDouble || type == kDFloat;
}

// The lead byte gives the number of continuation bytes n. A stray continuation byte, C0, C1 and F5
// or above are refused, and so is a sequence that runs past the end. For "\xC3\xA9", n is 1 and
// the next byte is 10xxxxxx, so the text passes.
bool ValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        if (c < 0x80) n = 0;
        else if (c >= 0xC2 && c < 0xE0) n = 1;
        else if (c >= 0xE0 && c < 0xF0) n = 2;
        else if (c >= 0xF0 && c < 0xF5) n = 3;
        else return false;
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// Each byte becomes two upper-case digits, high nibble first: 0xAF gives "AF".
std::string Hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The largest byte count of one character, used to turn a byte length into characters; an unlisted
// set counts as one byte per character.
int BytesPerChar(int charSet)
{
    switch (charSet) {
    case csUtf8: return 4;
    case csFss: return 3;
    case 5: return 2;   // SJIS_0208
    case 6: return 3;   // EUCJ_0208
    case 44: return 2;  // KSC_5601
    case 56: return 2;  // BIG_5
    case 57: return 2;  // GB_2312
    case 67: return 2;  // GBK
    case 68: return 2;  // CP943C
    case 69: return 4;  // GB18030
    default: return 1;
    }
}

// Firebird's character sets (RDB$CHARACTER_SET_ID) that the system's own
// converter reads; the few this program converts itself are not here.
const TSystemCodePage* SystemCodePageOf(int charSet)
{
    struct TEntry {
        int CharSet;
        TSystemCodePage Page;
    };
    static const TEntry kPages[] = {
        {5, {932, "SHIFT_JIS"}},    {6, {20932, "EUC-JP"}},     {9, {737, "CP737"}},
        {10, {437, "CP437"}},       {11, {850, "CP850"}},       {12, {865, "CP865"}},
        {13, {860, "CP860"}},       {14, {863, "CP863"}},       {15, {775, "CP775"}},
        {16, {858, "CP858"}},       {17, {862, "CP862"}},       {18, {864, "CP864"}},
        {22, {28592, "ISO-8859-2"}}, {23, {28593, "ISO-8859-3"}}, {34, {28594, "ISO-8859-4"}},
        {35, {28595, "ISO-8859-5"}}, {36, {28596, "ISO-8859-6"}}, {37, {28597, "ISO-8859-7"}},
        {38, {28598, "ISO-8859-8"}}, {39, {28599, "ISO-8859-9"}}, {40, {28603, "ISO-8859-13"}},
        {44, {949, "CP949"}},       {45, {852, "CP852"}},       {46, {857, "CP857"}},
        {47, {861, "CP861"}},       {48, {866, "CP866"}},       {49, {869, "CP869"}},
        {51, {1250, "CP1250"}},     {52, {1251, "CP1251"}},     {54, {1253, "CP1253"}},
        {55, {1254, "CP1254"}},     {56, {950, "BIG5"}},        {57, {936, "GB2312"}},
        {58, {1255, "CP1255"}},     {59, {1256, "CP1256"}},     {60, {1257, "CP1257"}},
        {63, {20866, "KOI8-R"}},    {64, {21866, "KOI8-U"}},    {65, {1258, "CP1258"}},
        {66, {874, "TIS-620"}},     {67, {936, "GBK"}},         {68, {932, "CP932"}},
        {69, {54936, "GB18030"}},
    };
    // Linear search; the pointer returned points into the static table and stays valid. nullptr
    // sends TextToUtf8 on to its own fallback.
    for (const TEntry& e : kPages)
        if (e.CharSet == charSet) return &e.Page;
    return nullptr;
}

std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        const unsigned char b = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", b);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string CsvField(const std::string& value)
{
    // Quoted only when the value holds a comma, quote, CR or LF. Inner quotes are doubled, so a"b
    // gives "a""b".
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// `text` cut or padded to `width` characters.
std::string Fit(const std::string& text, size_t width, bool right, bool cut)
{
    // Width is counted in characters, not bytes. Cutting "Grüße" to 3 keeps "Grü", 4 bytes,
    // because the loop steps over continuation bytes. When not cut, a longer value comes back
    // whole and overflows its column.
    size_t chars = Utf8Length(text);
    std::string value = text;
    if (cut && chars > width) {
        size_t i = 0, n = 0;
        while (i < value.size() && n < width) {
            ++i;
            while (i < value.size() && (static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) ++i;
            ++n;
        }
        value.resize(i);
        chars = width;
    }
    // Right alignment puts the padding in front.
    if (chars >= width) return value;
    const std::string pad(width - chars, ' ');
    return right ? pad + value : value + pad;
}

}  // namespace

bool ParseResultFormat(std::string_view text, TResultFormat& format)
{
    // Case-sensitive; on false, format keeps its previous value.
    if (text == "table") format = TResultFormat::rfTable;
    else if (text == "list") format = TResultFormat::rfList;
    else if (text == "csv") format = TResultFormat::rfCsv;
    else if (text == "json") format = TResultFormat::rfJson;
    else return false;
    return true;
}

std::string TextToUtf8(std::string_view bytes, int charSet)
{
    switch (charSet) {
    case csUtf8:
    case csFss:
        return std::string(bytes);
    // Each byte of 0x80 or more becomes two bytes: 0xE9 gives 0xC3 0xA9.
    case csLatin1: {
        std::string out;
        out.reserve(bytes.size());
        for (char c : bytes) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                out += c;
            } else {
                out += static_cast<char>(0xC0 | (b >> 6));
                out += static_cast<char>(0x80 | (b & 0x3F));
            }
        }
        return out;
    }
    case csWin1252:
        return Cp1252ToUtf8(bytes);
    default: {
        std::string utf8;
        if (const TSystemCodePage* page = SystemCodePageOf(charSet))
            if (SystemCodePageToUtf8(bytes, *page, utf8)) return utf8;
        // NONE, ASCII and bytes the character set's converter refuses:
        // UTF-8 stays, other bytes are read as Windows-1252.
        if (ValidUtf8(bytes)) return std::string(bytes);
        return Cp1252ToUtf8(bytes);
    }
    }
}

std::size_t Utf8Length(std::string_view text)
{
    size_t n = 0;
    // Counts every byte that is not a 10xxxxxx continuation byte.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string Base64(std::string_view bytes)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Every three bytes give four characters. A remainder of one byte gives two characters and
    // "==", two bytes give three and "=": "M" becomes "TQ==".
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string FloatText(double value, bool single)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    // Tries 6 (single) or 15 significant digits and up to 17, keeping the first text that reads
    // back equal. A single is compared after both sides are cast to float, so 0.1f gives "0.1"
    // rather than its double digits. If no count matches, the 17-digit text stays in buf.
    for (int digits = single ? 6 : 15; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
        if (single ? static_cast<float>(std::strtod(buf, nullptr)) == static_cast<float>(value)
                   : std::strtod(buf, nullptr) == value)
            break;
    }
    return buf;
}

int TResultPrinter::DisplayWidth(const TFieldDesc& d)
{
    switch (d.SQLType) {
    case kText:
    case kVarying:
        // Octets are shown as hex, two characters per byte. Other text divides its byte length by
        // the set's bytes per character: a VARCHAR(10) in UTF8 has length 40 and gets 10.
        if (d.CharSet == csOctets) return d.Length * 2;
        return d.Length / BytesPerChar(d.CharSet);
    // A column with a negative scale gets one character more than its unscaled form.
    case kShort: return d.Scale < 0 ? 7 : 6;
    case kLong: return d.Scale < 0 ? 12 : 11;
    case kInt64: return d.Scale < 0 ? 21 : 20;
    case kFloat: return 14;
    case kDouble:
    case kDFloat: return 23;
    case kDate: return 10;
    case kTime: return 13;
    case kTimestamp: return 24;
    case kBoolean: return 7;
    case kBlob: return 17;
    case kArray: return 7;
    default: return 10;
    }
}

// Both references are held, so sink and settings must outlive the printer.
TResultPrinter::TResultPrinter(TOutputSink& sink, const TPrintSettings& settings) : FSink(sink), FSettings(settings) {}

// The value as text (UTF-8); for JSON as a JSON value (`quoted` unused then).
std::string TResultPrinter::Value(TQuery& query, int index, const TFieldDesc& d, bool forJson, bool& quoted)
{
    // Nothing sets quoted to true.
    quoted = false;
    // CSV skips null columns before calling, so "<null>" reaches only table and list.
    if (query.FieldIsNull(index)) return forJson ? "null" : "<null>";
    switch (d.SQLType) {
    case kText:
    case kVarying: {
        const std::string bytes = query.FieldAsString(index);
        if (d.CharSet == csOctets) return forJson ? JsonString(Base64(bytes)) : Hex(bytes);
        std::string text = TextToUtf8(bytes, d.CharSet);
        // CHAR(n) in a multi-byte set arrives padded to its bytes: n characters show.
        if (d.SQLType == kText && BytesPerChar(d.CharSet) > 1) {
            const size_t chars = static_cast<size_t>(d.Length / BytesPerChar(d.CharSet));
            size_t i = 0, n = 0;
            while (i < text.size() && n < chars) {
                ++i;
                while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
                ++n;
            }
            text.resize(i);
        }
        return forJson ? JsonString(text) : text;
    }
    case kShort:
    case kLong:
    case kInt64: {
        const std::string text = query.FieldAsString(index);
        // Whole numbers that a double holds exactly go out as JSON numbers;
        // BIGINT and exact numerics with a scale as strings, so that no reader
        // rounds them.
        if (forJson && (d.Scale != 0 || d.SQLType == kInt64)) return JsonString(text);
        return text;
    }
    case kFloat:
    case kDouble:
    case kDFloat: {
        const double v = query.FieldAsDouble(index);
        const std::string text = FloatText(v, d.SQLType == kFloat);
        // JSON has no NaN or Infinity, so these go out as strings.
        if (forJson && !std::isfinite(v)) return JsonString(text);
        return text;
    }
    case kDate:
    case kTime:
        return forJson ? JsonString(query.FieldAsString(index)) : query.FieldAsString(index);
    case kTimestamp: {
        std::string text = query.FieldAsString(index);
        if (!forJson) return text;
        const size_t space = text.find(' ');
        // Only the first space becomes 'T', joining date and time.
        if (space != std::string::npos) text[space] = 'T';
        return JsonString(text);
    }
    case kBoolean: {
        // Any text other than "TRUE" counts as false.
        const bool v = query.FieldAsString(index) == "TRUE";
        if (forJson) return v ? "true" : "false";
        if (FSettings.Format == TResultFormat::rfCsv) return v ? "TRUE" : "FALSE";
        return v ? "<true>" : "<false>";
    }
    case kBlob: {
        const bool text = d.SubType == 1;
        // JSON always reads the contents. The other layouts read them only under kBlobAll or when
        // the setting equals the blob's sub-type; otherwise a placeholder names the sub-type.
        // Sub-type 1 is converted as text, any other shown blob as hex or Base64.
        const bool show = forJson || FSettings.BlobSubType == TPrintSettings::kBlobAll ||
                          FSettings.BlobSubType == d.SubType;
        if (!show) return "<blob sub_type " + std::to_string(d.SubType) + ">";
        std::string bytes;
        // The whole blob is collected in memory before it is converted.
        query.ReadBlob(index, [&](std::string_view piece) { bytes.append(piece); });
        if (text) {
            const std::string utf8 = TextToUtf8(bytes, d.CharSet);
            return forJson ? JsonString(utf8) : utf8;
        }
        return forJson ? JsonString(Base64(bytes)) : Hex(bytes);
    }
    case kArray:
        return forJson ? JsonString("<array>") : "<array>";
    default:
        return forJson ? "null" : "<type " + std::to_string(d.SQLType) + ">";
    }
}

std::int64_t TResultPrinter::Print(TQuery& query)
{
    const int count = query.FieldCount();
    std::vector<TFieldDesc> descs;
    std::vector<std::string> names;  // UTF-8
    for (int i = 0; i < count; ++i) {
        descs.push_back(query.FieldDesc(i));
        // Column names are read as Windows-1252 and converted to UTF-8.
        names.push_back(Cp1252ToUtf8(descs.back().Name));
    }
    const TResultFormat format = FSettings.Format;
    std::vector<size_t> widths;
    std::vector<bool> cut;
    std::vector<std::string> jsonKeys;
    std::string out;

    if (format == TResultFormat::rfTable) {
        for (int i = 0; i < count; ++i) {
            // The SET WIDTH lookup uses the name from the description, not its converted form.
            const auto set = FSettings.Widths.find(descs[i].Name);
            int width = DisplayWidth(descs[i]);
            const bool given = set != FSettings.Widths.end();
            // A given width is used as it is, and values are then cut to it.
            if (given) width = set->second;
            else width = std::min(width, kWidthCap);
            // Without one, the width is the description's width capped at 80, widened to the name.
            // A nullable column gets at least 6, room for "<null>", and every column at least 1. A
            // nullable CHAR(2) in UTF8 named X gets 8/4 = 2, then 2 for the name, then 6.
            if (!given) width = std::max<int>(width, static_cast<int>(Utf8Length(names[i])));
            if (descs[i].Nullable && !given) width = std::max(width, 6);
            widths.push_back(static_cast<size_t>(std::max(width, 1)));
            cut.push_back(given);
        }
        if (FSettings.Heading) {
            // The heading starts with a blank line. Names are always cut to the width, and the
            // rule has one '=' per column character, each column followed by a space.
            out += '\n';
            std::string rule;
            for (int i = 0; i < count; ++i) {
                out += Fit(names[i], widths[i], IsNumeric(descs[i].SQLType), true);
                out += ' ';
                rule.append(widths[i], '=');
                rule += ' ';
            }
            out += '\n';
            out += rule;
            out += '\n';
        }
    } else if (format == TResultFormat::rfCsv && FSettings.Heading) {
        for (int i = 0; i < count; ++i) {
            if (i) out += ',';
            out += CsvField(names[i]);
        }
        out += "\r\n";
    } else if (format == TResultFormat::rfJson) {
        // Keys stay unique: a second "CONSTANT" becomes "CONSTANT_2".
        for (int i = 0; i < count; ++i) {
            std::string key = names[i];
            int n = 1;
            while (std::find(jsonKeys.begin(), jsonKeys.end(), key) != jsonKeys.end())
                key = names[i] + "_" + std::to_string(++n);
            jsonKeys.push_back(key);
        }
        // Keys are quoted and escaped once, after the duplicates are resolved, and then reused for
        // every row.
        for (std::string& key : jsonKeys) key = JsonString(key);
    }
    // Written before the first fetch, so a result with no rows still shows its heading; an empty
    // string writes nothing.
    FSink.Write(out);

    std::int64_t rows = 0;
    bool quoted = false;
    while (query.Next()) {
        // Rows are counted and OnRow is called before the row limit is checked. With RowCount 10,
        // rows 11 and later are fetched and counted but not written, and OnRow can still stop the
        // fetch by throwing.
        ++rows;
        if (OnRow) OnRow();
        if (FSettings.RowCount > 0 && rows > FSettings.RowCount) continue;  // fetched, not shown
        out.clear();
        switch (format) {
        case TResultFormat::rfTable:
            for (int i = 0; i < count; ++i) {
                // Values are cut only where SET WIDTH gave the width; otherwise a longer value
                // overflows its column.
                out += Fit(Value(query, i, descs[i], false, quoted), widths[i], IsNumeric(descs[i].SQLType), cut[i]);
                out += ' ';
            }
            out += '\n';
            break;
        case TResultFormat::rfList:
            out += '\n';
            for (int i = 0; i < count; ++i) {
                // In the list layout a name is padded to 31 characters but never cut.
                out += Fit(names[i], 31, false, false);
                out += ' ';
                out += Value(query, i, descs[i], false, quoted);
                out += '\n';
            }
            break;
        case TResultFormat::rfCsv:
            for (int i = 0; i < count; ++i) {
                if (i) out += ',';
                // A null column leaves an empty field between the commas.
                if (!query.FieldIsNull(i)) out += CsvField(Value(query, i, descs[i], false, quoted));
            }
            out += "\r\n";
            break;
        case TResultFormat::rfJson:
            out += '{';
            for (int i = 0; i < count; ++i) {
                if (i) out += ',';
                // Each row becomes one JSON object on a line of its own.
                out += jsonKeys[static_cast<size_t>(i)];
                out += ':';
                out += Value(query, i, descs[i], true, quoted);
            }
            out += "}\n";
            break;
        }
        FSink.Write(out);
    }
    // Table and list end with a blank line, CSV and JSON do not.
    if (format == TResultFormat::rfTable || format == TResultFormat::rfList) FSink.Write("\n");
    FSink.Flush();
    // The count includes rows fetched but not shown.
    return rows;
}
