#include "tavrin_linphone/src/pulse_functions.h"

#include <dlfcn.h>

namespace tavrin {

const PulseFunctions* pulseFunctions() {
  static const PulseFunctions* const loaded = []() -> const PulseFunctions* {
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static PulseFunctions functions;
    bool complete = true;
#define TAVRIN_PULSE_LOOK_UP(name)                                             \
  functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  complete = complete && functions.name != nullptr;
    TAVRIN_PULSE_FUNCTIONS(TAVRIN_PULSE_LOOK_UP)
#undef TAVRIN_PULSE_LOOK_UP
    return complete ? &functions : nullptr;
  }();
  return loaded;
}

}  // namespace tavrin
