#pragma once
// The registry plug-ins are registered with (the view is one): hands out a
// registrar under each plug-in's own name.
#include <memory>
#include <string>

#include "platform/channel/plugin_registrar.h"

namespace platform {

class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;
  virtual std::shared_ptr<PluginRegistrar> registrarForPlugin(const std::string& pluginName) = 0;
};

}  // namespace platform
