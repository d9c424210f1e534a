/*
 * Converts between Windows-1252 bytes, UTF-8 and wide text. Bytes below 0x80 and from 0xA0 up map
 * to the same code point; bytes 0x80..0x9F go through the table, and its zero entries stand for
 * themselves. In the other direction, FromCodePoint yields the byte or -1, which the callers write
 * as '?'.
 */
#include "base/CodePage.h"

#include <cstdint>

namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 marks the five unassigned bytes.
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// At most three bytes, enough for what CodePoint returns (up to 0xFFFF); for 0xE9 it gives 0xC3
// then 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

int FromCodePoint(std::uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == cp) return 0x80 + i;
    // Unassigned bytes of the code page round-trip as their C1 control point.
    if (cp >= 0x80 && cp < 0xA0 && kHigh[cp - 0x80] == 0) return int(cp);
    return -1;
}

std::uint32_t CodePoint(unsigned char c)
{
    return c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] ? kHigh[c - 0x80] : c;
}
}  // namespace

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text) {
        if (c < 0x80) out += char(c);
        else AppendUtf8(out, CodePoint(c));
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        // Fails for a lead byte of no known form (len 0), a sequence cut off by the end of the
        // text, or a following byte outside 0x80..0xBF.
        bool ok = len > 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {  // not UTF-8: keep the byte as it is
            out += char(c);
            ++i;
            continue;
        }
        const int b = FromCodePoint(cp);
        // Decoded characters with no Windows-1252 byte, every four-byte one among them, become
        // '?'.
        out += b < 0 ? '?' : char(b);
        i += len;
    }
    return out;
}

std::wstring Cp1252ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    // One wide unit per byte; bytes with a zero table entry stay as their C1 code points.
    for (unsigned char c : text) out += static_cast<wchar_t>(CodePoint(c));
    return out;
}

std::string WideToCp1252(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the low 16 bits of each element count, read as one UTF-16 unit.
        const auto unit = static_cast<std::uint32_t>(text[i]) & 0xFFFF;
        // A high surrogate followed by a low one is consumed as one character, and since
        // FromCodePoint has no byte for 0xD800..0xDBFF, the pair becomes a single '?'; a lone
        // surrogate also becomes '?'.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const auto next = static_cast<std::uint32_t>(text[i + 1]) & 0xFFFF;
            if (next >= 0xDC00 && next <= 0xDFFF) ++i;  // one character, outside the code page
        }
        const int b = FromCodePoint(unit);
        out += b < 0 ? '?' : char(b);
    }
    return out;
}
