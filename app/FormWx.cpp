#include "app/Form.h"

#include "base/CodePage.h"

#include <wx/settings.h>

namespace {
constexpr long kFixedFrameStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;

wxFont ToWxFont(const TFontSpec& spec)
{
    wxFontInfo info(wxSize(0, spec.Height));
    info.FaceName(spec.Face);
    if (spec.Bold) info.Bold();
    // GTK picks the character set from the text; AnsiCharSet matters on Windows.
    return wxFont(info);
}
}  // namespace

wxString ToWxText(const std::string& cp1252)
{
    return wxString::FromUTF8(Cp1252ToUtf8(cp1252));
}

TForm::TForm(const std::string& caption, int clientWidth, int clientHeight, const TFontSpec& font)
    : TComponent(nullptr),
      wxFrame(nullptr, wxID_ANY, ToWxText(caption), wxDefaultPosition, wxDefaultSize, kFixedFrameStyle)
{
    // A frame stretches a lone child over its client area; the panel is that
    // child, so the controls on it keep their own positions.
    FPanel = new wxPanel(this, wxID_ANY);
    FPanel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    FPanel->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    FPanel->SetFont(ToWxFont(font));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetClientSize(clientWidth, clientHeight);
    const wxSize size = GetSize();
    SetSizeHints(size, size);
    CentreOnScreen();
}

TForm::~TForm()
{
    // Controls first; the owned components follow in ~TComponent.
    DestroyChildren();
}

TButton::TButton(TForm& form, const std::string& caption, int left, int top, int width, int height)
    : wxButton(form.ClientPanel(), wxID_ANY, ToWxText(caption), wxPoint(left, top), wxSize(width, height))
{
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnClick) OnClick(this);
    });
}

TButton* TButton::Create(TForm& form, const std::string& caption, int left, int top, int width, int height,
                         const TFontSpec& font)
{
    auto* button = new TButton(form, caption, left, top, width, height);
    button->SetFont(ToWxFont(font));
    button->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    return button;
}
