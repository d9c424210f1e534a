/*
 * Turns the command-line arguments into a TOptions. Each argument is looked up in a table of short
 * and long names, takes its value from "=..." or from the next argument, and is checked and stored
 * by its long name. After the loop, a password file or the ISC_USER and ISC_PASSWORD variables
 * fill what was not given, and option combinations are checked. Every usage failure is raised as
 * EUsageError. ParseOptions catches it and blots the password values out of its message before
 * raising it again. UsageLine and HelpText return fixed text.
 */
#include "cli/Options.h"

#include "dbaccess/Database.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct TOptionSpec {
    // Long is set in every entry, and it is the name the parser dispatches on.
    const char* Short;  // nullptr: long form only
    const char* Long;
    bool TakesValue;
};

// Searched in order by FindSpec. A new option also needs a branch in ParseOptionsUnmasked: the
// branch chain has no final else, so an option listed only here is accepted and ignored.
constexpr TOptionSpec kSpecs[] = {
    {"-d", "--database", true},   {"-u", "--user", true},       {"-p", "--password", true},
    {nullptr, "--password-file", true}, {nullptr, "--role", true}, {nullptr, "--charset", true},
    {nullptr, "--dialect", true}, {nullptr, "--client-lib", true}, {nullptr, "--from", true},
    {nullptr, "--continue-on-error", false}, {nullptr, "--no-autoddl", false},
    {nullptr, "--one-by-one", false},
    {nullptr, "--terminator", true}, {nullptr, "--stream", false}, {"-q", "--quiet", false},
    {nullptr, "--echo", false},   {nullptr, "--list", false},   {"-h", "--help", false},
    {nullptr, "--version", false}, {nullptr, "--format", true}, {"-o", "--output", true},
    {nullptr, "--connect-timeout", true},
};

const TOptionSpec* FindSpec(const std::string& name)
{
    // Only whole arguments match, so a glued form such as "-pX" finds no entry.
    for (const auto& spec : kSpecs)
        if ((spec.Short && name == spec.Short) || name == spec.Long) return &spec;
    return nullptr;
}

long ParseInteger(const std::string& option, const std::string& text, long low, long high)
{
    if (text.empty()) throw EUsageError(option + " needs a number");
    // errno is cleared first so that an ERANGE left over from an earlier call cannot fail this
    // parse.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be consumed: "3x" fails at *end. strtol skips leading blanks and takes a
    // sign, so " 3" and "+3" pass. Example: --dialect 4 gives 4 > 3, which raises "'4' is not a
    // number from 1 to 3".
    if (*end != '\0' || errno == ERANGE || value < low || value > high)
        throw EUsageError(option + ": '" + text + "' is not a number from " + std::to_string(low) +
                          " to " + std::to_string(high));
    return value;
}

// The first line of the file, without its line end (as a password file holds it).
std::string ReadPasswordFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EUsageError("--password-file: cannot read '" + fileName + "'");
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

namespace {

// A usage error must not repeat a password: every value given to -p /
// --password (also glued on: -pSECRET, -p=SECRET, --password=SECRET) and
// ISC_PASSWORD is blotted out of its message, in any letter case.
std::string WithoutPasswords(std::string message, const std::vector<std::string>& args)
{
    std::vector<std::string> secrets;
    // Starts at 1 to skip the program name. The "-p=" test comes before the bare "-p" prefix, so
    // "-p=X" yields "X", not "=X". A "-p" or "--password" in last place has no value to collect.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "-p" || a == "--password") && i + 1 < args.size()) secrets.push_back(args[i + 1]);
        else if (a.rfind("--password=", 0) == 0) secrets.push_back(a.substr(11));
        else if (a.rfind("-p=", 0) == 0) secrets.push_back(a.substr(3));
        else if (a.rfind("-p", 0) == 0 && a.size() > 2 && a[2] != '-') secrets.push_back(a.substr(2));
    }
    if (const char* env = std::getenv("ISC_PASSWORD")) secrets.push_back(env);
    // Uppercases ASCII letters only. This keeps the length, so a position found in the uppercased
    // copy is the same position in message.
    const auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return s;
    };
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        const std::string key = upper(secret);
        // Each search runs on a fresh uppercased copy of the changed message, and resumes at at +
        // 3, just past the inserted "***". Example: "unknown option 'Secret'" with secret "secret"
        // finds "SECRET" at 16 and becomes "unknown option '***'".
        for (size_t at = upper(message).find(key); at != std::string::npos; at = upper(message).find(key, at + 3))
            message.replace(at, secret.size(), "***");
    }
    return message;
}

