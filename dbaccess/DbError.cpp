#include "dbaccess/DbError.h"

#include <ibase.h>

TDbErrorKind ClassifyStatus(const std::vector<std::intptr_t>& status)
{
    // A status is clusters of (argument type, value...): isc_arg_gds with a
    // code, strings and numbers as arguments, isc_arg_end last. Every error
    // code counts: "lock conflict" often follows a more general first code.
    TDbErrorKind kind = TDbErrorKind::ekOther;
    for (std::size_t i = 0; i + 1 < status.size();) {
        const std::intptr_t type = status[i];
        if (type == isc_arg_end) break;
        if (type == isc_arg_cstring) {
            i += 3;
            continue;
        }
        if (type == isc_arg_gds) {
            switch (static_cast<long>(status[i + 1])) {
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_conn_lost:
            case isc_lost_db_connection:
            case isc_shutdown:
            case isc_att_shutdown:
                return TDbErrorKind::ekConnectionLost;  // outranks everything else
            case isc_lock_conflict:
            case isc_deadlock:
            case isc_update_conflict:
                if (kind == TDbErrorKind::ekOther) kind = TDbErrorKind::ekLockConflict;
                break;
            case isc_protect_sys_tab:
                kind = TDbErrorKind::ekSystemTableProtected;
                break;
            case isc_obj_in_use:
                kind = TDbErrorKind::ekObjectInUse;
                break;
            case isc_unique_key_violation:
            case isc_no_dup:
                kind = TDbErrorKind::ekDuplicateKey;
                break;
            case isc_convert_error:
            case isc_arith_except:
            case isc_string_truncation:
            case isc_numeric_out_of_range:
            case isc_malformed_string:
            case isc_transliteration_failed:
            case isc_date_range_exceeded:
                if (kind == TDbErrorKind::ekOther) kind = TDbErrorKind::ekConversion;
                break;
            default:
                break;
            }
        }
        i += 2;
    }
    return kind;
}
