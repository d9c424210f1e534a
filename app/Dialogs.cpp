/*
 * Sends both kinds of box through Show, which builds the shown record with the application title
 * as caption and hands it to the test seam when one is set, else to the toolkit box.
 */
#include "app/Dialogs.h"

#include "app/Application.h"
#include "app/core/AppRules.h"

namespace {
TDialogSeam& Seam()
{
    static TDialogSeam seam;
    return seam;
}

void Show(TDialogKind kind, const std::string& text)
{
    const TShownDialog shown{kind, text, ApplicationTitle()};
    if (Seam()) {
        Seam()(shown);
        return;
    }
    ShowModalBox(shown);
}
}  // namespace

void SetDialogSeam(TDialogSeam seam)
{
    Seam() = std::move(seam);
}

void ShowMessage(const std::string& text)
{
    Show(TDialogKind::dkMessage, text);
}

void ShowExceptionBox(const std::string& message)
{
    Show(TDialogKind::dkException, ExceptionBoxText(message));
}
