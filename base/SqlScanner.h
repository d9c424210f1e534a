#pragma once
// The one SQL scanner: every reader of SQL text (the script parser, the
// statement component's parameter and data-definition scan, fbscript's
// password masker, DESCRIBE) tells code from strings and comments here, with
// one character-class table and one state table.
//
// Character classes (one byte of flags per character code):
//
//   class       members                                   used for
//   blank       TAB LF CR space                           skipping between words
//   keydelim    blanks , - / ; ^                          what may follow a keyword
//   worddelim   blanks - / ;                              where a script word ends
//   textdelim   blanks ( , - / ;                          where a word's text ends
//   name        A-Z a-z 0-9 _ $                           unquoted names and keywords
//
// Lexical states and what moves between them (c = current character, n = the
// next one on the same line, p = the previous one):
//
//   state          on                                  goes to
//   Normal         "-" n "-"                           LineComment   (both characters eaten)
//   Normal         "/" n "*"                           BlockComment  (both eaten; that "*" never closes it)
//   Normal         "'" with p "q"/"Q" not after a      QString       (closing character: ")" "}" "]" ">"
//                  name character, n not blank                        for "(" "{" "[" "<", else n itself)
//   Normal         "'"                                 SingleQuoted
//   Normal         double quote                        DoubleQuoted
//   LineComment    LF, or the end of a line            Normal
//   BlockComment   "*" then "/" on the same line       Normal
//   SingleQuoted   "'"                                 Normal        ('it''s' closes and reopens: one string)
//   DoubleQuoted   double quote                        Normal
//   QString        the closing character then "'"      Normal
//
// Strings, quoted names, block comments and q-strings run across line ends;
// a closing pair split over two lines ("*" | "/") does not close.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

enum class TSqlLex : std::uint8_t {
    lxNormal = 0,
    lxBlockComment = 1,
    lxLineComment = 2,
    lxSingleQuoted = 3,
    lxDoubleQuoted = 4,
    lxQString = 5,
};

// Where a scan stands between two pieces of text (lines).
struct TSqlLexState {
    TSqlLex Lex = TSqlLex::lxNormal;
    char Close = 0;  // the closing character of a q-string
    bool InCode() const { return Lex == TSqlLex::lxNormal; }
};

namespace sqlscan {

enum : std::uint8_t { ccBlank = 1, ccKeyDelim = 2, ccWordDelim = 4, ccTextDelim = 8, ccName = 16 };

constexpr std::array<std::uint8_t, 256> MakeCharClasses()
{
    std::array<std::uint8_t, 256> t{};
    for (unsigned char c : {'\t', '\n', '\r', ' '}) t[c] = ccBlank | ccKeyDelim | ccWordDelim | ccTextDelim;
    for (unsigned char c : {',', '-', '/', ';', '^'}) t[c] |= ccKeyDelim;
    for (unsigned char c : {'-', '/', ';'}) t[c] |= ccWordDelim;
    for (unsigned char c : {'(', ',', '-', '/', ';'}) t[c] |= ccTextDelim;
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<unsigned>(c)] |= ccName;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<unsigned>(c)] |= ccName;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<unsigned>(c)] |= ccName;
    t['_'] |= ccName;
    t['$'] |= ccName;
    return t;
}
inline constexpr std::array<std::uint8_t, 256> CharClasses = MakeCharClasses();

inline bool Is(char c, std::uint8_t cls) { return (CharClasses[static_cast<unsigned char>(c)] & cls) != 0; }
inline bool IsBlank(char c) { return Is(c, ccBlank); }
inline bool IsNameChar(char c) { return Is(c, ccName); }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The closing character of a q-string opened with `open`.
inline char QStringClose(char open)
{
    switch (open) {
    case '(': return ')';
    case '{': return '}';
    case '[': return ']';
    case '<': return '>';
    default: return open;
    }
}

// In Normal state at `p` of `s` (length `len`): when a comment or string
// opens there, enters it and answers the position after its opening
// characters; otherwise answers `p` and the state stays Normal. `p` > 0 lets
// the character before `p` be looked at (the "q" of a q-string).
inline std::size_t OpenAt(TSqlLexState& st, const char* s, std::size_t len, std::size_t p)
{
    const char c = s[p];
    switch (c) {
    case '-':
        if (p + 1 < len && s[p + 1] == '-') {
            st.Lex = TSqlLex::lxLineComment;
            return p + 2;
        }
        return p;
    case '/':
        if (p + 1 < len && s[p + 1] == '*') {
            st.Lex = TSqlLex::lxBlockComment;
            return p + 2;
        }
        return p;
    case '\'':
        if (p > 0 && (s[p - 1] == 'q' || s[p - 1] == 'Q') && (p < 2 || !IsNameChar(s[p - 2])) && p + 1 < len &&
            !IsBlank(s[p + 1])) {
            st.Lex = TSqlLex::lxQString;
            st.Close = QStringClose(s[p + 1]);
            return p + 2;
        }
        st.Lex = TSqlLex::lxSingleQuoted;
        return p + 1;
    case '"':
        st.Lex = TSqlLex::lxDoubleQuoted;
        return p + 1;
    default:
        return p;
    }
}

