/*
 * Keeps the queue image in one owned buffer: an 80-byte text header, then a + b + c fixed-size
 * records. from_data checks the caller's bytes and copies them into a newly built image. get_data
 * then splits the records into three consecutive sections by the counts. The destructor frees the
 * buffer.
 */
#include "native/queue_image.h"

#include <cstdio>
#include <cstring>

#include "engine/puzzle.h"

namespace {
constexpr char kMagic[] = "SQD0.002";
constexpr std::uint64_t kRecord = kQueueRecordSize;
}  // namespace

queue_data::queue_data(std::uint32_t a, std::uint32_t b, std::uint32_t c) : a(a), b(b), c(c) {
  const std::uint64_t size = kQueueHeaderSize + (std::uint64_t{a} + b + c) * kRecord;
  image = new std::uint8_t[size]();
  char header[kQueueHeaderSize + 1] = {};
  // The magic comes first, then each count right-aligned in four characters; the header array
  // starts zeroed, so the rest of the 80 bytes copied below stay zero.
  std::snprintf(header, sizeof header, "SQD0.002%4u%4u%4u", a, b, c);
  std::memcpy(image, header, kQueueHeaderSize);
}

queue_data::~queue_data() { delete[] image; }

void queue_data::get_data(const std::uint8_t** section1, std::uint64_t* length1, const std::uint8_t** section2,
                          std::uint64_t* length2, const std::uint8_t** section3, std::uint64_t* length3) const {
  *section1 = image + kQueueHeaderSize;
  *length1 = a * kRecord;
  *section2 = *section1 + *length1;
  *length2 = b * kRecord;
  *section3 = *section2 + *length2;
  *length3 = c * kRecord;
}

queue_data* queue_data::from_data(const std::uint8_t* data, std::uint64_t length) {
  if (data == nullptr || length < kQueueHeaderSize) return nullptr;
  char header[kQueueHeaderSize + 1] = {};
  std::memcpy(header, data, kQueueHeaderSize);
  if (std::memcmp(header, kMagic, 8) != 0) return nullptr;
  int a = 0, b = 0, c = 0;
  if (std::sscanf(header + 8, "%4d%4d%4d", &a, &b, &c) != 3 || a < 0 || b < 0 || c < 0) return nullptr;
  const std::uint64_t records = static_cast<std::uint64_t>(a) + b + c;
  // Only the exact size is taken: a short body or trailing bytes are refused.
  if (length != kQueueHeaderSize + records * kRecord) return nullptr;
  auto* q = new queue_data(a, b, c);
  // The constructor has already written a header from the parsed counts, so only the records are
  // copied.
  std::memcpy(q->image + kQueueHeaderSize, data + kQueueHeaderSize, records * kRecord);
  return q;
}
