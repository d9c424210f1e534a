/*
 * Builds the repair window: one button, plus a database, transaction and script runner that the
 * form owns and that are wired to each other. The click reads the repair target, opens the
 * database with the first password and then with the fallback, runs the script and closes the
 * window; the button is disabled only while that runs.
 */
#include "app/URestaurol.h"

#include "app/Dialogs.h"
#include "app/core/AppRules.h"
#include "app/core/RepairScript.h"
#include "app/core/RepairSettings.h"
#include "base/Platform.h"

namespace {
// Enables the button again on every way out of the guarded region.
class TEnableOnExit {
public:
    explicit TEnableOnExit(TButton& button) : FButton(button) {}
    ~TEnableOnExit() { FButton.Enable(true); }
    TEnableOnExit(const TEnableOnExit&) = delete;
    TEnableOnExit& operator=(const TEnableOnExit&) = delete;

private:
    TButton& FButton;
};
}  // namespace

TFrmRestaurol::TFrmRestaurol(std::string configFolder)
    : TForm("Restaurol de Dados", 345, 84, TFontSpec{"MS Sans Serif", 11, false, false}),
      FConfigFolder(std::move(configFolder))
{
    TComponent::SetName("FrmRestaurol");
#ifndef _WIN32
    wxFrame::SetName("FrmRestaurol");
#endif

    Button1 = TButton::Create(*this, "Clique aqui para corrigir o erro", 8, 8, 329, 65,
                              TFontSpec{"Arial", 21, true, true});
#ifndef _WIN32
    Button1->SetName("Button1");
#endif
    Button1->OnClick = [this](TButton* sender) { Button1Click(sender); };

    // Created with the form as owner, so they are destroyed after its controls.
    CON = new TDatabase(this);
    CON->SetName("CON");
    TR = new TTransaction(this);
    TR->SetName("TR");
    SC = new TScriptRunner(this);
    SC->SetName("SC");

    CON->DBParams().Assign(std::vector<std::string>{
        std::string("password=") + kFirstPassword, "user_name=SYSDBA", "lc_ctype=ISO8859_1",
        "isc_dpb_no_db_triggers"});
    CON->SetDefaultTransaction(TR);
    CON->SetSQLDialect(3);

    TR->SetDefaultDatabase(CON);
    TR->TimeoutAction = TTransactionAction::TARollback;

    SC->SetDatabase(CON);
    SC->SetAutoDDL(true);
    SC->SetScript(RepairScript());
}

std::string TFrmRestaurol::ConfigFolder() const
{
    return FConfigFolder.empty() ? ExtractFileFolder(ExecutableFileName()) : FConfigFolder;
}

void TFrmRestaurol::Button1Click(TButton* /*Sender*/)
{
    // Read before the guard: if this throws, the button was never disabled and nothing needs
    // enabling.
    const TRepairTarget target = ReadRepairTarget(ConfigFolder());
    {
        // Declared before Disable, so every exit from this block, the early return or an exception
        // from ExecuteScript, enables the button again.
        TEnableOnExit enableOnExit(*Button1);
        Button1->Disable();
        CON->Close();
        CON->SetDBName(RepairDatabaseName(target));
        CON->ConnectParams().SetPassword(kFirstPassword);
        bool opened = false;
        try {
            CON->Open();
            opened = true;
        } catch (...) {
            // Whatever the cause, the fallback password gets its try.
        }
        if (!opened) {
            CON->Close();
            CON->ConnectParams().SetPassword(kFallbackPassword);
            try {
                CON->Open();
                opened = true;
            } catch (...) {
                // The user sees only our own message, never the cause.
            }
            if (!opened) {
                ShowMessage(kMsgConnectFailed);
                return;
            }
        }
        // Runs only once a connection is open; what it throws leaves this method and reaches the
        // exception box, with the button already enabled again.
        SC->ExecuteScript(1);
    }
    // Reached only after the script ran; closing then ends the message loop when this is the main
    // window.
    ShowMessage(kMsgRepaired);
    Close();
}
