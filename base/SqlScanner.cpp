/*
 * Helpers built on the header's OpenAt and SkipInState state machine: keyword and word matching,
 * skipping blanks and comments, and whole-word search. Each one starts a fresh TSqlLexState at the
 * start of the text, so none carries state across calls. Names are compared upper-cased; only
 * ASCII letters fold.
 */
#include "base/SqlScanner.h"

namespace sqlscan {

bool KeywordAt(std::string_view keyword, std::string_view s, int col)
{
    // col is 1-based, so col 1 is s[0].
    if (col < 1 || static_cast<std::size_t>(col) > s.size()) return false;
    const std::size_t start = static_cast<std::size_t>(col) - 1;
    const std::size_t n = keyword.size();
    if (n > s.size() - start) return false;
    for (std::size_t k = 0; k < n; ++k) {
        const char want = keyword[k];
        const char have = s[start + k];
        // Only letters fold: ";" must not match "[" nor "^" match "~".
        if (have != want && !(want >= 'A' && want <= 'Z' && have == want + 32)) return false;
    }
    // "SET" at col 1 of "set x" matches, because a blank follows it, while in "settle" the
    // following "t" is not a keyword delimiter.
    if (start + n >= s.size()) return true;
    return Is(s[start + n], ccKeyDelim);
}

std::size_t SkipBlanksAndComments(std::string_view text, std::size_t pos)
{
    TSqlLexState st;
    while (pos < text.size()) {
        // An unclosed block comment runs to the end, so the result is the size of the text.
        if (!st.InCode()) {
            pos = SkipInState(st, text.data(), text.size(), pos);
            continue;
        }
        if (IsBlank(text[pos])) {
            ++pos;
            continue;
        }
        const std::size_t after = OpenAt(st, text.data(), text.size(), pos);
        if (after == pos || (st.Lex != TSqlLex::lxLineComment && st.Lex != TSqlLex::lxBlockComment)) {
            // The state is reset and the loop stops at the quote, so the answer is the position of
            // the string's opening character.
            st = TSqlLexState{};  // a string is code: it stays where it starts
            break;
        }
        pos = after;
    }
    return pos;
}

std::string NameWordAt(std::string_view text, std::size_t& pos)
{
    std::string word;
    while (pos < text.size() && IsNameChar(text[pos])) word += Upper(text[pos++]);
    return word;
}

std::string FirstWord(std::string_view text, std::size_t* after)
{
    std::size_t pos = SkipBlanksAndComments(text, 0);
    std::string word = NameWordAt(text, pos);
    if (after) *after = pos;
    return word;
}

std::size_t FindCodeWord(std::string_view text, std::string_view word)
{
    std::size_t found = std::string_view::npos;
    ScanCode(text, [&](std::size_t i) -> std::size_t {
        // Only the first character of a word is tested: 0 steps one character on, and the word's
        // length skips the rest of it. In "XSELECT select", SELECT is found at 8.
        if (!IsNameChar(text[i]) || (i > 0 && IsNameChar(text[i - 1]))) return 0;
        std::size_t end = i;
        if (NameWordAt(text, end) == word) {
            found = i;
            return std::string_view::npos;
        }
        return end - i;
    });
    return found;
}

bool ContainsQString(std::string_view text)
{
    TSqlLexState st;
    const char* s = text.data();
    const std::size_t len = text.size();
    std::size_t i = 0;
    while (i < len) {
        if (!st.InCode()) {
            i = SkipInState(st, s, len, i);
            continue;
        }
        const std::size_t after = OpenAt(st, s, len, i);
        if (st.Lex == TSqlLex::lxQString) return true;
        // When nothing opens at i, the scan steps one character on.
        i = after != i ? after : i + 1;
    }
    return false;
}

bool IsBlankOrComment(std::string_view text)
{
    return SkipBlanksAndComments(text, 0) >= text.size();
}

}  // namespace sqlscan
