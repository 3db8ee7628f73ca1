/*
 * Exercises GroupMap from end to end: the box layout and first-cell renumbering, the expansion of
 * stored records into 81-cell maps for mirror and half-turn symmetry, header parsing and file
 * reading, the fallback to boxes when files are missing, and group colouring through FourColorMap
 * and the fourth-colour step. Helpers write zlib-packed files into a private temporary folder,
 * build headers field by field, and pack box numberings into records, so read_compressed_group_map
 * and binaryToIntegerMap can be driven without the shipped files. Many tests capture stderr and
 * compare exact text, so the wording of the engine's messages is part of what is checked.
 */
#include "engine/group_map.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/puzzle.h"
#include "engine/solution.h"
#include "engine/util/bundle_files.h"
#include "engine/util/random.h"
#include "tests/support/group_map_checks.h"
#include "tests/support/soundness.h"

namespace kivara::test {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed at the end.
struct TempFolder {
  // The process id in the folder name keeps parallel test processes apart. Any leftover folder
  // from an earlier run is removed before the folder is created again.
  fs::path path;
  explicit TempFolder(const std::string& name)
      : path(fs::temp_directory_path() / ("kivara_group_map_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
};

// compressBound gives the worst-case packed size. compress2 at level 9 then shrinks size to the
// real length, and only that many bytes are written. The ASSERT returns from this void helper on
// failure, leaving no file behind.
void write_zlib_file(const fs::path& path, const std::string& content) {
  uLongf size = compressBound(content.size());
  std::vector<Bytef> packed(size);
  ASSERT_EQ(compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(content.data()), content.size(), 9), Z_OK);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), size);
}

// An 80-byte header from its fields, exactly as they stand in the file.
std::string header(const std::string& magic, const std::string& symmetry, const std::string& size,
                   const std::string& count) {
  // The fields are joined with no separators, so each caller supplies them at file width: 8-byte
  // magic, 3-byte symmetry, 2-byte size and 10-byte count. The result is then padded with spaces
  // to the header size.
  std::string h = magic + symmetry + size + count;
  h.resize(kGroupMapHeaderSize, ' ');
  return h;
}

// Packs a map numbered 1-9 (cell 0 in group 1) into the stored form.
std::vector<std::uint8_t> pack(const int numbered[81], int size) {
  // Each byte holds two cells, high nibble first, starting at cell 1; cell 0 is never stored
  // because it is always group 1. For example, cells 1 and 2 both in group 1 give 0x11. Twenty
  // bytes cover cells 1-40 and twenty-two cover cells 1-44.
  std::vector<std::uint8_t> record(size);
  for (int i = 0; i < size; ++i) record[i] = static_cast<std::uint8_t>(numbered[2 * i + 1] << 4 | numbered[2 * i + 2]);
  return record;
}

// The boxes numbered as a file stores them: for the mirror about row 4,
// pairs (g, g + 1) of upper and lower boxes and the middle row's boxes on
// their own; for the half-turn, pairs (1, 2) ... (7, 8) and 9 in the centre.
std::vector<std::uint8_t> boxes_record(int symmetry) {
  // Indexed by box number 0-8. In mirror_numbers, boxes 0 and 6 become 1 and 2, boxes 1 and 7
  // become 3 and 4, and boxes 2 and 8 become 5 and 6; the middle row's boxes 3-5 become 7-9.
  const int mirror_numbers[9] = {1, 3, 5, 7, 8, 9, 2, 4, 6};
  // For the half-turn, box b and box 8-b get consecutive numbers: 0/8 become 1/2, 1/7 become 3/4,
  // 2/6 become 5/6, and 3/5 become 7/8. Centre box 4 becomes 9.
  const int turn_numbers[9] = {1, 3, 5, 7, 9, 8, 6, 4, 2};
  int numbered[81];
  for (int i = 0; i < 81; ++i)
    numbered[i] = (symmetry == SYMMETRY_MIR ? mirror_numbers : turn_numbers)[square_group_map.at(i)];
  return pack(numbered, symmetry == SYMMETRY_MIR ? 22 : 20);
}

