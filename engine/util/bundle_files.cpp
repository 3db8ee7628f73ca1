/*
 * Resolves resource paths against a root folder: a test override when one is set, else the running
 * executable's folder, read once from /proc/self/exe and cached. The override is read and written
 * only under root_mutex.
 */
#include "engine/util/bundle_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {
std::mutex root_mutex;
std::string root_override;

std::string executable_dir() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/opt/app/prog" the last slash gives "/opt/app"; a binary directly under the root,
  // "/prog", gives "/" instead of an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string bundle_root() {
  {
    std::lock_guard<std::mutex> lock(root_mutex);
    if (!root_override.empty()) return root_override;
  }
  // A function-local static, so readlink runs only on the first call made without an override; the
  // mutex is already released here.
  static const std::string dir = executable_dir();
  return dir;
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

std::string get_full_filename(const char* name, const char* extension) {
  const std::string file = std::string(name) + "." + extension;
  const std::string root = bundle_root();
  for (const std::string& candidate : {root + "/group_maps/" + file, root + "/" + file})
    if (is_regular_file(candidate)) return candidate;
  std::fprintf(stderr, "Filenames_impl: resource not found: %s.%s\n", name, extension);
  return "/dev/null/missing_resource/" + file;
}

void set_bundle_root_for_tests(const std::string& root) {
  std::lock_guard<std::mutex> lock(root_mutex);
  root_override = root;
}
