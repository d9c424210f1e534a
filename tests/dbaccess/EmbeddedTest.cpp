// The access layer against real databases of the embedded engine.
#include "DbTestSupport.h"
#include "TestEnv.h"
#include "base/Component.h"
#include "dbaccess/DbError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using dbtest::Column;
using dbtest::CreateAndAttach;
using dbtest::RunCommitted;

// Gtest builds a new fixture object for each test, so FDir is filled by testenv::NewDataDir once
// per test. File joins a bare name to that directory, which keeps the databases of different tests
// apart.
class Embedded : public testing::Test {
protected:
    std::string File(const std::string& name) { return FDir + "/" + name; }
    std::string FDir = testenv::NewDataDir("dbaccess");
};

// Runs f and returns the message of the EDbError it throws, or "(no error)" when nothing is
// thrown, so a test can compare the outcome as plain text with EXPECT_EQ. Exceptions of any other
// type pass through and fail the test.
template <typename F>
std::string ErrorOf(F f)
{
    try {
        f();
    } catch (const EDbError& e) {
        return e.Message();
    }
    return "(no error)";
}

TEST_F(Embedded, CreateAttachAndDrop)
{
    // CreateAndAttach leaves the database attached. DropDatabase both detaches and deletes the
    // file, so Connected and the file's existence must both turn false.
    const std::string file = File("created.fdb");
    TDatabase db;
    CreateAndAttach(db, file);
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(fs::exists(file));
    db.DropDatabase();
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Embedded, CreateDatabaseTakesANameWithAQuote)
{
    // The quote in the file name must reach creation intact: the file has to appear under exactly
    // this name.
    const std::string file = File("it's.fdb");
    TDatabase db;
    CreateAndAttach(db, file);
    EXPECT_TRUE(fs::exists(file));
    db.DropDatabase();
}

TEST_F(Embedded, CreateDatabaseRefusals)
{
    TDatabase db;
    db.SetLibraryName(testenv::ClientLibrary());
    // Nothing is named yet, so this call fails on the name check before any server work.
    EXPECT_EQ(ErrorOf([&] { db.CreateDatabase(); }), "Database name is missing.");
    db.SetDBName(File("bad.fdb"));
    // The parameter line is written in statement form, the form CreateDatabase accepts in
    // MissingLibraryThenAGoodOne, with one unknown word in it. The message is searched rather than
    // compared because it carries more text around "Token unknown".
    db.DBParams().Assign(std::vector<std::string>{"USER 'SYSDBA' PASSWORD 'x' NO_SUCH_OPTION 1"});
    const std::string message = ErrorOf([&] { db.CreateDatabase(); });
    EXPECT_NE(message.find("Token unknown"), std::string::npos) << message;
    // A refused creation must leave neither an attachment nor a file behind.
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(fs::exists(File("bad.fdb")));
}

TEST_F(Embedded, DialectOfTheDatabaseLowersSQLDialect)
{
    // createdWith is the dialect the database is made with, askedFor is set before reopening, and
    // result is the dialect in effect afterwards. In each row result is the smaller of the two:
    // {1, 3, 1} asks for 3 of a dialect-1 database and gets 1.
    struct Case {
        int createdWith;
        int askedFor;
        int result;
    } cases[] = {{1, 3, 1}, {3, 3, 3}, {3, 1, 1}};
    for (const Case& c : cases) {
        TDatabase db;
        // The name holds both dialects, for example "d13.fdb", so each case gets its own file.
        CreateAndAttach(db, File("d" + std::to_string(c.createdWith) + std::to_string(c.askedFor) + ".fdb"), "x",
                        c.createdWith);
        EXPECT_EQ(db.DatabaseSQLDialect(), c.createdWith);
        db.Close();
        // The asked dialect is set while detached; the Open that follows is where SQLDialect is
        // checked against the database's own dialect.
        db.SetSQLDialect(c.askedFor);
        db.Open();
        EXPECT_EQ(db.SQLDialect(), c.result) << c.createdWith << " " << c.askedFor;
        db.DropDatabase();
    }
}

