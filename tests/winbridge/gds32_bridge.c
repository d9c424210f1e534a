/* Test-only gds32.dll for wine: each export has the Windows calling
 * convention (ms_abi on x86-64, stdcall on i386) and forwards to the Linux
 * Firebird client. Compiled by the plain gcc, so ibase.h declares the Linux
 * side. Every type used here (ISC_STATUS, ISC_LONG, handles, XSQLDA) has the
 * same size on both sides of each pair; struct tm does not (56 or 44 bytes on
 * Linux, 36 on Windows), so the date decoders go through a local struct and
 * copy its nine ints. Callbacks cannot be bridged and none are exported. */
#define _POSIX_C_SOURCE 200112L
#include <ibase.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#if defined(__x86_64__)
/* On x86-64 every fixed-argument export takes the Microsoft x64 convention, so a Windows caller
   under wine can use it directly. gcc converts at each inner call into the Linux client, which
   uses the System V convention. */
#define BRIDGE __attribute__((ms_abi, visibility("default")))
/* The variadic export is also ms_abi. The Windows x64 convention passes variadic arguments in the
   same 8-byte slots as fixed ones, so they must be read with the ms builtins below and not with a
   System V va_list. */
#define BRIDGE_VARARGS __attribute__((ms_abi, visibility("default")))
typedef __builtin_ms_va_list bridge_va_list;
#define bridge_va_start __builtin_ms_va_start
#define bridge_va_end __builtin_ms_va_end
/* This reads the start of the current 8-byte slot as the requested type. On little-endian x86-64,
   an int such as a parameter block length of 12 sits in the low 4 bytes of its slot, so the read
   yields 12. */
#define bridge_va_arg(ap, type) (*(type*)bridge_va_arg_slot(&(ap)))
/* The Windows x64 va_list is a plain pointer stepping over 8-byte slots. */
static void* bridge_va_arg_slot(bridge_va_list* ap)
{
    /* The pointer moves on by exactly one slot per argument, whatever the type. Only pointers and
       ints are read through it, and each of those fits in one slot. */
    char* slot = *ap;
    *ap += 8;
    return slot;
}
#elif defined(__i386__)
/* On i386 the exports are stdcall, so the callee pops its own arguments, as Windows callers of
   this library expect. */
#define BRIDGE __attribute__((stdcall, visibility("default")))
/* A variadic callee cannot know how many bytes to pop, so it is cdecl. The cdecl stack layout is
   the same on Windows and Linux i386, which lets the ordinary va_list macros read the Windows
   caller's arguments. */
#define BRIDGE_VARARGS __attribute__((cdecl, visibility("default")))
typedef va_list bridge_va_list;
#define bridge_va_start va_start
#define bridge_va_end va_end
#define bridge_va_arg va_arg
#else
#error "the bridge is built for x86-64 and i386 only"
#endif

/* The Windows process environment (kernel32). */
#if defined(__x86_64__)
__attribute__((ms_abi))
#else
__attribute__((stdcall))
#endif
unsigned int GetEnvironmentVariableA(const char* name, char* buffer, unsigned int size);

/* A Windows client reads ISC_USER and ISC_PASSWORD from the Windows process
 * environment, which a program changes with SetEnvironmentVariable or
 * _putenv; the Linux client reads the Unix one. Copied over before each call
 * that logs in. */
static void sync_login_environment(void)
{
    /* Each name is handled on its own, so the order of the two does not matter. */
    static const char* const names[] = {"ISC_USER", "ISC_PASSWORD"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        char value[1024];
        /* GetEnvironmentVariableA returns the length without the terminator when the value fits,
           the size needed when it does not, and zero for an unset variable. A 2000-character value
           returns 2001, fails the check below, and the Unix variable is removed. */
        const unsigned int n = GetEnvironmentVariableA(names[i], value, sizeof value);
        /* Overwriting with 1 carries a value changed between calls. The else branch removes a Unix
           value that is no longer set on the Windows side, so it cannot linger into the next
           login. */
        if (n > 0 && n < sizeof value)
            setenv(names[i], value, 1);
        else
            unsetenv(names[i]);
    }
}

/* The Windows caller's pointers to these values go to the Linux client unchanged. The two sides
   read the same bytes only if these sizes match, and the build fails otherwise. */
