// Cost of one statement of a script through the access layer: a statement
// without parameters goes in one round trip (execute immediate), one with a
// parameter is prepared, described and executed. Over TCP the round trips
// dominate. Set FB_TEST_PORT and FB_TEST_PASSWORD to measure against a
// server (scripts/firebird-server); otherwise the embedded engine is used.

#include "dbaccess/Database.h"
#include "dbaccess/Query.h"
#include "dbaccess/Transaction.h"
#include "base/SqlScanner.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Holds the one database, transaction and query that every benchmark shares. The constructor makes
// a new database file in a temporary directory named after the process id, creates table t, and
// leaves a transaction open that the inserts then run in.
struct TBenchDb {
    TDatabase Db;
    TTransaction Tr;
    TQuery Q;
    std::string File;

    TBenchDb()
    {
        // With FB_TEST_PORT set, the database name becomes "localhost/PORT:FILE", which goes
        // through a server. Without it, the plain file path is used, which the embedded engine
        // opens.
        const char* port = std::getenv("FB_TEST_PORT");
        const char* password = std::getenv("FB_TEST_PASSWORD");
        const std::string dir = std::filesystem::temp_directory_path().string() + "/restaurol-dbbench-" +
                                std::to_string(::getpid());
        std::filesystem::create_directories(dir);
        // Opens the directory to every user, so a server process under another account can create
        // the database file in it.
        std::filesystem::permissions(dir, std::filesystem::perms::all);
        File = dir + "/bench.fdb";
        // Without FB_TEST_PASSWORD, "x" stands in as the SYSDBA password.
        const std::string pw = password ? password : "x";
        Db.SetLibraryName(kDefaultClientLibrary);
        Db.SetDBName(port ? "localhost/" + std::string(port) + ":" + File : File);
        // Creating takes its parameters as clause text ("USER ... PASSWORD ..."). Opening takes
        // name=value pairs. That is why the database is closed and reopened with the second form.
        Db.DBParams().Assign(std::vector<std::string>{"USER 'SYSDBA' PASSWORD '" + pw + "'"});
        Db.CreateDatabase();
        Db.Close();
        Db.DBParams().Assign(std::vector<std::string>{"user_name=SYSDBA", "password=" + pw});
        Db.Open();
        Tr.SetDefaultDatabase(&Db);
        Q.SetDatabase(&Db);
        Q.SetTransaction(&Tr);
        // The table is created and committed in a transaction of its own. The next transaction is
        // never committed: the destructor rolls it back, so inserted rows never persist.
        Tr.StartTransaction();
        Q.SetSQL("create table t (id int, s varchar(40))");
        Q.ExecQuery();
        Tr.Commit();
        Tr.StartTransaction();
    }
    ~TBenchDb()
    {
        // Rollback or drop can fail, for example when the server is gone. Either error is
        // swallowed so this destructor of a static object never throws. The directory is removed
        // with the error_code overload for the same reason.
        try {
            Tr.Rollback();
            Db.DropDatabase();
        } catch (...) {
        }
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(File).parent_path(), ec);
    }
};

// A function-local static is built on the first benchmark that calls it and destroyed at program
// exit. All benchmarks therefore share one table, and its rows add up across them.
TBenchDb& Bench()
{
    static TBenchDb db;
    return db;
}

// Each iteration is a new statement text, as in a script.
void BM_InsertWithoutParameters(benchmark::State& state)
{
    TBenchDb& b = Bench();
    int n = 0;
    for (auto _ : state) {
        // The counter makes each statement text new, so no iteration can reuse the previous one's
        // statement.
        b.Q.SetSQL("insert into t values (" + std::to_string(++n) + ", 'row')");
        b.Q.ExecQuery();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertWithoutParameters)->Unit(benchmark::kMicrosecond);

void BM_InsertWithAParameter(benchmark::State& state)
{
    TBenchDb& b = Bench();
    int n = 0;
    for (auto _ : state) {
        // The marker makes every iteration prepare, describe and execute the statement, with "row"
        // bound at index 0.
        b.Q.SetSQL("insert into t values (" + std::to_string(++n) + ", ?)");
        b.Q.SetParamString(0, "row");
        b.Q.ExecQuery();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertWithAParameter)->Unit(benchmark::kMicrosecond);

// The same prepared statement run again: only the execution travels.
void BM_InsertPreparedOnce(benchmark::State& state)
{
    TBenchDb& b = Bench();
    // SetSQL runs once, before the timed loop. Only the two parameter values change from one
    // execution to the next.
    b.Q.SetSQL("insert into t values (?, ?)");
    int n = 0;
    for (auto _ : state) {
        b.Q.SetParamString(0, std::to_string(++n));
        b.Q.SetParamString(1, "row");
        b.Q.ExecQuery();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertPreparedOnce)->Unit(benchmark::kMicrosecond);

void BM_ExecuteBatch100(benchmark::State& state)
{
    TBenchDb& b = Bench();
    std::vector<std::string> texts;
    // The same 100 texts run every iteration. The ids repeat, which table t accepts because it
    // declares no key.
    for (int i = 0; i < 100; ++i) texts.push_back("insert into t values (" + std::to_string(i) + ", 'batch')");
    for (auto _ : state) b.Q.ExecuteBatch(texts);
    // Counting 100 items per iteration makes the reported rate per statement, not per batch.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ExecuteBatch100)->Unit(benchmark::kMillisecond);

// What SetSQL learns from a statement's text, without a database: the scans
// one after another (as SetSQL did them) against the one pass it makes now.
const std::string kInsertText =
    "INSERT INTO T_INS (ID, NAME, NOTE, AMOUNT) VALUES (12345, 'name 12345', "
    "'gamma a;b ZELMORINA alpha beta -- product stock', 15792.40)";

void BM_TextScansOneAfterAnother(benchmark::State& state)
{
    for (auto _ : state) {
        // Each result goes to DoNotOptimize, so the compiler cannot drop a scan whose result is
        // unused.
        const bool ddl = TQuery::IsDataDefinition(kInsertText);
        std::string sent;
        std::vector<std::string> markers = TQuery::ScanParams(kInsertText, sent);
        const std::string first = sqlscan::FirstWord(kInsertText);
        // A statement counts as returning rows when its first word is SELECT, WITH or EXECUTE, or
        // when RETURNING appears in its code.
        const bool rows = first == "SELECT" || first == "WITH" || first == "EXECUTE" ||
                          sqlscan::FindCodeWord(kInsertText, "RETURNING") != std::string::npos;
        // This scan looks at `sent`, the text as ScanParams gave it back, not at kInsertText.
        const bool qstring = sqlscan::ContainsQString(sent);
        benchmark::DoNotOptimize(ddl);
        benchmark::DoNotOptimize(markers);
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(qstring);
    }
    // Bytes are iterations times text length, so the two scan benchmarks compare in bytes per
    // second over the same text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kInsertText.size()));
}
BENCHMARK(BM_TextScansOneAfterAnother);

void BM_TextScanOnePass(benchmark::State& state)
{
    for (auto _ : state) {
        TQuery::TTextScan scan = TQuery::ScanText(kInsertText);
        benchmark::DoNotOptimize(scan);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kInsertText.size()));
}
BENCHMARK(BM_TextScanOnePass);

void BM_SetSQL(benchmark::State& state)
{
    // A query with no database, so only the text handling of SetSQL is timed.
    TQuery q;
    const TLineList lines{kInsertText};
    for (auto _ : state) q.SetSQL(lines);
}
BENCHMARK(BM_SetSQL);

}  // namespace

BENCHMARK_MAIN();
