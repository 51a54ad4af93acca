#pragma once
// The embedded backend: a site's databases as SQLite files in one folder, running
// the program's T-SQL through the translator.

#include "data/SqlSession.h"

std::unique_ptr<TSqlSession> OpenEmbeddedSession(const QString& siteDbFolder, const QString& database);
