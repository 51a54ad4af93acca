#include "site/SiteRoutines.h"

#include <mutex>

void RegisterSiteRoutines() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterLoginRoutines();
        RegisterRecordRoutines();
        RegisterDateRoutines();
    });
}

QVariant& ParamValue(TParams& params, const char* name) {
    return params.ParamByName(QLatin1String(name)).Value;
}

int SharedIntegerSetting(TEmbeddedDatabase& db, const QString& group, const QString& id, int fallback) {
    bool ok = false;
    const int value =
        db.QueryValue(
              QStringLiteral("SELECT VariableValue FROM %1 WHERE VariableGroup = ?1 AND VariableId = ?2")
                  .arg(db.Table(QStringLiteral("Cfg"), QStringLiteral("SHAREDINI"))),
              {group, id})
            .toString()
            .trimmed()
            .toInt(&ok);
    return ok ? value : fallback;
}
