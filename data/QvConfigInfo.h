#pragma once
// The configuration component that reads ConnectLib of the configuration database.

#include "data/QuorvaneCfg.h"

#include <QHash>

#include <memory>
#include <optional>

class TSqlSession;

class TQvConfigInfo : public TQvCustomConfigInfo {
public:
    using TQvCustomConfigInfo::TQvCustomConfigInfo;

    QStringView QvVersion() const { return QvComponentsVersion; }

    // Each call opens a session of its own on the site's connection string and closes it
    // again; with KeepLookups, only the first call for a program's column does, and later
    // calls answer what it read until ForgetLookups.
    QString LookupProgramValue(const QString& programId, const QString& fieldName,
                               const QString& defaultValue) const override;
    QStringList GetProgramList() const override;
    // For a long job that connects again and again (the merge), which forgets the lookups
    // at the points where a changed row may take effect.
    bool KeepLookups = false;
    // Makes the next lookups read ConnectLib again, to see rows changed meanwhile.
    void ForgetLookups() { FLookups.clear(); }

private:
    // A column of a program's row; nothing when there is no row.
    struct TProgramValue {
        QString Value;
        bool UseInitial = false;
    };

    std::unique_ptr<TSqlSession> OpenConfigSession() const;
    std::optional<TProgramValue> ReadProgramValue(const QString& programId, const QString& fieldName) const;

    mutable QHash<QString, std::optional<TProgramValue>> FLookups;  // by program and column
};
