/*
 * Tests get_zipped_file_contents against zlib streams written to temporary files. A whole stream
 * must inflate to its exact bytes, with a zero after them. Each failure must give null and leave
 * the length at -1. A stream whose output exactly fills the size argument must still be read.
 */
#include "engine/util/compressed_file.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TempFile {
  fs::path path;
  explicit TempFile(const std::string& name)
      : path(fs::temp_directory_path() / ("kivara_compressed_" + name + "_" + std::to_string(::getpid()))) {}
  ~TempFile() { fs::remove(path); }
  void write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
};

std::string packed(const std::string& content) {
  uLongf size = compressBound(content.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
            content.size(), 9);
  out.resize(size);
  return out;
}

// Content that deflate cannot shrink, so its compressed size is known.
std::string noise(size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    // A linear congruential step; the top byte is kept because the low bits of such a generator
    // repeat with short periods.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

TEST(ZippedFileContents, InflatesAWholeStream) {
  TempFile file("whole");
  const std::string content = "SGM0.001ROT20" + std::string(5000, 'a') + noise(3000);
  file.write(packed(content));
  std::int64_t length = -1;
  const auto data = get_zipped_file_contents(file.path.c_str(), &length, 230000);
  ASSERT_TRUE(data);
  ASSERT_EQ(length, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.get()), length), content);
  // Content is 8013 bytes against a 230000 buffer, so index `length` is inside the buffer.
  EXPECT_EQ(data[length], 0) << "the rest of the buffer is zero";
}

struct FailureCase {
  const char* name;
  std::string bytes;  // file content; empty name of a missing file below
  int size;
};

TEST(ZippedFileContents, FailuresGiveNull) {
  const std::string stream = packed(noise(4000));
  const FailureCase cases[] = {
      {"empty file", "", 230000},
      {"not zlib", "plain text, not a stream", 230000},
      {"truncated stream", stream.substr(0, stream.size() / 2), 230000},
      {"stream longer than the buffer", stream, 3999},
      {"file past the read limit", packed(noise(140000)), 230000},
  };
  for (const auto& c : cases) {
    TempFile file("fail");
    file.write(c.bytes);
    std::int64_t length = -1;
    EXPECT_FALSE(get_zipped_file_contents(file.path.c_str(), &length, c.size)) << c.name;
    EXPECT_EQ(length, -1) << c.name;
  }
  std::int64_t length = -1;
  // /dev/null is not a folder, so no path beneath it can open.
  EXPECT_FALSE(get_zipped_file_contents("/dev/null/missing_resource/mir01.z", &length, 230000));
  EXPECT_FALSE(get_zipped_file_contents(fs::temp_directory_path().c_str(), &length, 230000)) << "a folder";
}

TEST(ZippedFileContents, StreamFillingTheBufferExactlyIsRead) {
  TempFile file("exact");
  const std::string content = noise(4000);
  file.write(packed(content));
  std::int64_t length = 0;
  // Output of 4000 bytes in a 4000 buffer is the boundary that the 3999 failure case misses by
  // one.
  ASSERT_TRUE(get_zipped_file_contents(file.path.c_str(), &length, 4000));
  EXPECT_EQ(length, 4000);
}

}  // namespace
