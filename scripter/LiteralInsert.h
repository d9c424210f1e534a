#pragma once
// A single-row INSERT whose values are all plain literals, taken apart into
// its target ("INSERT INTO T (A, B)") and its literals. Consecutive inserts
// with the same target and literal kinds run as one prepared EXECUTE BLOCK,
// re-executed with the literals as parameters, each declared with the type
// the literal itself has, so that the value reaching the column is the one
// the plain statement puts there.
//
// Only what is certain to be equal qualifies; anything else keeps the literal
// path: an expression (1 + 2), a character-set introducer (_UTF8 'x'), a hex
// or q-string, more than 18 digits, a typed date literal with a word in it
// ('NOW', '1-JAN-2020'), a clock word as a string, a string over
// kMaxStringBytes.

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
};

struct TLiteralInsert {
    static constexpr std::size_t kMaxStringBytes = 4096;

    std::string Target;  // "INSERT INTO name (col, ...)", rebuilt from its words
    std::string Table;   // the table's name as stored (unquoted: upper case)
    std::vector<TLiteral> Values;
};

// Whether `text` (dialect 3) is such an INSERT; fills `out` (its storage is
// reused) when it is.
bool ParseLiteralInsert(std::string_view text, TLiteralInsert& out);
