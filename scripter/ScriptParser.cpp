// The script scan and the statement classifier.
//
// The scan is one pass over the characters with a handful of state:
//   InStatement   between statements / inside one
//   lexical state that of the shared SQL scanner (base/SqlScanner.h): Normal,
//                 comments, quoted strings and names, q-strings; carried across lines
//   SetTermState  None, AfterSet (statement began with SET), AfterTerm (TERM seen in it)
// Between statements blanks, "," ";" "^" and comments are passed over; any other
// character begins a statement (a lone "-" or "/" one that is malformed).
// Inside a statement, in Normal state, only a few bytes matter: "/" (comment
// start), quotes, "-" (line comment), "T"/"t" after SET (TERM) and the first
// byte of the current terminator. A 256-entry action table per SetTermState
// marks them, so the common case is a tight loop over "nothing to do" bytes;
// strings and comments are skipped by the shared scanner with memchr. Words are
// looked at only when a terminator is accepted: the classifier walks them with
// NextToken.
//
// Deliberate differences from the naive rules, each to avoid a wrong result:
// - KeywordAt folds case only for letters: otherwise ";" would also match "["
//   and "^" "~", ending statements in the middle of the text. It compares the
//   whole keyword, however long.
// - A line longer than a 16-bit column can address is refused before the scan
//   with an Exception naming it, instead of wrapping positions.
// - The "*" of a comment's own "/*" never closes it, so "/*/" opens a comment.
// - A terminator in column 1 after empty lines ends the statement at the last
//   character of the nearest non-empty line, never at (0, empty line), which
//   would read as "end not found" and run the statement to the end of the script.
// - Firebird's q-strings (q'{...}') are strings: a terminator inside one ends
//   nothing.
// - A new terminator is one non-empty word: SET TERM with nothing before the
//   current terminator, or with a second word, fails the parse with an
//   EScriptSyntaxError naming the line (it used to leave an empty terminator,
//   or swallow the next statement).

#include "scripter/ScriptParser.h"

#include <optional>

#include "base/Exception.h"
#include "base/SqlScanner.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using sqlscan::ccBlank;
using sqlscan::ccKeyDelim;
using sqlscan::ccTextDelim;
using sqlscan::ccWordDelim;
using sqlscan::Is;
using sqlscan::Upper;

inline bool IsQuote(char c) { return c == '\'' || c == '"'; }

enum class TSetTermState : std::uint8_t { tsNone = 0, tsAfterSet = 1, tsAfterTerm = 2 };

// What a byte does inside a statement in Normal state.
enum : std::uint8_t { aNone = 0, aSlash, aDoubleQuote, aSingleQuote, aDash, aLetterT, aTerm };

using TActionTable = std::array<std::uint8_t, 256>;

bool IsSpecial(unsigned char c) { return c == '/' || c == '"' || c == '\'' || c == '-' || c == 'T' || c == 't'; }

struct TBaseActions {
    TActionTable Plain{};    // comment starts and quotes
    TActionTable Collect{};  // after TERM: every ordinary byte may join the new terminator
    TBaseActions()
    {
        Plain['/'] = aSlash;
        Plain['"'] = aDoubleQuote;
        Plain['\''] = aSingleQuote;
        Plain['-'] = aDash;
        Collect = Plain;
        for (int c = 0; c < 256; ++c)
            if (!IsSpecial(static_cast<unsigned char>(c))) Collect[c] = aTerm;
    }
};

// One table per SetTermState for the current terminator.
void BuildActions(const std::string& terminator, std::array<TActionTable, 3>& tables)
{
    static const TBaseActions base;
    TActionTable& plain = tables[0];
    plain = base.Plain;
    if (terminator.empty()) {
        // Every keyword delimiter that is not a comment start ends a statement.
        for (unsigned char c : {'\t', '\n', '\r', ' ', ',', ';', '^'}) plain[c] = aTerm;
    } else {
        const auto first = static_cast<unsigned char>(terminator[0]);
        if (!IsSpecial(first)) {
            plain[first] = aTerm;
            if (first >= 'A' && first <= 'Z') plain[first + 32] = aTerm;
        }
    }
    // After SET: the first word decides whether this is a SET TERM.
    tables[1] = plain;
    for (int c = 0; c < 256; ++c)
        if (sqlscan::IsNameChar(static_cast<char>(c))) tables[1][c] = aLetterT;
    tables[2] = base.Collect;
}

