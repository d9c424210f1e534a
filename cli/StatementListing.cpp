/*
 * Turns statement descriptions into JSON lines and finds statements in a script fed one line at a
 * time. The escaping leaves plain printable ASCII as it is and converts everything else from
 * Windows-1252 to UTF-8 before escaping it. TStatementStreamer buffers lines and reparses only
 * when a line holds the terminator. It hands out each finished statement with its lines shifted by
 * FBase. Once the buffer grows past FTrimLines lines, it drops the lines before the open statement
 * and moves the map and resume state down to match.
 */
#include "cli/StatementListing.h"

#include "base/CodePage.h"

#include <charconv>
#include <cstdio>

void AppendJsonEscaped(std::string& out, std::string_view text)
{
    // Plain ASCII, the usual case, goes in as it is.
    bool plain = true;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters, DEL, quotes, backslashes and every byte from 0x80 up need the slow
        // path, because high bytes must become UTF-8.
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += text;
        return;
    }
    const std::string utf8 = Cp1252ToUtf8(text);
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
}

std::string JsonEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    AppendJsonEscaped(out, text);
    return out;
}

namespace {
void AppendNumber(std::string& out, std::int64_t value)
{
    // The longest int64 in decimal, -9223372036854775808, takes 20 characters, so to_chars always
    // fits here.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void AppendPos(std::string& out, const TTextPos& pos)
{
    out += "{\"line\":";
    AppendNumber(out, pos.Line);
    out += ",\"col\":";
    AppendNumber(out, pos.Col);
    out += '}';
}
}  // namespace

void AppendStatementJson(std::string& out, std::int32_t number, const TStatementDesc& desc)
{
    out += "{\"no\":";
    AppendNumber(out, number);
    out += ",\"start\":";
    AppendPos(out, desc.StartPos);
    out += ",\"end\":";
    AppendPos(out, desc.EndPos);
    out += ",\"kind\":\"";
    out += StatementKindName(desc.Kind);
    out += "\",\"object\":\"";
    out += ObjectKindName(desc.ObjectKind);
    out += "\",\"name\":\"";
    // Only the object name is escaped; the kind and object names go in as their name functions
    // return them.
    AppendJsonEscaped(out, desc.ObjectName);
    out += "\"}";
}

std::string StatementJson(std::int32_t number, const TStatementDesc& desc)
{
    std::string line;
    AppendStatementJson(line, number, desc);
    return line;
}

// A trimLines below 1 is raised to 1, so every terminator line may then trigger a trim.
TStatementStreamer::TStatementStreamer(std::string terminator, TEmit emit, int trimLines)
    : FTerminator(std::move(terminator)), FEmit(std::move(emit)), FTrimLines(trimLines < 1 ? 1 : trimLines)
{
}

void TStatementStreamer::AddLine(std::string_view line)
{
    const bool atTerminator = line.find(FTerminator) != std::string_view::npos;
    FBuffer.Add(line);
    // Statements end, and SET TERM takes effect, only at a terminator.
    if (!atTerminator) return;
    Parse(false);
    EmitComplete(false);
    if (FBuffer.Count() >= FTrimLines) Trim();
}

void TStatementStreamer::Finish()
{
    Parse(true);
    EmitComplete(true);
}

std::int32_t TStatementStreamer::LastStatementLine() const { return FLastLine; }

void TStatementStreamer::Parse(bool closeLast)
{
    try {
        FParser.ParseScript(FBuffer, FTerminator, FMap, closeLast, &FResume);
    } catch (const EScriptSyntaxError& e) {
        if (!FMap.empty()) FLastLine = FBase + FMap.back().StartPos.Line + 1;
        // The parser counts the lines of the buffer, which begins FBase
        // lines into the text.
        if (FBase == 0 || e.Line <= 0) throw;
        throw ShiftedSyntaxError(e, FBase);
    } catch (...) {
        if (!FMap.empty()) FLastLine = FBase + FMap.back().StartPos.Line + 1;
        throw;
    }
    if (!FMap.empty()) FLastLine = FBase + FMap.back().StartPos.Line + 1;
}

void TStatementStreamer::EmitComplete(bool all)
{
    // While the parse is still inside the last entry, that entry is held back; Finish passes all,
    // so the last entry goes out too. With 5 entries and one open, 4 are emitted.
    const std::size_t complete = FMap.size() - ((!all && FResume.InStatement && !FMap.empty()) ? 1 : 0);
    for (; FEmitted < complete; ++FEmitted) {
        // Handed out in place, moved to the whole text's lines and back: a
        // complete statement is not looked at again by the parse.
        TStatementDesc& desc = FMap[FEmitted];
        // Positions are shifted only for the callback and put back afterwards, even when it
        // throws, because the parser resumes over buffer-relative lines.
        desc.StartPos.Line += FBase;
        desc.EndPos.Line += FBase;
        try {
            FEmit(++FNumber, desc);
        } catch (...) {
            desc.StartPos.Line -= FBase;
            desc.EndPos.Line -= FBase;
            throw;
        }
        desc.StartPos.Line -= FBase;
        desc.EndPos.Line -= FBase;
    }
}

// Drops the lines before the open statement (all of them when none is open);
// the parse carries on over what is left as if nothing had been dropped.
void TStatementStreamer::Trim()
{
    // Without a valid resume point the parse cannot carry on past dropped lines, so nothing is
    // dropped.
    if (!FResume.Valid) return;
    const bool open = FResume.InStatement && !FMap.empty();
    const std::int32_t keep = open ? FMap.back().StartPos.Line : FBuffer.Count();
    if (keep <= 0) return;
    if (open) {
        TStatementDesc last = FMap.back();
        last.StartPos.Line -= keep;
        last.EndPos.Line = last.EndPos.Line >= keep ? last.EndPos.Line - keep : 0;
        FMap.assign(1, last);
    } else {
        FMap.clear();
    }
    // The map now holds at most the open statement, so FEmitted is reset to 0 and the resume count
    // matches the map.
    FEmitted = 0;
    FResume.Count = FMap.size();
    FResume.NextLine -= keep;
    if (FResume.BlockResumePos.Line >= keep) FResume.BlockResumePos.Line -= keep;
    else FResume.BlockResumePos.Line = 0;
    FBuffer.DeleteFirst(keep);
    // FBase grows by the dropped lines, so later positions still add up to lines of the whole
    // text.
    FBase += keep;
}
