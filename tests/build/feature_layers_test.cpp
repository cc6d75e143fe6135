// The features' folders form layers that never point back at each other: a
// feature's data, domain, presentation and widgets folders are the nodes, its
// quoted includes the edges. A circle among them (account's controller using
// call control while call control's actions use the account's state) is how
// one feature starts to need the whole program; code below the widgets that
// uses a widget is how gtkmm creeps back in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using Graph = std::map<std::string, std::set<std::string>>;

// "<feature>/<layer>" of a path under src/features, or "" for anything else.
std::string nodeOf(const std::string& path) {
  static const std::regex re(R"(src/features/([^/]+)/([^/]+)/)");
  std::smatch m;
  return std::regex_search(path, m, re) ? m[1].str() + "/" + m[2].str() : "";
}

Graph featureGraph(const fs::path& root) {
  Graph graph;
  static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  for (const auto& entry : fs::recursive_directory_iterator(root / "src/features")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string from = nodeOf(fs::relative(entry.path(), root).string());
    if (from.empty()) continue;
    graph[from];
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = nodeOf(m[1].str());
      if (!to.empty() && to != from) graph[from].insert(to);
    }
  }
  return graph;
}

// A circle as "a -> b -> a", or "" when there is none.
std::string findCircle(const Graph& graph) {
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::string found;
  std::function<bool(const std::string&)> visit = [&](const std::string& node) {
    state[node] = 1;
    path.push_back(node);
    auto it = graph.find(node);
    if (it != graph.end()) {
      for (const auto& next : it->second) {
        if (state[next] == 1) {
          auto start = std::find(path.begin(), path.end(), next);
          for (; start != path.end(); ++start) found += *start + " -> ";
          found += next;
          return true;
        }
        if (state[next] == 0 && visit(next)) return true;
      }
    }
    path.pop_back();
    state[node] = 2;
    return false;
  };
  for (const auto& [node, edges] : graph) {
    if (state[node] == 0 && visit(node)) break;
  }
  return found;
}

std::string layerOf(const std::string& node) {
  return node.substr(node.find('/') + 1);
}

TEST(FeatureLayers, FindCircleSeesACircleAndAcceptsALadder) {
  EXPECT_EQ(findCircle({{"a/x", {"b/x"}}, {"b/x", {"c/x"}}, {"c/x", {"a/x"}}}),
            "a/x -> b/x -> c/x -> a/x");
  EXPECT_EQ(findCircle({{"a/x", {"b/x", "c/x"}}, {"b/x", {"c/x"}}, {"c/x", {}}}), "");
}

TEST(FeatureLayers, NoCircleAmongTheFeaturesFolders) {
  const Graph graph = featureGraph(testing_support::sourceDir());
  ASSERT_FALSE(graph.empty());
  EXPECT_EQ(findCircle(graph), "");
}

TEST(FeatureLayers, OnlyWidgetsUseWidgets) {
  for (const auto& [from, edges] : featureGraph(testing_support::sourceDir())) {
    if (layerOf(from) == "widgets") continue;
    for (const auto& to : edges) EXPECT_NE(layerOf(to), "widgets") << from << " includes " << to;
  }
}

}  // namespace
