// The repair window's Win32 back end, in process under wine: the stored
// settings as Windows reports them (sizes, styles, fonts, colours), and the
// click handler's three outcomes against the tests' private servers, with the
// boxes going through the dialog seam. The real program is driven from
// outside by tests/app/wine-program.

#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/URestaurol.h"
#include "app/core/RepairSettings.h"
#include "AppTestDb.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kFallbackServer = "localhost/" APP_TEST_FALLBACK_PORT;  // SYSDBA password "quilbrond"

struct TSeen {
    TDialogKind Kind;
    std::string Text;
    std::string Caption;
    bool ButtonEnabled;  // at the moment the box was shown
};

LOGFONTW FontOf(HWND hwnd)
{
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    EXPECT_NE(handle, nullptr);
    if (handle) GetObjectW(handle, sizeof font, &font);
    return font;
}

// A folder of the build machine as Windows names it under wine, where drive
// Z: is the Unix root. The servers run on Linux and take the Unix form.
std::string WindowsForm(std::string unixPath)
{
    for (char& c : unixPath)
        if (c == '/') c = '\\';
    return "Z:" + unixPath;
}

std::wstring TextOf(HWND hwnd)
{
    wchar_t buf[512] = {};
    GetWindowTextW(hwnd, buf, 512);
    return buf;
}

class Win32Window : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        Folder = testenv::NewDataDir(std::string("win32-") + info->name()) + "/";
        App = std::make_unique<TApplication>();
        // The window reads quorvel.ini where the program would: a Windows folder.
        auto form = std::make_unique<TFrmRestaurol>(WindowsForm(Folder));
        Form = form.get();
        App->SetMainForm(std::move(form));
        Form->Show();
        SetDialogSeam([this](const TShownDialog& d) {
            Seen.push_back({d.Kind, d.Text, d.Caption, Form->Button1->IsEnabled()});
        });
    }

    void TearDown() override
    {
        SetDialogSeam({});
        App.reset();
    }

    // The button's click as Windows delivers it to the window procedure.
    void Press()
    {
        const HWND button = Form->Button1->Handle();
        SendMessageW(Form->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }

    void WriteIni(const std::string& server, const std::string& path)
    {
        std::ofstream(Folder + "quorvel.ini", std::ios::binary)
            << "[Quorvel]\r\nServidor=" << server << "\r\nCaminho=" << path << "\r\n";
    }

    std::string Folder;  // Unix form
    std::unique_ptr<TApplication> App;
    TFrmRestaurol* Form = nullptr;
    std::vector<TSeen> Seen;
};

