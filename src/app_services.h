#pragma once
// The services that live for the whole session, woken once the framework's
// start-up has finished (and with it the settings store's load); the stored
// lines register right after. The program starts both as soon as the splash
// is on screen (src/main.cpp), so that the engine's start overlaps the
// splash's minimum time; the navigation shell asks again when it is built,
// which changes nothing then: they start once per container.
//
// In this order: the holder of start-up warnings, told at once when the
// settings database could not be read; the history, the answering machine,
// the audio routing, the line modes and call control (each hears the call
// updates at its own stage of CallUpdateDispatcher, whatever the order they
// start in); then the stored lines' start (AccountsNotifier::bootstrap),
// whose task is returned: nothing waits for it but tests.
#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

// The start-up warnings' first report and the services, in this order.
void wakeAppServices(platform::state::Container& container);
// The stored lines' start (AccountsNotifier::bootstrap), once per container:
// a later call gives the first call's task.
platform::Task<void> startStoredLines(platform::state::Container& container);
// Both, one after the other.
platform::Task<void> startAppServices(platform::state::Container& container);

}  // namespace tavrin
