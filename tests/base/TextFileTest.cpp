/*
 * Tests TTextFileReader on files written byte for byte into a per-process temporary folder. The
 * tests cover each kind of line end, lines far longer than a read buffer, the byte count against
 * the file size, and the errors for a missing path and for a directory. ReadAll is the shared
 * loop: it constructs the reader, then calls ReadLine until it returns false.
 */
#include "base/TextFile.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TestEnv.h"

namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes)
{
    // The process id in the folder name keeps test runs in parallel from sharing files.
    const auto dir = std::filesystem::temp_directory_path() / ("restaurol-textfile-" + std::to_string(testenv::ProcessId()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / name).string();
    // Binary mode writes \r\n exactly as given, with no newline translation.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<std::string> ReadAll(const std::string& path)
{
    TTextFileReader reader(path);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    return lines;
}

TEST(TextFile, LineEnds)
{
    const struct { const char* bytes; std::vector<std::string> lines; } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
    };
    // Each case gets its own file name.
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(WriteTemp("f" + std::to_string(i++), c.bytes)), c.lines) << c.bytes;
}

TEST(TextFile, LinesLongerThanTheBufferStayWhole)
{
    const std::string longLine(200000, 'x');
    const auto lines = ReadAll(WriteTemp("long", longLine + "\r\n" + longLine));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[1], longLine);
}

TEST(TextFile, BytesReadReachesTheFileSize)
{
    const auto path = WriteTemp("size", "12345\r\n678\n");
    TTextFileReader reader(path);
    // "12345\r\n" is 7 bytes and "678\n" is 4, giving 11.
    EXPECT_EQ(reader.FileSize(), 11);
    std::string line;
    while (reader.ReadLine(line)) {}
    EXPECT_EQ(reader.BytesRead(), 11);
    EXPECT_TRUE(reader.Eof());
}

TEST(TextFile, MissingFileAndDirectory)
{
    try {
        TTextFileReader reader("/nonexistent/restaurol/none.sql");
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "File not found");
    }
    try {
        // A directory passes the not-found check but fails to read, so only the "I/O error "
        // prefix of the message is fixed.
        TTextFileReader reader(std::filesystem::temp_directory_path().string());
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message().rfind("I/O error ", 0), 0u) << e.Message();
    }
}

}  // namespace
