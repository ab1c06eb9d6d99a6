// Real files in a fresh temporary folder, for tests.
#pragma once

#include <cstdint>
#include <string>

namespace unwrap::test {

// A new folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// POSIX hosts: the bytes that the file system has set aside for `path` (its blocks), or -1.
int64_t AllocatedBytes(const std::string& path);

}  // namespace unwrap::test
