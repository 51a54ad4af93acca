#pragma once
// The four record types by the captions under which the program offers them.

#include "recordtypes/SharedSettingReader.h"

#include "data/SiteConfigSearch.h"

#include <QStringList>

#include <memory>

class TMerge;

// "Names", "Businesses", "Vehicles", "Vessels", in this order.
const QStringList& RecordTypeCaptions();

// The merge of the record type with this caption; nullptr for an unknown caption. The person
// merge reads its thresholds with readSetting.
std::unique_ptr<TMerge> CreateRecordTypeMerge(const QString& caption, const TSharedSettingReader& readSetting,
                                              TSiteEnvironment environment = TSiteEnvironment::System());
