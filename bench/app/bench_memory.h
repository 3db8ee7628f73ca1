// The process's resident memory, for the benchmarks that report a peak of it.
#pragma once

#include <fstream>
#include <string>

namespace kivara::bench {

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
inline double statusMegabytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

// Starts a new peak of the resident memory at its present size (Linux).
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace kivara::bench