_Static_assert(sizeof(ISC_STATUS) == sizeof(void*), "ISC_STATUS is pointer-sized on Windows");
_Static_assert(sizeof(ISC_LONG) == 4, "ISC_LONG is a Windows long");
/* On a 64-bit build, sizeof(void*) is 8, so the handle must be 4 bytes. On i386, the handle is
   pointer-sized, which is also 4 bytes. */
_Static_assert(sizeof(FB_API_HANDLE) == (sizeof(void*) == 8 ? 4 : sizeof(void*)), "handle size");

/* The Windows C runtime's struct tm: nine ints. */
typedef struct {
    /* The fields follow the order of the first nine members of the C struct tm, making 36 bytes
       with no padding. */
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
} win_tm;

/* The destination is untyped because the caller's buffer is a 36-byte Windows struct tm. Only
   sizeof(win_tm) bytes are written, never the larger Linux struct. */
static void to_win_tm(const struct tm* from, void* to)
{
    win_tm w = {from->tm_sec, from->tm_min, from->tm_hour, from->tm_mday, from->tm_mon,
                from->tm_year, from->tm_wday, from->tm_yday, from->tm_isdst};
    memcpy(to, &w, sizeof w);
}

/* Exactly 36 bytes are read from the caller. The memset zeroes any Linux-only members past the
   nine ints before they are filled, so the encoders never see stack contents there. */
static struct tm from_win_tm(const void* from)
{
    win_tm w;
    memcpy(&w, from, sizeof w);
    struct tm t;
    memset(&t, 0, sizeof t);
    t.tm_sec = w.tm_sec;
    t.tm_min = w.tm_min;
    t.tm_hour = w.tm_hour;
    t.tm_mday = w.tm_mday;
    t.tm_mon = w.tm_mon;
    t.tm_year = w.tm_year;
    t.tm_wday = w.tm_wday;
    t.tm_yday = w.tm_yday;
    t.tm_isdst = w.tm_isdst;
    return t;
}

/* The attach logs in, so the Windows ISC_USER and ISC_PASSWORD are copied into the Unix
   environment first. */
BRIDGE ISC_STATUS bridge_isc_attach_database(ISC_STATUS* st, short len, const ISC_SCHAR* name,
                                             isc_db_handle* db, short dpblen, const ISC_SCHAR* dpb)
{
    sync_login_environment();
    return isc_attach_database(st, len, name, db, dpblen, dpb);
}

/* From here on, pointers pass straight through, so handles and status vectors written by the Linux
   client are read back by the Windows caller from the same memory. */
BRIDGE ISC_STATUS bridge_isc_detach_database(ISC_STATUS* st, isc_db_handle* db)
{
    return isc_detach_database(st, db);
}

BRIDGE ISC_STATUS bridge_isc_drop_database(ISC_STATUS* st, isc_db_handle* db) { return isc_drop_database(st, db); }

BRIDGE ISC_STATUS bridge_isc_database_info(ISC_STATUS* st, isc_db_handle* db, short itemlen, const ISC_SCHAR* items,
                                           short buflen, ISC_SCHAR* buf)
{
    return isc_database_info(st, db, itemlen, items, buflen, buf);
}

/* The transaction block array is forwarded unread, in whatever layout the caller built. */
BRIDGE ISC_STATUS bridge_isc_start_multiple(ISC_STATUS* st, isc_tr_handle* tr, short count, void* teb)
{
    return isc_start_multiple(st, tr, count, teb);
}

/* isc_start_transaction(status, handle, count, db1, tpblen1, tpb1, ...):
 * read the Windows argument list and start the same transaction through
 * isc_start_multiple. */
typedef struct {
    /* The per-database entry is laid out the way isc_start_multiple reads it on the Linux side: a
       handle pointer, a parameter block length, then the block pointer. */
    isc_db_handle* db;
    long tpb_len;
    const ISC_SCHAR* tpb;
} bridge_teb;

