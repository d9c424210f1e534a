/*
 * Decides whether one dialect-3 statement's only variable parts are plain literals and, if so,
 * splits it into a shape string and a list of literals. TTokenizer turns the text into tokens,
 * skipping blanks and comments. TLiteralParser walks those tokens by a small grammar for INSERT,
 * UPDATE, DELETE and EXECUTE PROCEDURE. As it goes, it copies keywords and names into the shape
 * through Take and writes kMark plus a TLiteral for each literal through Literal. Any token or
 * form the grammar does not know makes ParseLiteralStatement return false, so the statement keeps
 * the literal path.
 */
#include "scripter/LiteralStatement.h"

#include "base/SqlScanner.h"

namespace {

// No grammar rule accepts tkBad, so meeting one always ends the parse with false.
enum class TToken : std::uint8_t { tkEnd = 0, tkWord = 1, tkNumber = 2, tkQuotedName = 3, tkString = 4, tkPunct = 5, tkBad = 6 };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The tokens of a statement's code, comments and blanks skipped. Strings and
// quoted names come whole, with their quotes.
class TTokenizer {
public:
    explicit TTokenizer(std::string_view text) : FText(text) {}

    // Digits are tested before name characters, so a word never starts with a digit, and ".5" is
    // read as a number. Any other byte is a one-character punct token, so "||" arrives as two
    // tokens.
    TToken Next()
    {
        FPos = sqlscan::SkipBlanksAndComments(FText, FPos);
        FBegin = FPos;
        if (FPos >= FText.size()) return TToken::tkEnd;
        const char c = FText[FPos];
        if (c == '\'' || c == '"') return Quoted(c);
        if (IsDigit(c) || (c == '.' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) return Number();
        if (sqlscan::IsNameChar(c)) {
            while (FPos < FText.size() && sqlscan::IsNameChar(FText[FPos])) ++FPos;
            return TToken::tkWord;
        }
        ++FPos;
        return TToken::tkPunct;
    }

    std::string_view Text() const { return FText.substr(FBegin, FPos - FBegin); }
    // Only the token's characters are folded, so `upperWord` must already be in upper case.
    bool Is(std::string_view upperWord) const
    {
        const std::string_view t = Text();
        if (t.size() != upperWord.size()) return false;
        for (std::size_t k = 0; k < t.size(); ++k)
            if (sqlscan::Upper(t[k]) != upperWord[k]) return false;
        return true;
    }

private:
    // A string or quoted name as the one scanner reads it: a doubled quote
    // closes and reopens it; a q-string or an unclosed one is refused.
    TToken Quoted(char quote)
    {
        const char* s = FText.data();
        const std::size_t len = FText.size();
        TSqlLexState st;
        std::size_t p = FPos;
        // For 'it''s', the first pass stops after "it'". The next byte is the same quote, so the
        // loop reopens it and the token covers the whole text. A string still open at the end of
        // the text is refused.
        do {
            p = sqlscan::OpenAt(st, s, len, p);
            if (st.Lex == TSqlLex::lxQString) return TToken::tkBad;
            p = sqlscan::SkipInState(st, s, len, p);
            if (!st.InCode()) return TToken::tkBad;
        } while (p < len && s[p] == quote);
        FPos = p;
        return quote == '\'' ? TToken::tkString : TToken::tkQuotedName;
    }

    // digits [. digits] [E [+|-] digits]; a name character right after spoils it.
    TToken Number()
    {
        // "1.5e-3" is one number. "1e" is refused because its exponent has no digits. "12abc" and
        // "1.2.3" are refused rather than split into a number followed by something else.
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
    // For 'it''s', the inner text is it''s. The first found quote is appended and the one after it
    // is skipped, which gives it's.
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    out.clear();
    for (std::size_t from = 0;;) {
        const std::size_t quote = inner.find('\'', from);
        if (quote == std::string_view::npos) {
            out.append(inner.substr(from));
            return;
        }
        out.append(inner.substr(from, quote + 1 - from));
        from = quote + 2;
    }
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
    // Leading zeros are not counted even after the point. For "-0.050", scale is 3 and significant
    // is 2, giving lkExact with Scale 3 and Value "-0.050". A literal with an exponent becomes
    // lkApprox with no digit limit.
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
    if (exponent) {
        out.Kind = TLiteralKind::lkApprox;
    } else {
        if (significant > 18 || scale > 18) return false;
        out.Kind = point ? TLiteralKind::lkExact : TLiteralKind::lkInteger;
        out.Scale = scale;
    }
    out.Value.assign(sign);
    out.Value.append(digits);
    return true;
}

}  // namespace

bool IsClockWord(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && sqlscan::IsBlank(s[b])) ++b;
    while (e > b && sqlscan::IsBlank(s[e - 1])) --e;
    // 3 and 9 are the lengths of NOW and YESTERDAY, so `word` always has room for a candidate.
    if (e - b < 3 || e - b > 9) return false;
    char word[10] = {};
    for (std::size_t k = b; k < e; ++k) word[k - b] = sqlscan::Upper(s[k]);
    const std::string_view w(word, e - b);
    return w == "NOW" || w == "TODAY" || w == "TOMORROW" || w == "YESTERDAY";
}

namespace {

// The grammar over the tokens, writing the shape as it goes.
class TLiteralParser {
public:
    // The output is cleared first and the first token is read, so every rule starts with FToken on
    // the statement's first token.
    TLiteralParser(std::string_view text, TLiteralStatement& out) : FTok(text), FOut(out)
    {
        FOut.Shape.clear();
        FOut.Table.clear();
        FOut.RerunSafe = false;
        FOut.Values.clear();
        Advance();
    }

