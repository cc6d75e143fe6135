#pragma once
// The program's asset bundle: the folder "data/app_assets" beside the executable,
// under which assets are named by keys such as "assets/config/tavrin_config.json".
#include <string>

// The executable's directory + "/data/app_assets".
std::string defaultAssetBundleDirectory();

// The text of the asset under directory; throws std::runtime_error when it cannot
// be read.
std::string loadAssetText(const std::string& directory, const std::string& key);
