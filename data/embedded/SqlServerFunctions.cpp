#include "data/embedded/SqlServerFunctions.h"

void RegisterSqlServerFunctions(sqlite3*) {}
