#include <windows.h>

#include <utility>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/win32/names.h"

namespace unwrap {
namespace {

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
intptr_t Portable(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

// What a file operation was doing when it failed.
enum class Step { kOther, kClosing };

// The one place where a system error number becomes an error of the run. Any other number is
// said as it is, also where it equals a code of the table in another meaning. A close says
// nothing but that it failed.
IoError ErrorFromCode(DWORD error, Step step = Step::kOther) {
  if (step == Step::kClosing) return IoError(kCloseFailed);
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return IoError(kFileNotFound);
    case ERROR_PATH_NOT_FOUND: return IoError(kInvalidFilename);
    case ERROR_TOO_MANY_OPEN_FILES: return IoError(kTooManyOpenFiles);
    case ERROR_ACCESS_DENIED: return IoError(kAccessDenied);
    case ERROR_FILE_EXISTS: return IoError(kFileExists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return IoError(kDiskFull);
    case ERROR_FILENAME_EXCED_RANGE: return IoError(kNameTooLong);
    default: return IoError::Unnamed(static_cast<int>(error));
  }
}

[[noreturn]] void Fail() { throw ErrorFromCode(::GetLastError()); }

// Whether the system lets this program's paths be longer than MAX_PATH: Windows 10 and later
// with long paths enabled, for a program whose manifest says longPathAware.
bool LongPathsEnabled() {
  using Query = BOOLEAN(WINAPI*)();
  static const bool enabled = [] {
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlAreLongPathsEnabled")));
    return query != nullptr && query() != FALSE;
  }();
  return enabled;
}

// `path` for the wide calls, which take the UTF-16 units counted here; an ANSI call would first
// convert it into a buffer of its own, with a limit of its own. Without long paths, the calls
// take a full path (the current folder in front of a relative one) of at most MAX_PATH - 1
// units; a longer one is refused here as the system would refuse it (Wine would take it).
std::wstring SystemPath(const std::string& path) {
  std::wstring wide = WideOf(path);
  if (LongPathsEnabled() || wide.starts_with(L"\\\\?\\")) return wide;
  wchar_t full[MAX_PATH];
  if (::GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr) >= MAX_PATH)
    throw IoError(kNameTooLong);
  return wide;
}

HANDLE OpenShared(const std::string& path, DWORD disposition,
                  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE) {
  const HANDLE h = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, sharing,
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

// `path` opened for its attributes only, which no other opener's sharing can refuse; unless
// `follow`, the link itself. INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE OpenAttributes(const std::string& path, bool follow) {
  std::wstring wide;
  try {
    wide = SystemPath(path);
  } catch (const IoError&) {
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(
      wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
      nullptr);
}

// True when `path` names the file that `open` has open; unless `follow`, only as the file of
// that very name, not through a link.
bool NamesOpenFile(const std::string& path, HANDLE open, bool follow = true) {
  const HANDLE h = OpenAttributes(path, follow);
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

// CreateOutput's open, with `is_input` telling whether an open file is the input. `named`:
// File::NamedByItsPath.
template <class IsInput>
HANDLE OpenOutput(const std::string& path, File::Existing existing, IsInput is_input, bool& named) {
  // Shared with readers only, so that a second run on it is refused before it truncates a byte
  // of the first's; and open to deleting, so that an interrupt can remove it.
  constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
  // A new file only: the system refuses any name already taken with ERROR_FILE_EXISTS.
  if (existing == File::Existing::kKept) {
    HANDLE h;
    try {
      h = OpenShared(path, CREATE_NEW, kSharing);
    } catch (const IoError& e) {
      // A name taken by the input itself says so, as it does where it could be replaced.
      const HANDLE there = e.code() == kFileExists ? OpenAttributes(path, true)
                                                   : INVALID_HANDLE_VALUE;
      if (there == INVALID_HANDLE_VALUE) throw;
      const bool input = is_input(there);
      ::CloseHandle(there);
      if (input) throw IoError(kOutputIsInput);
      throw;
    }
    named = ::GetFileType(h) == FILE_TYPE_DISK;
    return h;
  }
  // Opened without truncating, so that an output that leads back to the input is seen before
  // a byte of it is lost.
  const HANDLE h = OpenShared(path, OPEN_ALWAYS, kSharing);
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  try {
    named = ::GetFileType(h) == FILE_TYPE_DISK && (!existed || NamesOpenFile(path, h, false));
    if (!existed) return h;
    if (is_input(h)) throw IoError(kOutputIsInput);
    // Whoever made a pipe of that name gets nothing; a device such as NUL is written as it is.
    const DWORD type = ::GetFileType(h);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) throw IoError(kAccessDenied);
    if (type == FILE_TYPE_DISK &&
        (::SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
         !::SetEndOfFile(h))) {
      Fail();
    }
  } catch (...) {
    ::CloseHandle(h);
    throw;
  }
  return h;
}

}  // namespace

File File::CreateOutput(const std::string& path, const std::string& input, Existing existing) {
  bool named = false;
  File out(Portable(OpenOutput(
               path, existing, [&](HANDLE h) { return NamesOpenFile(input, h); }, named)),
           path);
  out.named_by_its_path_ = named;
  return out;
}

File File::CreateOutput(const std::string& path, const File& input, Existing existing) {
  const HANDLE in = Native(input.handle_);
  bool named = false;
  File out(Portable(OpenOutput(
               path, existing, [&](HANDLE h) { return SameFile(in, h); }, named)),
           path);
  out.named_by_its_path_ = named;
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
  // A console or a pipe has no size to ask for, as on other hosts: its reads say where it ends.
  if (!IsRegularFile()) return 0;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(Native(handle_), &size)) Fail();
  return size.QuadPart;
}

int64_t File::Position() {
  LARGE_INTEGER at;
  if (!::SetFilePointerEx(Native(handle_), LARGE_INTEGER{}, &at, FILE_CURRENT)) Fail();
  return at.QuadPart;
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
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  size_t put = 0;
  do {
    DWORD written = 0;
    if (!::WriteFile(Native(handle_), bytes + put, static_cast<DWORD>(n - put), &written,
                     nullptr)) {
      Fail();
    }
    // A file that takes fewer bytes than asked is full; a pipe may take a part, and says why
    // when it takes no more (its reader gone, say).
    if (written < n - put && (written == 0 || IsRegularFile())) throw IoError(kDiskFull);
    put += written;
  } while (put < n);
}

// A read here is never woken: a pipe keeps its reads and writes on the run's own thread.
ReadWaker::ReadWaker() : handle_(-1) {}
ReadWaker::~ReadWaker() = default;
void ReadWaker::Wake() {}

bool File::IsPipe() { return false; }

namespace {
OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}
}  // namespace

