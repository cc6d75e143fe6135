/*
 * Assembles the whole configuration in layers: a compiled fallback record, the built-in document
 * read over it, and a caller's document or asset on top. fromJson copies parts of the app and ui
 * sections into flat fields and derives a storage configuration for each preset. A record made
 * without a document lacks those two sections, so app() and ui() build them from the flat fields.
 */
#include "velkira/src/config/velkira_config.h"

#include <exception>

#include "velkira/src/config/asset_bundle.h"
#include "velkira/src/config/velkira_config_document.h"
#include "velkira/src/config/velkira_devices_config.h"

using namespace velkira_config;

namespace {

VelkiraConfig makeFallback() {
  VelkiraConfig c;
  c.appName = "Ostrane Velkira";
  // The remaining sections are their records' defaults: the branding with its four
  // assets and footer, all four auth flags, no default locale, the engine defaults
  // with an empty strategy map, the compiled theme section without themes, the
  // notifications switch on without channels, and no devices, profiles or presets.
  return c;
}

}  // namespace

const VelkiraConfig& VelkiraConfig::fallback() {
  // Built on the first call and shared from then on; the language makes this initialisation
  // thread-safe.
  static const VelkiraConfig constant = makeFallback();
  return constant;
}

VelkiraConfig VelkiraConfig::defaults() {
  // The fallback must be passed here: the one-argument fromJson calls defaults(), and the two
  // would recurse without end.
  return fromJson(VelkiraJson::parse(velkiraBuiltInConfigDocument()), fallback());
}

std::string VelkiraConfig::defaultAssetDirectory() {
  return defaultAssetBundleDirectory();
}

// Layers the asset over the built-in document, then reads the result. The final fromJson stands
// outside the try block, so an asset that is valid JSON but holds a wrong type still raises a
// configuration error.
platform::Task<VelkiraConfig> VelkiraConfig::loadFromAsset(std::string assetDirectory) {
  VelkiraJson document = VelkiraJson::parse(velkiraBuiltInConfigDocument());
  try {
    auto asset = VelkiraJson::parse(loadAssetText(assetDirectory, kAssetKey));
    // JSON that is not an object, such as a list, is ignored like a missing asset.
    if (asset.is_object()) document = deepMerge(document, asset);
  } catch (const std::exception&) {
    // Missing, unreadable or not JSON: the built-in document alone applies.
  }
  co_return fromJson(document);
}

VelkiraJson VelkiraConfig::deepMerge(const VelkiraJson& base, const VelkiraJson& override) {
  return velkira_config::deepMerge(base, override);
}

// Gives each preset an entry, in preset order. Each is compiled on its own against the base
// storage; presets are not layered on one another.
VelkiraConfig::Named<VelkiraStorageConfig> VelkiraConfig::precompileStoragePresets(
    const VelkiraStorageConfig& storage, const Named<VelkiraPresetDefinition>& presets) {
  Named<VelkiraStorageConfig> compiled;
  for (const auto& [name, preset] : presets) {
    const auto* section = valueOf(preset.overrides, "storage");
    if (section && section->is_object()) {
      // The override is merged into the written form of storage before reading, so nested keys it
      // leaves out keep the base's values.
      compiled.emplace_back(name, inSection("presets." + name + ".overrides.storage", [&] {
                              return VelkiraStorageConfig::fromJson(
                                  deepMerge(storage.toJson(), *section), storage);
                            }));
    } else {
      compiled.emplace_back(name, storage);
    }
  }
  return compiled;
}

const VelkiraStorageConfig& VelkiraConfig::getStorageConfigForPresets(const std::string&) const {
  return storage;
}

std::optional<VelkiraDeviceDefinition> VelkiraConfig::matchDevice(bool portrait,
                                                                  double devicePixelRatio,
                                                                  double inches,
                                                                  double shortestSide) const {
  return VelkiraDevicesConfig::matchDevice(devices, portrait, devicePixelRatio, inches,
                                           shortestSide);
}

VelkiraUiConfig VelkiraConfig::ui() const {
  // A stored section wins, so changing theme, header or profile afterwards does not alter the
  // result.
  if (ui_) return *ui_;
  VelkiraUiConfig u;
  u.theme = theme;
  u.headerBar = header;
  u.profileScreen = profile;
  return u;
}

