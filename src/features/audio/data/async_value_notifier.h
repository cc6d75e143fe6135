#pragma once
// AsyncValueNotifier<T>: holds the AsyncValue of one query and can run it
// again (reload), for the lists the engine reports (sound devices, stock ring
// files). A reload's answer replaces the state only while it is the latest
// query: an earlier one that lands late is dropped. A failure becomes the
// error text (a SipException's message).
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/async/task.h"
#include "platform/state/notifier.h"
#include "src/features/audio/data/async_value.h"
#include "tavrin_sip/src/sip_exception.h"

namespace tavrin {

template <typename T>
class AsyncValueNotifier : public platform::state::Notifier<AsyncValue<T>> {
 public:
  using Query = std::function<platform::Task<T>()>;

  explicit AsyncValueNotifier(Query query)
      : platform::state::Notifier<AsyncValue<T>>(AsyncValue<T>{}), query_(std::move(query)) {}

  // A notifier whose first query has started.
  static std::shared_ptr<AsyncValueNotifier> create(Query query) {
    auto notifier = std::make_shared<AsyncValueNotifier>(std::move(query));
    notifier->reload();
    return notifier;
  }

  // Back to loading and queries again.
  void reload() {
    this->setState(AsyncValue<T>{});
    platform::detach(
        run(std::static_pointer_cast<AsyncValueNotifier>(this->shared_from_this()), ++generation_));
  }

 private:
  static platform::Task<void> run(std::weak_ptr<AsyncValueNotifier> weak, unsigned generation) {
    auto self = weak.lock();
    if (!self) co_return;
    Query query = self->query_;
    self.reset();
    AsyncValue<T> result{false, {}, {}};
    try {
      result.value = co_await query();
    } catch (const SipException& e) {
      result.error = e.message();
    } catch (const std::exception& e) {
      result.error = e.what();
    }
    self = weak.lock();
    if (!self || !self->mounted() || self->generation_ != generation) co_return;
    self->setState(std::move(result));
  }

  Query query_;
  unsigned generation_ = 0;
};

}  // namespace tavrin
