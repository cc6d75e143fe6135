#pragma once
// Registers the program's native plug-ins with the view's plug-in registry.
namespace platform {
class PluginRegistry;
}

void fl_register_plugins(platform::PluginRegistry* registry);
