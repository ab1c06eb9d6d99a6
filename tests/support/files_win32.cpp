/*
 * Creates temporary folders and tests for files through the Windows ANSI calls.
 */
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "tests/support/files.h"

namespace unwrap::test {

TempDir::TempDir() {
  char base[MAX_PATH];
  const DWORD n = ::GetTempPathA(sizeof base, base);
  // A result as large as the buffer or larger is the size needed, not a path.
  if (n == 0 || n >= sizeof base) throw std::runtime_error("GetTempPathA failed");
  static std::atomic<unsigned> serial{0};
  // The process id and serial number separate concurrent folders; leftovers from an earlier
  // process are passed over by trying again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = std::string(base) + "unwrap-test-" +
                                  std::to_string(::GetCurrentProcessId()) + "-" +
                                  std::to_string(serial++);
    if (::CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("CreateDirectoryA failed");
}

bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace unwrap::test
