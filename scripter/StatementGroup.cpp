/*
 * Decides whether a statement may run inside a grouped EXECUTE BLOCK, holds the group's members
 * with running totals of their contexts and text size, and writes the block texts. ExamineForGroup
 * scans a statement once and gives a TGroupFitness, which HasRoomFor weighs against the group's
 * limits before Add. RemoveLast undoes the totals of the last Add. BlockText writes the statements
 * inline and records where each begins, which BlockLineOf, WithoutBlockLine and CompiledOnly
 * relate to the "At block line: " mark in an error message. ParamRunLength chooses how many
 * members from a start share one block whose literals become declared parameters, and
 * ParamBlockText writes that block.
 */
#include "scripter/StatementGroup.h"

#include "base/SqlScanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Compares without regard to case against a word already in upper case; a different length fails
// at once, so "INSERTS" never matches "INSERT".
bool SameWord(std::string_view text, std::size_t pos, std::size_t len, std::string_view upper)
{
    if (len != upper.size()) return false;
    for (std::size_t k = 0; k < len; ++k)
        if (sqlscan::Upper(text[pos + k]) != upper[k]) return false;
    return true;
}

// Whether a string literal of the code reads, blanks trimmed, as one of the
// clock's words.
bool HoldsClockWord(std::string_view text)
{
    const char* s = text.data();
    const std::size_t len = text.size();
    TSqlLexState st;
    for (std::size_t i = 0; i < len;) {
        if (!st.InCode()) {
            i = sqlscan::SkipInState(st, s, len, i);
            continue;
        }
        // OpenAt returns i itself when nothing opens there, so the scan steps one character on.
        const std::size_t after = sqlscan::OpenAt(st, s, len, i);
        if (after == i) {
            ++i;
            continue;
        }
        // Only single-quoted literals are checked; other quoted names and comments are jumped past
        // whole.
        if (st.Lex != TSqlLex::lxSingleQuoted) {
            i = after;
            continue;
        }
        i = sqlscan::SkipInState(st, s, len, after);
        // A closed literal leaves i just past its closing quote, so i - 1 ends its content; an
        // unclosed one runs to the end of the text.
        if (IsClockWord(text.substr(after, (st.InCode() ? i - 1 : len) - after))) return true;
    }
    return false;
}

}  // namespace

