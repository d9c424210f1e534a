/*
 * Extracts a statement's text from script lines between two positions, counts a file's lines, and
 * maps statement and object kinds to their enumerator names. ExtractStatementText takes 1-based
 * start columns and treats an end column as an exclusive 0-based offset. The two name functions
 * index tables laid out in enum order and return "?" past the end.
 */
#include "scripter/StatementText.h"

#include "base/TextFile.h"

#include <algorithm>
#include <iterator>

void ExtractStatementText(const TLineList& lines, TTextPos start, TTextPos end, TLineList& out)
{
    out.Clear();
    const TLineList& L = lines;
    // A start column of 0, an empty list or a start line outside the list leaves the output empty.
    if (L.Empty() || start.Col == 0 || start.Line < 0 || start.Line >= L.Count())
        return;
    const std::int32_t last = L.Count() - 1;
    std::int32_t endLine = end.Line;
    std::size_t endCol = end.Col;
    // An end column of 0 or an end line past the last line means the text runs to the end of the
    // last line.
    if (end.Col == 0 || endLine > last) {
        endLine = last;
        endCol = L.At(static_cast<std::size_t>(last)).size();
    }
    if (endLine < start.Line || (endLine == start.Line && endCol < start.Col)) return;

    out.Reserve(endLine - start.Line + 1);
    for (std::int32_t i = start.Line; i <= endLine; ++i) {
        const std::string_view s = L.At(static_cast<std::size_t>(i));
        // Columns are clamped to the line's length: on "abcdefgh", start column 3 and end column 7
        // give from 2 and to 7, so the line yields "cdefg".
        const std::size_t from = i == start.Line ? std::min<std::size_t>(start.Col - 1u, s.size()) : 0;
        const std::size_t to = i == endLine ? std::min(endCol, s.size()) : s.size();  // exclusive
        out.Add(to > from ? s.substr(from, to - from) : std::string_view());
    }
}

int CountFileLines(const std::string& fileName)
{
    TTextFileReader reader(fileName);
    std::string line;
    int count = 0;
    while (reader.ReadLine(line)) ++count;
    // A file that yields no lines still counts as one line.
    return std::max(count, 1);
}

const char* StatementKindName(TStatementKind kind)
{
    static const char* const names[] = {
        "skUnknown",      "skMalformed",   "skDML",           "skConnect",    "skDisconnect",
        "skReconnect",    "skCreateDatabase", "skDropDatabase", "skCommit",     "skRollback",
        "skCreate",       "skAlter",       "skRecreate",      "skDrop",       "skSet",
        "skSetGenerator", "skSetStatistics", "skDescribe",    "skDeclare",    "skComment",
        "skGrant",        "skInput",       "skBatch",         "skBatchStart", "skBatchExecute",
        "skExecute",
    };
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(names) ? names[i] : "?";
}

const char* ObjectKindName(TObjectKind kind)
{
    static const char* const names[] = {
        "okNone",      "okDatabase", "okDomain",     "okTable",  "okView",      "okProcedure",
        "okTrigger",   "okFunction", "okException",  "okGenerator", "okIndex",  "okConstraint",
        "okFilter",    "okField",    "okParameter",  "okRole",   "okBlock",     "okUser",
    };
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(names) ? names[i] : "?";
}
