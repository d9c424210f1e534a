/*
 * Recognises an INSERT INTO table, optional column list, VALUES statement whose values are all
 * constants, and breaks it into a TLiteralInsert: the insert head rebuilt from the tokens, the
 * table name as the server stores it, and one TLiteral per value. A small tokenizer walks the
 * statement's code, skipping blanks and comments through sqlscan and handing back words, numbers,
 * quoted names, strings and single punctuation characters. ParseLiteralInsert pulls tokens in
 * order and returns false at the first token outside this narrow form, leaving `out` partly
 * filled. Strings whose meaning the server's lexer could change, such as clock words or dates
 * written with names, are refused.
 */
#include "scripter/LiteralInsert.h"

#include "base/SqlScanner.h"

namespace {

// tkBad marks an unterminated quote or a malformed number; the parser refuses it like any
// unexpected token.
enum class TToken : std::uint8_t { tkEnd = 0, tkWord = 1, tkNumber = 2, tkQuotedName = 3, tkString = 4, tkPunct = 5, tkBad = 6 };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The tokens of a statement's code, comments and blanks skipped. Strings and
// quoted names come whole, with their quotes.
class TTokenizer {
public:
    explicit TTokenizer(std::string_view text) : FText(text) {}

    // Each call sets FBegin and FPos around the token just read, which Text and Is then look at.
    TToken Next()
    {
        FPos = sqlscan::SkipBlanksAndComments(FText, FPos);
        FBegin = FPos;
        if (FPos >= FText.size()) return TToken::tkEnd;
        const char c = FText[FPos];
        if (c == '\'' || c == '"') return Quoted(c);
        // A leading point counts as a number only when a digit follows, so ".5" is a number and a
        // lone "." is punctuation.
        if (IsDigit(c) || (c == '.' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) return Number();
        if (sqlscan::IsNameChar(c)) {
            while (FPos < FText.size() && sqlscan::IsNameChar(FText[FPos])) ++FPos;
            return TToken::tkWord;
        }
        // Any other character is a one-character punctuation token, so "<>" arrives as two tokens.
        ++FPos;
        return TToken::tkPunct;
    }

    std::string_view Text() const { return FText.substr(FBegin, FPos - FBegin); }
    // `upperWord` must already be in upper case; quoted tokens keep their quotes and so never
    // match a word.
    bool Is(std::string_view upperWord) const
    {
        const std::string_view t = Text();
        if (t.size() != upperWord.size()) return false;
        for (std::size_t k = 0; k < t.size(); ++k)
            if (sqlscan::Upper(t[k]) != upperWord[k]) return false;
        return true;
    }

private:
    TToken Quoted(char quote)
    {
        // A doubled quote is skipped as a pair, so 'it''s' ends only at its last quote.
        for (std::size_t p = FPos + 1; p < FText.size(); ++p) {
            if (FText[p] != quote) continue;
            if (p + 1 < FText.size() && FText[p + 1] == quote) {
                ++p;  // a doubled quote stands for itself
                continue;
            }
            FPos = p + 1;
            return quote == '\'' ? TToken::tkString : TToken::tkQuotedName;
        }
        // FPos is not advanced for an unterminated quote.
        return TToken::tkBad;
    }

    // digits [. digits] [E [+|-] digits]; a name character right after spoils it.
    TToken Number()
    {
        // For example "1.5e+3" is a number, while "1e", "12abc" and "1.2.3" are tkBad because of a
        // missing exponent digit or a name character or point right after.
        std::size_t p = FPos;
        while (p < FText.size() && IsDigit(FText[p])) ++p;
        if (p < FText.size() && FText[p] == '.') {
            ++p;
            while (p < FText.size() && IsDigit(FText[p])) ++p;
        }
        if (p < FText.size() && (FText[p] == 'e' || FText[p] == 'E')) {
            ++p;
            if (p < FText.size() && (FText[p] == '+' || FText[p] == '-')) ++p;
            const std::size_t digits = p;
            while (p < FText.size() && IsDigit(FText[p])) ++p;
            if (p == digits) return TToken::tkBad;
        }
        if (p < FText.size() && (sqlscan::IsNameChar(FText[p]) || FText[p] == '.')) return TToken::tkBad;
        FPos = p;
        return TToken::tkNumber;
    }

    std::string_view FText;
    std::size_t FPos = 0;
    std::size_t FBegin = 0;
};

// A quoted string's content, doubled quotes made single.
void Unquote(std::string_view quoted, std::string& out)
{
    // The caller passes a whole tkString token, so the first and last characters are the quotes.
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    out.clear();
    for (std::size_t from = 0;;) {
        const std::size_t quote = inner.find('\'', from);
        if (quote == std::string_view::npos) {
            out.append(inner.substr(from));
            return;
        }
        // Copies up to and including one quote and skips its twin: inner text it''s becomes it'
        // and then it's.
        out.append(inner.substr(from, quote + 1 - from));
        from = quote + 2;
    }
}

bool IsClockWord(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    // Only spaces are trimmed; 3 to 9 letters span NOW to YESTERDAY, and the 10-byte buffer holds
    // up to 9.
    if (e - b < 3 || e - b > 9) return false;
    char word[10] = {};
    for (std::size_t k = b; k < e; ++k) word[k - b] = sqlscan::Upper(s[k]);
    const std::string_view w(word, e - b);
    return w == "NOW" || w == "TODAY" || w == "TOMORROW" || w == "YESTERDAY";
}

// Digits, blanks and the separators of a numeric date or time, nothing else:
// a month name or a clock word is read differently by the server's lexer.
bool IsNumericDateText(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!IsDigit(c) && c != ' ' && c != '-' && c != '.' && c != ':' && c != '/') return false;
    return true;
}

// A number token (with its sign) as a literal; false when it has more digits
// than a 64-bit integer certainly holds.
bool NumberLiteral(std::string_view sign, std::string_view digits, TLiteral& out)
{
    // Example: "0.05" skips both leading zeros, counting scale 2 and 1 significant digit, and
    // becomes lkExact with Scale 2; "007" is lkInteger with 1 significant digit.
    bool point = false, exponent = false;
    int significant = 0, scale = 0;
    bool leading = true;
    for (char c : digits) {
        if (c == '.') {
            point = true;
            continue;
        }
        if (c == 'e' || c == 'E') {
            exponent = true;
            break;
        }
        if (point) ++scale;
        if (leading && c == '0') continue;
        leading = false;
        ++significant;
    }
    // An approximate number has no digit limit and keeps the Scale the caller set.
    if (exponent) {
        out.Kind = TLiteralKind::lkApprox;
    } else {
        // 18 digits always fit a signed 64-bit integer, whose largest value has 19.
        if (significant > 18 || scale > 18) return false;
        out.Kind = point ? TLiteralKind::lkExact : TLiteralKind::lkInteger;
        out.Scale = scale;
    }
    // Value keeps the number's text as written, with its sign in front.
    out.Value.assign(sign);
    out.Value.append(digits);
    return true;
}

}  // namespace

