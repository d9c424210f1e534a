#include "app/Dialogs.h"

#include "app/Application.h"
#include "app/Form.h"
#include "base/CodePage.h"

void ShowModalBox(const TShownDialog& box)
{
    // Owned by the main window, which is disabled while the box is up; with
    // no window, every window of the program waits for it.
    HWND owner = nullptr;
    if (TApplication* app = TApplication::Instance())
        if (app->MainForm() && !app->MainForm()->IsClosed()) owner = app->MainForm()->Handle();
    UINT style = MB_OK | MB_SETFOREGROUND;
    if (box.Kind == TDialogKind::dkException) style |= MB_ICONSTOP;
    if (!owner) style |= MB_TASKMODAL;
    // Through the wide-character call, so that the text reads right whatever
    // the workstation's ANSI code page.
    MessageBoxW(owner, Cp1252ToWide(box.Text).c_str(), Cp1252ToWide(box.Caption).c_str(), style);
}