TEST_F(Embedded, ClosingEndsActiveTransactionsAsTheirTimeoutActionSays)
{
    // The rollback forms must leave the count at "0" and the commit forms at "1", the retaining
    // forms included.
    struct Case {
        TTransactionAction action;
        const char* rowsAfter;
    } cases[] = {
        {TTransactionAction::TARollback, "0"},
        {TTransactionAction::TARollbackRetaining, "0"},
        {TTransactionAction::TACommit, "1"},
        {TTransactionAction::TACommitRetaining, "1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        TDatabase db;
        // n numbers the files close0.fdb to close3.fdb, one per case.
        CreateAndAttach(db, File("close" + std::to_string(n++) + ".fdb"));
        RunCommitted(db, {"create table t (a int)"});
        TTransaction tr;
        tr.SetDefaultDatabase(&db);
        tr.TimeoutAction = c.action;
        TQuery q;
        q.SetDatabase(&db);
        q.SetTransaction(&tr);
        tr.StartTransaction();
        q.SetSQL("insert into t values (1)");
        q.ExecQuery();
        // Closing happens while tr is active and holds an uncommitted insert, so Close itself must
        // end tr by its TimeoutAction.
        db.Close();
        EXPECT_FALSE(tr.Active());
        db.Open();
        // The count is read through a new attachment, which shows whether the insert outlived the
        // Close.
        EXPECT_EQ(Column(db, "select count(*) from t"), c.rowsAfter) << static_cast<int>(c.action);
        db.DropDatabase();
    }
}

TEST_F(Embedded, DestroyedTransactionEndsAsItsTimeoutActionSays)
{
    TDatabase db;
    CreateAndAttach(db, File("destroy.fdb"));
    RunCommitted(db, {"create table t (a int)"});
    // Both rounds share one database. The rollback round adds nothing and the commit round adds
    // one row, so the final count is "1".
    for (TTransactionAction action : {TTransactionAction::TARollback, TTransactionAction::TACommit}) {
        auto tr = std::make_unique<TTransaction>();
        tr->SetDefaultDatabase(&db);
        tr->TimeoutAction = action;
        TQuery q;
        q.SetTransaction(tr.get());  // its database comes from the transaction
        tr->StartTransaction();
        q.SetSQL("insert into t values (1)");
        q.ExecQuery();
        // Destroying the transaction must end it by its action, clear the query's link to it and
        // remove it from the database's list of transactions.
        tr.reset();
        EXPECT_EQ(q.Transaction(), nullptr);
        EXPECT_EQ(db.Transactions().size(), 0u);
    }
    EXPECT_EQ(Column(db, "select count(*) from t"), "1");
}

TEST_F(Embedded, RefusedWhileAttached)
{
    TDatabase db;
    CreateAndAttach(db, File("open.fdb"));
    // This snapshot lets the test show that none of the refused calls below changed the parameter
    // lines.
    const std::vector<std::string> before = db.DBParams().Lines();
    // Every setter that touches the connection, and CreateDatabase, must throw this same text
    // while attached.
    const char* open = "Cannot perform operation -- DB is currently open.";
    EXPECT_EQ(ErrorOf([&] { db.SetDBName(File("other.fdb")); }), open);
    EXPECT_EQ(ErrorOf([&] { db.DBParams().Add("lc_ctype=UTF8"); }), open);
    EXPECT_EQ(ErrorOf([&] { db.DBParams().Clear(); }), open);
    EXPECT_EQ(ErrorOf([&] { db.ConnectParams().SetPassword("y"); }), open);
    EXPECT_EQ(ErrorOf([&] { db.ConnectParams().SetCharSet("UTF8"); }), open);
    EXPECT_EQ(ErrorOf([&] { db.SetLibraryName("other.so"); }), open);
    EXPECT_EQ(ErrorOf([&] { db.CreateDatabase(); }), open);
    EXPECT_EQ(db.DBParams().Lines(), before);
    EXPECT_EQ(db.DBName(), File("open.fdb"));
    db.SetDBName(File("open.fdb"));  // the same name is no change
    db.Open();                       // already attached: nothing
    EXPECT_TRUE(db.Connected());
    // Once detached, the same rename is accepted.
    db.Close();
    db.SetDBName(File("other.fdb"));
    EXPECT_EQ(db.DBName(), File("other.fdb"));
}

TEST_F(Embedded, MissingLibraryThenAGoodOne)
{
    TDatabase db;
    db.SetDBName(File("lib.fdb"));
    db.SetLibraryName("libnope.so");
    // The text ends in a space and is compared exactly. The second Open shows that a failed load
    // is not kept as if it had succeeded.
    EXPECT_EQ(ErrorOf([&] { db.Open(); }), "Can't load library libnope.so ");
    EXPECT_EQ(ErrorOf([&] { db.Open(); }), "Can't load library libnope.so ");  // tried again, same answer
    EXPECT_FALSE(db.Connected());
    // The same object takes a good library after the failures and can then create a database.
    db.SetLibraryName(testenv::ClientLibrary());
    db.DBParams().Assign(std::vector<std::string>{"USER 'SYSDBA' PASSWORD 'x'"});
    db.CreateDatabase();
    EXPECT_TRUE(db.Connected());
    db.DropDatabase();
}

TEST_F(Embedded, LibraryWithoutTheEntryPoints)
{
    TDatabase db;
    db.SetDBName(File("lib.fdb"));
    // A system library that every machine of the platform has.
#ifdef _WIN32
    db.SetLibraryName("kernel32.dll");
#else
    // This library loads but lacks the client's entry points, so the error must name the missing
    // isc_attach_database.
    db.SetLibraryName("libm.so.6");
#endif
    const std::string message = ErrorOf([&] { db.Open(); });
    EXPECT_NE(message.find("isc_attach_database"), std::string::npos) << message;
    EXPECT_FALSE(db.Connected());
}

// The message stays the layer's own; the system's reason travels beside it.
TEST_F(Embedded, LibraryThatCannotBeLoadedSaysWhy)
{
    // Name labels the SCOPED_TRACE, and Library is the path handed to SetLibraryName.
    struct TCase {
        const char* Name;
        std::string Library;
        const char* Reason;  // part of the system's reason
    };
#ifdef _WIN32
    const TCase cases[] = {
        {"NotFound", "gds32-not-here.dll", "(error 126)"},  // ERROR_MOD_NOT_FOUND
        // A DLL of the other word size (built beside the tests).
        {"OtherWordSize", OTHER_WORD_SIZE_DLL, "(error 193)"},  // ERROR_BAD_EXE_FORMAT
    };
#else
    // OtherWordSize picks the client library of the other architecture by pointer size: a 64-bit
    // build tries the i386 path. The Reason fragments are the system loader's wording.
    const TCase cases[] = {
        {"NotFound", "libfbclient-not-here.so.2", "No such file"},
        {"OtherWordSize", sizeof(void*) == 8 ? "/usr/lib/i386-linux-gnu/libfbclient.so.2"
                                             : "/usr/lib/x86_64-linux-gnu/libfbclient.so.2",
         "wrong ELF class"},
    };
#endif
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDatabase db;
        db.SetDBName(File("lib.fdb"));
        db.SetLibraryName(c.Library);
        // Only EDbClientError is caught, so any other exception fails the test. ADD_FAILURE is
        // non-fatal, so the remaining cases still run.
        try {
            db.Open();
            ADD_FAILURE() << "opened";
        } catch (const EDbClientError& e) {
            // The message matches the one in MissingLibraryThenAGoodOne exactly, while the
            // system's detail is found only in Reason.
            EXPECT_EQ(e.Message(), "Can't load library " + c.Library + " ");
            EXPECT_NE(e.Reason.find(c.Reason), std::string::npos) << e.Reason;
        }
        EXPECT_FALSE(db.Connected());
    }
}

