#pragma once
// The desktop database factory: SQLite files through the SQL worker.
#include "velkira/src/data/drivers/sqlite/sqlite_factory.h"

// The process's one factory. The entry points it at the data directory with
// getVelkiraDatabaseFactory().setDatabasesPath(dir).
VelkiraDatabaseFactory& getVelkiraDatabaseFactory();