// The maps are compared as plain grids, cell by cell.
bool same_map(const Matrix<int, 9>& a, const Matrix<int, 9>& b) { return to_grid(a) == to_grid(b); }

// ---------------------------------------------------------------------------

TEST(SquareGroupMap, BoxesAndRenumbering) {
  EXPECT_EQ(to_grid(square_group_map), square_groups());
  Matrix<int, 9> m = square_group_map;
  // The return value is the number of groups found, so nine confirms that the boxes stay nine
  // groups after renumbering.
  EXPECT_EQ(GroupMap::renumberGroupMap(m), 9);
  EXPECT_TRUE(same_map(m, square_group_map));

  // Any numbering becomes first-cell order.
  Matrix<int, 9> scrambled;
  // 8 - g + 3 sends boxes 0..8 to 11..3, values that are reversed and partly outside 0-8.
  // Renumbering must still give box 0 the number 0 and the others numbers in first-cell order.
  for (int i = 0; i < 81; ++i) scrambled.at(i) = 8 - square_group_map.at(i) + 3;
  EXPECT_EQ(GroupMap::renumberGroupMap(scrambled), 9);
  EXPECT_TRUE(same_map(scrambled, square_group_map));
}

TEST(SquareGroupMap, InitMapGivesTheBoxesInTwoAlternatingColours) {
  std::set<int> first_colours;
  // Two thousand runs make it all but certain that both starting colours turn up if initMap picks
  // them at random.
  for (int n = 0; n < 2000; ++n) {
    GroupMap map{};
    map.mapType = MAP_SQUARE;
    map.initMap();
    ASSERT_TRUE(same_map(map.groups, square_group_map));
    std::set<int> used(map.color_map, map.color_map + 9);
    // Side-touching boxes must differ, and two colours suffice for the 3x3 box layout, so exactly
    // {0, 1} must be used.
    ASSERT_EQ(used, (std::set<int>{0, 1}));
    ASSERT_TRUE(touching_groups_differ(map.groups, map.color_map));
    first_colours.insert(map.color_map[0]);
  }
  EXPECT_EQ(first_colours, (std::set<int>{0, 1}));
}

TEST(StoredMap, BoxesExpandToTheBoxesUnderEveryTurn) {
  for (int symmetry : {SYMMETRY_MIR, SYMMETRY_ROT, SYMMETRY_NON}) {
    // A SYMMETRY_NON map is fed the mirror-form record. The boxes look the same under any turn or
    // reflection, so each of the twenty runs per symmetry must yield the plain boxes.
    const auto record = boxes_record(symmetry == SYMMETRY_ROT ? SYMMETRY_ROT : SYMMETRY_MIR);
    for (int n = 0; n < 20; ++n) {
      GroupMap map{};
      map.symmetry = symmetry;
      map.compressed_size = static_cast<int>(record.size());
      std::memcpy(map.compressed_map, record.data(), record.size());
      ASSERT_TRUE(map.binaryToIntegerMap()) << symmetry;
      ASSERT_TRUE(same_map(map.groups, square_group_map)) << symmetry;
    }
  }
}

TEST(StoredMap, GroupsOutsideOneToNineAreRefused) {
  // 0x01 holds a group 0 in its high nibble, 0x1A holds 10 in its low nibble, and 0xF1 holds 15 in
  // its high nibble. Each value lies outside 1-9 and must be refused with a message on stderr.
  for (std::uint8_t bad : {0x01, 0x1A, 0xF1}) {
    auto record = boxes_record(SYMMETRY_ROT);
    record[3] = bad;
    GroupMap map{};
    map.symmetry = SYMMETRY_ROT;
    map.compressed_size = 20;
    std::memcpy(map.compressed_map, record.data(), record.size());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(map.binaryToIntegerMap()) << int(bad);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  }
  // Groups 1-9 that do not complete to nine of nine: all cells in group 1.
  GroupMap map{};
  map.symmetry = SYMMETRY_MIR;
  map.compressed_size = 22;
  // Every stored cell in group 1 leaves far more than nine cells in one group, so expansion cannot
  // complete to nine groups of nine.
  std::memset(map.compressed_map, 0x11, 22);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(map.binaryToIntegerMap());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "GroupMap: stored map does not complete to nine groups of nine cells\n");
}