// Without a stored section the data is rebuilt from appName and branding; the remaining values
// equal the defaults of VelkiraAppConfig.
VelkiraAppConfig VelkiraConfig::app() const {
  if (app_) return *app_;
  VelkiraAppConfig a;
  a.id = "";
  a.name = appName;
  a.tagline = branding.tagline;
  a.version = branding.versionText.value_or("1.0.0");
  a.buildNumber = 1;
  a.environment = "production";
  a.footerText = branding.footerText;
  a.branding = branding;
  a.velkiraVersion = "0.1.0";
  return a;
}

VelkiraConfig VelkiraConfig::fromJson(const VelkiraJson& document) {
  return fromJson(document, defaults());
}

namespace {

// Reads the section under the first of keys (an empty object when it is missing or
// null) over fallback, naming the section in any error.
template <typename Section>
Section readSection(const VelkiraJson& document, Keys keys, const Section& fallback) {
  // Looked up besides sectionOf to learn which spelling the document used; when none is found, the
  // first key stands in the error path.
  auto found = firstValue(document, keys);
  const VelkiraJson& section = sectionOf(document, keys);
  return inSection(found ? found.key : *keys.begin(),
                   [&] { return Section::fromJson(section, fallback); });
}

}  // namespace

VelkiraConfig VelkiraConfig::fromJson(const VelkiraJson& document, const VelkiraConfig& fallback) {
  if (!document.is_object()) {
    throw VelkiraConfigError(VelkiraConfigError::Kind::type, "",
                             "el documento debe ser un objeto JSON");
  }
  VelkiraConfig c;
  c.app_ = readSection(document, {"app"}, fallback.app());
  c.ui_ = readSection(document, {"ui"}, fallback.ui());

  auto devices =
      VelkiraDevicesConfig::fromJson(document, fallback.devices, fallback.deviceProfiles);
  c.devices = std::move(devices.devices);
  c.deviceProfiles = std::move(devices.deviceProfiles);

  // An object replaces the fallback's presets as a whole, so {} leaves none; a missing key or
  // another type keeps them. Entries that are not objects are skipped without an error.
  if (const auto* presets = valueOf(document, "presets"); presets && presets->is_object()) {
    for (const auto& [name, value] : presets->items()) {
      if (!value.is_object()) continue;
      c.presets.emplace_back(name, inSection("presets." + name, [&] {
                               return VelkiraPresetDefinition::fromJson(value);
                             }));
    }
  } else {
    c.presets = fallback.presets;
  }

  c.storage = readSection(document, {"storage"}, fallback.storage);
  // Needs storage and presets complete. Presets taken from the fallback are compiled again too,
  // because storage may differ from the fallback's.
  c.compiledStoragePresets = precompileStoragePresets(c.storage, c.presets);

  // The flat fields repeat parts of app_ and ui_, so both must be read before this point.
  c.appName = c.app_->name;
  c.branding = c.app_->branding;
  c.header = c.ui_->headerBar;
  c.theme = c.ui_->theme;
  c.profile = c.ui_->profileScreen;

  c.i18n = readSection(document, {"i18n"}, fallback.i18n);
  c.auth = readSection(document, {"auth"}, fallback.auth);
  c.connectivity = readSection(document, {"connectivity"}, fallback.connectivity);
  c.display = readSection(document, {"display"}, fallback.display);
  // valueOf gives a null pointer for a missing key and the JSON value otherwise, so the modules
  // reader can tell absence from an explicit null.
  c.modules = VelkiraModulesConfig::fromJson(valueOf(document, "modules"), fallback.modules);
  c.systemNotifications = readSection(document, {"systemNotifications", "system_notifications"},
                                      fallback.systemNotifications);
  c.debug = readSection(document, {"debug"}, fallback.debug);
  return c;
}

VelkiraJson VelkiraConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  // The accessors are used because app_ and ui_ are not set in a record such as fallback().
  j["app"] = app().toJson();
  j["ui"] = ui().toJson();
  VelkiraJson list = VelkiraJson::array();
  for (const auto& device : devices) list.push_back(device.toJson());
  j["devices"] = std::move(list);
  VelkiraJson named = VelkiraJson::object();
  for (const auto& [name, preset] : presets) named[name] = preset.toJson();
  j["presets"] = std::move(named);
  j["i18n"] = i18n.toJson();
  j["auth"] = auth.toJson();
  j["storage"] = storage.toJson();
  j["connectivity"] = connectivity.toJson();
  j["display"] = display.toJson();
  j["modules"] = modules.toJson();
  j["systemNotifications"] = systemNotifications.toJson();
  j["debug"] = debug.toJson();
  return j;
}
