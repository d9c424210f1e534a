#pragma once
// The few operating-system calls the system makes, one small function each,
// so that a port touches only Platform.cpp.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Loads a shared library by file name through the system's normal search.
// Returns nullptr on failure; LastPlatformError() then tells why.
void* LoadSharedLibrary(const std::string& fileName);
// Address of an entry point, or nullptr (LastPlatformError() tells why).
void* LibrarySymbol(void* library, const char* name);
// The system's text for the last failed library call.
std::string LastPlatformError();
// Full file name of the running executable.
std::string ExecutableFileName();
// The local machine's name, as the operating system reports it.
std::string LocalHostName();

// Writes UTF-8 text to `f`. To a Windows console it goes through the
// wide-character call, so that accents show right whatever the console's code
// page; to a file or pipe (and anywhere on Linux) the bytes go as they are.
// False when the text could not be written (a full disk, a closed pipe).
bool WriteText(std::FILE* f, std::string_view utf8);
// Whether `f` is a terminal (a console on Windows).
bool IsTerminal(std::FILE* f);
// Whether the terminal behind `f` takes the erase-line code "\033[K"; false
// for Windows consoles, which are redrawn with CR and blanks instead.
bool TerminalTakesEscapeCodes(std::FILE* f);
// `f` reads bytes as they are: no CR LF translation and no end at a Ctrl-Z
// byte (Windows text mode); nothing to do on Linux.
void SetBinaryMode(std::FILE* f);

// Gives the whole memory pages inside [begin, begin + size) back to the
// system while the block they belong to stays allocated: what they held is
// lost (they read as zeros, or anything on Windows) and must not be read.
// Memory that is not a whole page, and a failure, are passed over.
void DiscardPages(void* begin, std::size_t size);

// A code page the system's own converter knows: its Windows number and its
// iconv name.
struct TSystemCodePage {
    unsigned WindowsNumber;
    const char* IconvName;
};
// Converts text in `page` to UTF-8 with the system's converter
// (MultiByteToWideChar on Windows, iconv elsewhere). False when the system
// does not know the page or the bytes are not valid in it.
bool SystemCodePageToUtf8(std::string_view bytes, const TSystemCodePage& page, std::string& utf8);
