// The tonal-spot scheme against the published reference implementation
// (@material/material-color-utilities, installed by scripts/install-deps and
// run with Node.js): every colour role, light and dark, must be equal.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "velkira/src/ui/theme/material/material_dynamic_colors.h"
#include "tests/support/test_paths.h"
#include "velkira/src/ui/theme/velkira_color_scheme.h"

namespace {

using velkira_material::DynamicScheme;
using velkira_material::MaterialDynamicColors;

const std::vector<std::uint32_t> kSeeds = {
    0xFF24A1DE, 0xFF3C80B4, 0xFF28A745, 0xFF000000, 0xFFFFFFFF, 0xFFFF0000,
    // the built-in themes' colours
    0xFF54A9EB, 0xFFFD7E14, 0xFF128C7E, 0xFF25D366, 0xFF4A154B, 0xFF36C5F0, 0xFF611F69, 0xFFECB22E,
    0xFF0284C7, 0xFF2563EB, 0xFF6264A7, 0xFF1877F2, 0xFFE1306C, 0xFF1E88E5, 0xFF7C4DFF,
    // corners of the gamut and near-greys
    0xFFFFFF00, 0xFF00FF00, 0xFF0000FF, 0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFF010101, 0xFFFEFEFE,
    0xFF65A6D4};

struct OracleRow {
  std::uint32_t seed;
  bool isDark;
  std::map<std::string, std::uint32_t> colors;
};

std::string oraclePackageDir() {
  return testing_support::cacheDir() + "/npm/oracle/node_modules/@material/material-color-utilities";
}

// Runs the oracle once per contrast level and keeps its answer.
const std::vector<OracleRow>& oracle(double contrastLevel) {
  static std::map<double, std::vector<OracleRow>> cache;
  auto found = cache.find(contrastLevel);
  if (found != cache.end()) return found->second;

  std::vector<OracleRow>& rows = cache[contrastLevel];
  if (!std::filesystem::exists(oraclePackageDir() + "/index.js")) {
    ADD_FAILURE() << "The reference implementation is not installed: run scripts/install-deps";
    return rows;
  }
  std::string command = "node '" + testing_support::sourceDir() +
                        "/tests/velkira/ui/theme/oracle/print_schemes.mjs' '" + oraclePackageDir() +
                        "' " + std::to_string(contrastLevel);
  for (std::uint32_t seed : kSeeds) command += " " + std::to_string(seed);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot start node";
    return rows;
  }
  std::string out;
  char buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  if (status != 0) {
    ADD_FAILURE() << "the oracle failed (status " << status << ")";
    return rows;
  }
  for (const auto& entry : nlohmann::json::parse(out)) {
    OracleRow row{entry["seed"], entry["isDark"], {}};
    for (const auto& [name, value] : entry["colors"].items()) row.colors[name] = value;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string hex(std::uint32_t argb) {
  return VelkiraColor(argb).toString();
}

// Every mismatching role, one per line: seed, brightness, role, expected, got.
std::string mismatches(double contrastLevel) {
  std::string report;
  for (const OracleRow& row : oracle(contrastLevel)) {
    auto scheme = DynamicScheme::tonalSpot(row.seed, row.isDark, contrastLevel);
    for (const auto* role : MaterialDynamicColors::all()) {
      auto expected = row.colors.find(role->name);
      if (expected == row.colors.end()) {
        report += "oracle has no role " + role->name + "\n";
        continue;
      }
      std::uint32_t got = role->getArgb(scheme);
      if (got != expected->second) {
        report += hex(row.seed) + (row.isDark ? " dark " : " light ") + role->name + ": " +
                  hex(expected->second) + " expected, " + hex(got) + " computed\n";
      }
    }
  }
  return report;
}

TEST(ColorSchemeOracleTest, EveryRoleEqualsTheReferenceAtStandardContrast) {
  ASSERT_EQ(oracle(0.0).size(), kSeeds.size() * 2);
  EXPECT_EQ(mismatches(0.0), "");
}

TEST(ColorSchemeOracleTest, EveryRoleEqualsTheReferenceAtOtherContrastLevels) {
  for (double level : {-1.0, -0.5, 0.5, 1.0}) {
    ASSERT_EQ(oracle(level).size(), kSeeds.size() * 2) << level;
    EXPECT_EQ(mismatches(level), "") << "contrast level " << level;
  }
}

// The record the theme uses carries the same colours under Flutter-style names.
TEST(ColorSchemeOracleTest, SchemeRecordCarriesTheReferenceRoles) {
  const std::vector<std::pair<const char*, VelkiraColor VelkiraColorScheme::*>> fields = {
      {"primary", &VelkiraColorScheme::primary},
      {"onPrimary", &VelkiraColorScheme::onPrimary},
      {"primaryContainer", &VelkiraColorScheme::primaryContainer},
      {"onPrimaryContainer", &VelkiraColorScheme::onPrimaryContainer},
      {"primaryFixed", &VelkiraColorScheme::primaryFixed},
      {"primaryFixedDim", &VelkiraColorScheme::primaryFixedDim},
      {"onPrimaryFixed", &VelkiraColorScheme::onPrimaryFixed},
      {"onPrimaryFixedVariant", &VelkiraColorScheme::onPrimaryFixedVariant},
      {"secondary", &VelkiraColorScheme::secondary},
      {"onSecondary", &VelkiraColorScheme::onSecondary},
      {"secondaryContainer", &VelkiraColorScheme::secondaryContainer},
      {"onSecondaryContainer", &VelkiraColorScheme::onSecondaryContainer},
      {"secondaryFixed", &VelkiraColorScheme::secondaryFixed},
      {"secondaryFixedDim", &VelkiraColorScheme::secondaryFixedDim},
      {"onSecondaryFixed", &VelkiraColorScheme::onSecondaryFixed},
      {"onSecondaryFixedVariant", &VelkiraColorScheme::onSecondaryFixedVariant},
      {"tertiary", &VelkiraColorScheme::tertiary},
      {"onTertiary", &VelkiraColorScheme::onTertiary},
      {"tertiaryContainer", &VelkiraColorScheme::tertiaryContainer},
      {"onTertiaryContainer", &VelkiraColorScheme::onTertiaryContainer},
      {"tertiaryFixed", &VelkiraColorScheme::tertiaryFixed},
      {"tertiaryFixedDim", &VelkiraColorScheme::tertiaryFixedDim},
      {"onTertiaryFixed", &VelkiraColorScheme::onTertiaryFixed},
      {"onTertiaryFixedVariant", &VelkiraColorScheme::onTertiaryFixedVariant},
      {"error", &VelkiraColorScheme::error},
      {"onError", &VelkiraColorScheme::onError},
      {"errorContainer", &VelkiraColorScheme::errorContainer},
      {"onErrorContainer", &VelkiraColorScheme::onErrorContainer},
      {"surface", &VelkiraColorScheme::surface},
      {"onSurface", &VelkiraColorScheme::onSurface},
      {"surfaceDim", &VelkiraColorScheme::surfaceDim},
      {"surfaceBright", &VelkiraColorScheme::surfaceBright},
      {"surfaceContainerLowest", &VelkiraColorScheme::surfaceContainerLowest},
      {"surfaceContainerLow", &VelkiraColorScheme::surfaceContainerLow},
      {"surfaceContainer", &VelkiraColorScheme::surfaceContainer},
      {"surfaceContainerHigh", &VelkiraColorScheme::surfaceContainerHigh},
      {"surfaceContainerHighest", &VelkiraColorScheme::surfaceContainerHighest},
      {"onSurfaceVariant", &VelkiraColorScheme::onSurfaceVariant},
      {"surfaceVariant", &VelkiraColorScheme::surfaceVariant},
      {"background", &VelkiraColorScheme::background},
      {"onBackground", &VelkiraColorScheme::onBackground},
      {"outline", &VelkiraColorScheme::outline},
      {"outlineVariant", &VelkiraColorScheme::outlineVariant},
      {"shadow", &VelkiraColorScheme::shadow},
      {"scrim", &VelkiraColorScheme::scrim},
      {"inverseSurface", &VelkiraColorScheme::inverseSurface},
      {"inverseOnSurface", &VelkiraColorScheme::onInverseSurface},
      {"inversePrimary", &VelkiraColorScheme::inversePrimary},
      {"surfaceTint", &VelkiraColorScheme::surfaceTint},
  };
  ASSERT_EQ(oracle(0.0).size(), kSeeds.size() * 2);
  for (const OracleRow& row : oracle(0.0)) {
    auto scheme = VelkiraColorScheme::fromSeed(
        row.seed, row.isDark ? VelkiraBrightness::dark : VelkiraBrightness::light);
    EXPECT_EQ(scheme.brightness, row.isDark ? VelkiraBrightness::dark : VelkiraBrightness::light);
    for (const auto& [name, member] : fields) {
      EXPECT_EQ((scheme.*member).value, row.colors.at(name))
          << hex(row.seed) << (row.isDark ? " dark " : " light ") << name;
    }
  }
}

TEST(ColorSchemeOracleTest, GivenSecondaryReplacesOnlyTheSecondaryRole) {
  auto plain = VelkiraColorScheme::fromSeed(0xFF24A1DE, VelkiraBrightness::light);
  auto replaced = VelkiraColorScheme::fromSeed(0xFF24A1DE, VelkiraBrightness::light, 0xFF54A9EB);
  EXPECT_EQ(replaced.secondary, VelkiraColor(0xFF54A9EB));
  replaced.secondary = plain.secondary;
  EXPECT_EQ(replaced, plain);
}

}  // namespace
