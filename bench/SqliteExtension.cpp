// The embedded backend's SQL Server functions and collation as an extension of the sqlite3
// shell (".load"), so that bench/merge-sites.sh can run the program's statements there on a
// site's files, which declare their text columns with that collation.

#include "data/QvErrors.h"
#include "data/embedded/SqlServerFunctions.h"

#include <sqlite3.h>

// The shell links the same SQLite library as the backend, so the backend calls it directly.
extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** error,
                                                                             const void* /*api*/) {
    try {
        RegisterSqlServerFunctions(db);
        return SQLITE_OK;
    } catch (const EDatabaseError& failure) {
        *error = sqlite3_mprintf("%s", failure.what());
        return SQLITE_ERROR;
    }
}
