// Reading "quorvel.ini" with the Windows profile-string rules and building the
// database name from it.

#include "app/core/IniFile.h"
#include "app/core/RepairSettings.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <optional>
#include <string>

namespace {

// One table row holds the ini file's exact bytes and the server, path and database name expected
// from them. Any of those three may contain "<folder>", which is replaced by the case's own data
// folder.
struct TConfigCase {
    const char* Name;
    std::optional<std::string> Ini;  // nullopt: no file at all
    std::string Server;               // "<folder>" stands for the folder
    std::string Path;
    std::string DBName;
};

// Cases show by name in test listings.
inline void PrintTo(const TConfigCase& c, std::ostream* os) { *os << c.Name; }


// Replaces each "<folder>" mark, searching again from the start after every replacement.
std::string Expand(std::string text, const std::string& folder)
{
    const std::string mark = "<folder>";
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), folder);
    return text;
}

// 3000 characters, which is more than the 2047 the reader keeps of a value, as the long_value_cut
// case expects.
const std::string kLong(3000, 'x');

// Notepad's "Unicode": UTF-16 little endian behind its byte-order mark.
std::string Utf16Le(const std::string& ascii)
{
    // Each ASCII byte becomes one UTF-16 unit with a zero high byte after the FF FE mark, so "A"
    // is written as "A\0".
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// With nothing found, the server defaults to "localhost" and the path to "<folder>QUORVEL.FDB".
// The name is always server, ":" and path, even when the server is empty (":/q.fdb") or the path
// already names a host ("srv:other:/q.fdb").
const TConfigCase kConfigCases[] = {
    {"missing_file", std::nullopt, "localhost", "<folder>QUORVEL.FDB", "localhost:<folder>QUORVEL.FDB"},
    {"empty_file", "", "localhost", "<folder>QUORVEL.FDB", "localhost:<folder>QUORVEL.FDB"},
    {"missing_section", "[Outra]\nServidor=srv\nCaminho=/db.fdb\n", "localhost", "<folder>QUORVEL.FDB",
     "localhost:<folder>QUORVEL.FDB"},
    {"missing_key", "[Quorvel]\nCaminho=/dados/q.fdb\n", "localhost", "/dados/q.fdb", "localhost:/dados/q.fdb"},
    {"plain", "[Quorvel]\r\nServidor=srv01\r\nCaminho=C:\\Quorvel\\DADOS.FDB\r\n", "srv01",
     "C:\\Quorvel\\DADOS.FDB", "srv01:C:\\Quorvel\\DADOS.FDB"},
    {"empty_server_kept", "[Quorvel]\nServidor=\nCaminho=/q.fdb\n", "", "/q.fdb", ":/q.fdb"},
    {"path_with_host_prefix", "[Quorvel]\nServidor=srv\nCaminho=other:/q.fdb\n", "srv", "other:/q.fdb",
     "srv:other:/q.fdb"},
    {"letter_case", "[qUORVEL]\nSERVIDOR=a\ncaminho=b\n", "a", "b", "a:b"},
    {"blanks_and_quotes", "  [ Quorvel ]  \n  Servidor  =   \"srv 2\"  \n\tCaminho\t=\t' /q.fdb '\t\n", "srv 2",
     " /q.fdb ", "srv 2: /q.fdb "},
    {"quote_on_one_side_kept", "[Quorvel]\nServidor=\"srv\nCaminho=p'\n", "\"srv", "p'", "\"srv:p'"},
    {"mismatched_quotes_kept", "[Quorvel]\nServidor=\"srv'\nCaminho=p\n", "\"srv'", "p", "\"srv':p"},
    {"comments_and_other_sections", "; comment\n[A]\nServidor=no\n[Quorvel]\n;Servidor=no\nServidor=yes\n[B]\nCaminho=no\n",
     "yes", "<folder>QUORVEL.FDB", "yes:<folder>QUORVEL.FDB"},
    {"first_key_wins", "[Quorvel]\nServidor=one\nServidor=two\nCaminho=x=y\n", "one", "x=y", "one:x=y"},
    {"line_without_equals_is_no_key", "[Quorvel]\nServidor\nCaminho=p\n", "localhost", "p", "localhost:p"},
    {"long_value_cut", "[Quorvel]\nServidor=s\nCaminho=" + kLong + "\n", "s", std::string(2047, 'x'),
     "s:" + std::string(2047, 'x')},
    // Files the Windows call reads in its own way; the same here.
    {"utf16le_with_bom", Utf16Le("[Quorvel]\r\nServidor=srv\r\nCaminho=C:\\Jo") + "\xE3" + '\0' +
                             Utf16Le("o.fdb\r\n").substr(2),
     "srv", "C:\\Jo\xE3o.fdb", "srv:C:\\Jo\xE3o.fdb"},
    {"utf8_with_bom", "\xEF\xBB\xBF[Quorvel]\r\nServidor=srv\r\nCaminho=/dados/Jo\xC3\xA3o.fdb\r\n", "srv",
     "/dados/Jo\xE3o.fdb", "srv:/dados/Jo\xE3o.fdb"},
    {"lone_cr_line_ends", "[Quorvel]\rServidor=srv\rCaminho=/q.fdb\r", "srv", "/q.fdb", "srv:/q.fdb"},
    {"section_without_closing_bracket_ignored", "[Quorvel\nServidor=srv\nCaminho=/q.fdb\n", "localhost",
     "<folder>QUORVEL.FDB", "localhost:<folder>QUORVEL.FDB"},
    {"value_ends_at_nul", std::string("[Quorvel]\nServidor=a\0b\nCaminho=/q.fdb\n", 38), "a", "/q.fdb", "a:/q.fdb"},
    {"windows_1252_bytes", "[Quorvel]\nServidor=s\nCaminho=/dados/Jo\xE3o.fdb\n", "s", "/dados/Jo\xE3o.fdb",
     "s:/dados/Jo\xE3o.fdb"},
};

class ConfigTable : public testing::TestWithParam<TConfigCase> {};

TEST_P(ConfigTable, ReadsServerPathAndName)
{
    const TConfigCase& c = GetParam();
    // Each case gets a fresh folder ending in "/", so "<folder>QUORVEL.FDB" joins to it directly.
    const std::string folder = testenv::NewDataDir(std::string("ini-") + c.Name) + "/";
    // The missing_file case writes no file at all. Binary mode keeps each case's line ends,
    // byte-order marks and NUL bytes exactly as given.
    if (c.Ini) std::ofstream(folder + "quorvel.ini", std::ios::binary) << *c.Ini;

    const TRepairTarget target = ReadRepairTarget(folder);
    EXPECT_EQ(target.Server, Expand(c.Server, folder));
    EXPECT_EQ(target.Path, Expand(c.Path, folder));
    EXPECT_EQ(RepairDatabaseName(target), Expand(c.DBName, folder));
}

// The name generator turns each case's Name into its test name, so the names must stay unique and
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigTable, testing::ValuesIn(kConfigCases),
                         [](const testing::TestParamInfo<TConfigCase>& info) { return info.param.Name; });

TEST(IniFile, UnreadableFileCountsAsMissing)
{
    // A folder where the file should be: opening it as a file fails.
    const std::string folder = testenv::NewDataDir("ini-dir") + "/";
    // A directory with the file's name makes opening fail, and the reader then returns the default
    // just as it does for a missing file.
    std::filesystem::create_directory(folder + "quorvel.ini");
    EXPECT_EQ(TIniFile(folder + "quorvel.ini").ReadString("Quorvel", "Servidor", "dflt"), "dflt");
}

}  // namespace
