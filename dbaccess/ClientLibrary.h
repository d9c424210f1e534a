#pragma once
// The Firebird client library's entry points, resolved by name at run time.
// Private to the access layer. The client's own header stays inside the .cpp
// files, so these types mirror its typedefs; ClientLibrary.cpp checks that
// they agree. Descriptor areas (XSQLDA) travel as void*.

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class TComponent;
struct GDS_QUAD_t;  // the client's blob id

using TIscStatus = std::intptr_t;
#if defined(_LP64) || defined(__LP64__) || defined(__arch64__) || defined(_WIN64)
using TIscHandle = unsigned int;
#else
using TIscHandle = void*;
#endif
#if defined(_LP64) || defined(__LP64__) || defined(__arch64__)
using TIscLong = int;
#else
using TIscLong = long;
#endif

using TStatusVector = std::array<TIscStatus, 20>;

// The components keep their handles as std::uintptr_t; these two are the only
// conversions to and from the client's handle type (an integer on 64-bit
// targets, a pointer on 32-bit ones).
template <typename H = TIscHandle>
H ToIscHandle(std::uintptr_t handle)
{
    if constexpr (std::is_pointer_v<H>) return reinterpret_cast<H>(handle);
    else return static_cast<H>(handle);
}
template <typename H = TIscHandle>
std::uintptr_t FromIscHandle(H handle)
{
    if constexpr (std::is_pointer_v<H>) return reinterpret_cast<std::uintptr_t>(handle);
    else return static_cast<std::uintptr_t>(handle);
}

// The client's calling convention: __stdcall on 32-bit Windows, the
// platform's default elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define RESTAUROL_ISC_CALL __stdcall
#else
#define RESTAUROL_ISC_CALL
#endif

struct TClientLibrary {
    std::string FileName;

    TIscStatus (RESTAUROL_ISC_CALL *isc_attach_database)(TIscStatus*, short, const char*, TIscHandle*, short, const char*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_detach_database)(TIscStatus*, TIscHandle*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_drop_database)(TIscStatus*, TIscHandle*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_database_info)(TIscStatus*, TIscHandle*, short, const char*, short, char*);

    TIscStatus (RESTAUROL_ISC_CALL *isc_start_multiple)(TIscStatus*, TIscHandle*, short, void*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_commit_transaction)(TIscStatus*, TIscHandle*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_commit_retaining)(TIscStatus*, TIscHandle*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_rollback_transaction)(TIscStatus*, TIscHandle*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_rollback_retaining)(TIscStatus*, TIscHandle*);

    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_execute_immediate)(TIscStatus*, TIscHandle*, TIscHandle*, unsigned short, const char*,
                                             unsigned short, const void*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_allocate_statement)(TIscStatus*, TIscHandle*, TIscHandle*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_prepare)(TIscStatus*, TIscHandle*, TIscHandle*, unsigned short, const char*,
                                   unsigned short, void*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_describe)(TIscStatus*, TIscHandle*, unsigned short, void*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_describe_bind)(TIscStatus*, TIscHandle*, unsigned short, void*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_execute)(TIscStatus*, TIscHandle*, TIscHandle*, unsigned short, const void*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_execute2)(TIscStatus*, TIscHandle*, TIscHandle*, unsigned short, const void*,
                                    const void*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_fetch)(TIscStatus*, TIscHandle*, unsigned short, const void*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_free_statement)(TIscStatus*, TIscHandle*, unsigned short);
    TIscStatus (RESTAUROL_ISC_CALL *isc_dsql_sql_info)(TIscStatus*, TIscHandle*, short, const char*, short, char*);

    TIscStatus (RESTAUROL_ISC_CALL *isc_create_blob2)(TIscStatus*, TIscHandle*, TIscHandle*, TIscHandle*, GDS_QUAD_t*, short,
                                   const char*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_put_segment)(TIscStatus*, TIscHandle*, unsigned short, const char*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_open_blob2)(TIscStatus*, TIscHandle*, TIscHandle*, TIscHandle*, GDS_QUAD_t*,
                                 unsigned short, const unsigned char*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_get_segment)(TIscStatus*, TIscHandle*, unsigned short*, unsigned short, char*);
    TIscStatus (RESTAUROL_ISC_CALL *isc_close_blob)(TIscStatus*, TIscHandle*);

    TIscLong (RESTAUROL_ISC_CALL *isc_sqlcode)(const TIscStatus*);
    void (RESTAUROL_ISC_CALL *isc_sql_interprete)(short, char*, short);
    TIscLong (RESTAUROL_ISC_CALL *fb_interpret)(char*, unsigned int, const TIscStatus**);  // optional
    TIscLong (RESTAUROL_ISC_CALL *isc_interprete)(char*, TIscStatus**);
    TIscLong (RESTAUROL_ISC_CALL *isc_vax_integer)(const char*, short);
    int (RESTAUROL_ISC_CALL *fb_shutdown)(unsigned int, const int);  // optional
};

// The library of that file name, loaded once per process and kept loaded. A
// failed load is not remembered, so the next call tries again.
// EDbClientError "Can't load library %s " when it cannot be loaded (its
// Reason tells the system's why); the system's error text, naming the entry
// point, when one is missing.
TClientLibrary& LoadClientLibrary(const std::string& fileName);

inline bool StatusFailed(const TStatusVector& status) { return status[0] == 1 && status[1] != 0; }

// The text of a database error: "Owner.Name:" CR LF (left out when the names
// are shorter than two characters), the text for the SQL code with every "\n"
// pair removed, then each status message, each line ending in "." and CR LF.
std::string ComposeDbErrorText(const std::string& namePath, std::string sqlCodeText,
                               const std::vector<std::string>& messages);

// Raises EDbServerError for a failed status; `source` is the component that
// made the call (its NamePath() prefixes the message).
[[noreturn]] void RaiseStatusError(const TClientLibrary& library, const TStatusVector& status,
                                   const TComponent* source);

// Reads a little-endian integer of `length` bytes, as the client returns them.
std::int64_t ReadInfoInteger(const char* data, int length);
