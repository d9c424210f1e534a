// What both back ends of the application object share.

#include "app/Application.h"

#include "app/Dialogs.h"
#include "base/Exception.h"

#include <exception>

void TApplication::HandleException()
{
    try {
        try {
            throw;
        } catch (const Exception& e) {
            ShowExceptionBox(e.Message());
        } catch (const std::exception& e) {
            ShowExceptionBox(e.what());
        } catch (...) {
            ShowExceptionBox("Unknown exception");
        }
    } catch (...) {
        // A failure of the box itself must not take the loop down.
    }
}