TGroupFitness ExamineForGroup(std::string_view text)
{
    TGroupFitness result;
    enum class TFirst : std::uint8_t { fkOther = 0, fkInsert = 1, fkUpdate = 2, fkDelete = 3, fkMerge = 4, fkExecute = 5 };
    TFirst first = TFirst::fkOther;
    bool fits = true;
    bool updateOrInsert = false;
    int words = 0;
    int selects = 0;
    int joins = 0;
    std::size_t procStart = 0, procLen = 0;

    TSqlLexState st;
    sqlscan::ScanCode(text, st, [&](std::size_t i) -> std::size_t {
        const char c = text[i];
        // A parameter marker or a statement separator rules the statement out, and returning npos
        // stops the scan there.
        if (c == ':' || c == '?' || c == ';') {
            fits = false;
            return std::string_view::npos;
        }
        if (!sqlscan::IsNameChar(c) || (i > 0 && sqlscan::IsNameChar(text[i - 1]))) return 0;
        std::size_t end = i;
        while (end < text.size() && sqlscan::IsNameChar(text[end])) ++end;
        const std::size_t len = end - i;
        // q'...': the immediate call's own tokenizer knows no q-strings.
        if (len == 1 && (c == 'q' || c == 'Q') && end < text.size() && text[end] == '\'') {
            fits = false;
            return std::string_view::npos;
        }
        // The first word decides the kind: only INSERT, UPDATE, DELETE, MERGE and EXECUTE
        // PROCEDURE can join a group.
        const int index = words++;
        if (index == 0) {
            if (SameWord(text, i, len, "INSERT")) first = TFirst::fkInsert;
            else if (SameWord(text, i, len, "UPDATE")) first = TFirst::fkUpdate;
            else if (SameWord(text, i, len, "DELETE")) first = TFirst::fkDelete;
            else if (SameWord(text, i, len, "MERGE")) first = TFirst::fkMerge;
            else if (SameWord(text, i, len, "EXECUTE")) first = TFirst::fkExecute;
            else {
                fits = false;
                return std::string_view::npos;
            }
        } else if (index == 1 && first == TFirst::fkExecute) {
            if (!SameWord(text, i, len, "PROCEDURE")) {
                fits = false;
                return std::string_view::npos;
            }
        } else if (index == 1 && first == TFirst::fkUpdate && SameWord(text, i, len, "OR")) {
            updateOrInsert = true;
        } else if (index == 2 && first == TFirst::fkExecute) {
            // An unquoted name: a quoted one never reaches here as code.
            if (i == 0 || !sqlscan::IsBlank(text[i - 1]) || (end < text.size() && text[end] == '.')) {
                fits = false;
                return std::string_view::npos;
            }
            procStart = i;
            procLen = len;
        }
        // Checked for every word: each SELECT adds two contexts and each JOIN one, while
        // RETURNING, RETURNING_VALUES and the clock words refuse the statement.
        switch (sqlscan::Upper(text[i])) {
        case 'S':
            if (SameWord(text, i, len, "SELECT")) ++selects;
            break;
        case 'J':
            if (SameWord(text, i, len, "JOIN")) ++joins;
            break;
        case 'R':
            if (SameWord(text, i, len, "RETURNING") || SameWord(text, i, len, "RETURNING_VALUES")) fits = false;
            break;
        case 'C':
            if (SameWord(text, i, len, "CURRENT_TIMESTAMP") || SameWord(text, i, len, "CURRENT_TIME") ||
                SameWord(text, i, len, "CURRENT_DATE"))
                fits = false;
            break;
        case 'L':
            if (SameWord(text, i, len, "LOCALTIME") || SameWord(text, i, len, "LOCALTIMESTAMP")) fits = false;
            break;
        default:
            break;
        }
        return fits ? len : std::string_view::npos;
    });
    if (!fits || words == 0) return result;
    // A text ending inside a line comment still fits, but its terminator must go on a new line;
    // any other unclosed state, such as an open string, refuses it.
    if (st.Lex == TSqlLex::lxLineComment) result.EndsInLineComment = true;
    else if (!st.InCode()) return result;
    if (first == TFirst::fkExecute && procLen == 0) return result;
    // The clock's words as string literals (the server reads them with
    // blanks around); in a comment they cost only the grouping.
    if (HoldsClockWord(text)) return result;

    // For example, "UPDATE T SET A = (SELECT B FROM U JOIN V ON ...)" counts 2 + 2 * 1 + 1 = 5
    // contexts.
    int contexts = 1;
    switch (first) {
    case TFirst::fkUpdate: contexts = updateOrInsert ? 3 : 2; break;
    case TFirst::fkMerge: contexts = 3; break;
    default: break;
    }
    result.Contexts = contexts + 2 * selects + joins;
    if (first == TFirst::fkExecute) {
        // The procedure name is kept in upper case.
        result.Procedure.reserve(procLen);
        for (std::size_t k = 0; k < procLen; ++k) result.Procedure += sqlscan::Upper(text[procStart + k]);
    }
    result.Fits = true;
    return result;
}

// Takes the number after the last mark, so "... At block line: 12, col: 3" gives 12; no mark or no
// digits give 0, and a value past 100000000 gives 0 before the int can overflow.
int BlockLineOf(std::string_view message)
{
    static constexpr std::string_view kMark = "At block line: ";
    const std::size_t at = message.rfind(kMark);
    if (at == std::string_view::npos) return 0;
    int line = 0;
    for (std::size_t p = at + kMark.size(); p < message.size() && message[p] >= '0' && message[p] <= '9'; ++p) {
        line = line * 10 + (message[p] - '0');
        if (line > 100000000) return 0;
    }
    return line;
}

std::string WithoutBlockLine(std::string_view message)
{
    // The whole line holding the last mark is removed, its line end included.
    const std::size_t at = message.rfind("At block line: ");
    if (at == std::string_view::npos) return std::string(message);
    std::size_t begin = message.rfind('\n', at);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    std::size_t end = message.find('\n', at);
    end = end == std::string_view::npos ? message.size() : end + 1;
    // When that line starts the message or follows a CR LF, it stands on its own and is simply
    // dropped.
    if (begin < 2 || message[begin - 2] == '\r') {
        // A message of its own: the line goes.
        std::string out(message.substr(0, begin));
        out.append(message.substr(end));
        return out;
    }
    // The last line of a stack trace ("At trigger 'X'" LF "At block line:
    // ..."): the trace now ends a line before, closed as every message is.
    std::string out(message.substr(0, begin - 1));
    // For example, "At trigger 'X'" LF "At block line: 3, col: 1" CR LF becomes "At trigger 'X'."
    // CR LF.
    if (out.empty() || out.back() != '.') out += '.';
    out += "\r\n";
    out.append(message.substr(end));
    return out;
}