BRIDGE_VARARGS ISC_STATUS bridge_isc_start_transaction(ISC_STATUS* st, isc_tr_handle* tr, short count, ...)
{
    /* The limit of 16 sizes the stack array. A count outside 1 to 16 is rejected before any
       variadic argument is read. */
    enum { kMaxDatabases = 16 };
    if (count < 1 || count > kMaxDatabases) {
        /* This fills a minimal client-style status vector of a gds argument, the error code and
           the end marker. It returns the same nonzero code the client would. */
        st[0] = isc_arg_gds;
        st[1] = isc_bad_teb_form;
        st[2] = isc_arg_end;
        return st[1];
    }
    bridge_teb teb[kMaxDatabases];
    bridge_va_list ap;
    /* Reading starts with the first argument after count, which is db1. */
    bridge_va_start(ap, count);
    for (short i = 0; i < count; ++i) {
        teb[i].db = bridge_va_arg(ap, isc_db_handle*);
        /* The caller passes the length as an int, and it is widened here into the long field. */
        teb[i].tpb_len = bridge_va_arg(ap, int);
        teb[i].tpb = bridge_va_arg(ap, const ISC_SCHAR*);
    }
    bridge_va_end(ap);
    /* The array stays on this frame, so it remains valid for the whole isc_start_multiple call. */
    return isc_start_multiple(st, tr, count, teb);
}

BRIDGE ISC_STATUS bridge_isc_commit_transaction(ISC_STATUS* st, isc_tr_handle* tr)
{
    return isc_commit_transaction(st, tr);
}

BRIDGE ISC_STATUS bridge_isc_commit_retaining(ISC_STATUS* st, isc_tr_handle* tr)
{
    return isc_commit_retaining(st, tr);
}

BRIDGE ISC_STATUS bridge_isc_rollback_transaction(ISC_STATUS* st, isc_tr_handle* tr)
{
    return isc_rollback_transaction(st, tr);
}

BRIDGE ISC_STATUS bridge_isc_rollback_retaining(ISC_STATUS* st, isc_tr_handle* tr)
{
    return isc_rollback_retaining(st, tr);
}

BRIDGE ISC_STATUS bridge_isc_dsql_execute_immediate(ISC_STATUS* st, isc_db_handle* db, isc_tr_handle* tr,
                                                    unsigned short len, const ISC_SCHAR* sql,
                                                    unsigned short dialect, const XSQLDA* da)
{
    sync_login_environment();  /* CREATE DATABASE logs in */
    return isc_dsql_execute_immediate(st, db, tr, len, sql, dialect, da);
}

BRIDGE ISC_STATUS bridge_isc_dsql_allocate_statement(ISC_STATUS* st, isc_db_handle* db, isc_stmt_handle* stmt)
{
    return isc_dsql_allocate_statement(st, db, stmt);
}

/* Input and output descriptors are handed over as they are, relying on XSQLDA having the same
   layout on both sides. */
BRIDGE ISC_STATUS bridge_isc_dsql_prepare(ISC_STATUS* st, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                          unsigned short len, const ISC_SCHAR* sql, unsigned short dialect,
                                          XSQLDA* da)
{
    return isc_dsql_prepare(st, tr, stmt, len, sql, dialect, da);
}

BRIDGE ISC_STATUS bridge_isc_dsql_describe(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short version, XSQLDA* da)
{
    return isc_dsql_describe(st, stmt, version, da);
}

BRIDGE ISC_STATUS bridge_isc_dsql_describe_bind(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short version,
                                                XSQLDA* da)
{
    return isc_dsql_describe_bind(st, stmt, version, da);
}

BRIDGE ISC_STATUS bridge_isc_dsql_execute(ISC_STATUS* st, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                          unsigned short version, const XSQLDA* da)
{
    return isc_dsql_execute(st, tr, stmt, version, da);
}

BRIDGE ISC_STATUS bridge_isc_dsql_execute2(ISC_STATUS* st, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                           unsigned short version, const XSQLDA* in, const XSQLDA* out)
{
    return isc_dsql_execute2(st, tr, stmt, version, in, out);
}

/* The client's return value is passed back unchanged, including the 100 that signals no more rows. */
BRIDGE ISC_STATUS bridge_isc_dsql_fetch(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short version,
                                        const XSQLDA* da)
{
    return isc_dsql_fetch(st, stmt, version, da);
}

/* The option, such as close or drop, reaches the client untouched, so its effect on the handle is
   the client's. */
BRIDGE ISC_STATUS bridge_isc_dsql_free_statement(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short option)
{
    return isc_dsql_free_statement(st, stmt, option);
}

BRIDGE ISC_STATUS bridge_isc_dsql_sql_info(ISC_STATUS* st, isc_stmt_handle* stmt, short itemlen,
                                           const ISC_SCHAR* items, short buflen, ISC_SCHAR* buf)
{
    return isc_dsql_sql_info(st, stmt, itemlen, items, buflen, buf);
}

