/*
 * Gives the wxWidgets application its title and sends exceptions that reach the toolkit to the
 * shared exception box.
 */
#include "app/Application.h"

#include "app/core/AppRules.h"
#include "base/Platform.h"

TApplication::TApplication() : FTitle(ApplicationTitleFor(ExecutableFileName()))
{
}

bool TApplication::OnExceptionInMainLoop()
{
    HandleException();
    // True keeps the main loop running.
    return true;
}

void TApplication::OnUnhandledException()
{
    HandleException();
}

std::string ApplicationTitle()
{
    if (auto* app = dynamic_cast<TApplication*>(wxTheApp)) return app->Title();
    return ApplicationTitleFor(ExecutableFileName());
}
