#include "cli/SecretMasker.h"

#include "base/Convert.h"
#include "base/SqlScanner.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool KeywordAt(const std::string& s, size_t p, const char* keyword)
{
    size_t n = 0;
    for (; keyword[n]; ++n) {
        if (p + n >= s.size()) return false;
        if (std::toupper(static_cast<unsigned char>(s[p + n])) != keyword[n]) return false;
    }
    if (p > 0 && IsWordChar(s[p - 1])) return false;
    return p + n >= s.size() || !IsWordChar(s[p + n]);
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
    // Strings and comments are told from code by the one SQL scanner; a
    // comment between PASSWORD and its value is skipped, not taken for it.
    std::vector<std::string> out;
    out.reserve(lines.size());
    TSqlLexState st;
    bool awaitingValue = false;  // PASSWORD seen, its value not yet
    bool inValue = false;        // inside a quoted value that goes on past a line end
    for (const std::string& line : lines) {
        std::string masked;
        masked.reserve(line.size());
        const char* text = line.data();
        const size_t len = line.size();
        size_t p = 0;
        while (p < len) {
            if (!st.InCode()) {
                const size_t q = sqlscan::SkipInState(st, text, len, p);
                if (inValue) {
                    masked += "***";
                    if (st.InCode()) inValue = false;
                } else {
                    masked.append(line, p, q - p);
                }
                p = q;
                continue;
            }
            const char c = line[p];
            if (awaitingValue && IsBlank(c)) {
                masked += c;
                ++p;
                continue;
            }
            const size_t opened = sqlscan::OpenAt(st, text, len, p);
            if (opened != p) {
                const bool comment = st.Lex == TSqlLex::lxLineComment || st.Lex == TSqlLex::lxBlockComment;
                if (comment || !awaitingValue) {
                    masked.append(line, p, opened - p);
                    p = opened;
                    continue;
                }
                // A quoted value: a doubled quote stays inside it.
                awaitingValue = false;
                std::string value;
                size_t q = opened;
                if (st.Lex == TSqlLex::lxQString) {
                    q = sqlscan::SkipInState(st, text, len, opened);
                    value = line.substr(opened, q >= opened + 2 && st.InCode() ? q - opened - 2 : q - opened);
                } else {
                    st.Lex = TSqlLex::lxNormal;
                    while (q < len) {
                        if (line[q] == c) {
                            if (q + 1 < len && line[q + 1] == c) {
                                value += c;
                                q += 2;
                                continue;
                            }
                            ++q;
                            break;
                        }
                        value += line[q++];
                    }
                    if (q >= len && (len == 0 || line[len - 1] != c || q == opened)) {
                        // The string goes on past the line end.
                        st.Lex = c == '\'' ? TSqlLex::lxSingleQuoted : TSqlLex::lxDoubleQuoted;
                    }
                }
                AddSecret(value);
                masked += "***";
                inValue = !st.InCode();
                p = q;
                continue;
            }
            if (awaitingValue) {
                awaitingValue = false;
                std::string value;
                size_t q = p;
                while (q < len && !IsBlank(line[q]) && line[q] != ';' && line[q] != ',' && line[q] != ')')
                    value += line[q++];
                AddSecret(value);
                masked += "***";
                p = q;
                continue;
            }
            if ((c == 'P' || c == 'p') && KeywordAt(line, p, "PASSWORD")) {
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
    // In any letter case: the server repeats some texts upper-cased.
    std::string result = text;
    for (const std::string& secret : FSecrets) {
        const std::string key = AsciiUpper(secret);
        std::string upper = AsciiUpper(result);
        size_t pos = 0;
        while ((pos = upper.find(key, pos)) != std::string::npos) {
            result.replace(pos, secret.size(), "***");
            upper.replace(pos, secret.size(), "***");
            pos += 3;
        }
    }
    return result;
}
