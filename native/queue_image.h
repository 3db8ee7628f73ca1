// The queue image: the stock of pre-generated puzzles shipped with the
// application. An 80-byte text header "SQD0.002" with three right-aligned
// section counts, then the records of the three sections, each record the
// first 5232 bytes of a puzzle handle (cells, colours, map type, adjacency,
// difficulty). Only the third section is served.
#pragma once

#include <cstdint>

constexpr std::uint64_t kQueueHeaderSize = 80;

struct queue_data {
  std::uint8_t* image;  // header plus every record; owned
  std::uint32_t a, b, c;  // section counts

  // An image of a + b + c zeroed records under a fresh header.
  queue_data(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  ~queue_data();
  queue_data(const queue_data&) = delete;
  queue_data& operator=(const queue_data&) = delete;

  void get_data(const std::uint8_t** section1, std::uint64_t* length1, const std::uint8_t** section2,
                std::uint64_t* length2, const std::uint8_t** section3, std::uint64_t* length3) const;

  // A validated private copy of `data`, or null when its magic, counts or
  // exact length are wrong.
  static queue_data* from_data(const std::uint8_t* data, std::uint64_t length);
};
