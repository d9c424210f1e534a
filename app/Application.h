#pragma once
// TApplication: the application object. It owns the message loop, carries the
// title that captions every box, and turns any exception that escapes an event
// handler into the exception box, after which the loop goes on. Two back
// ends: wxWidgets (Linux) and Win32 (Windows).

#include <string>

#ifdef _WIN32

#include <memory>

class TForm;

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The executable's file name without folder, cut at the first ".", the
    // characters after the first in lower case.
    const std::string& Title() const { return FTitle; }

    // Takes the main window; Run shows it.
    void SetMainForm(std::unique_ptr<TForm> form);
    TForm* MainForm() const { return FMainForm.get(); }
    // Shows the main window and processes messages until it is closed; then
    // destroys it (and with it its components). Returns the exit code, 0.
    int Run();

    // The running application, or nullptr.
    static TApplication* Instance();
    // Shows the exception being handled in the exception box; never throws.
    // Call only inside a catch block.
    static void HandleException();
    // Whether `form` is the running application's main window, whose closing
    // ends the message loop.
    static bool IsMainForm(const TForm* form);

private:
    std::string FTitle;
    std::unique_ptr<TForm> FMainForm;
};

#else  // wxWidgets

#include <wx/app.h>

class TApplication : public wxApp {
public:
    TApplication();

    // The executable's file name without folder, cut at the first ".", the
    // characters after the first in lower case.
    const std::string& Title() const { return FTitle; }

    // No command-line arguments are read, so the base's parsing is skipped.
    bool OnInit() override { return true; }
    // Called (inside the catch) for an exception that left an event handler.
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

    // Shows the exception being handled in the exception box; never throws.
    // Call only inside a catch block.
    static void HandleException();

private:
    std::string FTitle;
};

#endif

// The running application's title; computed from the executable's name when
// no TApplication exists.
std::string ApplicationTitle();
