#include "app/core/IniFile.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    std::vector<char> buffer(kMaxValueLength + 1);
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                             static_cast<DWORD>(buffer.size()), FFileName.c_str());
    return std::string(buffer.data(), n);
}

#else
#include "base/CodePage.h"
#include "base/Convert.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace {
// Blanks as the profile reader sees them; 0x1A is the old end-of-file mark.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view s)
{
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// UTF-16 text after its byte-order mark, little or big endian.
std::string FromUtf16(std::string_view bytes, bool littleEndian)
{
    std::wstring wide;
    wide.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
        wide += static_cast<wchar_t>(lo | (hi << 8));
    }
    return WideToCp1252(wide);
}

// The file's text in Windows-1252, as Windows reads it: a file that starts
// with a byte-order mark is UTF-16 (Notepad's "Unicode") or UTF-8 and is
// converted; any other file is taken byte for byte.
std::string ProfileText(const std::string& bytes)
{
    const std::string_view b = bytes;
    if (b.starts_with("\xFF\xFE")) return FromUtf16(b.substr(2), true);
    if (b.starts_with("\xFE\xFF")) return FromUtf16(b.substr(2), false);
    if (b.starts_with("\xEF\xBB\xBF")) return Utf8ToCp1252(b.substr(3));
    return bytes;
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadAll(const std::string& fileName)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    std::string bytes;
    char buf[4096];
    while (const size_t n = std::fread(buf, 1, sizeof buf, f.get())) bytes.append(buf, n);
    if (std::ferror(f.get())) return std::nullopt;
    return bytes;
}
}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    const std::optional<std::string> bytes = ReadAll(FFileName);
    if (!bytes) return defaultValue;
    const std::string text = ProfileText(*bytes);

    bool inSection = false;
    bool sectionSeen = false;
    size_t at = 0;
    while (at < text.size()) {
        // Lines end at CR LF, LF or a lone CR.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = Trim(std::string_view(text).substr(at, end - at));
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);

        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // Without its "]" the line is no section header and changes nothing.
            if (close == std::string_view::npos) continue;
            // Only the first section of that name counts.
            if (sectionSeen) break;
            inSection = SameTextAscii(Trim(line.substr(1, close - 1)), section);
            sectionSeen = inSection;
            continue;
        }
        if (!inSection) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;  // a bare word carries no value
        if (!SameTextAscii(Trim(line.substr(0, eq)), key)) continue;
        std::string_view value = line.substr(eq + 1);
        // The value is a C string to the Windows call: it ends at a NUL byte.
        value = value.substr(0, value.find('\0'));
        value = Unquote(Trim(value));
        if (value.size() > kMaxValueLength) value = value.substr(0, kMaxValueLength);
        return std::string(value);
    }
    return defaultValue;
}
#endif
