// The boundary is found by name in the running process, exactly as the
// application's bridge will find it in the Kivara program.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> boundary_names() {
  std::ifstream list(KIVARA_SOURCE_DIR "/native/exports.list");
  std::set<std::string> names;
  std::string word;
  while (list >> word) {
    if (word.rfind("sudoku_", 0) == 0 && word.back() == ';') names.insert(word.substr(0, word.size() - 1));
  }
  return names;
}

// The sudoku_ names this executable defines: in its dynamic symbol table, or
// in its full symbol table (hidden ones included).
std::set<std::string> sudoku_symbols(bool dynamic_only) {
  const std::string command = std::string("nm ") + (dynamic_only ? "-D " : "") + "--defined-only /proc/" +
                              std::to_string(getpid()) + "/exe";
  FILE* pipe = popen(command.c_str(), "r");
  std::set<std::string> names;
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    if (name.rfind("sudoku_", 0) == 0) names.insert(name);
  }
  pclose(pipe);
  return names;
}

}  // namespace

TEST(Exports, ExactlyTheBoundaryIsExported) {
  const auto names = boundary_names();
  EXPECT_EQ(names.size(), 39u);
  std::set<std::string> defined_boundary;
  for (const auto& name : sudoku_symbols(false))
    if (names.count(name)) defined_boundary.insert(name);
  EXPECT_EQ(sudoku_symbols(true), defined_boundary);
  for (const auto& name : defined_boundary) EXPECT_NE(dlsym(RTLD_DEFAULT, name.c_str()), nullptr) << name;
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "sudoku_generate_solution"), nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "sudoku_set_deadline_ms"), nullptr);
}
