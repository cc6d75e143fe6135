#pragma once
// A secret store for the repository tests: a memory store that records what is
// done to it, can refuse on demand and can hold its writes until released, so
// that tests see the order and overlap of store operations.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/data/secret_store_error.h"

namespace testing_support {

class TestSecretStore : public tavrin::MemorySecretStore {
 public:
  platform::Task<std::optional<std::string>> read(std::string key) override {
    operations.push_back("read " + key);
    if (refuseReads) {
      return platform::Task<std::optional<std::string>>::failed(
          std::make_exception_ptr(tavrin::SecretStoreError("lectura rechazada", reach)));
    }
    return MemorySecretStore::read(std::move(key));
  }

  platform::Task<void> write(std::string key, std::string value) override {
    operations.push_back("write " + key);
    if (key == "sip_passwords") vaultWrites.push_back(value);
    return perform(key, refuseWrites,
                   [this, key, value] { (void)MemorySecretStore::write(key, value); });
  }

  platform::Task<void> remove(std::string key) override {
    operations.push_back("remove " + key);
    return perform(key, refuseRemoves, [this, key] { (void)MemorySecretStore::remove(key); });
  }

  // Lets every held operation finish (in order).
  void releaseAll() {
    auto pending = std::move(held_);
    held_.clear();
    for (auto& h : pending) {
      --active;
      if (h.refuse) {
        h.done.completeError(tavrin::SecretStoreError("escritura rechazada", reach));
      } else {
        h.apply();
        h.done.complete();
      }
    }
  }
  std::size_t heldCount() const { return held_.size(); }

  std::optional<std::string> entry(const std::string& key) const {
    auto it = entries().find(key);
    return it == entries().end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void put(const std::string& key, const std::string& value) {
    (void)MemorySecretStore::write(key, value);
  }

  bool refuseReads = false;
  bool refuseWrites = false;
  bool refuseRemoves = false;
  // How far a refusal says it got: refused, not answering, no keyring at all.
  tavrin::SecretStoreReach reach = tavrin::SecretStoreReach::refused;
  bool hold = false;  // writes and removes of "sip_passwords" wait for releaseAll()
  std::vector<std::string> operations;
  std::vector<std::string> vaultWrites;  // texts written under "sip_passwords"
  int active = 0;
  int maxActive = 0;

 private:
  struct Held {
    bool refuse;
    std::function<void()> apply;
    platform::Completer<void> done;
  };

  platform::Task<void> perform(const std::string& key, bool refuse, std::function<void()> apply) {
    if (hold && key == "sip_passwords") {
      Held h{refuse, std::move(apply), {}};
      auto task = h.done.task();
      held_.push_back(std::move(h));
      maxActive = std::max(maxActive, ++active);
      return task;
    }
    if (refuse) {
      return platform::Task<void>::failed(
          std::make_exception_ptr(tavrin::SecretStoreError("escritura rechazada", reach)));
    }
    apply();
    return platform::Task<void>::ready();
  }

  std::vector<Held> held_;
};

}  // namespace testing_support
