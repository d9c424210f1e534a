#pragma once
// fbscript --list: the statement map as JSON lines, one object a statement.

#include "base/LineList.h"
#include "scripter/ScriptParser.h"
#include "scripter/StatementModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// `text` (Windows-1252) as the body of a JSON string: UTF-8, with quotes,
// backslashes and control characters escaped.
std::string JsonEscape(std::string_view text);
void AppendJsonEscaped(std::string& out, std::string_view text);

// {"no":N,"start":{"line":L,"col":C},"end":{...},"kind":"sk..","object":"ok..","name":".."}
std::string StatementJson(std::int32_t number, const TStatementDesc& desc);
// The same appended to `out`.
void AppendStatementJson(std::string& out, std::int32_t number, const TStatementDesc& desc);

// The statement map of lines fed one at a time, as a parse of all of them
// would give it, holding only the lines since the statement still open: each
// statement is handed out, with positions in the whole text, once it is
// complete. Parse failures are raised as the parser raises them.
class TStatementStreamer {
public:
    using TEmit = std::function<void(std::int32_t number, const TStatementDesc& desc)>;
    TStatementStreamer(std::string terminator, TEmit emit, int trimLines = 4096);
    void AddLine(std::string_view line);
    // The end of the text: a statement still open is closed there.
    void Finish();
    // 1-based line of the last statement met, 0 when none (for messages).
    std::int32_t LastStatementLine() const;
    // After Finish: whether the end of the text closed a statement its
    // terminator had not ended.
    bool ClosedAtEnd() const { return FParser.ClosedAtEnd(); }

private:
    void Parse(bool closeLast);
    void EmitComplete(bool all);
    void Trim();

    std::string FTerminator;
    TEmit FEmit;
    int FTrimLines;
    TScriptParser FParser;
    TLineList FBuffer;
    TScriptMap FMap;
    TParseResume FResume;
    std::int32_t FBase = 0;     // line of the whole text that FBuffer[0] is
    std::size_t FEmitted = 0;   // entries of FMap handed out
    std::int32_t FNumber = 0;   // statements handed out
    std::int32_t FLastLine = 0;
};
