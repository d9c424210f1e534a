// Arbitrary bytes as a script: the first byte picks the starting terminator's
// length (0..3), that many bytes follow as the terminator, the rest is split
// into lines at LF. Every statement the parser stores must lie inside the
// lines, in order, and every word walk over it must stay inside it. A
// statement's text taken apart into its shape and literals must come out the
// same when put together again. Our own Exception is an accepted
// outcome; anything else aborts.

#include "base/Exception.h"
#include "base/LineList.h"
#include "scripter/LiteralStatement.h"
#include "scripter/ScriptParser.h"
#include "scripter/StatementGroup.h"
#include "scripter/StatementText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Writes the failed check and the statement's positions, kind and object kind to stderr, then
// aborts so the fuzzer records this input as a crash.
[[noreturn]] void Fail(const char* what, const TStatementDesc& d)
{
    std::fprintf(stderr, "parser_fuzz: %s: start (%u,%d) end (%u,%d) kind %u object %u\n", what,
                 unsigned(d.StartPos.Col), int(d.StartPos.Line), unsigned(d.EndPos.Col), int(d.EndPos.Line),
                 unsigned(d.Kind), unsigned(d.ObjectKind));
    std::abort();
}

// Line is a 0-based index and Col a 1-based column. Column 0, a column past the end of the line,
// or any column on an empty line is outside.
bool Inside(const TLineList& lines, TTextPos p)
{
    return p.Line >= 0 && p.Line < lines.Count() && p.Col >= 1 && p.Col <= lines[p.Line].size();
}

// The statement put together again from its shape and literals.
std::string Rebuilt(const TLiteralStatement& statement)
{
    std::string text;
    std::size_t k = 0;
    // Each kMark in Shape takes the next literal in order. Strings and the DATE, TIME and
    // TIMESTAMP forms are re-quoted with apostrophes doubled, NULL is written as the word, and any
    // other kind is written as its raw value.
    for (char c : statement.Shape) {
        if (c != TLiteralStatement::kMark) {
            text += c;
            continue;
        }
        const TLiteral& lit = statement.Values.at(k++);
        std::string quoted = "'";
        // For example, the value it's becomes 'it''s'.
        for (char v : lit.Value) quoted += v == '\'' ? std::string("''") : std::string(1, v);
        quoted += "'";
        switch (lit.Kind) {
        case TLiteralKind::lkNull: text += "NULL"; break;
        case TLiteralKind::lkString: text += quoted; break;
        case TLiteralKind::lkDate: text += "DATE " + quoted; break;
        case TLiteralKind::lkTime: text += "TIME " + quoted; break;
        case TLiteralKind::lkTimestamp: text += "TIMESTAMP " + quoted; break;
        default: text += lit.Value; break;
        }
    }
    // Every literal must be used exactly once. Values left over mean Shape has fewer marks than
    // Values.
    if (k != statement.Values.size()) std::abort();
    return text;
}

// Joins the lines with LF and calls ExamineForGroup only to see that it does not crash. If
// ParseLiteralStatement accepts the text, the rebuilt text must parse to the same shape, table,
// rerun flag and literals, with equal kind, value and scale.
void CheckLiteralStatement(const TLineList& text)
{
    std::string joined;
    for (int i = 0; i < text.Count(); ++i) {
        if (i) joined += '\n';
        joined += text[i];
    }
    (void)ExamineForGroup(joined);
    TLiteralStatement statement;
    if (!ParseLiteralStatement(joined, statement)) return;
    TLiteralStatement again;
    if (!ParseLiteralStatement(Rebuilt(statement), again)) std::abort();
    if (again.Shape != statement.Shape || again.Table != statement.Table ||
        again.Values.size() != statement.Values.size() || again.RerunSafe != statement.RerunSafe)
        std::abort();
    for (std::size_t k = 0; k < statement.Values.size(); ++k)
        if (again.Values[k].Kind != statement.Values[k].Kind || again.Values[k].Value != statement.Values[k].Value ||
            again.Values[k].Scale != statement.Values[k].Scale)
            std::abort();
}

// Equal positions count as "before", so a statement whose start equals its end passes the order
// check.
bool Before(TTextPos a, TTextPos b) { return a.Line < b.Line || (a.Line == b.Line && a.Col <= b.Col); }

