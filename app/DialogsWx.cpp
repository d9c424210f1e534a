/*
 * Shows the box as a parentless, centred wxWidgets message dialog and waits until it is dismissed.
 */
#include "app/Dialogs.h"

#include "app/Form.h"

#include <wx/msgdlg.h>

void ShowModalBox(const TShownDialog& box)
{
    const long icon = box.Kind == TDialogKind::dkException ? wxICON_ERROR : wxICON_NONE;
    wxMessageDialog dialog(nullptr, ToWxText(box.Text), ToWxText(box.Caption), wxOK | wxCENTRE | icon);
    dialog.ShowModal();
}
