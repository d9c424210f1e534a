/*
 * Two builds of the same small functions, chosen by _WIN32: Win32 calls on Windows, and POSIX,
 * dlopen and iconv elsewhere. The two library functions record a failure as text in a thread-local
 * string, which LastPlatformError returns; a later failure overwrites it, and a success leaves it
 * alone. Console output on Windows goes through UTF-16 and WriteConsoleW, and every other output
 * is written as raw bytes. DiscardPages rounds its range inward to whole pages before releasing
 * it.
 */
#include "base/Platform.h"

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace {
std::string& LastError()
{
    // One text per thread, so a failure on one thread does not overwrite the message another
    // thread is about to read.
    static thread_local std::string text;
    return text;
}
// The system's text for an error code, with its "%1" (a file name in some
// texts) filled in, and the code itself so that the cause can be looked up.
std::string SystemMessage(DWORD code, const std::string& insert)
{
    char buf[512] = {};
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves "%1" as it is, and it is filled in below. When the code
    // is unknown, buf stays zeroed and the text is empty.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                   sizeof buf, nullptr);
    std::string s = buf;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // The search resumes after the inserted text, so a file name that itself contains "%1" is not
    // replaced again.
    for (size_t at = s.find("%1"); at != std::string::npos; at = s.find("%1", at + insert.size()))
        s.replace(at, 2, insert);
    if (s.empty()) s = "system error";
    return s + " (error " + std::to_string(code) + ")";
}
}  // namespace

void* LoadSharedLibrary(const std::string& fileName)
{
    HMODULE h = LoadLibraryA(fileName.c_str());
    // The file name stands in for "%1" in messages such as a missing module.
    if (!h) LastError() = SystemMessage(GetLastError(), fileName);
    return reinterpret_cast<void*>(h);
}

void* LibrarySymbol(void* library, const char* name)
{
    FARPROC p = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
    // The system's text does not name the entry point: it is added.
    if (!p) LastError() = std::string(name) + ": " + SystemMessage(GetLastError(), name);
    return reinterpret_cast<void*>(p);
}

std::string LastPlatformError() { return LastError(); }

std::string ExecutableFileName()
{
    char buf[MAX_PATH * 4] = {};
    // n counts the characters copied, without the terminating zero.
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    return std::string(buf, n);
}

std::string LocalHostName()
{
    char buf[256] = {};
    // n goes in as the buffer size and comes back as the name's length without the terminator.
    DWORD n = sizeof buf;
    if (!GetComputerNameA(buf, &n)) return "localhost";
    return std::string(buf, n);
}

namespace {
HANDLE ConsoleOf(std::FILE* f)
{
    // A stream without an operating-system handle gives -1.
    const intptr_t h = _get_osfhandle(_fileno(f));
    if (h == -1) return nullptr;
    DWORD mode = 0;
    // GetConsoleMode fails on files and pipes, so only a real console handle is returned.
    return GetConsoleMode(reinterpret_cast<HANDLE>(h), &mode) ? reinterpret_cast<HANDLE>(h) : nullptr;
}
}  // namespace

bool WriteText(std::FILE* f, std::string_view utf8)
{
    HANDLE console = ConsoleOf(f);
    if (!console) return std::fwrite(utf8.data(), 1, utf8.size(), f) == utf8.size();
    std::fflush(f);  // what went before through the C library comes first
    // An empty text is never passed to the conversion, because MultiByteToWideChar fails on
    // zero-length input.
    if (utf8.empty()) return true;
    // The first call only counts the UTF-16 units and the second fills the buffer.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
    DWORD written = 0;
    return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
}

bool IsTerminal(std::FILE* f)
{
    return ConsoleOf(f) != nullptr;
}

bool TerminalTakesEscapeCodes(std::FILE*)
{
    // Not relied on: wine's console accepts the virtual-terminal mode and
    // still prints the codes as text ("[K"). A redraw with CR and blanks
    // works on every console.
    return false;
}

void SetBinaryMode(std::FILE* f)
{
    _setmode(_fileno(f), _O_BINARY);
}

void DiscardPages(void* begin, std::size_t size)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::uintptr_t page = info.dwPageSize;
    // The start is rounded up and the end rounded down. With 4096-byte pages, begin 0x1010 and
    // size 0x3000, only 0x2000..0x4000 is reset.
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(begin) + size) / page * page;
    // MEM_RESET: the pages' contents are of no more interest; the system
    // drops them instead of keeping them in memory or writing them out.
    if (to > from) VirtualAlloc(reinterpret_cast<void*>(from), to - from, MEM_RESET, PAGE_READWRITE);
}

bool SystemCodePageToUtf8(std::string_view bytes, const TSystemCodePage& page, std::string& utf8)
{
    utf8.clear();
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    // MB_ERR_INVALID_CHARS makes bytes that are invalid in the page fail with 0 rather than being
    // replaced.
    const int units = MultiByteToWideChar(page.WindowsNumber, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(page.WindowsNumber, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), units);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    utf8.resize(static_cast<size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), length, nullptr, nullptr);
    return true;
}

#else
#include <dlfcn.h>
#include <iconv.h>
#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
std::string& LastError()
{
    static thread_local std::string text;
    return text;
}
}  // namespace

void* LoadSharedLibrary(const std::string& fileName)
{
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // at a first call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* h = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        LastError() = e ? e : "unknown error";
    }
    return h;
}

void* LibrarySymbol(void* library, const char* name)
{
    // Clears any earlier error, so the one read after dlsym belongs to this lookup.
    dlerror();
    void* p = dlsym(library, name);
    if (!p) {
        const char* e = dlerror();
        // dlsym may return null with no error set, so a message is made up in that case.
        LastError() = e ? e : std::string("undefined symbol: ") + name;
    }
    return p;
}

std::string LastPlatformError() { return LastError(); }

std::string ExecutableFileName()
{
    char buf[PATH_MAX + 1] = {};
    const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    // readlink does not add a terminating zero, so the string is built from its length. A failure
    // gives an empty name.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string LocalHostName()
{
    char buf[256] = {};
    // One byte short of the buffer, so the zeroed last byte still ends a truncated name.
    if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

bool WriteText(std::FILE* f, std::string_view utf8)
{
    return std::fwrite(utf8.data(), 1, utf8.size(), f) == utf8.size();
}

bool IsTerminal(std::FILE* f)
{
    return isatty(fileno(f)) != 0;
}

bool TerminalTakesEscapeCodes(std::FILE* f)
{
    return IsTerminal(f);
}

void SetBinaryMode(std::FILE*)
{
}

void DiscardPages(void* begin, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(begin) + size) / page * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

bool SystemCodePageToUtf8(std::string_view bytes, const TSystemCodePage& page, std::string& utf8)
{
    utf8.clear();
    iconv_t converter = iconv_open("UTF-8", page.IconvName);
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    // Room for four UTF-8 bytes per input byte plus a little more. Unlike the Windows build, even
    // empty input fails here when iconv does not know the page.
    std::string out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());  // iconv's signature; it is not written
    size_t inLeft = bytes.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // Success needs iconv to succeed and to consume all of the input.
    const bool ok = iconv(converter, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(converter);
    if (!ok) return false;
    out.resize(out.size() - outLeft);
    utf8 = std::move(out);
    return true;
}
#endif
