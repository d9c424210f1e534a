#include "app/Form.h"

#include "app/Application.h"
#include "base/CodePage.h"
#include "base/Exception.h"

#include <commctrl.h>

namespace {
constexpr wchar_t kFormClass[] = L"TRestaurolForm";
// Single fixed border, caption, system menu; no sizing, no minimise or maximise.
constexpr DWORD kFixedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFixedExStyle = 0;
constexpr int kFirstControlId = 100;

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

void RegisterFormClass()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TForm::WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = kFormClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

TForm* FormOf(HWND hwnd)
{
    return reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}
}  // namespace

HFONT CreateFontFor(const TFontSpec& spec, int dpi)
{
    // A negative height asks for the character height, without the leading.
    return CreateFontW(-MulDiv(spec.Height, dpi, 96), 0, 0, 0, spec.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                       FALSE, spec.AnsiCharSet ? ANSI_CHARSET : DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       Cp1252ToWide(spec.Face).c_str());
}

TForm::TForm(const std::string& caption, int clientWidth, int clientHeight, const TFontSpec& font)
    : TComponent(nullptr), FDpi(ScreenDpi())
{
    RegisterFormClass();
    FFont = CreateFontFor(font, FDpi);

    RECT frame{0, 0, Scaled(clientWidth), Scaled(clientHeight)};
    AdjustWindowRectEx(&frame, kFixedStyle, FALSE, kFixedExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the screen.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    FHandle = CreateWindowExW(kFixedExStyle, kFormClass, Cp1252ToWide(caption).c_str(), kFixedStyle, left, top,
                              width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!FHandle) throw Exception("Cannot create the window.");
    // From here on the window's messages reach this object.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // The system menu offers what the title bar offers: moving and closing.
    if (HMENU menu = GetSystemMenu(FHandle, FALSE)) {
        for (UINT item : {SC_MINIMIZE, SC_MAXIMIZE, SC_SIZE, SC_RESTORE}) DeleteMenu(menu, item, MF_BYCOMMAND);
    }
}

TForm::~TForm()
{
    // Controls first; the owned components follow in ~TComponent.
    if (FHandle) {
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        DestroyWindow(FHandle);
        FHandle = nullptr;
    }
    FControls.clear();
    if (FFont) DeleteObject(FFont);
}

int TForm::Scaled(int pixels) const
{
    return MulDiv(pixels, FDpi, 96);
}

void TForm::Show()
{
    if (!FHandle) return;
    ShowWindow(FHandle, SW_SHOWNORMAL);
    UpdateWindow(FHandle);
    if (!FControls.empty()) SetFocus(FControls.front()->Handle());  // tab order 0
}

void TForm::Close()
{
    if (FHandle) SendMessageW(FHandle, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK TForm::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TForm* form = FormOf(hwnd);
    if (!form) return DefWindowProcW(hwnd, message, wParam, lParam);
    // No exception may cross back into USER32: what a handler raises goes to
    // the application's exception box, as it does in the toolkit on Linux.
    try {
        return form->Dispatch(message, wParam, lParam);
    } catch (...) {
        TApplication::HandleException();
        return 0;
    }
}

LRESULT TForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETFONT:
        // The window's own font (the button has another).
        return reinterpret_cast<LRESULT>(FFont);
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            for (const auto& control : FControls) {
                if (control->Handle() == reinterpret_cast<HWND>(lParam)) {
                    if (control->OnClick && control->IsEnabled()) control->OnClick(control.get());
                    return 0;
                }
            }
        }
        break;
    case WM_CLOSE:
        // The main window ends the loop and is destroyed after it, with its
        // form: never from inside a handler that may still be running (the
        // click handler closes the window).
        if (TApplication::IsMainForm(this)) {
            FClosed = true;
            ShowWindow(FHandle, SW_HIDE);
            PostQuitMessage(0);
        } else {
            DestroyWindow(FHandle);
        }
        return 0;
    case WM_DESTROY: {
        const HWND was = FHandle;
        FHandle = nullptr;
        return DefWindowProcW(was, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

TButton::TButton(TForm& form, int id, const std::string& caption, int left, int top, int width, int height,
                 const TFontSpec& font)
{
    FHandle = CreateWindowExW(0, L"BUTTON", Cp1252ToWide(caption).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, form.Scaled(left),
                              form.Scaled(top), form.Scaled(width), form.Scaled(height), form.Handle(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!FHandle) throw Exception("Cannot create the button.");
    // The button has a font of its own; it does not take the window's.
    FFont = CreateFontFor(font, form.FDpi);
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
}

TButton::~TButton()
{
    if (FHandle && IsWindow(FHandle)) DestroyWindow(FHandle);
    if (FFont) DeleteObject(FFont);
}

TButton* TButton::Create(TForm& form, const std::string& caption, int left, int top, int width, int height,
                         const TFontSpec& font)
{
    const int id = kFirstControlId + static_cast<int>(form.FControls.size());
    form.FControls.push_back(std::make_unique<TButton>(form, id, caption, left, top, width, height, font));
    return form.FControls.back().get();
}

void TButton::Enable(bool enable)
{
    EnableWindow(FHandle, enable ? TRUE : FALSE);
}

bool TButton::IsEnabled() const
{
    return IsWindowEnabled(FHandle) != FALSE;
}
