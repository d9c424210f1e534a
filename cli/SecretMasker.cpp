#include "cli/SecretMasker.h"

#include "base/SqlScanner.h"

#include <algorithm>

namespace {

using sqlscan::IsBlank;
using sqlscan::IsNameChar;

// PASSWORD as a whole word at p (neither neighbour a name character).
bool PasswordAt(const std::string& s, size_t p)
{
    static constexpr char kWord[] = "PASSWORD";
    constexpr size_t n = sizeof kWord - 1;
    if (p + n > s.size() || (p > 0 && IsNameChar(s[p - 1]))) return false;
    for (size_t k = 0; k < n; ++k)
        if (sqlscan::Upper(s[p + k]) != kWord[k]) return false;
    return p + n >= s.size() || !IsNameChar(s[p + n]);
}

// The value of a PASSWORD clause starting at p: a quoted string (doubled
// quotes inside), a q-string, or a bare word. `end` receives where it ends.
std::string ValueAt(const std::string& line, size_t p, size_t& end)
{
    const char c = line[p];
    std::string value;
    if (c == '\'' || c == '"') {
        size_t q = p + 1;
        while (q < line.size()) {
            if (line[q] == c) {
                if (q + 1 < line.size() && line[q + 1] == c) {
                    value += c;
                    q += 2;
                    continue;
                }
                ++q;
                break;
            }
            value += line[q++];
        }
        end = q;
        return value;
    }
    if ((c == 'q' || c == 'Q') && p + 1 < line.size() && line[p + 1] == '\'') {
        TSqlLexState st;
        const size_t open = sqlscan::OpenAt(st, line.data(), line.size(), p + 1);
        if (st.Lex == TSqlLex::lxQString) {
            const size_t close = sqlscan::SkipInState(st, line.data(), line.size(), open);
            end = close;
            return line.substr(open, (st.InCode() ? close - 2 : close) - open);
        }
    }
    size_t q = p;
    while (q < line.size() && !IsBlank(line[q]) && line[q] != ';' && line[q] != ',' && line[q] != ')')
        value += line[q++];
    end = q;
    return value;
}

}  // namespace

void TSecretMasker::AddSecret(const std::string& secret)
{
    if (secret.size() < kMinScrubLength) return;
    if (std::find(FSecrets.begin(), FSecrets.end(), secret) != FSecrets.end()) return;
    FSecrets.push_back(secret);
    // Longest first, so that a secret containing another is blotted out whole.
    std::sort(FSecrets.begin(), FSecrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::vector<std::string> TSecretMasker::MaskStatement(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    out.reserve(lines.size());
    // Strings, quoted names and comments as every reader of SQL sees them: an
    // apostrophe in a comment opens no string (it used to, and the password
    // after it was printed).
    TSqlLexState st;
    bool awaitingValue = false;  // PASSWORD seen, its value not yet
    for (const std::string& line : lines) {
        std::string masked;
        masked.reserve(line.size());
        const size_t len = line.size();
        size_t p = 0;
        while (p < len) {
            if (!st.InCode()) {
                const size_t after = sqlscan::SkipInState(st, line.data(), len, p);
                masked.append(line, p, after - p);
                p = after;
                continue;
            }
            const char c = line[p];
            const bool commentStart =
                p + 1 < len && ((c == '-' && line[p + 1] == '-') || (c == '/' && line[p + 1] == '*'));
            if (awaitingValue && !IsBlank(c) && !commentStart) {
                awaitingValue = false;
                size_t end = p;
                AddSecret(ValueAt(line, p, end));
                masked += "***";
                p = end;
                continue;
            }
            const size_t after = sqlscan::OpenAt(st, line.data(), len, p);
            if (after != p) {
                masked.append(line, p, after - p);
                p = after;
                continue;
            }
            if ((c == 'P' || c == 'p') && PasswordAt(line, p)) {
                masked.append(line, p, 8);
                p += 8;
                awaitingValue = true;
                continue;
            }
            masked += c;
            ++p;
        }
        sqlscan::EndLine(st);
        out.push_back(Scrub(masked));
    }
    return out;
}

std::string TSecretMasker::Scrub(const std::string& text) const
{
    std::string result = text;
    for (const std::string& secret : FSecrets) {
        size_t pos = 0;
        while ((pos = result.find(secret, pos)) != std::string::npos) {
            result.replace(pos, secret.size(), "***");
            pos += 3;
        }
    }
    return result;
}