// Shown in a usage error only when it is a file: anything else may be a
// password that lost its -p.
std::string ShownName(const std::string& arg)
{
    // Only an argument that opens as a file is quoted. Anything else is replaced, so a stray
    // password never reaches the message.
    std::ifstream probe(arg);
    return probe ? "'" + arg + "'" : std::string("an argument that is no file");
}

// Declared ahead because ParseOptions, defined before it, calls it.
TOptions ParseOptionsUnmasked(const std::vector<std::string>& args);

}  // namespace

TOptions ParseOptions(const std::vector<std::string>& args)
{
    // Only EUsageError is caught and masked. Any other exception passes through unchanged.
    try {
        return ParseOptionsUnmasked(args);
    } catch (const EUsageError& e) {
        throw EUsageError(WithoutPasswords(e.Message(), args));
    }
}

namespace {

TOptions ParseOptionsUnmasked(const std::vector<std::string>& args)
{
    TOptions options;
    std::string passwordFile;
    // passwordFromOption is set by -p, by the password file or by ISC_PASSWORD, and it ends up as
    // PasswordGiven. userGiven is set by any -u, even an empty one.
    bool passwordFromOption = false, userGiven = false, sawFile = false;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" (standard input), an empty argument or one not starting with '-' names the
        // script. A second one fails.
        if (arg == "-" || arg.empty() || arg[0] != '-') {
            if (sawFile)
                throw EUsageError("only one script may be given (" + ShownName(options.ScriptFile) + " and " +
                                  ShownName(arg) + ")");
            options.ScriptFile = arg;
            sawFile = true;
            continue;
        }
        // After "--", exactly one further argument may follow. It becomes the script even when it
        // starts with '-'. A "--" in last place only ends the option scan.
        if (arg == "--") {
            if (i + 1 < args.size()) {
                if (sawFile || i + 2 < args.size()) throw EUsageError("only one script may be given");
                options.ScriptFile = args[i + 1];
                sawFile = true;
            }
            break;
        }
        std::string value;
        bool inlineValue = false;
        // Only arguments starting with "--" may carry "=value". Example: "--from=5" becomes arg
        // "--from" with value "5", while "-d=x" is looked up whole and is unknown.
        if (arg.rfind("--", 0) == 0) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.erase(eq);
                inlineValue = true;
            }
        }
        const TOptionSpec* spec = FindSpec(arg);
        // An unknown argument starting with -p or --password is not repeated in the message, since
        // it may hold a glued-on password.
        if (!spec && (arg.rfind("-p", 0) == 0 || arg.rfind("--password", 0) == 0))
            throw EUsageError("unknown option: a password goes after -p and a blank, as in -p PASSWORD");
        if (!spec) throw EUsageError("unknown option '" + arg + "'");
        const std::string name = spec->Long;
        // The next argument is taken as the value even when it starts with '-': "-u -q" makes "-q"
        // the user name.
        if (spec->TakesValue && !inlineValue) {
            if (i + 1 >= args.size()) throw EUsageError(arg + " needs a value");
            value = args[++i];
        } else if (!spec->TakesValue && inlineValue) {
            throw EUsageError(name + " takes no value");
        }

        if (name == "--database") {
            if (value.empty()) throw EUsageError("--database needs a database name");
            options.Database = value;
        } else if (name == "--user") {
            options.User = value;
            userGiven = true;
        } else if (name == "--password") {
            options.Password = value;
            passwordFromOption = true;
        } else if (name == "--password-file") {
            passwordFile = value;
        } else if (name == "--role") {
            options.Role = value;
        } else if (name == "--charset") {
            options.CharSet = value;
        } else if (name == "--dialect") {
            options.Dialect = static_cast<int>(ParseInteger(name, value, 1, 3));
            options.DialectGiven = true;
        } else if (name == "--client-lib") {
            if (value.empty()) throw EUsageError("--client-lib needs a file name");
            options.ClientLib = value;
        } else if (name == "--from") {
            options.From = static_cast<std::int32_t>(ParseInteger(name, value, 1, INT32_MAX));
        } else if (name == "--continue-on-error") {
            options.ContinueOnError = true;
        } else if (name == "--one-by-one") {
            options.OneByOne = true;
        } else if (name == "--no-autoddl") {
            options.NoAutoDDL = true;
        } else if (name == "--terminator") {
            // The parser matches terminators as keywords: blanks cannot be part of one.
            if (value.empty() || value.size() > 255 ||
                value.find_first_of(" \t\r\n") != std::string::npos)
                throw EUsageError("--terminator needs 1 to 255 characters without blanks");
            options.Terminator = value;
        } else if (name == "--stream") {
            options.Stream = true;
        } else if (name == "--quiet") {
            options.Quiet = true;
        } else if (name == "--echo") {
            options.Echo = true;
        } else if (name == "--list") {
            options.List = true;
        } else if (name == "--format") {
            if (!ParseResultFormat(value, options.Format))
                throw EUsageError("--format: '" + value + "' is not one of table, list, csv, json");
        } else if (name == "--connect-timeout") {
            options.ConnectTimeout = static_cast<int>(ParseInteger(name, value, 1, 3600));
        } else if (name == "--output") {
            if (value.empty()) throw EUsageError("--output needs a file name");
            options.OutputFile = value;
        } else if (name == "--help") {
            options.Help = true;
        } else if (name == "--version") {
            options.Version = true;
        }
    }
    // --help and --version return before every later check, so they need no script and no password
    // file is read.
    if (options.Help || options.Version) return options;

    if (passwordFromOption && !passwordFile.empty())
        throw EUsageError("give either --password or --password-file, not both");
    // The file is read only after the loop, so it does not matter where --password-file stands. An
    // empty file name counts as not given.
    if (!passwordFile.empty()) {
        options.Password = ReadPasswordFile(passwordFile);
        passwordFromOption = true;
    }
    // ISC_USER is used only without -u. Even an empty -u keeps it out.
    if (!userGiven)
        if (const char* env = std::getenv("ISC_USER")) options.User = env;
    // ISC_PASSWORD counts only when neither -p nor a password file gave one.
    if (!passwordFromOption) {
        if (const char* env = std::getenv("ISC_PASSWORD")) {
            options.Password = env;
            passwordFromOption = true;
        }
    }
    options.PasswordGiven = passwordFromOption;

    if (!sawFile) throw EUsageError("no script given");
    // These checks come after the script and password steps, so a missing script is reported
    // before a conflict of --list or --stream.
    if (options.List && options.Stream) throw EUsageError("--list reads the whole script; drop --stream");
    if (options.Stream && options.ScriptFile == "-")
        throw EUsageError("--stream needs a file; standard input is read whole");
    return options;
}

}  // namespace

