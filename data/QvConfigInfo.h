#pragma once
// The configuration component that reads ConnectLib of the configuration database.

#include "data/QuorvaneCfg.h"

#include <memory>

class TSqlSession;

class TQvConfigInfo : public TQvCustomConfigInfo {
public:
    using TQvCustomConfigInfo::TQvCustomConfigInfo;

    QStringView QvVersion() const { return QvComponentsVersion; }

    // Each call opens a session of its own on the site's connection string and closes it again.
    QString LookupProgramValue(const QString& programId, const QString& fieldName,
                               const QString& defaultValue) const override;
    QStringList GetProgramList() const override;

private:
    std::unique_ptr<TSqlSession> OpenConfigSession() const;
};
