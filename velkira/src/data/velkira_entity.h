#pragma once
// VelkiraEntity: what the data layer needs of a stored entity: its id, its JSON
// form and the policy that says where it lives.
#include <string>

#include "velkira/src/config/config_json.h"
#include "velkira/src/data/storage_policy.h"

class VelkiraEntity {
 public:
  virtual ~VelkiraEntity() = default;

  virtual const std::string& id() const = 0;
  // A JSON object.
  virtual VelkiraJson toJson() const = 0;
  virtual StoragePolicy storagePolicy() const = 0;
};