// ---------------------------------------------------------------------------
// The shipped files, through initMap.

TEST(IrregularGroupMap, InitMapOnShippedFilesKeepsShapeSymmetryAndColours) {
  // Indexed by symmetry value; the SYMMETRY_NON slot must stay zero because shipped files are only
  // mirror or half-turn.
  int seen_symmetry[3] = {};
  int four_colour_maps = 0;
  for (int n = 0; n < 2000; ++n) {
    GroupMap map{};
    map.mapType = MAP_IRREGULAR;
    testing::internal::CaptureStderr();
    map.initMap();
    ASSERT_EQ(testing::internal::GetCapturedStderr(), "") << "the shipped files must read";
    ASSERT_EQ(map.mapType, MAP_IRREGULAR);
    ASSERT_TRUE(nine_connected_groups_of_nine(map.groups));
    ASSERT_TRUE(numbered_by_first_cell(map.groups));
    ASSERT_EQ(map.groups.at(0), 0);
    // A shipped map is never the plain boxes, which tells a real read apart from the fallback.
    ASSERT_FALSE(same_map(map.groups, square_group_map));
    int partner[9];
    ASSERT_TRUE(partner_groups(map.groups, map.symmetry, partner)) << "symmetry " << map.symmetry;
    ASSERT_FALSE(partners_touch(map.groups, partner));
    ASSERT_TRUE(touching_groups_differ(map.groups, map.color_map));
    for (int g = 0; g < 9; ++g) ASSERT_EQ(map.color_map[g], map.color_map[partner[g]]) << "partners share a colour";
    ++seen_symmetry[map.symmetry];
    // Counts maps whose colouring uses exactly four distinct colours; more than half of the 2000
    // runs must do so.
    four_colour_maps += std::set<int>(map.color_map, map.color_map + 9).size() == 4;
  }
  // Mirror files are a third of the picks, half-turn files two thirds.
  EXPECT_GT(seen_symmetry[SYMMETRY_MIR], 500);
  // Of 2000 picks, a third is about 667 and two thirds about 1333. The thresholds of 500 and 1100
  // leave room for random spread.
  EXPECT_GT(seen_symmetry[SYMMETRY_ROT], 1100);
  EXPECT_EQ(seen_symmetry[SYMMETRY_NON], 0);
  EXPECT_GT(four_colour_maps, 1000);
}

// ---------------------------------------------------------------------------
// Reading a file.

struct HeaderCase {
  std::string name;
  std::string header;
  // The number of records appended after the header. These are the 20-byte half-turn box records,
  // whatever size the header claims.
  int body_maps;  // records of 20 bytes after the header
  // The ok, size and count values the refusal message must report, in that order.
  int ok, size, count;
};

