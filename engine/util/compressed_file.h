// Reads a small zlib-compressed resource file whole: one read of the file,
// one inflate into a buffer of a size the caller chooses. Used for the group
// map files, which are read once per generation.
#pragma once

#include <cstdint>
#include <memory>

// Largest number of compressed bytes read from a file; a longer file cannot
// inflate to its stream end and is refused.
constexpr int kMaxCompressedFileBytes = 131072;

// The inflated contents of the zlib stream in `path`, in a zero-filled buffer
// of `size` bytes, with the inflated byte count in `length`; null when the
// file cannot be opened or read, or its stream does not end within `size`.
std::unique_ptr<std::uint8_t[]> get_zipped_file_contents(const char* path, std::int64_t* length, int size);
