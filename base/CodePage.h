#pragma once
// Conversion between the system's single-byte Windows-1252 text and UTF-8,
// used only where text leaves the system (the window toolkit, the terminal).

#include <string>
#include <string_view>

std::string Cp1252ToUtf8(std::string_view text);
// Characters without a Windows-1252 form become "?"; malformed UTF-8 bytes are
// taken as Windows-1252 bytes.
std::string Utf8ToCp1252(std::string_view text);

// Windows-1252 to UTF-16 (every character of the code page is one code unit),
// for the wide-character calls of Windows; independent of the machine's ANSI
// code page. The five unassigned bytes map to their C1 control points.
std::wstring Cp1252ToWide(std::string_view text);
// UTF-16 code units back to Windows-1252; characters without a Windows-1252
// form (surrogate pairs included) become "?".
std::string WideToCp1252(std::wstring_view text);