std::vector<HeaderCase> header_cases() {
  std::vector<HeaderCase> cases;
  for (int i = 0; i < 8; ++i) {
    std::string magic = "SGM0.001";
    // Each of the eight magic bytes is changed on its own, to 'X', or to 'Y' where it already is
    // 'X', so every position is shown to be checked.
    magic[i] = magic[i] == 'X' ? 'Y' : 'X';
    cases.push_back({"magic byte " + std::to_string(i), header(magic, "ROT", "20", "         3"), 3, 0, 0, 0});
  }
  cases.push_back({"symmetry word", header("SGM0.001", "ROX", "20", "         3"), 3, 0, 0, 0});
  // The header fields parse (ok=1), but a record size of 0 is refused.
  cases.push_back({"size 0", header("SGM0.001", "ROT", " 0", "         3"), 3, 1, 0, 3});
  cases.push_back({"size 41", header("SGM0.001", "ROT", "41", "         3"), 3, 1, 41, 3});
  cases.push_back({"size unreadable", header("SGM0.001", "ROT", "xx", "         3"), 3, 1, 0, 3});
  cases.push_back({"count 0", header("SGM0.001", "ROT", "20", "         0"), 3, 1, 20, 0});
  cases.push_back({"count unreadable", header("SGM0.001", "ROT", "20", "       abc"), 3, 1, 20, 0});
  // The header claims four records, but only three follow.
  cases.push_back({"count past the end", header("SGM0.001", "ROT", "20", "         4"), 3, 1, 20, 4});
  // 80 + count x size wraps around in 32 bits.
  cases.push_back({"count x size past 32 bits", header("SGM0.001", "ROT", "40", "2147483647"), 3, 1, 40, 2147483647});
  // 107374183 x 40 = 4294967320 = 2^32 + 24, and adding the 80-byte header gives 2^32 + 104. In 32
  // bits this wraps to 104, below the real 140-byte file, so a wrapping check would accept it.
  cases.push_back({"count 107374183 x 40", header("SGM0.001", "ROT", "40", " 107374183"), 3, 1, 40, 107374183});
  return cases;
}

TEST(GroupMapFile, BadHeadersAreReportedAndRefused) {
  TempFolder folder("headers");
  const auto record = boxes_record(SYMMETRY_ROT);
  for (const HeaderCase& c : header_cases()) {
    std::string content = c.header;
    for (int k = 0; k < c.body_maps; ++k) content.append(record.begin(), record.end());
    // One path is rewritten for every case, so each read sees only that case's content.
    const fs::path path = folder.path / "bad.z";
    write_zlib_file(path, content);
    GroupMap map{};
    map.mapType = MAP_IRREGULAR;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(map.read_compressed_group_map(path.string())) << c.name;
    char line[512];
    // The expected line is built from the case's own ok, size and count, and includes the file's
    // full path.
    std::snprintf(line, sizeof line, "GroupMap: bad header in %s (ok=%d compressize=%d nMaps=%d)\n",
                  path.string().c_str(), c.ok, c.size, c.count);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line) << c.name;
  }
}

TEST(GroupMapFile, GoodFileGivesOneOfItsMaps) {
  TempFolder folder("good");
  auto record = boxes_record(SYMMETRY_MIR);
  std::string content = header("SGM0.001", "MIR", "22", "         2");
  content.append(record.begin(), record.end());
  // Flipping the high nibble of the first byte makes the second record differ in the one byte that
  // is compared below.
  record[0] ^= 0x10;  // a second, different record (need not be a valid map here)
  content.append(record.begin(), record.end());
  const fs::path path = folder.path / "good.z";
  write_zlib_file(path, content);
  std::set<int> picked;
  // Fifty reads of a two-record file: both records must be picked at least once, so the pick is
  // not always the first record.
  for (int n = 0; n < 50; ++n) {
    GroupMap map{};
    ASSERT_TRUE(map.read_compressed_group_map(path.string()));
    EXPECT_EQ(map.symmetry, SYMMETRY_MIR);
    EXPECT_EQ(map.compressed_size, 22);
    EXPECT_EQ(map.map_count, 2);
    picked.insert(map.compressed_map[0]);
  }
  EXPECT_EQ(picked.size(), 2u);
}

