/*
 * Tracks the one current application through a function-local pointer that the constructor sets
 * and the destructor clears; Instance, IsMainForm and ApplicationTitle read it. Run shows the main
 * form, pumps messages until the quit message, then destroys the form.
 */
#include "app/Application.h"

#include "app/Form.h"
#include "app/core/AppRules.h"
#include "base/Platform.h"

namespace {
TApplication*& Current()
{
    static TApplication* app = nullptr;
    return app;
}
}  // namespace

TApplication::TApplication() : FTitle(ApplicationTitleFor(ExecutableFileName()))
{
    Current() = this;
}

TApplication::~TApplication()
{
    FMainForm.reset();
    // Cleared only if it still names this object, so a later application stays current.
    if (Current() == this) Current() = nullptr;
}

TApplication* TApplication::Instance()
{
    return Current();
}

void TApplication::SetMainForm(std::unique_ptr<TForm> form)
{
    FMainForm = std::move(form);
}

int TApplication::Run()
{
    if (FMainForm && !FMainForm->IsClosed()) {
        FMainForm->Show();
        MSG msg;
        // GetMessageW returns 0 on the quit message and -1 on failure; both end the loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The window is gone; the form's components go now, last-created first.
    FMainForm.reset();
    return 0;
}

bool TApplication::IsMainForm(const TForm* form)
{
    const TApplication* app = Current();
    return app && form && form == app->FMainForm.get();
}

std::string ApplicationTitle()
{
    if (TApplication* app = TApplication::Instance()) return app->Title();
    return ApplicationTitleFor(ExecutableFileName());
}