bool CompiledOnly(std::string_view message)
{
    // True for a message that gives a plain line but no usable block line.
    return BlockLineOf(message) == 0 && message.find("At line ") != std::string_view::npos;
}

bool TStatementGroup::HasRoomFor(const TGroupFitness& fitness, std::size_t textSize) const
{
    // An empty group takes any statement, even one beyond the limits, so a single statement always
    // has room.
    if (FCount == 0) return true;
    return FCount < kMaxMembers && FContexts + fitness.Contexts <= kMaxContexts && FText + textSize <= kMaxText;
}

TStatementGroup::TMember& TStatementGroup::Add(const TStatementDesc& desc, const TLineList& lines,
                                               std::int32_t statementNo, std::int32_t lineNo,
                                               const TGroupFitness& fitness)
{
    // Slots are reused after Clear; FMembers only grows and FCount counts the live ones, so
    // RemoveLast can still read the removed member.
    if (static_cast<std::size_t>(FCount) == FMembers.size()) FMembers.emplace_back();
    TMember& m = FMembers[static_cast<std::size_t>(FCount++)];
    m.Desc = desc;
    m.Lines.Assign(lines);
    m.Text.clear();
    for (int i = 0; i < lines.Count(); ++i) {
        if (i) m.Text += '\n';
        m.Text += lines[i];
    }
    m.StatementNo = statementNo;
    m.LineNo = lineNo;
    m.EndsInLineComment = fitness.EndsInLineComment;
    m.Contexts = fitness.Contexts;
    FContexts += fitness.Contexts;
    // Each member counts its text plus two bytes for the terminator and line end that BlockText
    // adds after it.
    FText += m.Text.size() + 2;
    return m;
}

void TStatementGroup::RemoveLast()
{
    if (FCount == 0) return;
    const TMember& m = FMembers[static_cast<std::size_t>(--FCount)];
    FContexts -= m.Contexts;
    FText -= m.Text.size() + 2;
}

void TStatementGroup::Clear()
{
    FCount = 0;
    FContexts = 0;
    FText = 0;
}

std::string TStatementGroup::BlockText(int first, int last, std::vector<int>& startLines) const
{
    // The 32 covers the opening and END; three per member cover the longest separator.
    std::size_t size = 32;
    for (int i = first; i < last; ++i) size += FMembers[static_cast<std::size_t>(i)].Text.size() + 3;
    std::string block;
    block.reserve(size);
    block += "EXECUTE BLOCK AS BEGIN\n";
    startLines.clear();
    int line = 2;
    for (int i = first; i < last; ++i) {
        const TMember& m = FMembers[static_cast<std::size_t>(i)];
        startLines.push_back(line);
        block += m.Text;
        block += m.EndsInLineComment ? "\n;\n" : ";\n";
        line += std::max(1, m.Lines.Count()) + (m.EndsInLineComment ? 1 : 0);
    }
    block += "END";
    return block;
}

// ---------------------------------------------------------------------------
// Parameterised blocks

namespace {

// Declared text length: a few sizes only, so that runs of one shape share
// their block's text; one for the whole block.
std::size_t TextBucket(std::size_t bytes)
{
    // The smallest power of two from 16 up that holds the bytes: 0 or 16 give 16, 17 gives 32, 100
    // gives 128.
    std::size_t bucket = 16;
    while (bucket < bytes) bucket *= 2;
    return bucket;
}

std::size_t LongestText(const TLiteralStatement& literals)
{
    std::size_t longest = 0;
    for (const TLiteral& lit : literals.Values)
        if (lit.Kind == TLiteralKind::lkString) longest = std::max(longest, lit.Value.size());
    return longest;
}

// Bytes the parameters of one statement take in the message, null
// indicators included, with texts declared `textChars` long.
std::size_t MessageBytes(const TLiteralStatement& literals, std::size_t textChars, int bytesPerChar)
{
    // Texts take their declared length times bytesPerChar plus 4, booleans 4, dates, times and
    // nulls 6, other kinds 10; ParamRunLength passes 0 characters to get the part that does not
    // depend on the text length.
    std::size_t bytes = 0;
    for (const TLiteral& lit : literals.Values) {
        switch (lit.Kind) {
        case TLiteralKind::lkString: bytes += textChars * static_cast<std::size_t>(bytesPerChar) + 4; break;
        case TLiteralKind::lkBoolean: bytes += 4; break;
        case TLiteralKind::lkDate:
        case TLiteralKind::lkTime:
        case TLiteralKind::lkNull: bytes += 6; break;
        default: bytes += 10; break;
        }
    }
    return bytes;
}

void AppendDeclaredType(std::string& out, const TLiteral& lit, std::size_t textChars, std::string_view charSet)
{
    switch (lit.Kind) {
    // A NULL literal is declared INTEGER.
    case TLiteralKind::lkNull: out += "INTEGER"; break;
    case TLiteralKind::lkInteger: out += "BIGINT"; break;
    case TLiteralKind::lkExact:
        out += "NUMERIC(18, ";
        out += std::to_string(lit.Scale);
        out += ')';
        break;
    case TLiteralKind::lkApprox: out += "DOUBLE PRECISION"; break;
    case TLiteralKind::lkString:
        out += "VARCHAR(";
        out += std::to_string(textChars);
        out += ") CHARACTER SET ";
        out += charSet;
        break;
    case TLiteralKind::lkDate: out += "DATE"; break;
    case TLiteralKind::lkTime: out += "TIME"; break;
    case TLiteralKind::lkTimestamp: out += "TIMESTAMP"; break;
    case TLiteralKind::lkBoolean: out += "BOOLEAN"; break;
    }
}

}  // namespace

