#include <windows.h>

#include <utility>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"

namespace unwrap {
namespace {

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
intptr_t Portable(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

// The one place where a system error number becomes a code of the run.
int CodeFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND: return kInvalidFilename;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kDiskFull;
    case ERROR_FILENAME_EXCED_RANGE: return kNameTooLong;
    default: return static_cast<int>(error);
  }
}

[[noreturn]] void Fail() { throw IoError(CodeFromError(::GetLastError())); }

// CreateFileA takes at most MAX_PATH - 1 bytes; a longer path would be cut into another name.
void CheckLength(const std::string& path) {
  if (path.size() >= MAX_PATH) throw IoError(kNameTooLong);
}

HANDLE OpenShared(const std::string& path, DWORD disposition) {
  CheckLength(path);
  const HANDLE h =
      ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail();
  return h;
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return ::GetFileInformationByHandle(a, &ia) && ::GetFileInformationByHandle(b, &ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// True when `path` names the file that `open` has open. The path is opened for its attributes
// only, which no other opener's sharing can refuse.
bool NamesOpenFile(const std::string& path, HANDLE open) {
  if (path.size() >= MAX_PATH) return false;
  const HANDLE h =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool same = SameFile(h, open);
  ::CloseHandle(h);
  return same;
}

HANDLE DuplicateStandard(DWORD which) {
  const HANDLE std_handle = ::GetStdHandle(which);
  HANDLE h = nullptr;
  // A copy of our own, so that closing the File leaves the process's handle alone.
  if (std_handle == nullptr || std_handle == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), std_handle, ::GetCurrentProcess(), &h, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    Fail();
  }
  return h;
}

}  // namespace

File File::CreateOutput(const std::string& path, const std::string& input) {
  // Opened without truncating, so that an output that leads back to the input is seen before
  // a byte of it is lost.
  const HANDLE h = OpenShared(path, OPEN_ALWAYS);
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  File out(Portable(h), path);
  if (!existed) return out;
  if (NamesOpenFile(input, h)) throw IoError(kOutputIsInput);
  // A device such as NUL is written as it is.
  if (::GetFileType(h) == FILE_TYPE_DISK &&
      (::SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
       !::SetEndOfFile(h))) {
    Fail();
  }
  return out;
}

File File::OpenInput(const std::string& path) {
  return File(Portable(OpenShared(path, OPEN_EXISTING)), path);
}

File File::StandardInput() { return File(Portable(DuplicateStandard(STD_INPUT_HANDLE)), "-"); }

File File::StandardOutput() { return File(Portable(DuplicateStandard(STD_OUTPUT_HANDLE)), "-"); }

void File::Release() noexcept {
  if (handle_ != -1) ::CloseHandle(Native(std::exchange(handle_, -1)));
}

int64_t File::Size() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(Native(handle_), &size)) Fail();
  return size.QuadPart;
}

size_t File::Read(void* buffer, size_t n) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  // A pipe delivers what it has; only a read of nothing ends the input.
  while (got < n) {
    DWORD r = 0;
    if (!::ReadFile(Native(handle_), bytes + got, static_cast<DWORD>(n - got), &r, nullptr)) {
      // The writing end of a pipe has closed: that is its end.
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      Fail();
    }
    if (r == 0) break;
    got += r;
  }
  return got;
}

void File::Write(const void* buffer, size_t n) {
  DWORD written = 0;
  if (!::WriteFile(Native(handle_), buffer, static_cast<DWORD>(n), &written, nullptr)) Fail();
  if (written < n) throw IoError(kDiskFull);
}

void File::Close() {
  if (!::CloseHandle(Native(std::exchange(handle_, -1)))) throw IoError(kCloseFailed);
}

bool File::SameFileAs(const File& other) const {
  return SameFile(Native(handle_), Native(other.handle_));
}

bool FileExists(const std::string& path) {
  // Asked about a longer path the system answers "no such file", which would hide the reason.
  CheckLength(path);
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace unwrap
