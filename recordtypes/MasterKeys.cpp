#include "recordtypes/MasterKeys.h"

#include "data/QvMSAccess.h"

TMasterKeys ReadMasterKeys(TQvSQLDatabase& connection, const QString& statement, const QString& dup,
                           const QString& main) {
    return {QueryValue(connection, statement, {dup}).toString(), QueryValue(connection, statement, {main}).toString()};
}