// A q-string (q'{...}') at 0-based `at` of `s`: the 1-based column after its
// closing quote, or the line's length when it does not close on this line;
// 0 when no q-string starts there.
std::size_t QStringEnd(std::string_view s, std::size_t at)
{
    if (at + 2 >= s.size() || (s[at] != 'q' && s[at] != 'Q') || s[at + 1] != '\'') return 0;
    TSqlLexState st;
    const std::size_t after = sqlscan::OpenAt(st, s.data(), s.size(), at + 1);
    if (st.Lex != TSqlLex::lxQString) return 0;
    const std::size_t end = sqlscan::SkipInState(st, s.data(), s.size(), after);
    return st.InCode() ? end + 1 : s.size();
}

TTextPos Pos(std::size_t col, std::int32_t line)
{
    TTextPos p;
    p.Col = static_cast<std::uint16_t>(col);
    p.Line = line;
    return p;
}

// Where a body walk resumes: the terminator's first character, EndPos.Col + 1.
// At the 16-bit limit EndPos is the line's last character, from which
// NextToken moves on to the next line just the same.
TTextPos ResumeAfter(TTextPos end)
{
    if (end.Col < TScriptParser::MaxLineLength) ++end.Col;
    return end;
}

bool IsBodyKind(const TStatementDesc& d)
{
    return (d.ObjectKind == TObjectKind::okProcedure || d.ObjectKind == TObjectKind::okTrigger ||
            d.ObjectKind == TObjectKind::okBlock) &&
           d.Kind != TStatementKind::skDrop;
}

// One slot more: the vector's capacity grows geometrically by itself, and
// slots made ahead would be built and destroyed again by every parse that
// carries on over a few more lines (the file run, --list).
void GrowMap(TScriptMap& map)
{
    map.resize(map.size() + 1);
}

// The tables of the last terminator asked for, kept: a parse that carries on
// over a few more lines would otherwise build them at every call.
const std::array<TActionTable, 3>& ActionsFor(const std::string& terminator)
{
    static thread_local std::string cachedTerminator;
    static thread_local std::array<TActionTable, 3> cached{};
    static thread_local bool built = false;
    if (!built || cachedTerminator != terminator) {
        BuildActions(terminator, cached);
        cachedTerminator = terminator;
        built = true;
    }
    return cached;
}

}  // namespace

EScriptSyntaxError ShiftedSyntaxError(const EScriptSyntaxError& error, std::int32_t linesBefore)
{
    if (linesBefore <= 0 || error.Line <= 0) return error;
    std::string message = error.Message();
    const std::string said = "Line " + std::to_string(error.Line) + ":";
    if (message.compare(0, said.size(), said) == 0)
        message = "Line " + std::to_string(error.Line + linesBefore) + ":" + message.substr(said.size());
    return EScriptSyntaxError(message, error.Line + linesBefore);
}

bool TScriptParser::KeywordAt(std::string_view keyword, std::string_view s, int col)
{
    return sqlscan::KeywordAt(keyword, s, col);
}

void TScriptParser::ParseScript(const TLineList& lines, std::string& terminator, TScriptMap& map, bool closeLast)
{
    ParseScript(lines, terminator, map, closeLast, nullptr);
}

