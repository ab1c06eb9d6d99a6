/*
 * Creates temporary folders and inspects files through POSIX calls.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/files.h"

namespace unwrap::test {

TempDir::TempDir() {
  // mkdtemp replaces the six X in place, so the string must be writable.
  std::string pattern = (std::filesystem::temp_directory_path() / "unwrap-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Reachable by an unprivileged child as well.
  ::chmod(path_.c_str(), 0777);
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

int64_t AllocatedBytes(const std::string& path) {
  struct stat st;
  // st_blocks counts units of 512 bytes on Linux.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

}  // namespace unwrap::test