int TStatementGroup::ParamRunLength(int first, int last, int bytesPerChar, int maxMembers) const
{
    // A run starts only at a parameterised member; otherwise 0 members share a block.
    if (!FMembers[static_cast<std::size_t>(first)].Parameterised) return 0;
    std::size_t longest = 0, fixedBytes = 0, texts = 0;
    int contexts = 0, count = 0;
    for (int i = first; i < last && count < maxMembers; ++i) {
        const TMember& m = FMembers[static_cast<std::size_t>(i)];
        // The run stops at the first member that is not parameterised or would push the contexts
        // over kMaxContexts.
        if (!m.Parameterised || contexts + m.Contexts > kMaxContexts) break;
        // Every text of the block is declared as long as its longest.
        const std::size_t newLongest = std::max(longest, LongestText(m.Literals));
        std::size_t newTexts = texts, newFixed = fixedBytes;
        for (const TLiteral& lit : m.Literals.Values)
            if (lit.Kind == TLiteralKind::lkString) ++newTexts;
        newFixed += MessageBytes(m.Literals, 0, bytesPerChar);
        // A longer text raises the bucket of every text before it, so the total is worked out
        // again, not added: one 20-character text with 4 bytes per character gives 4 + 1 * 32 * 4
        // = 132 bytes.
        const std::size_t bytes = newFixed + newTexts * TextBucket(newLongest) * static_cast<std::size_t>(bytesPerChar);
        // The byte limit never stops the first member, so an oversized one still forms a run of
        // its own.
        if (count > 0 && bytes > kMaxParamBytes) break;
        longest = newLongest;
        texts = newTexts;
        fixedBytes = newFixed;
        contexts += m.Contexts;
        ++count;
    }
    return count;
}

std::string TStatementGroup::ParamBlockText(int first, int last, std::string_view charSet) const
{
    std::size_t longest = 0;
    for (int i = first; i < last; ++i)
        longest = std::max(longest, LongestText(FMembers[static_cast<std::size_t>(i)].Literals));
    const std::size_t textChars = TextBucket(longest);

    std::string block = "EXECUTE BLOCK (";
    std::string body;
    int param = 0;
    char name[16];
    for (int i = first; i < last; ++i) {
        const TLiteralStatement& literals = FMembers[static_cast<std::size_t>(i)].Literals;
        const std::string_view shape = literals.Shape;
        std::size_t value = 0;
        // Text between marks is copied to the body; each one-character mark becomes :Pn there and
        // a declared Pn = ? in the header, numbered on across the members so the values bind in
        // their order.
        for (std::size_t from = 0;;) {
            const std::size_t mark = shape.find(TLiteralStatement::kMark, from);
            body.append(shape.substr(from, mark == std::string_view::npos ? std::string_view::npos : mark - from));
            if (mark == std::string_view::npos) break;
            from = mark + 1;
            // Sixteen characters hold "P" and any int.
            const int length = std::snprintf(name, sizeof name, "P%d", param++);
            if (param > 1) block += ", ";
            block.append(name, static_cast<std::size_t>(length));
            block += ' ';
            AppendDeclaredType(block, literals.Values[value++], textChars, charSet);
            block += " = ?";
            body += ':';
            body.append(name, static_cast<std::size_t>(length));
        }
        body += ";\n";
    }
    block += ")\nAS BEGIN\n";
    block += body;
    block += "END";
    return block;
}