// Outside Normal state from `p`: answers the position after the characters
// that end the state (the state is then Normal), or `len` when the text ends
// first (the state carries on; a line comment ends with the line: EndLine).
inline std::size_t SkipInState(TSqlLexState& st, const char* s, std::size_t len, std::size_t p)
{
    switch (st.Lex) {
    case TSqlLex::lxNormal:
        return p;
    case TSqlLex::lxLineComment: {
        const void* hit = p < len ? std::memchr(s + p, '\n', len - p) : nullptr;
        if (!hit) return len;
        st.Lex = TSqlLex::lxNormal;
        return static_cast<std::size_t>(static_cast<const char*>(hit) - s) + 1;
    }
    case TSqlLex::lxBlockComment:
        // "*" at or after p followed by "/": the opening "/*" is behind p.
        while (p + 1 < len) {
            const void* hit = std::memchr(s + p, '*', len - p - 1);
            if (!hit) break;
            const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(hit) - s);
            if (s[k + 1] == '/') {
                st.Lex = TSqlLex::lxNormal;
                return k + 2;
            }
            p = k + 1;
        }
        return len;
    case TSqlLex::lxSingleQuoted:
    case TSqlLex::lxDoubleQuoted: {
        const char quote = st.Lex == TSqlLex::lxSingleQuoted ? '\'' : '"';
        const void* hit = p < len ? std::memchr(s + p, quote, len - p) : nullptr;
        if (!hit) return len;
        st.Lex = TSqlLex::lxNormal;
        return static_cast<std::size_t>(static_cast<const char*>(hit) - s) + 1;
    }
    case TSqlLex::lxQString:
        while (p + 1 < len) {
            const void* hit = std::memchr(s + p, st.Close, len - p - 1);
            if (!hit) break;
            const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(hit) - s);
            if (s[k + 1] == '\'') {
                st.Lex = TSqlLex::lxNormal;
                st.Close = 0;
                return k + 2;
            }
            p = k + 1;
        }
        return len;
    }
    return len;
}

// At the end of a line: a line comment ends there.
inline void EndLine(TSqlLexState& st)
{
    if (st.Lex == TSqlLex::lxLineComment) st.Lex = TSqlLex::lxNormal;
}

// Calls onCode(i) for every position of `text` that is code (outside strings,
// quoted names and comments), carrying `st` in and out. onCode answers how
// many characters it took (0 means one), or npos to stop the scan.
template <typename F>
void ScanCode(std::string_view text, TSqlLexState& st, F onCode)
{
    const char* s = text.data();
    const std::size_t len = text.size();
    std::size_t i = 0;
    while (i < len) {
        if (!st.InCode()) {
            i = SkipInState(st, s, len, i);
            continue;
        }
        const std::size_t after = OpenAt(st, s, len, i);
        if (after != i) {
            i = after;
            continue;
        }
        const std::size_t took = onCode(i);
        if (took == std::string_view::npos) return;
        i += took ? took : 1;
    }
}

template <typename F>
void ScanCode(std::string_view text, F onCode)
{
    TSqlLexState st;
    ScanCode(text, st, onCode);
}

// Whether the upper-case `keyword` stands at 1-based `col` of `s`, followed by
// a keyword delimiter or the end of `s`; lower-case letters match their
// capitals. The character before `col` is not looked at.
bool KeywordAt(std::string_view keyword, std::string_view s, int col);

// Skips blanks and comments from `pos`.
std::size_t SkipBlanksAndComments(std::string_view text, std::size_t pos);
// The name-character word at `pos`, upper-cased; `pos` moves past it.
std::string NameWordAt(std::string_view text, std::size_t& pos);
// The first word after blanks and comments, upper-cased; `after` (if given)
// receives the position after it.
std::string FirstWord(std::string_view text, std::size_t* after = nullptr);
// Where `word` (upper case) first stands as a whole word in the code of
// `text`, ignoring case; npos when it does not.
std::size_t FindCodeWord(std::string_view text, std::string_view word);
// Whether a q-string stands in `text` (outside comments and other strings).
bool ContainsQString(std::string_view text);
// Whether `text` holds nothing but blanks and comments.
bool IsBlankOrComment(std::string_view text);

}  // namespace sqlscan
