/*
 * Tests how get_full_filename resolves a resource name and extension. It looks first in the bundle
 * root's group_maps folder, then in the root itself, and otherwise returns a path under
 * /dev/null/missing_resource and prints a line on stderr. set_bundle_root_for_tests points the
 * lookup at a temporary tree, and an empty string restores the default root, which the second test
 * shows is the running program's folder.
 */
#include "engine/util/bundle_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(BundleFiles, GroupMapsFolderFirstThenRootThenMissingPath) {
  // The process id keeps concurrent runs apart, and the directory is removed first in case an
  // earlier run left it behind.
  const fs::path root = fs::temp_directory_path() / ("kivara_bundle_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "group_maps");
  std::ofstream(root / "both.z") << "root";
  std::ofstream(root / "group_maps" / "both.z") << "folder";
  std::ofstream(root / "rootonly.z") << "root";
  set_bundle_root_for_tests(root.string());

  EXPECT_EQ(get_full_filename("both", "z"), (root / "group_maps" / "both.z").string());
  EXPECT_EQ(get_full_filename("rootonly", "z"), (root / "rootonly.z").string());
  testing::internal::CaptureStderr();
  EXPECT_EQ(get_full_filename("absent", "z"), "/dev/null/missing_resource/absent.z");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Filenames_impl: resource not found: absent.z\n");
  // A folder of that name is not a resource.
  fs::create_directories(root / "group_maps" / "dir.z");
  testing::internal::CaptureStderr();
  EXPECT_EQ(get_full_filename("dir", "z"), "/dev/null/missing_resource/dir.z");
  // The capture still has to be ended, but here only the returned path is checked.
  testing::internal::GetCapturedStderr();

  // The default root is restored so that later tests see it.
  set_bundle_root_for_tests("");
  fs::remove_all(root);
}

TEST(BundleFiles, DefaultRootIsTheProgramsFolder) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  const fs::path marker = exe.parent_path() / "kivara_bundle_marker.z";
  std::ofstream(marker) << "x";
  EXPECT_EQ(get_full_filename("kivara_bundle_marker", "z"), marker.string());
  fs::remove(marker);
}

}  // namespace