void TScriptParser::ParseScript(const TLineList& lines, std::string& terminator, TScriptMap& map, bool closeLast,
                                TParseResume* resume)
{
    const TLineList& L = lines;
    const int lineCount = L.Count();
    const bool resuming = resume && resume->Valid && resume->Terminator == terminator &&
                          resume->NextLine <= lineCount && resume->Count <= map.size();
    if (resume) resume->Valid = false;
    const int firstLine = resuming ? resume->NextLine : 0;

    FScriptLines = &lines;
    if (resuming) {
        FBlockPending = resume->BlockPending;
        FBlockBeginSeen = resume->BlockBeginSeen;
        FBlockDepth = resume->BlockDepth;
        FBlockResumePos = resume->BlockResumePos;
    } else {
        FCurrentDatabase.clear();
        FBlockPending = false;
        FBlockBeginSeen = false;
        FBlockDepth = 0;
        FBlockResumePos = TTextPos{};
    }

    // Checked before scanning: positions in such a line would wrap, and a
    // half-built map of a script that cannot be run helps nobody.
    for (int i = firstLine; i < lineCount; ++i) {
        if (L.At(i).size() > MaxLineLength) {
            map.clear();
            throw Exception("Line " + std::to_string(i + 1) + " is " + std::to_string(L.At(i).size()) +
                            " characters long; lines of at most " + std::to_string(MaxLineLength) +
                            " characters are supported");
        }
    }

    // A map that is already larger keeps its slots: they are overwritten from
    // the first on and the rest is trimmed at the end.
    if (!resuming) map.resize(std::max({map.size(), std::size_t{3}, static_cast<std::size_t>(lineCount) / 16}));
    std::size_t count = 0;

    bool inStatement = false;
    TSqlLexState lex;
    TSetTermState setTerm = TSetTermState::tsNone;
    std::string newTerminator;
    bool complete = true;
    // After TERM: a blank (or the line's end) has ended the collected word,
    // and whether a second word followed it.
    bool termWordEnded = false;
    bool termExtraWord = false;
    if (resuming) {
        count = resume->Count;
        inStatement = resume->InStatement;
        lex = resume->Lex;
        setTerm = static_cast<TSetTermState>(resume->SetTerm);
        newTerminator = resume->NewTerminator;
        termWordEnded = resume->TermWordEnded;
        termExtraWord = resume->TermExtraWord;
    }

    // Read from the cache in place: a parse that carries on over a few more
    // lines (the file run, --list) must not copy the tables at every call.
    const std::array<TActionTable, 3>* actions = &ActionsFor(terminator);

    FClosedAtEnd = false;
    auto finish = [&]() {
        map.resize(count);
        FBlockPending = false;
        if (closeLast && !map.empty() && map.back().EndPos.Col == 0 && lineCount > 0) {
            FClosedAtEnd = true;
            TStatementDesc& last = map.back();
            last.EndPos = Pos(L.At(lineCount - 1).size(), lineCount - 1);
            // A malformed statement keeps its kind, as it does at a terminator.
            if (last.Kind != TStatementKind::skMalformed) ClassifyStatement(last, false);
        }
    };

    try {
        for (int i = firstLine; i < lineCount; ++i) {
            const std::string_view line = L.At(i);
            const std::size_t len = line.size();
            if (len == 0) continue;
            const auto* d = reinterpret_cast<const unsigned char*>(line.data());
            const std::string_view sv(line);
            std::size_t p = 0;  // 0-based: column p + 1
            const char* c = line.data();
            while (p < len) {
                // Comments and strings, inside a statement or between two.
                if (!lex.InCode()) {
                    p = sqlscan::SkipInState(lex, c, len, p);
                    continue;
                }

                if (!inStatement) {
                    TStatementKind kind = TStatementKind::skUnknown;
                    switch (d[p]) {
                    case ' ': case '\t': case '\r': case '\n': case ',': case ';': case '^':
                        ++p;
                        continue;
                    case '-':
                        if (p + 1 < len && d[p + 1] == '-') {
                            p = len;
                            continue;
                        }
                        kind = TStatementKind::skMalformed;
                        break;
                    case '/':
                        if (p + 1 < len && d[p + 1] == '*') {
                            p = sqlscan::OpenAt(lex, c, len, p);
                            continue;
                        }
                        kind = TStatementKind::skMalformed;
                        break;
                    case 'S': case 's':
                        if (KeywordAt("SET", sv, static_cast<int>(p + 1))) {
                            kind = TStatementKind::skSet;
                            setTerm = TSetTermState::tsAfterSet;
                        }
                        break;
                    default:
                        break;
                    }
                    const std::size_t width = kind == TStatementKind::skSet ? 3 : 1;  // SET is passed whole
                    ++count;
                    if (count > map.size()) GrowMap(map);
                    TStatementDesc& desc = map[count - 1];
                    desc.StartPos = Pos(p + 1, i);
                    desc.EndPos = TTextPos{};
                    desc.Kind = kind;
                    desc.ObjectKind = TObjectKind::okNone;
                    desc.ObjectName.clear();
                    inStatement = true;
                    p += width;
                    continue;
                }

                // Normal state inside a statement.
                const TActionTable& act = (*actions)[static_cast<int>(setTerm)];
                while (p < len && act[d[p]] == aNone) ++p;
                if (p >= len) break;
                switch (act[d[p]]) {
                case aSlash:
                case aDoubleQuote:
                case aSingleQuote:
                case aDash: {
                    const std::size_t after = sqlscan::OpenAt(lex, c, len, p);
                    if (setTerm == TSetTermState::tsAfterTerm && !newTerminator.empty()) termWordEnded = true;
                    p = after != p ? after : p + 1;
                    break;
                }
                case aLetterT:
                    // The first word after SET: TERM makes a SET TERM; any
                    // other word (SET GENERATOR TERM ...) a plain SET, whose
                    // character is then looked at again as an ordinary one.
                    if (KeywordAt("TERM", sv, static_cast<int>(p + 1))) {
                        setTerm = TSetTermState::tsAfterTerm;
                        // The delimiter after TERM may itself begin the new
                        // terminator (SET TERM^ ;); a blank is passed over anyway.
                        p += 4;
                    } else {
                        setTerm = TSetTermState::tsNone;
                    }
                    break;
                case aTerm: {
                    const bool atTerminator = KeywordAt(terminator, sv, static_cast<int>(p + 1));
                    if (setTerm == TSetTermState::tsAfterTerm && !atTerminator) {
                        if (Is(line[p], ccBlank)) {
                            if (!newTerminator.empty()) termWordEnded = true;
                        } else {
                            if (termWordEnded) termExtraWord = true;
                            newTerminator += line[p];
                        }
                    }
                    if (!atTerminator) {
                        ++p;
                        break;
                    }
                    // An empty terminator has no characters: its delimiter,
                    // a blank or one of , ; ^, does nothing between statements.
                    const std::size_t skip = std::max<std::size_t>(1, terminator.size());
                    if (setTerm == TSetTermState::tsAfterTerm) {
                        if (newTerminator.empty() || termExtraWord) {
                            const std::string at = "Line " + std::to_string(i + 1) + ": ";
                            count = std::max<std::size_t>(count, 1) - 1;  // the SET TERM is no statement
                            throw EScriptSyntaxError(
                                newTerminator.empty()
                                    ? at + "SET TERM needs a new terminator before the current one (\"" + terminator +
                                          "\")"
                                    : at + "SET TERM takes one word as the new terminator, not \"" + newTerminator +
                                          "\" written as several",
                                i + 1);
                        }
                        terminator = newTerminator;
                        newTerminator.clear();
                        termWordEnded = false;
                        termExtraWord = false;
                        setTerm = TSetTermState::tsNone;
                        --count;
                        inStatement = false;
                        actions = &ActionsFor(terminator);
                    } else {
                        setTerm = TSetTermState::tsNone;
                        TStatementDesc& desc = map[count - 1];
                        if (p > 0) {
                            desc.EndPos = Pos(p, i);
                        } else {
                            // The statement began on an earlier line, so a
                            // non-empty one lies between it and the terminator.
                            int j = i - 1;
                            while (j > desc.StartPos.Line && L.At(j).empty()) --j;
                            desc.EndPos = Pos(L.At(j).size(), j);
                        }
                        if (desc.Kind == TStatementKind::skMalformed) {
                            inStatement = false;
                        } else {
                            complete = ClassifyStatement(desc, terminator == ";");
                            if (complete)
                                inStatement = false;
                            else
                                desc.EndPos.Col = 0;
                        }
                    }
                    p += skip;
                    break;
                }
                default:
                    ++p;
                    break;
                }
            }
            sqlscan::EndLine(lex);
            if (setTerm == TSetTermState::tsAfterTerm && !newTerminator.empty()) termWordEnded = true;
        }
        if (resume) {
            resume->NextLine = lineCount;
            resume->Count = count;
            resume->Terminator = terminator;
            resume->InStatement = inStatement;
            resume->Lex = lex;
            resume->SetTerm = static_cast<std::uint8_t>(setTerm);
            resume->NewTerminator = newTerminator;
            resume->TermWordEnded = termWordEnded;
            resume->TermExtraWord = termExtraWord;
            resume->BlockPending = FBlockPending;
            resume->BlockBeginSeen = FBlockBeginSeen;
            resume->BlockDepth = FBlockDepth;
            resume->BlockResumePos = FBlockResumePos;
            resume->Valid = true;
        }
    } catch (...) {
        try {
            finish();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    finish();
}

std::optional<std::string_view> TScriptParser::LineAt(TTextPos pos) const
{
    if (!FScriptLines || pos.Line < 0 || pos.Line >= FScriptLines->Count()) return std::nullopt;
    return FScriptLines->At(static_cast<std::size_t>(pos.Line));
}

bool TScriptParser::KeywordAtPos(std::string_view keyword, TTextPos pos) const
{
    const std::optional<std::string_view> line = LineAt(pos);
    return line && KeywordAt(keyword, *line, pos.Col);
}

TTextPos TScriptParser::NextToken(TTextPos from, TTextPos limit) const
{
    const std::optional<std::string_view> first = LineAt(from);
    if (!first || from.Col == 0 || limit.Line < 0) return TTextPos{};
    const TLineList& L = *FScriptLines;

    // A limit past the lines (a stale map) is taken as the end of the lines.
    std::int32_t lastLine = limit.Line;
    std::size_t lastCol = limit.Col;
    if (lastLine >= static_cast<std::int32_t>(L.Count())) {
        lastLine = static_cast<std::int32_t>(L.Count()) - 1;
        lastCol = L.At(static_cast<std::size_t>(lastLine)).size();
    }

    // Where the word at `from` ends (1-based column).
    const std::string_view s = *first;
    const std::size_t len = s.size();
    std::size_t end = len;
    if (from.Col <= len) {
        const std::size_t at = from.Col - 1u;
        if (IsQuote(s[at])) {
            const std::size_t q = s.find(s[at], at + 1);
            end = q == std::string::npos ? len : q + 2;
        } else if (const std::size_t qEnd = QStringEnd(s, at); qEnd != 0) {
            end = qEnd;
        } else {
            std::size_t k = at;
            while (k < len && !Is(s[k], ccWordDelim)) ++k;
            end = k < len ? k + 1 : len;
        }
    }
    std::int32_t lineNo = from.Line;
    std::size_t col = end;
    if (end >= len) {
        ++lineNo;
        col = 1;
    }

    bool comment = false;
    std::int32_t starLine = -1;
    std::size_t starCol = 0;
    for (; lineNo <= lastLine; ++lineNo, col = 1) {
        const std::string_view t = L.At(static_cast<std::size_t>(lineNo));
        const std::size_t stop = lineNo == lastLine ? std::min(lastCol, t.size()) : t.size();
        for (std::size_t c = col; c <= stop; ++c) {
            const char ch = t[c - 1];
            if (comment) {
                if (ch == '/' && c > 1 && t[c - 2] == '*' && !(lineNo == starLine && c - 1 == starCol)) comment = false;
                continue;
            }
            if (Is(ch, ccBlank) || ch == ';') continue;
            if (ch == '-') {
                if (c + 1 <= stop && t[c] == '-') break;  // rest of the line is a comment
                continue;
            }
            if (ch == '/') {
                if (c + 1 <= stop && t[c] == '*') {
                    comment = true;
                    starLine = lineNo;
                    starCol = ++c;
                }
                continue;
            }
            return Pos(c, lineNo);
        }
    }
    return TTextPos{};
}

std::string TScriptParser::TokenText(TTextPos pos) const
{
    const std::optional<std::string_view> line = LineAt(pos);
    if (!line || pos.Col == 0 || pos.Col > line->size()) return std::string();
    const std::string_view s = *line;
    const std::size_t at = pos.Col - 1u;
    if (IsQuote(s[at])) {
        const std::size_t q = s.find(s[at], at + 1);
        if (q == std::string::npos) throw EScriptSyntaxError("Can't find end token", pos.Line + 1);
        return std::string(s.substr(at + 1, q - at - 1));
    }
    std::size_t k = at;
    while (k < s.size() && !Is(s[k], ccTextDelim)) ++k;
    return std::string(s.substr(at, k - at));
}

std::string TScriptParser::NameAt(TTextPos w) const { return w.Col ? TokenText(w) : std::string(); }

TStatementKind TScriptParser::StatementKindAt(std::string_view line, int col) const
{
    using K = TStatementKind;
    if (col < 1 || static_cast<std::size_t>(col) > line.size()) return K::skUnknown;
    struct TCandidate {
        const char* Word;
        K Kind;
    };
    auto first = [&](std::initializer_list<TCandidate> candidates) {
        for (const TCandidate& c : candidates)
            if (KeywordAt(c.Word, line, col)) return c.Kind;
        return K::skUnknown;
    };
    switch (Upper(line[static_cast<std::size_t>(col) - 1])) {
    case 'A': return first({{"ALTER", K::skAlter}});
    case 'B': return first({{"BATCH", K::skBatch}});
    case 'C':
        return first({{"CREATE", K::skCreate}, {"COMMIT", K::skCommit}, {"COMMENT", K::skComment},
                      {"CONNECT", K::skConnect}});
    case 'D':
        return first({{"DROP", K::skDrop}, {"DECLARE", K::skDeclare}, {"DESCRIBE", K::skDescribe},
                      {"DELETE", K::skDML}, {"DISCONNECT", K::skDisconnect}});
    case 'E': return first({{"EXECUTE", K::skExecute}});
    case 'G': return first({{"GRANT", K::skGrant}});
    case 'I': return first({{"INSERT", K::skDML}, {"INPUT", K::skInput}});
    case 'M': return first({{"MERGE", K::skDML}});
    case 'R':
        return first({{"RECREATE", K::skRecreate}, {"ROLLBACK", K::skRollback}, {"RECONNECT", K::skReconnect},
                      {"REVOKE", K::skGrant}});
    case 'S': return first({{"SET", K::skSet}});
    case 'U': return first({{"UPDATE", K::skDML}});
    default: return K::skUnknown;
    }
}

TObjectKind TScriptParser::ObjectKindAt(TTextPos pos) const
{
    using O = TObjectKind;
    const std::optional<std::string_view> line = LineAt(pos);
    if (!line || pos.Col == 0 || pos.Col > line->size()) return O::okNone;
    const std::string_view s = *line;
    const int col = pos.Col;
    struct TCandidate {
        const char* Word;
        O Kind;
    };
    auto first = [&](std::initializer_list<TCandidate> candidates) {
        for (const TCandidate& c : candidates)
            if (KeywordAt(c.Word, s, col)) return c.Kind;
        return O::okNone;
    };
    switch (Upper(s[pos.Col - 1u])) {
    case 'C': return first({{"CONSTRAINT", O::okConstraint}, {"COLUMN", O::okField}});
    case 'D': return first({{"DATABASE", O::okDatabase}, {"DOMAIN", O::okDomain}});
    case 'E': return first({{"EXCEPTION", O::okException}});
    case 'F': return first({{"FIELD", O::okField}, {"FUNCTION", O::okFunction}, {"FILTER", O::okFilter}});
    case 'G': return first({{"GENERATOR", O::okGenerator}});
    case 'I': return first({{"INDEX", O::okIndex}});
    case 'P': return first({{"PROCEDURE", O::okProcedure}, {"PARAMETER", O::okParameter}});
    case 'R': return first({{"ROLE", O::okRole}});
    case 'T': return first({{"TABLE", O::okTable}, {"TRIGGER", O::okTrigger}});
    case 'U': return first({{"USER", O::okUser}});
    case 'V': return first({{"VIEW", O::okView}});
    default: return O::okNone;
    }
}

void TScriptParser::FindObjectKeyword(TStatementDesc& desc, TTextPos& w, bool grantMode)
{
    const TTextPos limit = desc.EndPos;
    for (TTextPos t = NextToken(w, limit); t.Col != 0; t = NextToken(t, limit)) {
        if (!grantMode) {
            const TObjectKind kind = ObjectKindAt(t);
            if (kind != TObjectKind::okNone) {
                desc.ObjectKind = kind;
                w = t;
                return;
            }
        } else if (KeywordAtPos("ON", t)) {
            TTextPos x = NextToken(t, limit);
            desc.ObjectKind = ObjectKindAt(x);
            if (desc.ObjectKind != TObjectKind::okNone) x = NextToken(x, limit);
            desc.ObjectName = NameAt(x);
            return;
        }
    }
}

namespace {

enum class TBlockWord : std::uint8_t { bwOther = 0, bwAs = 1, bwBegin = 2, bwCase = 3, bwEnd = 4 };

// The body check looks at every word of a body: one look at the first
// character decides which keyword could stand there.
TBlockWord BlockWordAt(std::string_view s, int col)
{
    switch (Upper(s[static_cast<std::size_t>(col) - 1])) {
    case 'A': return TScriptParser::KeywordAt("AS", s, col) ? TBlockWord::bwAs : TBlockWord::bwOther;
    case 'B': return TScriptParser::KeywordAt("BEGIN", s, col) ? TBlockWord::bwBegin : TBlockWord::bwOther;
    case 'C': return TScriptParser::KeywordAt("CASE", s, col) ? TBlockWord::bwCase : TBlockWord::bwOther;
    case 'E': return TScriptParser::KeywordAt("END", s, col) ? TBlockWord::bwEnd : TBlockWord::bwOther;
    default: return TBlockWord::bwOther;
    }
}

}  // namespace

bool TScriptParser::CheckBlockEnd(TStatementDesc& desc, TTextPos w, bool resume)
{
    if (!FScriptLines) {
        FBlockPending = false;
        return true;
    }
    const TTextPos limit = desc.EndPos;
    const TLineList& L = *FScriptLines;  // NextToken only answers positions inside them
    TTextPos t = w;
    int depth = FBlockDepth;
    if (!resume) {
        bool asSeen = false;
        bool begun = false;
        for (t = NextToken(t, limit); t.Col != 0; t = NextToken(t, limit)) {
            const TBlockWord word = BlockWordAt(L.At(static_cast<std::size_t>(t.Line)), t.Col);
            if (word == TBlockWord::bwAs) {
                asSeen = true;
            } else if (word == TBlockWord::bwBegin) {
                begun = true;
                break;
            }
        }
        if (!begun) {
            // Without AS (ALTER TRIGGER T INACTIVE) there is no body to wait for.
            const bool answer = !asSeen;
            if (!answer) FBlockResumePos = ResumeAfter(limit);
            FBlockPending = !answer;
            FBlockBeginSeen = false;
            FBlockDepth = 0;
            return answer;
        }
        FBlockBeginSeen = true;
        depth = 1;
    }

    for (t = NextToken(t, limit); t.Col != 0; t = NextToken(t, limit)) {
        const TBlockWord word = BlockWordAt(L.At(static_cast<std::size_t>(t.Line)), t.Col);
        if (word == TBlockWord::bwBegin || word == TBlockWord::bwCase) {
            if (FBlockBeginSeen) {
                ++depth;
            } else {
                depth = 1;
                if (word == TBlockWord::bwBegin) FBlockBeginSeen = true;
            }
        } else if (word == TBlockWord::bwEnd) {
            --depth;
        }
        if (depth == 0 && FBlockBeginSeen) {
            FBlockPending = false;
            return true;
        }
    }
    FBlockPending = true;
    FBlockDepth = depth;
    FBlockResumePos = ResumeAfter(limit);
    return false;
}

bool TScriptParser::ClassifyStatement(TStatementDesc& desc, bool terminatorIsSemicolon)
{
    using K = TStatementKind;
    using O = TObjectKind;

    if (terminatorIsSemicolon && IsBodyKind(desc) && FBlockPending)
        return CheckBlockEnd(desc, FBlockResumePos, true);

    const std::optional<std::string_view> first = LineAt(desc.StartPos);
    desc.Kind = first ? StatementKindAt(*first, desc.StartPos.Col) : K::skUnknown;
    desc.ObjectKind = O::okNone;
    desc.ObjectName.clear();

    const TTextPos limit = desc.EndPos;
    TTextPos w = NextToken(desc.StartPos, limit);
    auto next = [&](TTextPos from) { return NextToken(from, limit); };
    bool complete = true;

    switch (desc.Kind) {
    case K::skConnect:
        desc.ObjectKind = O::okDatabase;
        if (w.Col) {
            desc.ObjectName = TokenText(w);
            FCurrentDatabase = desc.ObjectName;
        }
        break;

    case K::skDisconnect:
    case K::skReconnect:
    case K::skCommit:
    case K::skRollback:
        desc.ObjectName = FCurrentDatabase;
        desc.ObjectKind = O::okDatabase;
        break;

    case K::skCreate:
    case K::skAlter:
    case K::skRecreate:
    case K::skDrop:
    case K::skExecute:
        if (!w.Col) break;
        if (desc.Kind == K::skExecute) {
            desc.Kind = K::skDML;
            // A quoted word is never BLOCK (and is no name to fail on here).
            const std::optional<std::string_view> line = LineAt(w);
            if (line && !IsQuote((*line)[w.Col - 1u]) && KeywordAt("BLOCK", TokenText(w), 1)) {
                desc.ObjectKind = O::okBlock;
                if (terminatorIsSemicolon) complete = CheckBlockEnd(desc, w, false);
            }
            break;
        }
        desc.ObjectKind = ObjectKindAt(w);
        if (desc.ObjectKind == O::okNone) {
            FindObjectKeyword(desc, w, false);
        } else if (desc.ObjectKind == O::okDatabase) {
            if (desc.Kind == K::skCreate) desc.Kind = K::skCreateDatabase;
            if (desc.Kind == K::skDrop) desc.Kind = K::skDropDatabase;
        }
        w = next(w);
        desc.ObjectName = NameAt(w);
        if (desc.Kind == K::skCreateDatabase) FCurrentDatabase = desc.ObjectName;
        if (desc.Kind == K::skDropDatabase) desc.ObjectName = FCurrentDatabase;
        if (terminatorIsSemicolon && IsBodyKind(desc)) complete = CheckBlockEnd(desc, w, false);
        break;

    case K::skSet:
        if (!w.Col) break;
        if (KeywordAtPos("GENERATOR", w)) {
            desc.ObjectKind = O::okGenerator;
            desc.Kind = K::skSetGenerator;
        } else if (KeywordAtPos("STATISTICS", w)) {
            desc.ObjectKind = O::okIndex;
            desc.Kind = K::skSetStatistics;
            w = next(w);
        }
        if (desc.ObjectKind != O::okNone) desc.ObjectName = NameAt(next(w));
        break;

    case K::skDescribe:
    case K::skComment:
        if (desc.Kind == K::skComment && w.Col) w = next(w);  // past ON
        if (!w.Col) break;
        desc.ObjectKind = ObjectKindAt(w);
        if (desc.ObjectKind == O::okNone) break;
        w = next(w);
        desc.ObjectName = NameAt(w);
        if (desc.Kind == K::skDescribe &&
            (desc.ObjectKind == O::okField || desc.ObjectKind == O::okParameter)) {
            w = next(next(w));
            desc.ObjectName = w.Col ? TokenText(w) + "." + desc.ObjectName : std::string();
        }
        break;

    case K::skDeclare:
        if (!w.Col) break;
        if (KeywordAtPos("EXTERNAL", w)) {
            desc.ObjectKind = O::okFunction;
            desc.ObjectName = NameAt(next(next(w)));
        } else if (KeywordAtPos("FILTER", w)) {
            desc.ObjectKind = O::okFilter;
        }
        break;

    case K::skGrant:
        FindObjectKeyword(desc, w, true);
        break;

    case K::skBatch:
        if (w.Col && KeywordAtPos("START", w))
            desc.Kind = K::skBatchStart;
        else if (w.Col && KeywordAtPos("EXECUTE", w))
            desc.Kind = K::skBatchExecute;
        else
            desc.Kind = K::skMalformed;
        break;

    default:
        break;
    }
    return complete;
}
