// The shipped group-map files, map by map: their headers, the shape and
// symmetry of every map, and a solution of a sample of them on normal and X
// boards.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine/group_map.h"
#include "engine/puzzle.h"
#include "engine/solution.h"
#include "engine/util/bundle_files.h"
#include "engine/util/clock.h"
#include "engine/util/compressed_file.h"
#include "engine/util/random.h"
#include "tests/support/group_map_checks.h"

namespace kivara::test {
namespace {

// Each shipped file's header must claim at least this many maps; a short count suggests a
// truncated or wrong file.
constexpr int kMinMapsPerFile = 150;
constexpr int kSolvedSamplePerFile = 4;

// The header values a shipped file must carry, worked out from its name alone so the file's own
// header can be checked against them.
struct ShippedFile {
  std::string name;
  int symmetry;
  int record_size;
  int centre_pairs;  // half-turn files: pairs touching the centre group; 0 = not checked
};

// A name starting with "mir" is a mirror file with 22-byte records and no centre check. Any other
// name is a half-turn file with 20-byte records, where the centre-pair count is 2 for a "rot_2grp"
// prefix and 3 otherwise.
std::vector<ShippedFile> shipped_files() {
  std::vector<ShippedFile> files;
  for (const char* name : jigsawGroupMapFilenames) {
    const std::string n = name;
    if (n.rfind("mir", 0) == 0)
      files.push_back({n, SYMMETRY_MIR, 22, 0});
    else
      files.push_back({n, SYMMETRY_ROT, 20, n.rfind("rot_2grp", 0) == 0 ? 2 : 3});
  }
  return files;
}

TEST(ShippedGroupMaps, EveryMapIsNineConnectedSymmetricGroups) {
  for (const ShippedFile& file : shipped_files()) {
    SCOPED_TRACE(file.name);
    const std::string path = get_full_filename(file.name.c_str(), "z");
    std::int64_t length = 0;
    const auto data = get_zipped_file_contents(path.c_str(), &length, kGroupMapFileBufferSize);
    ASSERT_TRUE(data);
    GroupMap reader{};
    ASSERT_TRUE(reader.parseHeader(data.get(), length));
    EXPECT_EQ(reader.symmetry, file.symmetry);
    EXPECT_EQ(reader.compressed_size, file.record_size);
    EXPECT_GE(reader.map_count, kMinMapsPerFile);
    // The length must be exactly the header plus map_count records: no missing bytes and no
    // trailing bytes.
    EXPECT_EQ(length, kGroupMapHeaderSize + static_cast<std::int64_t>(reader.map_count) * reader.compressed_size);

    std::set<std::string> distinct;
    for (int k = 0; k < reader.map_count; ++k) {
      // Record k starts right after the fixed-size header, at k whole records in.
      const std::uint8_t* record = data.get() + kGroupMapHeaderSize + k * reader.compressed_size;
      // Copying the parsed reader carries its symmetry and record size into the map that
      // binaryToIntegerMap expands.
      GroupMap map = reader;
      std::memcpy(map.compressed_map, record, reader.compressed_size);
      ASSERT_TRUE(map.binaryToIntegerMap()) << "map " << k;
      ASSERT_TRUE(nine_connected_groups_of_nine(map.groups)) << "map " << k;
      ASSERT_EQ(map.groups.at(0), 0);
      int partner[9];
      ASSERT_TRUE(partner_groups(map.groups, map.symmetry, partner)) << "map " << k;
      ASSERT_FALSE(partners_touch(map.groups, partner)) << "map " << k;
      if (file.centre_pairs != 0) ASSERT_EQ(pairs_touching_centre(map.groups), file.centre_pairs) << "map " << k;
      // Raw record bytes are collected so that the size check after the loop catches any duplicate
      // map within a file.
      distinct.insert(std::string(reinterpret_cast<const char*>(record), reader.compressed_size));
    }
    EXPECT_EQ(static_cast<int>(distinct.size()), reader.map_count);
  }
}

TEST(ShippedGroupMaps, SampledMapsHaveSolutionsOnNormalAndXBoards) {
  // A fixed seed makes the random map picks and solution searches repeatable from run to run.
  seed_random_for_tests(20240611);
  for (const ShippedFile& file : shipped_files()) {
    SCOPED_TRACE(file.name);
    const std::string path = get_full_filename(file.name.c_str(), "z");
    for (int n = 0; n < kSolvedSamplePerFile; ++n) {
      GroupMap map{};
      ASSERT_TRUE(map.read_compressed_group_map(path));
      ASSERT_TRUE(map.binaryToIntegerMap());
      const Grid groups = to_grid(map.groups);
      // The engine's own solution builder fills the map, normal and X; like
      // a queue worker it may need a second attempt (its search time is
      // heavy-tailed, and slower under the sanitizers).
      for (bool x_board : {false, true}) {
        auto puzzle = std::make_unique<Puzzle>();
        bool built = false;
        // Each attempt starts from reset() with a fresh 10-second deadline, so a slow search does
        // not eat into the next attempt's time.
        for (int attempt = 0; attempt < 3 && !built; ++attempt) {
          puzzle->reset();
          puzzle->mapType = MAP_IRREGULAR;
          puzzle->adjacency_type = x_board ? 1 : 0;
          puzzle->setup(map.groups);
          puzzle->define_are_neighbors_array();
          puzzle->deadline_ms = kivara::steady_ms() + 10000;
          built = construct_solution(*puzzle) == 1;
        }
        ASSERT_TRUE(built) << "x " << x_board;
        Grid solution{};
        // answer holds the digit as a candidate bit, and single_digit turns it back into the digit
        // the validity check needs.
        for (int i = 0; i < 81; ++i) solution[i] = single_digit(static_cast<unsigned>(puzzle->cells[i].answer));
        EXPECT_TRUE(is_valid_solution(solution, groups, x_board));
      }
    }
  }
}

}  // namespace
}  // namespace kivara::test
