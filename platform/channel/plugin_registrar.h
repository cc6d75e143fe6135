#pragma once
// What a plug-in gets when it registers: the messenger to open its channels
// on, the view (the parent of any dialog it shows) and a place to keep itself.
#include <memory>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/plugin.h"

namespace Gtk {
class Widget;
}

namespace platform {

class PluginRegistrar {
 public:
  virtual ~PluginRegistrar() = default;
  virtual std::shared_ptr<BinaryMessenger> messenger() = 0;
  // The view the plug-in serves; nullptr when there is none (tests).
  virtual Gtk::Widget* view() = 0;
  // Keeps the plug-in until the registry goes away.
  virtual void addPlugin(std::unique_ptr<Plugin> plugin) = 0;
};

}  // namespace platform