TEST_F(Win32Window, StoredSettingsAsWindowsReportsThem)
{
    const HWND w = Form->Handle();
    EXPECT_EQ(TextOf(w), L"Restaurol de Dados");
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, Form->Scaled(345));
    EXPECT_EQ(client.bottom, Form->Scaled(84));

    const LONG style = GetWindowLongW(w, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    HMENU menu = GetSystemMenu(w, FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    for (UINT item : {SC_MINIMIZE, SC_MAXIMIZE, SC_SIZE})
        EXPECT_EQ(GetMenuState(menu, item, MF_BYCOMMAND), static_cast<UINT>(-1)) << item;

    RECT frame{};
    GetWindowRect(w, &frame);
    EXPECT_NEAR(frame.left + frame.right, GetSystemMetrics(SM_CXSCREEN), 1);
    EXPECT_NEAR(frame.top + frame.bottom, GetSystemMetrics(SM_CYSCREEN), 1);
    EXPECT_EQ(GetClassLongPtrW(w, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));

    const LOGFONTW formFont = FontOf(w);
    EXPECT_STREQ(formFont.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(formFont.lfHeight, -Form->Scaled(11));
    EXPECT_EQ(formFont.lfWeight, FW_NORMAL);
    EXPECT_EQ(formFont.lfCharSet, DEFAULT_CHARSET);

    const HWND b = Form->Button1->Handle();
    EXPECT_EQ(GetParent(b), w);
    EXPECT_EQ(TextOf(b), L"Clique aqui para corrigir o erro");
    RECT r{};
    GetWindowRect(b, &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, Form->Scaled(8));
    EXPECT_EQ(r.top, Form->Scaled(8));
    EXPECT_EQ(r.right - r.left, Form->Scaled(329));
    EXPECT_EQ(r.bottom - r.top, Form->Scaled(65));
    EXPECT_TRUE(GetWindowLongW(b, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(GetWindow(w, GW_CHILD), b);  // the first (and only) control: tab order 0
    const LOGFONTW buttonFont = FontOf(b);
    EXPECT_STREQ(buttonFont.lfFaceName, L"Arial");
    EXPECT_EQ(buttonFont.lfHeight, -Form->Scaled(21));
    EXPECT_EQ(buttonFont.lfWeight, FW_BOLD);
    EXPECT_EQ(buttonFont.lfCharSet, ANSI_CHARSET);
    EXPECT_TRUE(Form->Button1->IsEnabled());

    EXPECT_EQ(Form->CON->LibraryName(), "gds32.dll");
    EXPECT_EQ(Form->SC->NamePath(), "FrmRestaurol.SC");
}

TEST_F(Win32Window, TitleRuleOnTheExecutable)
{
    // This program is app_win32_window_test.exe: the first character stays
    // as it is (Restaurol.exe gives "Restaurol", checked on the real program).
    EXPECT_EQ(ApplicationTitle(), "app_win32_window_test");
}

TEST_F(Win32Window, ConnectionFailureShowsOwnMessageAndKeepsTheWindow)
{
    WriteIni(kFallbackServer, Folder + "quorvel.fdb");
    Form->CON->SetLibraryName("gds32-not-here.dll");

    Press();

    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Kind, TDialogKind::dkMessage);
    EXPECT_EQ(Seen[0].Text, "Falha ao conectar com o banco de dados!!!");
    EXPECT_EQ(Seen[0].Caption, ApplicationTitle());
    EXPECT_FALSE(Seen[0].ButtonEnabled);
    EXPECT_TRUE(Form->Button1->IsEnabled());
    EXPECT_FALSE(Form->IsClosed());
    EXPECT_FALSE(Form->CON->Connected());
}

TEST_F(Win32Window, ScriptFailureIsCaughtInTheWindowProcedureAndShown)
{
    const std::string path = Folder + "nobalance.fdb";
    apptest::CreateQuorvelDatabase(kFallbackServer + ":" + path, kFallbackPassword, false);
    WriteIni(kFallbackServer, path);

    // The handler's exception must stop at the window procedure: it comes
    // back here as a shown box, not through SendMessage.
    Press();

    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Kind, TDialogKind::dkException);
    EXPECT_EQ(Seen[0].Text.rfind("FrmRestaurol.SC:\r\n", 0), 0u) << Seen[0].Text;
    EXPECT_NE(Seen[0].Text.find("BALANCETEANUAL"), std::string::npos) << Seen[0].Text;
    EXPECT_TRUE(Seen[0].ButtonEnabled);
    EXPECT_FALSE(Form->IsClosed());
    EXPECT_TRUE(Form->CON->Connected());
}

TEST_F(Win32Window, SuccessShowsTheMessageAndEndsTheLoop)
{
    const std::string path = Folder + "quorvel.fdb";
    const std::string dbName = kFallbackServer + ":" + path;
    apptest::CreateQuorvelDatabase(dbName, kFallbackPassword, true);
    WriteIni(kFallbackServer, path);

    Press();

    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Kind, TDialogKind::dkMessage);
    EXPECT_EQ(Seen[0].Text, "Pronto. O problema que ocorreu no ZELMORINA j\xE1 foi resolvido!!!");
    EXPECT_TRUE(Form->IsClosed());
    // The close asked the loop to end: Run returns at once and releases the form.
    EXPECT_EQ(App->Run(), 0);
    EXPECT_EQ(App->MainForm(), nullptr);
    EXPECT_EQ(apptest::TConnection(dbName, kFallbackPassword)
                  .Rows("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRIG_ONCONNECT'")
                  .size(),
              1u);
}

}  // namespace
