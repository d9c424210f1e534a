// fbscript: runs a Firebird SQL script from the command line.

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/ScriptJob.h"
#include "base/CodePage.h"
#include "base/Platform.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    TOptions options;
    try {
        // A usage error prints the message, the usage line and a hint to stderr, and exits with
        // the bad-input status.
        options = ParseOptions(args);
    } catch (const EUsageError& e) {
        WriteText(stderr, Cp1252ToUtf8("fbscript: " + e.Message() + "\n" + UsageLine() +
                                       "Try 'fbscript --help' for more.\n"));
        return static_cast<int>(TExitStatus::esBadInput);
    }
    if (options.Help) {
        WriteText(stdout, HelpText());
        return 0;
    }
    if (options.Version) {
        std::puts("fbscript 1.0");
        return 0;
    }
    // Stop handlers are installed only when a script will run, after help and version have
    // returned.
    InstallStopHandlers();
    try {
        TScriptJob job(std::move(options), stdout, stderr);
        return static_cast<int>(job.Run());
    } catch (const std::exception& e) {
        WriteText(stderr, Cp1252ToUtf8(std::string("fbscript: ") + e.what() + "\n"));
        return static_cast<int>(TExitStatus::esFailed);
    }
}
