#pragma once
// A statement whose only variable parts are plain literals, taken apart into
// its shape (the statement rebuilt from its words, a mark where each literal
// stood) and its literals. Runs of such statements go as one prepared
// EXECUTE BLOCK, re-executed with the literals as parameters, each declared
// with the type the literal itself has, so that what the statement assigns or
// compares is the value the plain statement has there.
//
// The literals taken are those that are assigned or compared as they stand:
//   INSERT INTO t [(c, ...)] VALUES (v, ...)   v: a literal, NEXT VALUE FOR g
//                                              or GEN_ID(g, n) (kept as written)
//   UPDATE t SET c = r, ... [WHERE w AND ...]  r: a literal, a column, or a
//                                              column + - a number or || a
//                                              literal other than a string
//   DELETE FROM t [WHERE w AND ...]            w: column = literal
//   EXECUTE PROCEDURE p [(]v, ...[)]           v: a literal
// Only what is certain to be equal qualifies; anything else keeps the literal
// path: another expression (1 + 2), a character-set introducer (_UTF8 'x'), a
// hex or q-string, more than 18 digits, a typed date literal with a word in it
// ('NOW', '1-JAN-2020'), a clock word as a string, a string over
// kMaxStringBytes, a qualified name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TLiteralKind : std::uint8_t {
    lkNull = 0,
    lkInteger = 1,    // digits: BIGINT
    lkExact = 2,      // digits with a point: NUMERIC(18, Scale)
    lkApprox = 3,     // with an exponent: DOUBLE PRECISION
    lkString = 4,     // 'text': VARCHAR in the connection's character set
    lkDate = 5,       // DATE '...'
    lkTime = 6,       // TIME '...'
    lkTimestamp = 7,  // TIMESTAMP '...'
    lkBoolean = 8,    // TRUE, FALSE
};

struct TLiteral {
    TLiteralKind Kind = TLiteralKind::lkNull;
    int Scale = 0;      // exact numerics: digits after the point
    std::string Value;  // the parameter's text: the digits as written, a string's content
    // A string an UPDATE assigns: the column it goes to, as stored. A string
    // too long for its column fails with the parameter's declared length in
    // the message, and an UPDATE cannot run again alone to word it as its
    // own (the rows it meets may be gone once its block is undone): the
    // runner sends only strings that fit.
    std::string Column;
};

enum class TLiteralVerb : std::uint8_t { lvInsert = 0, lvUpdate = 1, lvDelete = 2, lvExecute = 3 };

struct TLiteralStatement {
    static constexpr std::size_t kMaxStringBytes = 4096;
    static constexpr char kMark = '\x01';  // where a literal stood in Shape

    TLiteralVerb Verb = TLiteralVerb::lvInsert;
    std::string Shape;  // the statement rebuilt from its words, kMark for each literal
    std::string Table;  // INSERT, UPDATE: the table's name as stored (unquoted: upper case); else empty
    // Whether the statement, failing on its own values, fails before it did
    // anything, so that it may run again alone for its own message: a
    // single-row INSERT, a procedure's inputs.
    bool RerunSafe = false;
    std::vector<TLiteral> Values;  // in the order of the marks
};

// Whether a string literal's content, blanks around it trimmed, is one of the
// clock's words (NOW, TODAY, TOMORROW, YESTERDAY): the server reads the clock
// for it when it converts it to a date or time.
bool IsClockWord(std::string_view content);

// Whether `text` (dialect 3) is such a statement; fills `out` (its storage is
// reused) when it is.
bool ParseLiteralStatement(std::string_view text, TLiteralStatement& out);