bool ParseLiteralInsert(std::string_view text, TLiteralInsert& out)
{
    TTokenizer tok(text);
    if (tok.Next() != TToken::tkWord || !tok.Is("INSERT")) return false;
    if (tok.Next() != TToken::tkWord || !tok.Is("INTO")) return false;
    const TToken table = tok.Next();
    if (table != TToken::tkWord && table != TToken::tkQuotedName) return false;
    out.Target.assign("INSERT INTO ");
    out.Target.append(tok.Text());
    out.Table.clear();
    // A quoted name loses its quotes and has doubled quotes collapsed, so "a""b" gives a"b; a
    // plain name is upper-cased.
    if (table == TToken::tkQuotedName) {
        const std::string_view quoted = tok.Text();
        for (std::size_t k = 1; k + 1 < quoted.size(); ++k) {
            out.Table += quoted[k];
            if (quoted[k] == '"') ++k;
        }
    } else {
        for (char c : tok.Text()) out.Table += sqlscan::Upper(c);
    }

    // -1 stands for no column list, 0 and up for the columns counted so far.
    int columns = -1;
    TToken t = tok.Next();
    if (t == TToken::tkPunct && tok.Text() == "(") {
        out.Target.append(" (");
        columns = 0;
        for (;;) {
            t = tok.Next();
            if (t != TToken::tkWord && t != TToken::tkQuotedName) return false;
            // The post-increment puts a separator before every column except the first.
            if (columns++) out.Target.append(", ");
            out.Target.append(tok.Text());
            t = tok.Next();
            if (t != TToken::tkPunct) return false;
            if (tok.Text() == ")") break;
            if (tok.Text() != ",") return false;
        }
        out.Target.append(")");
        t = tok.Next();
    }
    if (t != TToken::tkWord || !tok.Is("VALUES")) return false;
    if (tok.Next() != TToken::tkPunct || tok.Text() != "(") return false;

    out.Values.clear();
    for (;;) {
        // The entry is added before its value is parsed, so a refused statement can leave a
        // half-filled last entry.
        TLiteral& lit = out.Values.emplace_back();
        lit.Scale = 0;
        lit.Value.clear();
        t = tok.Next();
        std::string_view sign;
        // A sign is accepted only right before a number; "-" before a string or NULL refuses the
        // statement.
        if (t == TToken::tkPunct && (tok.Text() == "-" || tok.Text() == "+")) {
            sign = tok.Text();
            t = tok.Next();
            if (t != TToken::tkNumber) return false;
        }
        switch (t) {
        case TToken::tkNumber:
            if (!NumberLiteral(sign, tok.Text(), lit)) return false;
            break;
        case TToken::tkString:
            lit.Kind = TLiteralKind::lkString;
            Unquote(tok.Text(), lit.Value);
            // An over-long string or a clock word refuses the whole statement rather than being
            // stored.
            if (lit.Value.size() > TLiteralInsert::kMaxStringBytes || IsClockWord(lit.Value)) return false;
            break;
        case TToken::tkWord:
            if (tok.Is("NULL")) {
                lit.Kind = TLiteralKind::lkNull;
            } else if (tok.Is("TRUE") || tok.Is("FALSE")) {
                lit.Kind = TLiteralKind::lkBoolean;
                lit.Value = tok.Is("TRUE") ? "TRUE" : "FALSE";
            } else {
                if (tok.Is("DATE")) lit.Kind = TLiteralKind::lkDate;
                else if (tok.Is("TIME")) lit.Kind = TLiteralKind::lkTime;
                else if (tok.Is("TIMESTAMP")) lit.Kind = TLiteralKind::lkTimestamp;
                else return false;
                if (tok.Next() != TToken::tkString) return false;
                Unquote(tok.Text(), lit.Value);
                // Only digits, blanks and - . : / may appear in the quoted text of a DATE, TIME or
                // TIMESTAMP literal.
                if (!IsNumericDateText(lit.Value)) return false;
            }
            break;
        default:
            return false;
        }
        t = tok.Next();
        if (t != TToken::tkPunct) return false;
        if (tok.Text() == ")") break;
        if (tok.Text() != ",") return false;
    }
    // Anything after the closing parenthesis, even a semicolon or a RETURNING clause, refuses the
    // statement.
    if (tok.Next() != TToken::tkEnd) return false;
    // With a column list, the number of values must equal the number of columns.
    return columns < 0 || columns == static_cast<int>(out.Values.size());
}
