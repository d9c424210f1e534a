#include "base/TextFile.h"

#include "base/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

TTextFileReader::TTextFileReader(const std::string& fileName) : FFileName(fileName), FBuffer(1 << 16)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw EInOutError::FromErrno(EISDIR);
    FFile = std::fopen(fileName.c_str(), "rb");
    if (!FFile) throw EInOutError::FromErrno(errno);
    if (::stat(fileName.c_str(), &st) == 0) FSize = static_cast<std::int64_t>(st.st_size);
}

TTextFileReader::~TTextFileReader()
{
    if (FFile) std::fclose(FFile);
}

bool TTextFileReader::Fill()
{
    if (FPos < FEnd) return true;
    FPos = 0;
    // The end of the file is looked for anew each time: a file that grows
    // while it is read (a script appended to during its own run) goes on.
    // A seek to where we are clears every end-of-file flag: the C library's
    // and the one the Windows runtime keeps for the file descriptor, which
    // clearerr leaves set (and then answers every read with nothing).
    if (std::fseek(FFile, 0, SEEK_CUR) != 0) std::clearerr(FFile);
    FEnd = std::fread(FBuffer.data(), 1, FBuffer.size(), FFile);
    if (FEnd == 0 && std::ferror(FFile)) {
        const int err = errno ? errno : EIO;
        throw EInOutError::FromErrno(err);
    }
    return FEnd > 0;
}

bool TTextFileReader::Eof() { return !Fill(); }

bool TTextFileReader::ReadLine(std::string& line)
{
    line.clear();
    if (!Fill()) return false;
    for (;;) {
        const char* begin = FBuffer.data() + FPos;
        const char* end = FBuffer.data() + FEnd;
        // The first LF, then a CR before it: both searches run at memchr's
        // speed, far faster than a loop over the characters.
        const char* p = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
        if (!p) p = end;
        if (const void* cr = std::memchr(begin, '\r', static_cast<size_t>(p - begin))) p = static_cast<const char*>(cr);
        // Never more than one character beyond the limit is taken in.
        if (line.size() + static_cast<size_t>(p - begin) > FMaxLineLength)
            p = begin + (FMaxLineLength + 1 - std::min(line.size(), FMaxLineLength + 1));
        line.append(begin, p);
        FConsumed += p - begin;
        FPos += static_cast<size_t>(p - begin);
        if (line.size() > FMaxLineLength)
            throw EInOutError(0, "line " + std::to_string(FLineNo + 1) + " is longer than " +
                                     std::to_string(FMaxLineLength) + " characters");
        if (p < end) {
            ++FLineNo;
            const char c = *p;
            ++FPos;
            ++FConsumed;
            if (c == '\r' && Fill() && FBuffer[FPos] == '\n') {
                ++FPos;
                ++FConsumed;
            }
            return true;
        }
        if (!Fill()) {
            ++FLineNo;
            return true;  // last line without a line end
        }
    }
}