    bool Statement()
    {
        // The comma operator sets Verb before the rest is parsed, so Verb is set even when the
        // parse then fails.
        if (Word("INSERT")) return FOut.Verb = TLiteralVerb::lvInsert, Insert();
        if (Word("UPDATE")) return FOut.Verb = TLiteralVerb::lvUpdate, Update();
        if (Word("DELETE")) return FOut.Verb = TLiteralVerb::lvDelete, Delete();
        if (Word("EXECUTE")) return FOut.Verb = TLiteralVerb::lvExecute, Execute();
        return false;
    }

private:
    void Advance() { FToken = FTok.Next(); }
    // Takes the current token into the shape and moves on.
    void Take()
    {
        // Spacing rebuilds the shape whatever the blanks were. For example, "INSERT INTO T(A,B)"
        // becomes "INSERT INTO T (A, B)": no blank after "(", none before ")" or ",", and none
        // between the two bars of "||".
        const std::string_view t = FTok.Text();
        const char last = FOut.Shape.empty() ? '(' : FOut.Shape.back();
        const bool tight = last == '(' || t == ")" || t == "," || (last == '|' && t == "|");
        if (!FOut.Shape.empty() && !tight) FOut.Shape += ' ';
        FOut.Shape.append(t);
        Advance();
    }
    bool IsWord(std::string_view upper) const { return FToken == TToken::tkWord && FTok.Is(upper); }
    bool IsPunct(std::string_view p) const { return FToken == TToken::tkPunct && FTok.Text() == p; }
    bool Word(std::string_view upper)
    {
        if (!IsWord(upper)) return false;
        Take();
        return true;
    }
    bool Punct(std::string_view p)
    {
        if (!IsPunct(p)) return false;
        Take();
        return true;
    }
    bool AtEnd() const { return FToken == TToken::tkEnd; }

    // An unqualified name, plain or quoted; `stored` receives it as the
    // server stores it.
    bool Name(std::string* stored = nullptr)
    {
        // A quoted name keeps its case with doubled quotes made single; a plain name is stored in
        // upper case. A dot after the name means a qualified name, and returning false then fails
        // the statement.
        if (FToken != TToken::tkWord && FToken != TToken::tkQuotedName) return false;
        if (FToken == TToken::tkWord && !sqlscan::IsNameChar(FTok.Text()[0])) return false;
        if (stored) {
            const std::string_view t = FTok.Text();
            if (FToken == TToken::tkQuotedName) {
                for (std::size_t k = 1; k + 1 < t.size(); ++k) {
                    *stored += t[k];
                    if (t[k] == '"') ++k;
                }
            } else {
                for (char c : t) *stored += sqlscan::Upper(c);
            }
        }
        Take();
        return !IsPunct(".");
    }

    // A literal, written into the shape as a mark. `noStrings`: a string
    // spoils the statement. `nullAsWritten`: NULL stays in the shape as it
    // stands; it has no type of its own where it is not assigned (DATE +
    // NULL is refused; DATE + a NULL parameter would not be).
    bool Literal(bool noStrings = false, bool nullAsWritten = false)
    {
        // The sign is consumed with Advance rather than Take, so it stays out of the shape and
        // goes into the literal's Value. A sign not followed by a number is refused.
        if (noStrings && FToken == TToken::tkString) return false;
        if (nullAsWritten && IsWord("NULL")) {
            Take();
            return true;
        }
        TLiteral lit;
        std::string_view sign;
        if (IsPunct("-") || IsPunct("+")) {
            sign = FTok.Text();
            Advance();
            if (FToken != TToken::tkNumber) return false;
        }
        switch (FToken) {
        case TToken::tkNumber:
            if (!NumberLiteral(sign, FTok.Text(), lit)) return false;
            break;
        case TToken::tkString:
            lit.Kind = TLiteralKind::lkString;
            Unquote(FTok.Text(), lit.Value);
            if (lit.Value.size() > TLiteralStatement::kMaxStringBytes || IsClockWord(lit.Value)) return false;
            break;
        case TToken::tkWord:
            if (FTok.Is("NULL")) {
                lit.Kind = TLiteralKind::lkNull;
            } else if (FTok.Is("TRUE") || FTok.Is("FALSE")) {
                lit.Kind = TLiteralKind::lkBoolean;
                lit.Value = FTok.Is("TRUE") ? "TRUE" : "FALSE";
            } else {
                if (FTok.Is("DATE")) lit.Kind = TLiteralKind::lkDate;
                else if (FTok.Is("TIME")) lit.Kind = TLiteralKind::lkTime;
                else if (FTok.Is("TIMESTAMP")) lit.Kind = TLiteralKind::lkTimestamp;
                else return false;
                // The type word and its string together become a single mark. The tokenizer is
                // stepped directly, so FToken is set by hand to stay in step with it.
                if (FTok.Next() != TToken::tkString) return false;
                FToken = TToken::tkString;
                Unquote(FTok.Text(), lit.Value);
                if (!IsNumericDateText(lit.Value)) return false;
            }
            break;
        default:
            return false;
        }
        Advance();
        // For VALUES (1, 'a'), the shape gets "VALUES (" followed by kMark, ", " and kMark, then
        // ")" from Take.
        if (!FOut.Shape.empty() && FOut.Shape.back() != '(') FOut.Shape += ' ';
        FOut.Shape += TLiteralStatement::kMark;
        FOut.Values.push_back(std::move(lit));
        return true;
    }

