#pragma once
// TScriptParser: splits script lines into statements at the current
// terminator (honouring comments, quoted strings and SET TERM), classifies
// each statement by its leading words and keeps procedure, trigger and
// EXECUTE BLOCK bodies written under ";" whole. Also the word-level helpers
// (KeywordAt, NextToken, TokenText) the runner's commands build on.

#include "base/Exception.h"
#include "base/LineList.h"
#include "base/SqlScanner.h"
#include "scripter/StatementModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The script's text cannot be split or read as written ("Can't find end token",
// a SET TERM without one new terminator, an unterminated statement at the end
// of an INPUT file). Raised before anything of the affected text runs. Line is
// 1-based within the text that was being read (0 when not known).
class EScriptSyntaxError : public Exception {
public:
    EScriptSyntaxError(std::string message, std::int32_t line) : Exception(std::move(message)), Line(line) {}
    std::int32_t Line;
};

// The same failure for lines that lie `linesBefore` lines further into a
// text than the ones that were parsed (a buffer that holds only the latest
// lines): the line, and a "Line N:" that opens the message, count from the
// start of the whole text.
EScriptSyntaxError ShiftedSyntaxError(const EScriptSyntaxError& error, std::int32_t linesBefore);

// A file run as it is read ends inside a statement: the statements before it
// have run, that one has not.
class EScriptUnterminated : public EScriptSyntaxError {
public:
    using EScriptSyntaxError::EScriptSyntaxError;
};

// Where a parse stopped at the end of its lines, so that a later parse of the
// same lines with more appended carries on from there instead of scanning
// them again (the file run's growing buffer).
struct TParseResume {
    bool Valid = false;
    int NextLine = 0;  // the first line not yet scanned
    std::size_t Count = 0;
    std::string Terminator;
    bool InStatement = false;
    TSqlLexState Lex;
    std::uint8_t SetTerm = 0;
    std::string NewTerminator;
    bool TermWordEnded = false;
    bool TermExtraWord = false;
    bool BlockPending = false;
    bool BlockBeginSeen = false;
    int BlockDepth = 0;
    TTextPos BlockResumePos;
};

class TScriptParser {
public:
    // Fills `map` with the statements of `lines`. `terminator` goes in and
    // comes out as the last SET TERM left it. With `closeLast` a statement
    // still open at the end is closed there; without, it stays with
    // EndPos.Col = 0. Raises Exception for a line too long for a column
    // (before anything is scanned); EScriptSyntaxError "Can't find end token"
    // for a quoted name without its closing quote, and for a SET TERM that
    // leaves no single new terminator (the map then holds what was found
    // before it).
    void ParseScript(const TLineList& lines, std::string& terminator, TScriptMap& map, bool closeLast);
    // The same with `resume`: when it is valid, `lines` begins with the lines
    // it was made from, unchanged, `map` is that parse's map and `terminator`
    // its terminator, the parse carries on at resume.NextLine; it leaves
    // `resume` describing its own end (invalid after a failure). The result
    // equals a parse of all the lines from the start.
    void ParseScript(const TLineList& lines, std::string& terminator, TScriptMap& map, bool closeLast,
                     TParseResume* resume);

    // Whether the upper-case `keyword` stands at 1-based `col` of `s`,
    // followed by a keyword delimiter or the end of `s`. The character before
    // `col` is not looked at.
    static bool KeywordAt(std::string_view keyword, std::string_view s, int col);

    // The word after the word at `from`, up to and including `limit`, over
    // ScriptLines(); Col 0 when there is none.
    TTextPos NextToken(TTextPos from, TTextPos limit) const;
    // The text of the word at `pos`, quotes removed. Raises
    // EScriptSyntaxError("Can't find end token") for an opening quote without
    // its closing one on the line. An invalid position gives "".
    std::string TokenText(TTextPos pos) const;

    // Fills Kind, ObjectKind and ObjectName; false while a body written under
    // ";" is still open (the scan then carries on to the next terminator).
    bool ClassifyStatement(TStatementDesc& desc, bool terminatorIsSemicolon);
    TStatementKind StatementKindAt(std::string_view line, int col) const;
    TObjectKind ObjectKindAt(TTextPos pos) const;
    // Normal mode: moves `w` onto the first object keyword after it and sets
    // ObjectKind. Grant mode: takes the object (and its kind) after ON.
    void FindObjectKeyword(TStatementDesc& desc, TTextPos& w, bool grantMode);

    const TLineList* ScriptLines() const { return FScriptLines; }
    void SetScriptLines(const TLineList* lines) { FScriptLines = lines; }
    const std::string& CurrentDatabase() const { return FCurrentDatabase; }
    // Whether the latest ParseScript closed, at the end of the lines, a
    // statement that its terminator had not ended (closeLast only).
    bool ClosedAtEnd() const { return FClosedAtEnd; }

    // Body check state of the statement whose body is open.
    bool BlockPending() const { return FBlockPending; }
    bool BlockBeginSeen() const { return FBlockBeginSeen; }
    int BlockDepth() const { return FBlockDepth; }
    TTextPos BlockResumePos() const { return FBlockResumePos; }

    // Longest line a 16-bit column can address.
    static constexpr std::size_t MaxLineLength = 65535;

private:
    bool CheckBlockEnd(TStatementDesc& desc, TTextPos w, bool resume);
    // The name word: TokenText of `w`, or "" when `w` is missing.
    std::string NameAt(TTextPos w) const;
    // The line at `pos`, or nothing when it lies outside the lines.
    std::optional<std::string_view> LineAt(TTextPos pos) const;
    bool KeywordAtPos(std::string_view keyword, TTextPos pos) const;

    const TLineList* FScriptLines = nullptr;
    std::string FCurrentDatabase;
    bool FClosedAtEnd = false;
    bool FBlockPending = false;
    bool FBlockBeginSeen = false;
    int FBlockDepth = 0;
    TTextPos FBlockResumePos;
};
