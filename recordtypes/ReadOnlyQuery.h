#pragma once
// A query that only reads: no record locks, values bound to its parameters by position.

#include "data/QvMSAccess.h"

#include <memory>

// The open query of sql on connection.
std::unique_ptr<TQvMSQuery> OpenReadOnly(TQvSQLDatabase& connection, const QString& sql,
                                         const QVariantList& values = {});
