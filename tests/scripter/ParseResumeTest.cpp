// The file run parses its growing buffer again only from where the last parse
// stopped. That must give, after every line, the map and the terminator that a
// parse of all the lines from the start gives: over the fuzz corpus and
// scripts that exercise every state a line end can fall into.

#include "scripter/ScriptParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Describe(const TScriptMap& map, const std::string& terminator, bool threw)
{
    std::ostringstream out;
    out << "term=" << terminator << (threw ? " threw" : "") << "\n";
    for (const TStatementDesc& d : map)
        out << d.StartPos.Col << "," << d.StartPos.Line << "-" << d.EndPos.Col << "," << d.EndPos.Line << " "
            << static_cast<int>(d.Kind) << "/" << static_cast<int>(d.ObjectKind) << " " << d.ObjectName << "\n";
    return out.str();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Parses after every line, from the start and resumed, `everyLine` false:
// only after lines holding the terminator, as the file run does.
void CheckResumeEqualsFresh(const std::string& name, const std::vector<std::string>& lines, bool everyLine)
{
    SCOPED_TRACE(name + (everyLine ? " (every line)" : " (lines with the terminator)"));
    TScriptParser fresh, resumed;
    TLineList growing;
    TScriptMap resumedMap;
    std::string resumedTerm = ";";
    TParseResume resume;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        growing.Add(lines[k]);
        if (!everyLine && lines[k].find(resumedTerm) == std::string::npos) continue;

        TLineList prefix(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(k + 1)));
        TScriptMap freshMap;
        std::string freshTerm = ";";
        bool freshThrew = false;
        try {
            fresh.ParseScript(prefix, freshTerm, freshMap, false);
        } catch (const std::exception&) {
            freshThrew = true;
        }
        bool resumedThrew = false;
        try {
            resumed.ParseScript(growing, resumedTerm, resumedMap, false, &resume);
        } catch (const std::exception&) {
            resumedThrew = true;
        }
        ASSERT_EQ(Describe(resumedMap, resumedTerm, resumedThrew), Describe(freshMap, freshTerm, freshThrew))
            << "after line " << k + 1;
        ASSERT_EQ(resumed.BlockPending(), fresh.BlockPending());
        if (freshThrew) return;  // the file run ends there
    }
}

const char* const kScripts[] = {
    // A procedure body under ";": every line ends inside the open statement.
    "CREATE PROCEDURE P AS\nDECLARE VARIABLE X INTEGER;\nBEGIN\n  X = 1;\n  IF (X = 1) THEN\n  BEGIN\n"
    "    X = 2;\n  END\n  X = 3; -- done;\nEND;\nINSERT INTO T VALUES (1);\n",
    // SET TERM, a trigger under ^, back to ;.
    "SET TERM ^ ;\nCREATE TRIGGER TR FOR T BEFORE INSERT AS\nBEGIN\n  NEW.ID = 1;\nEND^\nSET TERM ; ^\n"
    "INSERT INTO T VALUES (2);\n",
    // SET TERM split over lines, and words after TERM.
    "SET\nTERM\n!! ;\nSELECT 1 FROM RDB$DATABASE!!\nSET TERM ; !!\nCOMMIT;\n",
    // Strings, quoted names, block comments and q-strings across line ends.
    "INSERT INTO T VALUES ('a;\nb;', \"x;\ny\");\n/* c;\nd; */ INSERT INTO T VALUES (q'{e;\nf}');\n"
    "INSERT INTO T VALUES (1); INSERT INTO T\n  VALUES (2);\n",
    // An EXECUTE BLOCK with nested BEGIN ... END and CASE.
    "EXECUTE BLOCK AS\nDECLARE I INTEGER;\nBEGIN\n  I = CASE WHEN 1 = 1 THEN 2 ELSE 3 END;\n  BEGIN\n"
    "    I = 4;\n  END\nEND;\nCOMMIT;\n",
    // A quoted name never closed: the parse fails.
    "INSERT INTO T VALUES (1);\nSELECT \"open FROM T;\nINSERT INTO T VALUES (2);\n",
    // Blank lines, comments between statements, empty statements.
    "\n\n-- a;\n;;\n/* b; */\nCOMMIT;\n\n",
};

TEST(ParseResume, EqualsAParseFromTheStart)
{
    int n = 0;
    for (const char* script : kScripts) {
        const std::vector<std::string> lines = SplitLines(script);
        CheckResumeEqualsFresh("script " + std::to_string(++n), lines, true);
        CheckResumeEqualsFresh("script " + std::to_string(n), lines, false);
    }
}

TEST(ParseResume, EqualsAParseFromTheStartOverTheFuzzCorpus)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::vector<std::string> lines = SplitLines(text.str());
        CheckResumeEqualsFresh(entry.path().filename().string(), lines, true);
        CheckResumeEqualsFresh(entry.path().filename().string(), lines, false);
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