    // VALUES item: a literal, NEXT VALUE FOR g, GEN_ID(g, n).
    bool InsertValue()
    {
        // Generator calls go into the shape as written and add no literal. Only the GEN_ID
        // increment has to be a number token.
        if (Word("NEXT")) return Word("VALUE") && Word("FOR") && Name();
        if (Word("GEN_ID")) {
            if (!Punct("(") || !Name() || !Punct(",")) return false;
            if (IsPunct("-") || IsPunct("+")) Take();
            if (FToken != TToken::tkNumber) return false;
            Take();
            return Punct(")");
        }
        return Literal();
    }

    bool Insert()
    {
        FOut.RerunSafe = true;
        if (!Word("INTO") || !Name(&FOut.Table)) return false;
        // -1 means there is no column list, so the count check below is skipped.
        int columns = -1;
        if (Punct("(")) {
            columns = 0;
            do {
                if (!Name()) return false;
                ++columns;
            } while (Punct(","));
            if (!Punct(")")) return false;
        }
        if (!Word("VALUES") || !Punct("(")) return false;
        int values = 0;
        do {
            if (!InsertValue()) return false;
            ++values;
        } while (Punct(","));
        return Punct(")") && AtEnd() && (columns < 0 || columns == values);
    }

    // column = literal {AND column = literal}
    bool Where()
    {
        do {
            // nullAsWritten keeps "c = NULL" as text in the shape rather than as a parameter.
            if (!Name() || !Punct("=") || !Literal(false, true)) return false;
        } while (Word("AND"));
        return true;
    }

    bool Update()
    {
        if (!Name(&FOut.Table) || !Word("SET")) return false;
        std::string column;
        do {
            column.clear();
            if (!Name(&column) || !Punct("=")) return false;
            // A word that cannot begin a literal is read as a column reference on the right of the
            // assignment.
            if (FToken == TToken::tkWord && !IsWord("NULL") && !IsWord("TRUE") && !IsWord("FALSE") &&
                !IsWord("DATE") && !IsWord("TIME") && !IsWord("TIMESTAMP")) {
                if (!Name()) return false;
                if (Punct("+") || Punct("-")) {
                    // After + - or ||, a string is refused and NULL stays as written.
                    if (!Literal(true, true)) return false;
                } else if (IsPunct("|")) {
                    Take();
                    if (!Punct("|") || !Literal(true, true)) return false;
                }
            } else if (!Literal()) {
                return false;
            } else if (FOut.Values.back().Kind == TLiteralKind::lkString) {
                // Only a string assigned straight to a column records that column. `column` was
                // cleared above, because Name appends to it.
                FOut.Values.back().Column = column;
            }
        } while (Punct(","));
        if (Word("WHERE") && !Where()) return false;
        return AtEnd();
    }

    // The table is not recorded here and RerunSafe stays false.
    bool Delete()
    {
        if (!Word("FROM") || !Name()) return false;
        if (Word("WHERE") && !Where()) return false;
        return AtEnd();
    }

    bool Execute()
    {
        FOut.RerunSafe = true;
        if (!Word("PROCEDURE") || !Name()) return false;
        if (AtEnd()) return true;
        const bool parenthesised = Punct("(");
        // "()" means the procedure has no inputs; without parentheses, the literals follow the
        // name directly.
        if (!(parenthesised && IsPunct(")"))) {
            do {
                if (!Literal()) return false;
            } while (Punct(","));
        }
        if (parenthesised && !Punct(")")) return false;
        return AtEnd();
    }

    TTokenizer FTok;
    TLiteralStatement& FOut;
    // FToken is the kind of the token FTok last read; FTok.Text() gives that token's text.
    TToken FToken = TToken::tkEnd;
};

}  // namespace

bool ParseLiteralStatement(std::string_view text, TLiteralStatement& out)
{
    // The mark would be taken for a literal's place (a quoted name or a
    // stray byte may hold it).
    if (text.find(TLiteralStatement::kMark) != std::string_view::npos) return false;
    // The constructor clears `out`, so after a false return it holds whatever was written before
    // the failure.
    TLiteralParser parser(text, out);
    return parser.Statement() && !out.Shape.empty();
}