std::string UsageLine()
{
    return "usage: fbscript [options] FILE|-\n"
           "       fbscript --list [--terminator T] FILE|-\n"
           "       fbscript --help\n";
}

std::string HelpText()
{
    // A raw string, with kDefaultClientLibrary spliced in by closing the string and concatenating.
    return R"(NAME
    fbscript - run a Firebird SQL script

SYNOPSIS
    fbscript [options] FILE|-
    fbscript --list [--terminator T] FILE|-

DESCRIPTION
    Runs the statements of a SQL script one after another against a Firebird
    database. The script may change its terminator with SET TERM, and may
    carry the runner's own commands: CONNECT, CREATE DATABASE, DROP DATABASE,
    DISCONNECT, RECONNECT, COMMIT, ROLLBACK, SET AUTODDL, SET SQL DIALECT,
    SET NAMES, SET CLIENTLIB, SET BLOBFILE, DESCRIBE, INPUT and BATCH
    START / BATCH EXECUTE. FILE "-" reads the script from standard input.

    Rows of statements that return them are fetched to the end and printed
    on standard output as they come (see --format). isql's own commands are
    carried out as isql does: SET LIST, HEADING, COUNT, ECHO, BAIL,
    PLANONLY, PLAN, EXPLAIN, STATS, WIDTH, BLOB, ROWCOUNT, OUTPUT, QUIT,
    EXIT and SHOW; any other isql command is a failure naming it.

    Without -d the script connects by itself (CONNECT or CREATE DATABASE); the
    user and password given here then serve a CONNECT that names none.
    With -d the run uses that connection: when the run ends normally, what
    the script left uncommitted is committed; when a failure stops it, that
    work is rolled back, so only what the script committed itself is kept.

    A failure names the file, the line of the statement's first word, the
    statement number, the SQL code and the database's message; where the
    server names a position, FILE:LINE:COL and a caret under it follow. Passwords are
    never printed: PASSWORD clauses are shown as ***.

    While standard error is a terminal, a progress bar shows the statements
    done (bytes read with --stream), the time spent and an estimate of the
    time left.

OPTIONS
    -d, --database DB       connect to DB (e.g. /data/a.fdb for the embedded
                            engine, host/port:/data/a.fdb for a server) before
                            the script starts
    -u, --user NAME         user name (default: ISC_USER)
    -p, --password PW       password (default: ISC_PASSWORD)
    --password-file F       read the password from the first line of F
    --role ROLE             SQL role of the -d connection
    --charset CS            connection character set of the -d connection
    --dialect N             SQL dialect of the -d connection (1 to 3; default 3)
    --client-lib LIB        Firebird client library of the -d connection
                            (default )" + std::string(kDefaultClientLibrary) + R"()
    --from N                start at statement N (after a stopped run: the
                            statement number the failure named, once fixed)
    --continue-on-error     go on after a failing statement, keeping the work
                            done before it; the exit status still tells
    --one-by-one            send every statement on its own; by default runs of
                            INSERT, UPDATE, DELETE, MERGE and EXECUTE PROCEDURE
                            go to the server as one EXECUTE BLOCK, and runs
                            of statements with plain literals as one prepared
                            block with the literals as parameters (not with
                            --continue-on-error)
    --no-autoddl            do not commit after each data-definition statement
    --terminator T          statement terminator at the start (default ";")
    --stream                start at once, without the first pass that checks
                            and counts the statements (chosen by itself above
                            256 MB); a script that cannot run is then found
                            only as the run meets the fault
    -q, --quiet             print only failures, without statement text
    --echo                  print each statement on standard output before it
                            runs
    --format F              how rows are printed: table (default; aligned
                            columns under a header, NULL as <null>), list
                            (isql's SET LIST layout), csv (RFC 4180 with a
                            header line) or json (one object a row and line;
                            exact numbers as strings, ISO 8601 dates, binary
                            data in base64)
    -o, --output FILE       write rows (and echoed statements) to FILE
    --connect-timeout S     give up connecting (-d, CONNECT) after S seconds
                            (default 30)
    --list                  parse only, and print the statement map, one JSON
                            object a line: number, start and end (line 0-based,
                            column 1-based, 0 for none), kind, object, name
    -h, --help              this text
    --version               the program's version

EXIT STATUS
    0   every statement ran
    1   a statement failed
    2   bad usage, or a script that cannot be read or parsed (a missing file,
        a folder, an empty file, a file with NUL bytes)
    3   no connection could be made
    130 stopped by Ctrl-C, 143 stopped by SIGTERM: the statement under way
        ended, uncommitted work of a -d run was rolled back

ENVIRONMENT
    ISC_USER, ISC_PASSWORD   user and password when none is given
)";
}
