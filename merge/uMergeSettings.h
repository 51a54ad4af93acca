#pragma once
// A record type's merge configuration: per database (module) the tables, and per table
// the fields, that hold a master record's number. Loaded from the configuration table
// CfgMergeFields and checked against the live databases before any merge runs.

#include "data/SiteConfigSearch.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TQvSQLDatabase;

inline constexpr QStringView ApplicationTitle = u"ZUD Aruvu Utility";

// Progress of a long operation: position, maximum and a caption.
using TProgressEvent = std::function<void(int pos, int max, const QString& msg)>;

// A named node that owns its children, in the order they were added.
class TItemList {
public:
    explicit TItemList(QString name = {}) : Name(std::move(name)) {}
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;

    QString Name;

    TItemList& Add(const QString& name);
    int Count() const { return static_cast<int>(FItems.size()); }
    TItemList& GetItem(int index) const { return *FItems.at(index); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TItemList>> FItems;
};

class TMergeSettings {
public:
    // Validation reads the site configuration that environment leads to.
    explicit TMergeSettings(TSiteEnvironment environment = TSiteEnvironment::System());
    virtual ~TMergeSettings() = default;
    TMergeSettings(const TMergeSettings&) = delete;
    TMergeSettings& operator=(const TMergeSettings&) = delete;

    TProgressEvent OnProgress;

    const QString& MergeConfigType() const { return FMergeConfigType; }
    const QString& MergeConfigName() const { return FMergeConfigName; }
    bool Validated() const { return FValidated; }

    // Replaces the tree with the included rows of one merge type, over an open connection.
    void LoadFromTable(TQvSQLDatabase& connection, const QString& mergeType);
    // Checks every module, table and field against the databases; fails with one
    // EMergeSettingsError that lists every problem found.
    void Validate();

    int ModuleCount() const { return FItems.Count(); }
    // The module's name up to its first blank: the database and the program identifier.
    QString GetModule(int moduleIndex) const;
    int GetTableCount(int moduleIndex) const { return FItems.GetItem(moduleIndex).Count(); }
    QString GetTable(int moduleIndex, int tableIndex) const;
    int GetFieldCount(int moduleIndex, int tableIndex) const;
    QString GetField(int moduleIndex, int tableIndex, int fieldIndex) const;

protected:
    virtual void DoProgress(int pos, int max, const QString& msg);

private:
    // The problems of one module: its tables and fields, and whether they can be opened.
    void ValidateModule(int moduleIndex, TQvSQLDatabase& connection, QStringList& problems);

    TSiteEnvironment FEnvironment;
    TItemList FItems;
    QString FMergeConfigType;
    QString FMergeConfigName;
    bool FValidated = false;
};
