// Running the real fbscript binary and looking into the databases it leaves.
#pragma once

#include "dbaccess/Database.h"
#include "dbaccess/Query.h"
#include "dbaccess/Transaction.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnv.h"

namespace clitest {

struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
    std::string All() const { return Out + Err; }
};

inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs fbscript with `args` in folder `dir`; standard input from `input`
// (a file) or nothing.
inline TRun Fbscript(const std::string& dir, const std::vector<std::string>& args,
                     const std::string& input = testenv::NullDevice())
{
    TRun run;
    run.Status = testenv::RunProgram(FBSCRIPT_PATH, args, dir, input, dir + "/out.txt", dir + "/err.txt");
    run.Out = ReadFile(dir + "/out.txt");
    run.Err = ReadFile(dir + "/err.txt");
#ifdef _WIN32
    // A Windows program's text output ends its lines with CR LF; the tests
    // compare LF. A doubled CR (text mode over text that had its CR already)
    // stays visible as a lone CR.
    for (std::string* text : {&run.Out, &run.Err}) {
        std::string plain;
        for (size_t i = 0; i < text->size(); ++i) {
            if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
            plain += (*text)[i];
        }
        *text = plain;
    }
#endif
    return run;
}

inline void Login(TDatabase& db, const std::string& name, const std::string& password)
{
    db.SetDBName(name);
    db.ConnectParams().SetUserName("SYSDBA");
    db.ConnectParams().SetPassword(password);
}

// A new, empty database (embedded when `name` is a plain path).
inline void CreateDatabase(const std::string& name, const std::string& password = "masterkey")
{
    TDatabase db;
    db.SetDBName(name);
    db.DBParams().Add("USER 'SYSDBA' PASSWORD '" + password + "'");
    db.CreateDatabase();
    db.Close();
}

// The first column of every row of `sql`, joined with ",".
inline std::string Query(const std::string& name, const std::string& sql,
                         const std::string& password = "masterkey")
{
    TDatabase db;
    Login(db, name, password);
    db.Open();
    TTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    TQuery q;
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    q.SetSQL(sql);
    q.ExecQuery();
    std::string out;
    bool first = true;
    while (q.Next()) {
        if (!first) out += ",";
        first = false;
        out += q.FieldIsNull(0) ? "NULL" : q.FieldAsString(0);
    }
    q.Close();
    tr.Commit();
    db.Close();
    return out;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace clitest
