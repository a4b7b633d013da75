// The engine's folders form layers: each may include only folders below it,
// and only the test harness may include the test harness. Judged from the
// #include lines of the public headers and the sources.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::set<std::string>>;

// engine/<module>/..., engine/include/engine/<module>/... and the top header
// engine/include/engine/<module>.hpp; empty for files outside a module.
std::string moduleOf(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  if (parts.size() >= 3 && parts[0] == "include" && parts[1] == "engine")
    return parts.size() == 3 ? fs::path(parts[2]).stem().string() : parts[2];
  return parts.size() >= 2 && parts[0] != "include" ? parts[0] : "";
}

// The module an #include line names ("engine/<module>/..." or the top
// header "engine/<module>.hpp"); empty for any other line.
std::string includedModule(const std::string& line) {
  std::istringstream in(line);
  std::string directive, target;
  in >> directive >> target;
  const std::string prefix = "engine/";
  if (directive != "#include" || target.size() < prefix.size() + 3) return "";
  target = target.substr(1, target.size() - 2);  // without the quotes or brackets
  if (target.rfind(prefix, 0) != 0) return "";
  const std::string rest = target.substr(prefix.size());
  const auto slash = rest.find('/');
  return slash == std::string::npos ? fs::path(rest).stem().string() : rest.substr(0, slash);
}

Graph readEngineGraph(const fs::path& engine) {
  Graph graph;
  for (const auto& entry : fs::recursive_directory_iterator(engine)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".hpp" && ext != ".cpp")) continue;
    const std::string from = moduleOf(fs::relative(entry.path(), engine));
    if (from.empty()) continue;
    graph[from];
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      const std::string to = includedModule(line);
      if (!to.empty() && to != from) graph[from].insert(to);
    }
  }
  return graph;
}

// One cycle as a path a -> ... -> a, or empty.
std::vector<std::string> findCycle(const Graph& graph) {
  std::map<std::string, int> state;  // 1: on the path, 2: done
  std::vector<std::string> path;
  std::vector<std::string> cycle;
  const auto visit = [&](const auto& self, const std::string& node) -> bool {
    state[node] = 1;
    path.push_back(node);
    const auto edges = graph.find(node);
    if (edges != graph.end()) {
      for (const auto& next : edges->second) {
        if (state[next] == 1) {
          cycle.assign(std::find(path.begin(), path.end(), next), path.end());
          cycle.push_back(next);
          return true;
        }
        if (state[next] == 0 && self(self, next)) return true;
      }
    }
    path.pop_back();
    state[node] = 2;
    return false;
  };
  for (const auto& [node, edges] : graph)
    if (state[node] == 0 && visit(visit, node)) return cycle;
  return {};
}

std::string describe(const Graph& graph) {
  std::ostringstream out;
  for (const auto& [node, edges] : graph) {
    out << node << " ->";
    for (const auto& e : edges) out << ' ' << e;
    out << '\n';
  }
  return out.str();
}

std::string joined(const std::vector<std::string>& path) {
  std::string out;
  for (const auto& p : path) out += (out.empty() ? "" : " -> ") + p;
  return out;
}

TEST(ModuleGraph, ReadsTheModuleAnIncludeNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"#include \"engine/core/loop.hpp\"", "core"},
      {"#include <engine/display/display.hpp>", "display"},
      {"#include \"engine/app.hpp\"", "app"},
      {"#include \"widget_support.hpp\"", ""},
      {"#include <SDL.h>", ""},
      {"// #include \"engine/testing/harness.hpp\"", ""},
  };
  for (const auto& [line, module] : cases) EXPECT_EQ(includedModule(line), module) << line;
}

TEST(ModuleGraph, FindsACycleOnlyWhereThereIsOne) {
  struct Case {
    Graph graph;
    std::string cycle;
  };
  const std::vector<Case> cases = {
      {{{"a", {"b"}}, {"b", {"c"}}, {"c", {}}}, ""},
      {{{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}, ""},
      {{{"a", {"b"}}, {"b", {"a"}}}, "a -> b -> a"},
      {{{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}}, "b -> c -> b"},
  };
  for (const auto& c : cases) EXPECT_EQ(joined(findCycle(c.graph)), c.cycle) << describe(c.graph);
}

class EngineModules : public ::testing::Test {
 protected:
  Graph graph = readEngineGraph(fs::path(VANTREL_SOURCE_DIR) / "engine");
};

TEST_F(EngineModules, IncludeOneAnotherWithoutACycle) {
  // The reader sees the includes at all: the app is made of the rest.
  ASSERT_TRUE(graph["app"].count("core")) << describe(graph);
  ASSERT_TRUE(graph["widgets"].count("display")) << describe(graph);
  EXPECT_EQ(joined(findCycle(graph)), "") << describe(graph);
}

TEST_F(EngineModules, LeaveTheTestHarnessToTests) {
  for (const auto& [module, edges] : graph) {
    if (module == "testing") continue;
    EXPECT_FALSE(edges.count("testing")) << module << " includes testing\n" << describe(graph);
  }
}

}  // namespace
