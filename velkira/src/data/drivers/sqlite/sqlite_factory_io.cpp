/*
 * Builds the one factory on the first call, over the shared SQL worker.
 */
#include "velkira/src/data/drivers/sqlite/sqlite_factory_io.h"

VelkiraDatabaseFactory& getVelkiraDatabaseFactory() {
  static VelkiraDatabaseFactory factory(platform::SqlWorker::instance());
  return factory;
}
