#pragma once
// PersistenceEvent: one step of one save, published on VelkiraData's event stream.
#include <string>

enum class PersistenceStage { savedLocal, syncPending };
enum class PersistenceLocation { memory, local };

const char* nameOf(PersistenceStage stage);
const char* nameOf(PersistenceLocation location);
// "PersistenceStage.savedLocal", "PersistenceLocation.local".
std::string toString(PersistenceStage stage);
std::string toString(PersistenceLocation location);

struct PersistenceEvent {
  std::string id;
  // The type under which the entity was saved.
  std::string entityType;
  PersistenceStage stage = PersistenceStage::savedLocal;
  PersistenceLocation location = PersistenceLocation::local;

  bool operator==(const PersistenceEvent&) const = default;
  // "PersistenceEvent<Contact>(id: c1, stage: PersistenceStage.savedLocal, location:
  // PersistenceLocation.local)".
  std::string toString() const;
};