BRIDGE ISC_STATUS bridge_isc_create_blob2(ISC_STATUS* st, isc_db_handle* db, isc_tr_handle* tr,
                                          isc_blob_handle* blob, ISC_QUAD* id, short bpblen, const ISC_SCHAR* bpb)
{
    return isc_create_blob2(st, db, tr, blob, id, bpblen, bpb);
}

BRIDGE ISC_STATUS bridge_isc_put_segment(ISC_STATUS* st, isc_blob_handle* blob, unsigned short len,
                                         const ISC_SCHAR* buf)
{
    return isc_put_segment(st, blob, len, buf);
}

BRIDGE ISC_STATUS bridge_isc_open_blob2(ISC_STATUS* st, isc_db_handle* db, isc_tr_handle* tr,
                                        isc_blob_handle* blob, ISC_QUAD* id, ISC_USHORT bpblen,
                                        const ISC_UCHAR* bpb)
{
    return isc_open_blob2(st, db, tr, blob, id, bpblen, bpb);
}

/* The client writes the length read into got, and its status tells a whole segment from a partial
   one. */
BRIDGE ISC_STATUS bridge_isc_get_segment(ISC_STATUS* st, isc_blob_handle* blob, unsigned short* got,
                                         unsigned short buflen, ISC_SCHAR* buf)
{
    return isc_get_segment(st, blob, got, buflen, buf);
}

BRIDGE ISC_STATUS bridge_isc_close_blob(ISC_STATUS* st, isc_blob_handle* blob) { return isc_close_blob(st, blob); }

/* The code is derived from the status vector the Windows caller got from an earlier bridged call. */
BRIDGE ISC_LONG bridge_isc_sqlcode(const ISC_STATUS* st) { return isc_sqlcode(st); }

BRIDGE void bridge_isc_sql_interprete(short code, ISC_SCHAR* buf, short len) { isc_sql_interprete(code, buf, len); }

/* fb_interpret moves *st past the entries it formatted, so a caller loops until it returns zero. */
BRIDGE ISC_LONG bridge_fb_interpret(ISC_SCHAR* buf, unsigned int len, const ISC_STATUS** st)
{
    return fb_interpret(buf, len, st);
}

/* Deprecated by the client, still exported by it (older clients lack fb_interpret). */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
BRIDGE ISC_LONG bridge_isc_interprete(ISC_SCHAR* buf, ISC_STATUS** st) { return isc_interprete(buf, st); }
#pragma GCC diagnostic pop

/* This decodes len little-endian bytes from an info buffer. For example, bytes 0x10 0x00 with len
   2 give 16. */
BRIDGE ISC_LONG bridge_isc_vax_integer(const ISC_SCHAR* p, short len) { return isc_vax_integer(p, len); }

BRIDGE int bridge_fb_shutdown(unsigned int timeout, const int reason) { return fb_shutdown(timeout, reason); }

/* Zeroing first means any fields the decoder does not set reach the caller as zero rather than
   stack contents. */
BRIDGE void bridge_isc_decode_sql_date(const ISC_DATE* date, void* win_time)
{
    struct tm t;
    memset(&t, 0, sizeof t);
    isc_decode_sql_date(date, &t);
    to_win_tm(&t, win_time);
}

BRIDGE void bridge_isc_decode_sql_time(const ISC_TIME* time, void* win_time)
{
    struct tm t;
    memset(&t, 0, sizeof t);
    isc_decode_sql_time(time, &t);
    to_win_tm(&t, win_time);
}

BRIDGE void bridge_isc_decode_timestamp(const ISC_TIMESTAMP* stamp, void* win_time)
{
    struct tm t;
    memset(&t, 0, sizeof t);
    isc_decode_timestamp(stamp, &t);
    to_win_tm(&t, win_time);
}

/* from_win_tm builds a full Linux struct tm from the caller's nine ints before the encoder reads
   it. */
BRIDGE void bridge_isc_encode_sql_date(const void* win_time, ISC_DATE* date)
{
    struct tm t = from_win_tm(win_time);
    isc_encode_sql_date(&t, date);
}

BRIDGE void bridge_isc_encode_sql_time(const void* win_time, ISC_TIME* time)
{
    struct tm t = from_win_tm(win_time);
    isc_encode_sql_time(&t, time);
}

BRIDGE void bridge_isc_encode_timestamp(const void* win_time, ISC_TIMESTAMP* stamp)
{
    struct tm t = from_win_tm(win_time);
    isc_encode_timestamp(&t, stamp);
}
