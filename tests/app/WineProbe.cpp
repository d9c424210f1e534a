// winprobe.exe: reports what the Windows programs show, for the tests that
// run them under wine. Runs beside them in the same wine prefix and reads
// their windows through USER32 (another process's windows are readable).
//   winprobe window CAPTION   the top-level window with that caption
//   winprobe box CAPTION      the message box with that caption
//   winprobe close CAPTION    asks that top-level window to close, as its
//                             title bar's close button does
// Waits up to 60 s for the window, then prints "key=value" lines (text in
// UTF-8) and exits 0; exits 1 when no such window appeared. Fonts and class
// brushes are per process under wine: the in-process window test checks them.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
    return out;
}

std::wstring TextOf(HWND hwnd)
{
    wchar_t buf[4096] = {};
    // WM_GETTEXT crosses processes; GetWindowText would not for controls.
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buf;
}

std::wstring ClassOf(HWND hwnd)
{
    wchar_t buf[256] = {};
    GetClassNameW(hwnd, buf, 256);
    return buf;
}

struct TSearch {
    std::wstring Caption;
    bool Dialog;
    HWND Found = nullptr;
};

BOOL CALLBACK Match(HWND hwnd, LPARAM param)
{
    auto* s = reinterpret_cast<TSearch*>(param);
    if (!IsWindowVisible(hwnd) || TextOf(hwnd) != s->Caption) return TRUE;
    if ((ClassOf(hwnd) == L"#32770") != s->Dialog) return TRUE;
    s->Found = hwnd;
    return FALSE;
}

HWND WaitFor(const std::wstring& caption, bool dialog)
{
    for (int i = 0; i < 600; ++i) {
        TSearch s{caption, dialog};
        EnumWindows(&Match, reinterpret_cast<LPARAM>(&s));
        if (s.Found) return s.Found;
        Sleep(100);
    }
    return nullptr;
}

void Line(const char* key, const std::string& value)
{
    std::printf("%s=%s\n", key, value.c_str());
}

void Line(const char* key, long value)
{
    std::printf("%s=%ld\n", key, value);
}

int ReportWindow(HWND w)
{
    RECT client{}, frame{};
    GetClientRect(w, &client);
    GetWindowRect(w, &frame);
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    Line("caption", Utf8(TextOf(w)));
    Line("client", std::to_string(client.right) + "x" + std::to_string(client.bottom));
    Line("sysmenu", (style & WS_SYSMENU) ? 1 : 0);
    Line("minimize", (style & WS_MINIMIZEBOX) ? 1 : 0);
    Line("maximize", (style & WS_MAXIMIZEBOX) ? 1 : 0);
    Line("sizable", (style & WS_THICKFRAME) ? 1 : 0);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const long dx = (frame.left + frame.right) - sw, dy = (frame.top + frame.bottom) - sh;
    Line("centred", (dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2) ? 1 : 0);
    int controls = 0;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        ++controls;
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
        Line("button.class", Utf8(ClassOf(c)));
        Line("button.caption", Utf8(TextOf(c)));
        Line("button.rect", std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
        Line("button.enabled", IsWindowEnabled(c) ? 1 : 0);
    }
    Line("controls", controls);
    return 0;
}

int ReportBox(HWND box)
{
    // A message box's text is the static control 0xFFFF; its icon, when it
    // has one, a visible static control showing an icon.
    Line("caption", Utf8(TextOf(box)));
    Line("text", Utf8(TextOf(GetDlgItem(box, 0xFFFF))));
    bool icon = false;
    std::string buttons;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const std::wstring cls = ClassOf(c);
        if (cls == L"Static" && IsWindowVisible(c) && (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            DWORD_PTR handle = 0;
            SendMessageTimeoutW(c, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &handle);
            if (handle) icon = true;
        }
        if (cls == L"Button" && IsWindowVisible(c)) buttons += (buttons.empty() ? "" : ",") + Utf8(TextOf(c));
    }
    Line("icon", icon ? "yes" : "no");
    Line("buttons", buttons);
    HWND owner = GetWindow(box, GW_OWNER);
    Line("owner", owner ? Utf8(TextOf(owner)) : std::string());
    Line("owner.enabled", owner && IsWindowEnabled(owner) ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: winprobe window|box|close CAPTION\n");
        return 2;
    }
    const std::string what = argv[1];
    const bool box = what == "box";
    if (!box && what != "window" && what != "close") return 2;
    HWND w = WaitFor(Wide(argv[2]), box);
    if (!w) {
        std::fprintf(stderr, "winprobe: no %s \"%s\" appeared\n", argv[1], argv[2]);
        return 1;
    }
    if (what == "close") return PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    Sleep(300);  // let it finish laying out
    const int rc = box ? ReportBox(w) : ReportWindow(w);
    std::fflush(stdout);
    return rc;
}
