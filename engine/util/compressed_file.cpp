// The file is read in one read of at most kMaxCompressedFileBytes and
// inflated in one call with Z_FINISH: the stream must reach its end inside
// the output buffer, so a truncated, corrupt or oversized file fails as a
// whole instead of yielding part of its contents.
#include "engine/util/compressed_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <vector>

std::unique_ptr<std::uint8_t[]> get_zipped_file_contents(const char* path, std::int64_t* length, int size) {
  if (path == nullptr || size <= 0) return nullptr;
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[size]());

  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::vector<std::uint8_t> input(kMaxCompressedFileBytes);
  const ssize_t got = ::read(fd, input.data(), input.size());
  ::close(fd);
  if (got <= 0) return nullptr;

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return nullptr;
  stream.next_in = input.data();
  stream.avail_in = static_cast<uInt>(got);
  stream.next_out = out.get();
  stream.avail_out = static_cast<uInt>(size);
  const int result = inflate(&stream, Z_FINISH);
  const std::int64_t produced = static_cast<std::int64_t>(stream.total_out);
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return nullptr;
  if (length != nullptr) *length = produced;
  return out;
}