TEST(GroupMapFile, UnreadableFilesAreReported) {
  TempFolder folder("unreadable");
  const fs::path not_zlib = folder.path / "plain.z";
  // Plain text is not zlib data. It is checked together with a path that does not exist, and both
  // must give the same "couldn't read" line.
  std::ofstream(not_zlib) << header("SGM0.001", "ROT", "20", "         1") << std::string(20, 'x');
  for (const std::string& path : {not_zlib.string(), (folder.path / "absent.z").string()}) {
    GroupMap map{};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(map.read_compressed_group_map(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GroupMap: couldn't read " + path + "\n");
  }
}

// With no group_maps folder beside the program every irregular map falls
// back to the boxes; the lines name the resource and the missing path.
TEST(GroupMapFile, MissingFolderFallsBackToBoxesAndStillBuildsGrids) {
  TempFolder folder("empty");
  // Bundle lookups now search an empty folder, so every shipped file is missing. The root is reset
  // after the loop so that later tests find the real files again.
  set_bundle_root_for_tests(folder.path.string());
  auto lines_for = [](const std::string& name) {
    return "Filenames_impl: resource not found: " + name + ".z\n" +
           "GroupMap: couldn't read /dev/null/missing_resource/" + name + ".z\n";
  };
  std::set<std::string> names;
  for (int n = 0; n < 60; ++n) {
    GroupMap map{};
    map.mapType = MAP_IRREGULAR;
    testing::internal::CaptureStderr();
    map.initMap();
    const std::string err = testing::internal::GetCapturedStderr();
    // The stderr text must match, in full, both lines for exactly one shipped file name.
    const char* const* name = std::find_if(std::begin(jigsawGroupMapFilenames), std::end(jigsawGroupMapFilenames),
                                           [&](const char* n) { return err == lines_for(n); });
    ASSERT_NE(name, std::end(jigsawGroupMapFilenames)) << err;
    names.insert(*name);
    EXPECT_EQ(map.mapType, MAP_IRREGULAR);
    ASSERT_TRUE(same_map(map.groups, square_group_map));
    EXPECT_TRUE(touching_groups_differ(map.groups, map.color_map));
    // Only the first four runs also build a solution on the fallback boxes, alternating between
    // normal and X boards.
    if (n < 4) {
      PuzzlePtr p = make_board(to_grid(map.groups), n % 2 == 1);
      ASSERT_EQ(construct_solution(*p), 1);
      Grid grid{};
      for (int i = 0; i < 81; ++i) grid[i] = single_digit(static_cast<unsigned>(p->cells[i].answer));
      EXPECT_TRUE(is_valid_solution(grid, square_groups(), n % 2 == 1));
    }
  }
  set_bundle_root_for_tests("");
  // More than three different file names over sixty runs shows that the file is chosen at random
  // among the shipped names.
  EXPECT_GT(names.size(), 3u);
}

// ---------------------------------------------------------------------------
// Colouring.

TEST(FourColorMap, ColoursACompleteGraphOnlyWithEnoughColours) {
  // Nodes 0-3 form a complete graph on four nodes, and the rest have no edges. The zero fill also
  // clears the diagonal.
  std::uint8_t adjacency[9][9] = {};
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) adjacency[a][b] = a != b;
  int colours[9];
  FourColorMap coloring{};
  // The arguments are the colour count, then the node count. Three colours cannot colour four
  // mutually adjacent nodes, so the call must report failure.
  EXPECT_FALSE(coloring.mapColorsToNodes(3, 4, colours, adjacency));
  ASSERT_TRUE(coloring.mapColorsToNodes(4, 4, colours, adjacency));
  EXPECT_EQ(std::set<int>(colours, colours + 4).size(), 4u);
  // Nodes without edges may share colours; all lie in 0..k-1.
  std::uint8_t none[9][9] = {};
  ASSERT_TRUE(coloring.mapColorsToNodes(2, 9, colours, none));
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(colours[i] == 0 || colours[i] == 1);
}

TEST(FourColorMap, AdjacencyIsBySidesOnly) {
  std::uint8_t adjacency[9][9];
  // Boxes 0 and 4 meet only at a corner, so a corner contact must not count as adjacency.
  GroupMap::fillAdjacencyMatrix(adjacency, square_group_map);
  EXPECT_TRUE(adjacency[0][1] && adjacency[1][0] && adjacency[0][3]);
  EXPECT_FALSE(adjacency[0][4]);  // corner only
  EXPECT_FALSE(adjacency[0][0]);
  EXPECT_FALSE(adjacency[0][8]);
}

struct FourthColourCase {
  int symmetry;
  int before[9];
  int after[9];
};
// Colour arrays indexed by box number, before and after change_3_color_map_to_4. The groups are
// the plain boxes, and the symmetry decides which box is the corner partner.
const FourthColourCase kFourthColour[] = {
    // Colour 1 on four boxes: the corner pair (0, 0) and its partner corner take colour 2.
    {SYMMETRY_ROT, {0, 1, 0, 1, 0, 1, 0, 1, 0}, {2, 1, 0, 1, 0, 1, 0, 1, 2}},
    {SYMMETRY_MIR, {0, 1, 0, 1, 0, 1, 0, 1, 0}, {2, 1, 2, 1, 0, 1, 0, 1, 0}},
    // Three colours three times each: the centre box takes colour 3.
    {SYMMETRY_ROT, {0, 1, 2, 1, 2, 0, 2, 0, 1}, {0, 1, 2, 1, 3, 0, 2, 0, 1}},
    // Colours 1, 2, 3 (0 unused), none on four groups.
    {SYMMETRY_MIR, {1, 2, 3, 2, 3, 1, 3, 1, 2}, {1, 2, 3, 2, 0, 1, 3, 1, 2}},
    // All four in use: unchanged.
    {SYMMETRY_ROT, {0, 1, 2, 3, 0, 1, 2, 3, 0}, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
};

TEST(IrregularColorMap, FourthColourGoesToCornerPairOrCentre) {
  for (const auto& c : kFourthColour) {
    GroupMap map{};
    map.groups = square_group_map;
    map.symmetry = c.symmetry;
    std::memcpy(map.color_map, c.before, sizeof(c.before));
    // This call works on color_map in place, using the groups and symmetry set above.
    map.change_3_color_map_to_4();
    EXPECT_EQ(std::vector<int>(map.color_map, map.color_map + 9), std::vector<int>(c.after, c.after + 9))
        << c.symmetry << " " << c.before[1];
  }
}

TEST(IrregularColorMap, PartnersShareAColourAndNeighboursDiffer) {
  for (int symmetry : {SYMMETRY_MIR, SYMMETRY_ROT}) {
    for (int n = 0; n < 200; ++n) {
      GroupMap map{};
      map.mapType = MAP_IRREGULAR;
      map.symmetry = symmetry;
      map.groups = square_group_map;
      // makeIrregColorMap is run two hundred times per symmetry; every result must keep neighbours
      // apart and give partners the same colour.
      map.makeIrregColorMap();
      ASSERT_TRUE(touching_groups_differ(map.groups, map.color_map));
      int partner[9];
      ASSERT_TRUE(partner_groups(map.groups, symmetry, partner));
      for (int g = 0; g < 9; ++g) EXPECT_EQ(map.color_map[g], map.color_map[partner[g]]);
    }
  }
}

TEST(IrregularColorMap, TenNodesAreABadMap) {
  // Rows are their own mirror images; one extra value makes ten nodes.
  GroupMap map{};
  map.symmetry = SYMMETRY_MIR;
  for (int i = 0; i < 81; ++i) map.groups.at(i) = i / 9;
  // A single cell of row 0 in group 9 makes ten distinct group values, which must be reported as a
  // bad map.
  map.groups[0][4] = 9;
  testing::internal::CaptureStderr();
  map.makeIrregColorMap();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "GroupMap::makeIrregColorMap: nNodes=10 > GAMESIZE=9 \u2014 bad map\n");
  // After the error, the colour map must hold this cycle of colours 0-3.
  const int want[9] = {0, 1, 2, 3, 0, 1, 2, 3, 0};
  EXPECT_EQ(std::vector<int>(map.color_map, map.color_map + 9), std::vector<int>(want, want + 9));
}

}  // namespace
}  // namespace kivara::test
