#pragma once
// The services that live for the whole session, started once the framework's
// start-up has finished (and with it the settings store's load). Until the
// navigation shell exists they start here, and the stored lines register
// right after start-up.
//
// In this order: the holder of start-up warnings, told at once when the
// settings database could not be read; the history, the audio routing, the
// line modes and call control (each hears the call updates at its own stage of
// CallUpdateDispatcher, whatever the order they start in); then the stored
// lines' start (AccountsNotifier::bootstrap),
// whose task is returned: the entry does not wait for it, tests may.
#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

platform::Task<void> startAppServices(platform::state::Container& container);

}  // namespace tavrin
