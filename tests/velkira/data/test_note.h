#pragma once
// A small entity for the data-layer tests: a note with a text, stored in the table
// and under the strategy it is given.
#include <optional>
#include <stdexcept>
#include <string>

#include "velkira/src/data/velkira_model.h"

namespace testing_support {

class TestNote : public VelkiraModel {
 public:
  explicit TestNote(std::string id, std::string text = "",
                    std::optional<VelkiraDateTime> updatedAt = std::nullopt,
                    std::string table = "notes",
                    StorageStrategy strategy = StorageStrategy::localOnly,
                    VelkiraJson metadata = VelkiraJson::object())
      : VelkiraModel(std::move(id), std::nullopt, updatedAt, std::move(metadata)),
        text_(std::move(text)),
        table_(std::move(table)),
        strategy_(strategy) {}

  std::string tableName() const override { return table_; }
  StorageStrategy storageStrategy() const override { return strategy_; }
  VelkiraJson toJson() const override {
    return {{"id", id()}, {"text", text_}, {"updatedAt", updatedAt().toIso8601String()}};
  }
  static TestNote fromJson(const VelkiraJson& json) {
    if (!json.contains("id") || !json["id"].is_string()) throw std::invalid_argument("no id");
    return TestNote(json["id"].get<std::string>(), json.value("text", std::string()));
  }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string table_;
  StorageStrategy strategy_;
};

inline std::vector<std::string> idsOf(const std::vector<TestNote>& notes) {
  std::vector<std::string> ids;
  for (const auto& n : notes) ids.push_back(n.id());
  return ids;
}

}  // namespace testing_support