// Walks the map in order. Each start must be inside the lines and strictly after the previous end.
// Only the last statement may be open. A closed statement must end inside the lines, at or after
// its start.
void Check(const TLineList& lines, TScriptParser& parser, const TScriptMap& map, std::size_t inputSize)
{
    TTextPos previousEnd{};
    bool previousOpen = false;
    for (std::size_t k = 0; k < map.size(); ++k) {
        const TStatementDesc& d = map[k];
        if (!Inside(lines, d.StartPos)) Fail("start outside the lines", d);
        if (static_cast<unsigned>(d.Kind) > 25 || d.Kind == TStatementKind::skBatch) Fail("bad kind", d);
        if (static_cast<unsigned>(d.ObjectKind) > 17) Fail("bad object kind", d);
        if (k > 0) {
            if (previousOpen) Fail("statement after an open one", d);
            if (Before(d.StartPos, previousEnd)) Fail("statements overlap", d);
        }
        // An end column of 0 marks a statement left open at the end of the script.
        const bool open = d.EndPos.Col == 0;
        if (!open) {
            if (!Inside(lines, d.EndPos)) Fail("end outside the lines", d);
            if (!Before(d.StartPos, d.EndPos)) Fail("end before start", d);
        }
        previousEnd = d.EndPos;
        previousOpen = open;

        TLineList text;
        ExtractStatementText(lines, d.StartPos, d.EndPos, text);
        // The extracted text must begin with the character at StartPos; Col is 1-based, hence the
        // -1.
        if (text.Count() == 0 || text[0].empty() || text[0][0] != lines[d.StartPos.Line][d.StartPos.Col - 1u])
            Fail("text does not begin at the start", d);
        std::size_t total = 0;
        for (const std::string_view s : text) total += s.size();
        // Extracted text cannot hold more bytes than the input. A larger total means lines were
        // repeated or read past their end.
        if (total > inputSize) Fail("text longer than the input", d);
        CheckLiteralStatement(text);

        // Walk the words the way the runner's commands do.
        const TTextPos limit = open ? TTextPos{} : d.EndPos;
        std::size_t steps = 0;
        // The walk ends when NextToken returns a position with column 0.
        for (TTextPos t = d.StartPos; t.Col != 0 && !open; t = parser.NextToken(t, limit)) {
            if (!Inside(lines, t) || !Before(d.StartPos, t) || !Before(t, limit)) Fail("word outside the statement", d);
            // An Exception from reading a word is accepted; only the positions are checked here.
            try {
                (void)parser.TokenText(t);
                (void)parser.ObjectKindAt(t);
            } catch (const Exception&) {
            }
            // Words cannot outnumber input bytes, so more steps than size + 1 can only mean the
            // walk stopped advancing.
            if (++steps > inputSize + 1) Fail("word walk does not end", d);
        }
    }
}

}  // namespace

// Example input: bytes 02 'A' 'B' 's' '\n' 't'. Here 02 % 4 gives a length of 2, so the terminator
// is "AB" and the lines are "s" and "t".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::size_t at = 0;
    // The min keeps the terminator inside the remaining bytes; with a single input byte the length
    // is 0.
    const std::size_t termLength = std::min<std::size_t>(data[at++] % 4, size - 1);
    const std::string startTerminator(reinterpret_cast<const char*>(data + at), termLength);
    at += termLength;

    std::vector<std::string> raw;
    // Starting with one line means input without any LF still yields one line, and a trailing LF
    // adds an empty last line.
    raw.emplace_back();
    for (; at < size; ++at) {
        if (data[at] == '\n')
            raw.emplace_back();
        else
            raw.back() += static_cast<char>(data[at]);
    }
    const TLineList lines(raw);

    // Runs once with closeLast true and once with false, each time with a new parser, a new map,
    // and a copy of the starting terminator.
    for (bool closeLast : {true, false}) {
        TScriptParser parser;
        TScriptMap map;
        std::string terminator = startTerminator;
        try {
            parser.ParseScript(lines, terminator, map, closeLast);
        } catch (const Exception&) {
        }
        // No block may be left pending, whether or not ParseScript threw; the statements stored
        // before a throw are still checked.
        if (parser.BlockPending()) std::abort();
        Check(lines, parser, map, size);

        // Stale positions must be harmless.
        TLineList text;
        // Positions beyond the last line and column 65535 must be handled without a crash; the
        // results are discarded.
        ExtractStatementText(lines, TTextPos{65535, lines.Count() + 3}, TTextPos{65535, lines.Count() + 9}, text);
        ExtractStatementText(lines, TTextPos{1, 0}, TTextPos{65535, lines.Count() + 9}, text);
        (void)parser.NextToken(TTextPos{65535, 0}, TTextPos{65535, lines.Count() + 9});
        (void)parser.TokenText(TTextPos{65535, lines.Count()});
    }
    return 0;
}
