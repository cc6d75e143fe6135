#include "platform/view/project.h"

#include <glib.h>

namespace platform {

std::string Project::executableDir() {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return {};
  gchar* dir = g_path_get_dirname(exe);
  std::string result = dir;
  g_free(dir);
  g_free(exe);
  return result;
}

std::shared_ptr<Project> Project::create() {
  std::shared_ptr<Project> project(new Project());
  const std::string dir = executableDir();
  const std::string base = dir.empty() ? std::string(".") : dir;
  project->appLibraryPath_ = base + "/lib/" + kAppLibraryName;
  project->assetsPath_ = base + "/data/" + kAssetFolderName;
  return project;
}

}  // namespace platform
