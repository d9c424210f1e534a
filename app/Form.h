#pragma once
// TForm: a fixed-size top-level window that is also a component owner, and
// TButton, the push button on it. The window's controls go with the window;
// the components it owns are destroyed after them, last-created first.
// Two back ends share this interface: wxWidgets (Linux) and Win32 (Windows).
// All text given here is Windows-1252.

#include "base/Component.h"

#include <cstdint>
#include <functional>
#include <string>

// A font as the window's settings give it.
struct TFontSpec {
    std::string Face;
    int Height = 0;  // character height in pixels at 96 pixels per inch
    bool Bold = false;
    bool AnsiCharSet = false;  // false: the default character set
};

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <vector>

class TButton;

class TForm : public TComponent {
public:
    // The window has a single fixed border and only the close button in its
    // title bar; the user cannot resize it. It is centred on the screen and
    // shown by TApplication::Run.
    TForm(const std::string& caption, int clientWidth, int clientHeight, const TFontSpec& font);
    ~TForm() override;

    HWND Handle() const { return FHandle; }
    // Pixels at the screen's resolution for `pixels` at 96 per inch.
    int Scaled(int pixels) const;
    void Show();
    // Closes the window; the main window is hidden and the message loop ends
    // (TApplication::Run destroys it afterwards).
    void Close();
    // The window is gone (destroyed), or the main window was closed.
    bool IsClosed() const { return FClosed || FHandle == nullptr; }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
private:
    friend class TButton;
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND FHandle = nullptr;
    HFONT FFont = nullptr;
    int FDpi = 96;
    bool FClosed = false;
    std::vector<std::unique_ptr<TButton>> FControls;
};

class TButton {
public:
    // Made by the form, which owns it: TForm::AddButton.
    TButton(TForm& form, int id, const std::string& caption, int left, int top, int width, int height,
            const TFontSpec& font);
    ~TButton();
    TButton(const TButton&) = delete;
    TButton& operator=(const TButton&) = delete;

    HWND Handle() const { return FHandle; }
    void Enable(bool enable = true);
    void Disable() { Enable(false); }
    bool IsEnabled() const;
    // Runs the click; what it raises goes to the application's exception box.
    std::function<void(TButton*)> OnClick;

    // A button on `form`, owned by it.
    static TButton* Create(TForm& form, const std::string& caption, int left, int top, int width, int height,
                           const TFontSpec& font);

private:
    HWND FHandle = nullptr;
    HFONT FFont = nullptr;
};

// The font of `spec` at the resolution of `dpi`.
HFONT CreateFontFor(const TFontSpec& spec, int dpi);

#else  // wxWidgets

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>

class TForm : public TComponent, public wxFrame {
public:
    TForm(const std::string& caption, int clientWidth, int clientHeight, const TFontSpec& font);
    ~TForm() override;

    // The parent of the form's controls, filling the client area.
    wxPanel* ClientPanel() const { return FPanel; }

private:
    wxPanel* FPanel;
};

class TButton : public wxButton {
public:
    // Runs the click; what it raises goes to the application's exception box.
    std::function<void(TButton*)> OnClick;

    // A button on `form`, owned by it (it goes with the window).
    static TButton* Create(TForm& form, const std::string& caption, int left, int top, int width, int height,
                           const TFontSpec& font);

private:
    TButton(TForm& form, const std::string& caption, int left, int top, int width, int height);
};

// Windows-1252 text for the toolkit.
wxString ToWxText(const std::string& cp1252);

#endif