TEST_F(Embedded, BadAttachmentsLeaveTheConnectionClosed)
{
    // One TDatabase serves every case. Each failed Open must leave it detached, or the next
    // SetDBName and Assign would be refused, as RefusedWhileAttached shows.
    TDatabase db;
    db.SetLibraryName(testenv::ClientLibrary());
    // The cases are a missing file, an unknown parameter, a 300-byte password past the 255-byte
    // limit, and a 5000-character name.
    struct Case {
        std::string name;
        std::vector<std::string> params;
        const char* expected;  // part of the message
    } cases[] = {
        {File("missing.fdb"), {"user_name=SYSDBA"}, "No such file or directory"},
        {File("x.fdb"), {"user_name=SYSDBA", "bogus=1"}, "DPB Constant (bogus) is unknown."},
        {File("x.fdb"), {"password=" + std::string(300, 'p')}, "(isc_dpb_password) value is too long"},
        {File(std::string(5000, 'n')), {}, "Database name is too long"},
    };
    for (const Case& c : cases) {
        db.SetDBName(c.name);
        db.DBParams().Assign(c.params);
        const std::string message = ErrorOf([&] { db.Open(); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_FALSE(db.Connected());
    }
}

TEST_F(Embedded, DatabaseInformation)
{
    TDatabase db;
    CreateAndAttach(db, File("info.fdb"));
    // These values are read from the live attachment. The checks pin the server to version 3.0
    // with on-disk structure major 12.
    EXPECT_TRUE(db.IsFirebirdServer());
    EXPECT_NE(db.FirebirdVersion().find("Firebird 3"), std::string::npos) << db.FirebirdVersion();
    EXPECT_EQ(db.ServerMajorVersion(), 3);
    EXPECT_EQ(db.ServerMinorVersion(), 0);
    EXPECT_EQ(db.ODSMajorVersion(), 12);
    EXPECT_GE(db.ODSMinorVersion(), 0);
    EXPECT_FALSE(db.ServerVersion().empty());
    EXPECT_EQ(db.AttachmentCharSet(), 0);  // no lc_ctype: NONE

    // Each case reattaches with a different lc_ctype and force_write line. charset is the numeric
    // id AttachmentCharSet is expected to return for that lc_ctype.
    struct Case {
        const char* line;
        bool forced;
        const char* charSetLine;
        int charset;
    } cases[] = {{"force_write=0", false, "lc_ctype=UTF8", 4}, {"force_write=1", true, "lc_ctype=ISO8859_1", 21}};
    for (const Case& c : cases) {
        db.Close();
        // Assign replaces the whole list, so user_name has to be repeated in every case.
        db.DBParams().Assign(std::vector<std::string>{"user_name=SYSDBA", c.charSetLine, c.line});
        db.Open();
        EXPECT_EQ(db.ForcedWrites(), c.forced) << c.line;
        EXPECT_EQ(db.AttachmentCharSet(), c.charset);
    }
    db.Close();
    // After Close, information calls throw EDbClientError instead of returning old values.
    EXPECT_THROW(db.ODSMajorVersion(), EDbClientError);
}

// SetUp creates rows.fdb with int, varchar, numeric and two blob columns, wires FQ to FDb and FTr,
// and starts FTr. Every test therefore begins inside an open transaction.
class EmbeddedTable : public Embedded {
protected:
    void SetUp() override
    {
        CreateAndAttach(FDb, File("rows.fdb"));
        RunCommitted(FDb, {"create table t (id int, s varchar(20), n numeric(9,2), b blob sub_type 0, tb blob sub_type 1)"});
        FTr.SetDefaultDatabase(&FDb);
        FQ.SetDatabase(&FDb);
        FQ.SetTransaction(&FTr);
        FTr.StartTransaction();
    }
    // Members are destroyed in reverse order, so FQ goes first, then FTr, then FDb.
    TDatabase FDb;
    TTransaction FTr;
    TQuery FQ;
};

TEST_F(EmbeddedTable, StringAndNullParameters)
{
    // Named (:id, :s) and positional (?) markers share one index sequence, 0 to 2.
    FQ.SetSQL("insert into t (id, s, n) values (:id, :s, ?)");
    ASSERT_EQ(FQ.ParamCount(), 3);
    struct Row {
        const char* id;
        const char* s;  // nullptr: NULL
        const char* n;
    } rows[] = {{"1", "plain", "3.25"}, {"2", nullptr, nullptr}, {"3", "", "-0.5"}, {"4", "caf\xe9 'q'", "1000"}};
    for (const Row& r : rows) {
        FQ.SetParamString(0, r.id);
        // A nullptr in the table selects SetParamNull instead of a string.
        if (r.s) FQ.SetParamString(1, r.s);
        else FQ.SetParamNull(1);
        if (r.n) FQ.SetParamString(2, r.n);
        else FQ.SetParamNull(2);
        FQ.ExecQuery();
    }
    FQ.SetSQL("select id, s, n from t order by id");
    FQ.ExecQuery();
    std::string got;
    while (FQ.Next())
        for (int i = 0; i < 3; ++i) got += (FQ.FieldIsNull(i) ? "<null>" : "[" + FQ.FieldAsString(i) + "]") + ";";
    // numeric(9,2) is printed with two decimals, so "-0.5" comes back as "-0.50" and "1000" as
    // "1000.00". The empty string stays distinct from NULL, and the byte 0xE9 and the quotes
    // survive.
    EXPECT_EQ(got, "[1];[plain];[3.25];[2];<null>;<null>;[3];[];[-0.50];[4];[caf\xe9 'q'];[1000.00];");
    // The unquoted column name comes back upper-case.
    EXPECT_EQ(FQ.FieldName(1), "S");
}

TEST_F(EmbeddedTable, BadParameterValueRaisesTheServerError)
{
    FQ.SetSQL("insert into t (id) values (:id)");
    // The conversion happens on the server, so the failure arrives as EDbServerError with a
    // nonzero GDSCode rather than as a client error.
    FQ.SetParamString(0, "not a number");
    try {
        FQ.ExecQuery();
        FAIL() << "accepted";
    } catch (const EDbServerError& e) {
        EXPECT_NE(e.Message().find("Conversion error"), std::string::npos) << e.Message();
        EXPECT_NE(e.GDSCode, 0);
    }
}

TEST_F(EmbeddedTable, BlobParameterRoundTrip)
{
    // The explicit length of 6 keeps the embedded NULs, which a bare literal would cut off at the
    // first one.
    std::string bytes("\0a\0\xff\r\n", 6);
    std::string big;
    // i * 7 is truncated to char, giving 100000 bytes that repeat a mixed pattern.
    for (int i = 0; i < 100000; ++i) big += static_cast<char>(i * 7);
    struct Case {
        const char* what;
        std::string value;
        bool asBlob;
    } cases[] = {
        {"bytes with NUL", bytes, true},
        {"more than one segment", big, true},
        {"empty blob", "", true},
        {"string into a blob column", "text value", false},
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        // The marker is parameter index 0 whatever its name. Each case gets its own id so the
        // select reads back only its own row.
        FQ.SetSQL("insert into t (id, b) values (" + std::to_string(id) + ", :H0_1)");
        // The last case binds a plain string to the blob column, and the read-back must still
        // equal it.
        if (c.asBlob) FQ.SetParamBlob(0, c.value);
        else FQ.SetParamString(0, c.value);
        FQ.ExecQuery();
        FQ.SetSQL("select b from t where id = " + std::to_string(id));
        FQ.ExecQuery();
        ASSERT_TRUE(FQ.Next()) << c.what;
        EXPECT_EQ(FQ.FieldAsString(0), c.value) << c.what;
        FQ.Close();
    }
}

TEST_F(EmbeddedTable, SelectLeavesItsResultOpen)
{
    FQ.SetSQL("insert into t (id) values (1)");
    FQ.ExecQuery();
    // An insert produces no result set, so Open stays false.
    EXPECT_FALSE(FQ.Open());
    FQ.SetSQL("insert into t (id) values (2)");
    FQ.ExecQuery();
    FQ.SetSQL("select id from t order by id");
    // Two rounds show that a result closed by Close can be produced again by the same statement.
    for (int round = 0; round < 2; ++round) {
        FQ.ExecQuery();
        EXPECT_TRUE(FQ.Open());
        ASSERT_EQ(FQ.FieldCount(), 1);
        std::string ids;
        while (FQ.Next()) ids += FQ.FieldAsString(0);
        EXPECT_EQ(ids, "12");
        EXPECT_TRUE(FQ.Open());  // until closed
        FQ.Close();
        EXPECT_FALSE(FQ.Open());
    }
    FQ.ExecQuery();
    FQ.ExecQuery();  // executing again closes the old result first
    EXPECT_TRUE(FQ.Next());
    // Ending the transaction closes the result, after which Next throws EDbClientError.
    FTr.Commit();  // the end of the transaction closes it
    EXPECT_FALSE(FQ.Open());
    EXPECT_THROW(FQ.Next(), EDbClientError);
}

TEST_F(EmbeddedTable, OutputValuesOfAStatementAreItsOneRow)
{
    // The RETURNING values are presented as a single row: Next succeeds once, then reports the
    // end.
    FQ.SetSQL("insert into t (id, s) values (5, 'x') returning id, s");
    FQ.ExecQuery();
    EXPECT_TRUE(FQ.Open());
    ASSERT_TRUE(FQ.Next());
    EXPECT_EQ(FQ.FieldAsString(0) + FQ.FieldAsString(1), "5x");
    EXPECT_FALSE(FQ.Next());
    // Each suspend yields one row, so two suspends give "12".
    FQ.SetSQL("execute block returns (r int) as begin r = 1; suspend; r = 2; suspend; end");
    FQ.ExecQuery();
    std::string rs;
    while (FQ.Next()) rs += FQ.FieldAsString(0);
    EXPECT_EQ(rs, "12");
}

TEST_F(EmbeddedTable, ExecuteBlockVariablesAreNotParameters)
{
    // Only the :p in the header's input list is a parameter. The :p and :v inside the body are the
    // block's own variables, so ParamCount is 1, and 21 * 2 yields "42".
    FQ.SetSQL("execute block (p int = :p) returns (r int) as declare v int; begin v = :p * 2; r = :v; suspend; end");
    ASSERT_EQ(FQ.ParamCount(), 1);
    FQ.SetParamString(0, "21");
    FQ.ExecQuery();
    ASSERT_TRUE(FQ.Next());
    EXPECT_EQ(FQ.FieldAsString(0), "42");
}

TEST_F(EmbeddedTable, FieldTypesAsText)
{
    FQ.SetSQL(
        "select cast(1.5 as double precision), cast(-7 as smallint), cast(123456789012 as bigint), "
        "cast('2024-02-29' as date), cast('13:45:10.5' as time), cast('1858-11-17 00:00:01' as timestamp), "
        "true, cast(null as int), cast('abc' as char(5)), cast(0.05 as numeric(18,4)) from rdb$database");
    FQ.ExecQuery();
    ASSERT_TRUE(FQ.Next());
    std::vector<std::string> got;
    for (int i = 0; i < FQ.FieldCount(); ++i) got.push_back(FQ.FieldIsNull(i) ? "<null>" : FQ.FieldAsString(i));
    // Time and timestamp carry four fraction digits, char(5) keeps its trailing padding,
    // numeric(18,4) shows four decimals, and the boolean prints as "TRUE".
    EXPECT_EQ(got, (std::vector<std::string>{"1.5", "-7", "123456789012", "2024-02-29", "13:45:10.5000",
                                             "1858-11-17 00:00:01.0000", "TRUE", "<null>", "abc  ", "0.0500"}));
}

TEST_F(EmbeddedTable, DataDefinitionWithColonsRunsUnchanged)
{
    FQ.SetSQL(TLineList{"create procedure p (a int) returns (b int) as", "begin", "  b = :a + 1;", "  suspend;",
                        "end"});
    // The statement is taken as data definition, so the ":a" in the procedure body is not counted
    // as a parameter.
    EXPECT_TRUE(FQ.IsDDL());
    EXPECT_EQ(FQ.ParamCount(), 0);
    FQ.ExecQuery();
    // The commit comes before the procedure is called, and p(41) then yields 41 + 1.
    FTr.Commit();
    EXPECT_EQ(Column(FDb, "select b from p(41)"), "42");
}

TEST_F(EmbeddedTable, ExecuteBatchRunsInOrderInTheTransaction)
{
    FQ.ExecuteBatch({});  // nothing to do
    // The statements run in order: 1 is inserted, the update turns it into 10, then 2 is inserted,
    // giving "2;10;".
    FQ.ExecuteBatch({"insert into t (id) values (1)", "update t set id = id * 10", "insert into t (id) values (2)"});
    FQ.SetSQL("select id from t order by id");
    FQ.ExecQuery();
    std::string ids;
    while (FQ.Next()) ids += FQ.FieldAsString(0) + ";";
    EXPECT_EQ(ids, "2;10;");

    // The batch stops at the failing statement. Its error propagates, but the transaction stays
    // active.
    const std::string message = ErrorOf([&] {
        FQ.ExecuteBatch({"insert into t (id) values (3)", "insert into no_such_table values (1)",
                         "insert into t (id) values (4)"});
    });
    EXPECT_NE(message.find("NO_SUCH_TABLE"), std::string::npos) << message;
    EXPECT_TRUE(FTr.Active());
    FQ.SetSQL("select id from t order by id");
    FQ.ExecQuery();
    ids.clear();
    while (FQ.Next()) ids += FQ.FieldAsString(0) + ";";
    EXPECT_EQ(ids, "2;3;10;");  // the one before the failure is done, the one after is not
    // Nothing in this test was ever committed, so the rollback leaves the table empty.
    FTr.Rollback();
    EXPECT_EQ(Column(FDb, "select count(*) from t"), "0");
}

TEST_F(EmbeddedTable, StatementSurvivesReconnectAndTransactionChange)
{
    // The SQL and its parameter value set here are reused by the ExecQuery after reconnecting; no
    // SetSQL is repeated.
    FQ.SetSQL("select count(*) from t where id = ?");
    FQ.SetParamString(0, "1");
    FQ.ExecQuery();
    FQ.Close();
    FDb.Close();  // frees the statement before detaching
    // Close also ends FTr, so it has to be started again after Open.
    EXPECT_FALSE(FTr.Active());
    FDb.Open();
    FTr.StartTransaction();
    FQ.ExecQuery();
    ASSERT_TRUE(FQ.Next());
    // The table is empty, so the count for id 1 is "0".
    EXPECT_EQ(FQ.FieldAsString(0), "0");

    TTransaction other;
    other.SetDefaultDatabase(&FDb);
    other.StartTransaction();
    // Switching the transaction closes the open result.
    FQ.SetTransaction(&other);
    EXPECT_FALSE(FQ.Open());
    FQ.ExecQuery();
    ASSERT_TRUE(FQ.Next());
    other.Commit();
}

TEST_F(EmbeddedTable, StateErrors)
{
    // Committing ends FTr, so the ExecQuery that follows is refused.
    FTr.Commit();
    EXPECT_EQ(ErrorOf([&] {
                  FQ.SetSQL("select 1 from rdb$database");
                  FQ.ExecQuery();
              }),
              "Transaction is not active.");
    EXPECT_EQ(ErrorOf([&] { FTr.Commit(); }), "Transaction is not active.");
    FTr.StartTransaction();
    EXPECT_EQ(ErrorOf([&] { FTr.StartTransaction(); }), "Transaction is already active.");
    EXPECT_EQ(ErrorOf([&] { FTr.SetDefaultDatabase(nullptr); }), "Cannot change the database of an active transaction.");
    FQ.SetSQL("select 1 from rdb$database where 1 = ?");  // a marker the server also sees
    FQ.SetParamString(0, "1");
    FQ.ExecQuery();
    // This query has neither a database nor a transaction; the database is checked first, and the
    // transaction only once a database is set.
    TQuery lonely;
    lonely.SetSQL("select 1 from rdb$database");
    EXPECT_EQ(ErrorOf([&] { lonely.ExecQuery(); }), "Query has no database.");
    lonely.SetDatabase(&FDb);
    EXPECT_EQ(ErrorOf([&] { lonely.ExecQuery(); }), "Query has no transaction.");
}

TEST_F(EmbeddedTable, RetainingFormsKeepTheTransaction)
{
    FQ.SetSQL("insert into t (id) values (1)");
    FQ.ExecQuery();
    // CommitRetaining keeps row 1 and leaves the transaction open. RollbackRetaining then undoes
    // only row 2, so list(id) gives "1".
    FTr.CommitRetaining();
    EXPECT_TRUE(FTr.Active());
    FQ.SetSQL("insert into t (id) values (2)");
    FQ.ExecQuery();
    FTr.RollbackRetaining();
    EXPECT_TRUE(FTr.Active());
    FTr.Commit();
    EXPECT_EQ(Column(FDb, "select list(id) from t"), "1");
}

// Components owned by one form, destroyed with it in every order, while the
// transaction is active and a result is open: nothing may dangle.
TEST_F(Embedded, DestroyingOwnersInAnyOrder)
{
    // The database is created and filled in an inner scope, so its TDatabase has detached before
    // the owned components attach.
    const std::string file = File("owners.fdb");
    {
        TDatabase db;
        CreateAndAttach(db, file);
        RunCommitted(db, {"create table t (a int)"});
        RunCommitted(db, {"insert into t values (1)"});
    }
    // Each order is the order in which the three components are created under the form.
    enum Kind { kDb, kTr, kQuery };
    const std::vector<std::vector<Kind>> orders = {
        {kDb, kTr, kQuery}, {kQuery, kTr, kDb}, {kTr, kDb, kQuery}, {kDb, kQuery, kTr}};
    for (const auto& order : orders) {
        auto form = std::make_unique<TComponent>();
        form->SetName("Form");
        TDatabase* db = nullptr;
        TTransaction* tr = nullptr;
        TQuery* q = nullptr;
        for (Kind k : order) {
            if (k == kDb) db = new TDatabase(form.get());
            if (k == kTr) tr = new TTransaction(form.get());
            if (k == kQuery) q = new TQuery(form.get());
        }
        db->SetLibraryName(testenv::ClientLibrary());
        db->SetDBName(file);
        db->DBParams().Assign(std::vector<std::string>{"user_name=SYSDBA"});
        // SetDefaultTransaction also sets the transaction's default database, which the next check
        // shows.
        db->SetDefaultTransaction(tr);
        EXPECT_EQ(tr->DefaultDatabase(), db);
        q->SetDatabase(db);
        q->SetTransaction(tr);
        db->Open();
        tr->StartTransaction();
        q->SetSQL("insert into t values (2)");
        q->ExecQuery();
        q->SetSQL("select a from t");
        q->ExecQuery();
        ASSERT_TRUE(q->Next());
        form.reset();  // rolls back, frees the statement, detaches
    }
    TDatabase db;
    db.SetLibraryName(testenv::ClientLibrary());
    db.SetDBName(file);
    db.DBParams().Assign(std::vector<std::string>{"user_name=SYSDBA"});
    db.Open();
    // The insert of 2 in each round was rolled back along with its form, so after all four rounds
    // only the committed row remains.
    EXPECT_EQ(Column(db, "select count(*) from t"), "1");
    db.DropDatabase();
}

TEST_F(Embedded, DestroyingTheDatabaseFirstLeavesNoDanglingLinks)
{
    auto db = std::make_unique<TDatabase>();
    CreateAndAttach(*db, File("first.fdb"));
    TTransaction tr;
    TQuery q;
    db->SetDefaultTransaction(&tr);
    q.SetDatabase(db.get());
    q.SetTransaction(&tr);
    tr.StartTransaction();
    q.SetSQL("select 1 from rdb$database");
    q.ExecQuery();
    // The database is destroyed while tr is active and q holds a result. tr must end, both links
    // must be cleared, and q then reports that it has no database.
    db.reset();
    EXPECT_FALSE(tr.Active());
    EXPECT_EQ(tr.DefaultDatabase(), nullptr);
    EXPECT_EQ(q.Database(), nullptr);
    EXPECT_FALSE(q.Open());
    EXPECT_EQ(ErrorOf([&] { q.ExecQuery(); }), "Query has no database.");
}

}  // namespace
