#include "shell/generated_plugin_registrant.h"

#include "platform/channel/plugin_registry.h"
#include "platform/plugins/file_chooser_plugin.h"
#include "platform/plugins/secret_storage_plugin.h"

void fl_register_plugins(platform::PluginRegistry* registry) {
  // Each registrar reference is dropped at the end of its block; the registry
  // keeps the plug-in.
  {
    auto registrar = registry->registrarForPlugin(platform::FileChooserPlugin::kPluginName);
    platform::FileChooserPlugin::registerWithRegistrar(*registrar);
  }
  {
    auto registrar = registry->registrarForPlugin(platform::SecretStoragePlugin::kPluginName);
    platform::SecretStoragePlugin::registerWithRegistrar(*registrar);
  }
}