size_t File::ReadAt(void* buffer, size_t n, int64_t offset) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < n) {
    OVERLAPPED at = At(offset + static_cast<int64_t>(got));
    DWORD r = 0;
    if (!::ReadFile(Native(handle_), bytes + got, static_cast<DWORD>(n - got), &r, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      Fail();
    }
    if (r == 0) break;
    got += r;
  }
  return got;
}

void File::WriteAt(const void* buffer, size_t n, int64_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  size_t put = 0;
  do {
    OVERLAPPED at = At(offset + static_cast<int64_t>(put));
    DWORD written = 0;
    if (!::WriteFile(Native(handle_), bytes + put, static_cast<DWORD>(n - put), &written, &at)) {
      Fail();
    }
    if (written < n - put) throw IoError(kDiskFull);
    put += written;
  } while (put < n);
}

size_t File::ReadUnlessWoken(void* buffer, size_t n, const std::function<bool(size_t)>&,
                             const ReadWaker&, bool& woken, bool& ended) {
  woken = false;
  const size_t got = Read(buffer, n);
  ended = got < n;
  return got;
}

// The system's own way of growing a file was not measured to help under Wine.
void File::Reserve(int64_t) noexcept {}
void File::ReleaseReserve() noexcept {}

void File::Close() {
  if (!::CloseHandle(Native(std::exchange(handle_, -1)))) {
    throw ErrorFromCode(::GetLastError(), Step::kClosing);
  }
}

bool File::SameFileAs(const File& other) const {
  return SameFile(Native(handle_), Native(other.handle_));
}

bool File::IsRegularFile() const { return ::GetFileType(Native(handle_)) == FILE_TYPE_DISK; }

IoError SystemError(int error, const std::string&) {
  return ErrorFromCode(static_cast<DWORD>(error));
}

void FailWritesPastTheFileSizeLimit() {}

bool FileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  // Only a path that leads nowhere names no file; any other failure to look is the caller's.
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  throw ErrorFromCode(error);
}

}  // namespace unwrap
