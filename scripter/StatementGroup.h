#pragma once
// Grouped execution: runs of consecutive statements that can stand inside
// PSQL and hand nothing back are sent to the server as one EXECUTE BLOCK, one
// round trip and one compile for the run instead of one per statement. This
// unit decides from a statement's text whether it may join a group, collects
// the members and builds the block; the runner (ScriptRunnerGroup.cpp)
// executes it and maps a failure back to its statement.

#include "base/LineList.h"
#include "scripter/LiteralStatement.h"
#include "scripter/StatementModel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a statement's text says about grouping.
struct TGroupFitness {
    bool Fits = false;           // may stand in a block (subject to Procedure below)
    int Contexts = 0;            // estimated record-source contexts it takes in a request
    bool EndsInLineComment = false;  // the terminator after it needs a line of its own
    std::string Procedure;       // EXECUTE PROCEDURE: the procedure's name (fits only without outputs)
};

// INSERT, UPDATE, DELETE, MERGE, UPDATE OR INSERT without RETURNING, and
// EXECUTE PROCEDURE, with no parameter markers, no ";" of their own, no
// clock reading (CURRENT_TIMESTAMP, CURRENT_TIME, CURRENT_DATE, LOCALTIME,
// LOCALTIMESTAMP, 'NOW', 'TODAY', 'TOMORROW', 'YESTERDAY': inside a block the
// clock stands still for the whole request) and no unclosed string or comment.
TGroupFitness ExamineForGroup(std::string_view text);

// Whether a server error text names a line of an executing block, and which
// ("At block line: N, col: M", the outermost when triggers or procedures
// add their own); 0 when it does not.
int BlockLineOf(std::string_view message);
// The message without its "At block line" line: what the statement alone
// says (a stack trace that ends in it is closed as a message of its own).
std::string WithoutBlockLine(std::string_view message);
// Whether a failure of a block came from compiling it ("At line N, column M"
// of the block's text, no block line): nothing of it has run.
bool CompiledOnly(std::string_view message);

class TStatementGroup {
public:
    // Firebird 3 allows 256 contexts per request.
    static constexpr int kMaxContexts = 256;
    static constexpr int kMaxMembers = 64;
    // The members' text, held while the group gathers (several copies of
    // it, and the block's): long statements make smaller groups.
    static constexpr std::size_t kMaxText = 1 << 15;

    struct TMember {
        TStatementDesc Desc;
        TLineList Lines;        // the statement's text as the events and the error path see it
        std::string Text;       // the same, lines joined by LF
        std::int32_t StatementNo = 0;
        std::int32_t LineNo = -1;  // as given to the statement loop
        bool EndsInLineComment = false;
        int Contexts = 0;
        // A statement of plain literals (dialect 3): Literals holds its parts.
        bool Parameterised = false;
        TLiteralStatement Literals;
    };

    TStatementGroup() { FMembers.reserve(kMaxMembers); }  // members stay where they are

    bool Empty() const { return FCount == 0; }
    int Count() const { return FCount; }
    TMember& Member(int index) { return FMembers[static_cast<std::size_t>(index)]; }
    // Whether a statement of this fitness and length can still join.
    bool HasRoomFor(const TGroupFitness& fitness, std::size_t textSize) const;
    // Adds a member (its storage is reused between groups).
    TMember& Add(const TStatementDesc& desc, const TLineList& lines, std::int32_t statementNo,
                 std::int32_t lineNo, const TGroupFitness& fitness);
    void RemoveLast();
    void Clear();

    // The block for members [first, last): "EXECUTE BLOCK AS BEGIN", the
    // statements each from a new line, "END". `startLines` receives the
    // 1-based block line on which each member begins.
    std::string BlockText(int first, int last, std::vector<int>& startLines) const;

    // Parameterised blocks: consecutive statements of plain literals go as
    // one prepared block, re-executed with the literals as parameters. Runs
    // of the same shapes, kinds and size give the same text, so the prepared
    // block is reused.
    static constexpr int kMaxParamMembers = 64;
    // With the engine in the process, its compiled blocks count in our own
    // memory, and a round trip costs next to nothing: smaller blocks.
    static constexpr int kMaxParamMembersInProcess = 16;
    // What the parameters of one block may take; Firebird's messages are
    // limited to 64 KB.
    static constexpr std::size_t kMaxParamBytes = 32 * 1024;
    // Member k of a parameterised block stands on block line k + this.
    static constexpr int kParamBlockFirstLine = 3;
    // How many parameterised members from `first` (before `last`) go in one
    // block; 0 when `first` is not parameterised. `bytesPerChar`: the most a
    // character of the connection's character set takes.
    int ParamRunLength(int first, int last, int bytesPerChar = 4, int maxMembers = kMaxParamMembers) const;
    // The block for members [first, last): their parameters declared in
    // order, each with its literal's type (text in `charSet`, the
    // connection's, all of one length), then "AS BEGIN", the statements one
    // a line, "END".
    std::string ParamBlockText(int first, int last, std::string_view charSet) const;

private:
    std::vector<TMember> FMembers;
    int FCount = 0;
    int FContexts = 0;
    std::size_t FText = 0;
};
