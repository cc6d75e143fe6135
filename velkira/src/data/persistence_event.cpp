/*
 * Turns stages, locations and whole events into text: nameOf gives the bare enumerator name, the
 * free toString functions put the type name before it, and the event's own toString builds on
 * those.
 */
#include "velkira/src/data/persistence_event.h"

const char* nameOf(PersistenceStage stage) {
  switch (stage) {
    case PersistenceStage::savedLocal:
      return "savedLocal";
    case PersistenceStage::syncPending:
      return "syncPending";
  }
  return "savedLocal";
}

const char* nameOf(PersistenceLocation location) {
  switch (location) {
    case PersistenceLocation::memory:
      return "memory";
    case PersistenceLocation::local:
      return "local";
  }
  return "local";
}

std::string toString(PersistenceStage stage) {
  return std::string("PersistenceStage.") + nameOf(stage);
}

std::string toString(PersistenceLocation location) {
  return std::string("PersistenceLocation.") + nameOf(location);
}

std::string PersistenceEvent::toString() const {
  // The leading :: is needed, because inside this member a plain toString would find the member
  // itself, which takes no argument.
  return "PersistenceEvent<" + entityType + ">(id: " + id + ", stage: " + ::toString(stage) +
         ", location: " + ::toString(location) + ")";
}
