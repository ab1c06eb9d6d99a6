/*
 * Replaces a file by renaming a finished temporary over it, on Win32. The constructor records what
 * the target was, NoteTemporary and CheckInput tie the two open handles to files by volume serial
 * and file index, and Commit dresses the temporary, looks at the target again and renames. The
 * record in input_ is what the later checks compare against, so the constructor's look has to come
 * before the input is opened. Until committed_ is set, leaving by an exception makes the
 * destructor delete the temporary.
 */
#include <windows.h>

#include <string>

#include "runtime/errors.h"
#include "runtime/in_place.h"
#include "runtime/win32/names.h"

namespace unwrap {
namespace {

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Widened before the shift, since a 32-bit value can't be shifted by 32. High 1 and low 2 give
// 0x100000002.
uint64_t Joined(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

// What the system says of an open file, or of the file at `path` (nullopt-like: false).
bool LookAt(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileInformationByHandle(h, &info) != FALSE;
}

bool LookAt(const std::string& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& type) {
  // Access 0 asks for the file's details only, and the full sharing keeps this look from clashing
  // with handles that others hold. Backup semantics lets a folder open too, so that the
  // constructor can refuse it as not a regular file.
  const HANDLE h =
      ::CreateFileW(WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool seen = LookAt(h, info);
  type = ::GetFileType(h);
  ::CloseHandle(h);
  return seen;
}

}  // namespace

InPlace::InPlace(const std::string& path) : target_(path) {
  BY_HANDLE_FILE_INFORMATION info;
  DWORD type = 0;
  if (!LookAt(path, info, type)) throw SystemError(static_cast<int>(::GetLastError()), target_);
  if (type != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    throw NotReplaced("Not a regular file: left as it is");
  if (info.nNumberOfLinks > 1) {
    throw NotReplaced("Has " + std::to_string(info.nNumberOfLinks) +
                      " hard links, which would keep the old text: left as it is");
  }
  const uint64_t written =
      Joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  // The times stay whole FILETIME counts of 100 ns, so modified_s holds ticks here and not
  // seconds, and modified_ns stays 0. Commit compares and writes back the same counts without
  // converting them.
  input_ = {.volume = info.dwVolumeSerialNumber,
            .number = Joined(info.nFileIndexHigh, info.nFileIndexLow),
            .size = Joined(info.nFileSizeHigh, info.nFileSizeLow),
            .modified_s = static_cast<int64_t>(written),
            .modified_ns = 0,
            .accessed_s = static_cast<int64_t>(
                Joined(info.ftLastAccessTime.dwHighDateTime, info.ftLastAccessTime.dwLowDateTime)),
            .created = static_cast<int64_t>(
                Joined(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime)),
            .attributes = info.dwFileAttributes};
}

InPlace::~InPlace() {
  if (committed_ || temporary_.empty()) return;
  BY_HANDLE_FILE_INFORMATION info;
  DWORD type = 0;
  if (LookAt(temporary_, info, type) && info.dwVolumeSerialNumber == made_.volume &&
      Joined(info.nFileIndexHigh, info.nFileIndexLow) == made_.number) {
    ::DeleteFileW(WideOf(temporary_).c_str());
  }
}

void InPlace::NoteTemporary(const File& out) {
  BY_HANDLE_FILE_INFORMATION info;
  // Asked of the handle and not of the name, which could lead to another file by now.
  if (!LookAt(Native(out.handle_), info))
    throw SystemError(static_cast<int>(::GetLastError()), target_);
  made_.volume = info.dwVolumeSerialNumber;
  made_.number = Joined(info.nFileIndexHigh, info.nFileIndexLow);
}

void InPlace::CheckInput(const File& in) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!LookAt(Native(in.handle_), info))
    throw SystemError(static_cast<int>(::GetLastError()), target_);
  if (info.dwVolumeSerialNumber != input_.volume ||
      Joined(info.nFileIndexHigh, info.nFileIndexLow) != input_.number || info.nNumberOfLinks > 1)
    throw NotReplaced("Changed while it was being opened: left as it is");
}

void InPlace::Commit(File& out, bool keep_date) {
  const HANDLE h = Native(out.handle_);
  // The input's attributes and creation time, and with `keep_date` its other times; a time of 0
  // is left as the system sets it.
  const auto time = [](int64_t t) {
    LARGE_INTEGER value;
    value.QuadPart = t;
    return value;
  };
  FILE_BASIC_INFO basic = {};
  basic.CreationTime = time(input_.created);
  if (keep_date) {
    basic.LastAccessTime = time(input_.accessed_s);
    basic.LastWriteTime = time(input_.modified_s);
  }
  // Attributes of 0 would tell the call to change nothing, so a plain file is named as NORMAL.
  basic.FileAttributes = input_.attributes == 0 ? FILE_ATTRIBUTE_NORMAL : input_.attributes;
  if (!::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic))
    throw SystemError(static_cast<int>(::GetLastError()), target_);
  // The text goes to the disk before the rename gives it the input's name.
  if (!::FlushFileBuffers(h)) throw SystemError(static_cast<int>(::GetLastError()), target_);
  BY_HANDLE_FILE_INFORMATION now;
  DWORD type = 0;
  if (!LookAt(target_, now, type)) throw SystemError(static_cast<int>(::GetLastError()), target_);
  // The access time is left out of the comparison, since merely reading the input may move it.
  if (now.dwVolumeSerialNumber != input_.volume ||
      Joined(now.nFileIndexHigh, now.nFileIndexLow) != input_.number || now.nNumberOfLinks > 1 ||
      Joined(now.nFileSizeHigh, now.nFileSizeLow) != input_.size ||
      static_cast<int64_t>(Joined(now.ftLastWriteTime.dwHighDateTime,
                                  now.ftLastWriteTime.dwLowDateTime)) != input_.modified_s) {
    throw NotReplaced("Changed during the run: left as it is");
  }
  if (!::MoveFileExW(WideOf(temporary_).c_str(), WideOf(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw SystemError(static_cast<int>(::GetLastError()), target_);
  }
  // Set only after the move has succeeded: a throw from any step above still has the destructor
  // remove the temporary.
  committed_ = true;
}

}  // namespace unwrap
