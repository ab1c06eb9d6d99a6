/*
 * Lets Windows tests find, read and answer dialogs, and create or inspect files with unusual names
 * or kinds. A DialogDriver or ThreadTimer sets a timer on its own thread; the static Tick reaches
 * the object through a file-level pointer, so only one of each can be active at a time, and the
 * thread must be dispatching messages, as a modal dialog's loop does. Under Wine, the host's own
 * programs make symlinks and fifos, and their success is judged by polling for the path. Helpers
 * that return a string for an outcome use an empty one for success and otherwise give the reason.
 */
#include "tests/support/windows_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace unwrap::test {
namespace {

constexpr int kBoxTextId = 0xFFFF;
// A timer callback gets no pointer of the caller's, so Tick finds its object here. The constructor
// sets the pointer and the destructor clears it.
DialogDriver* active_driver = nullptr;
ThreadTimer* active_timer = nullptr;

// Text past 1023 bytes is cut off.
std::string TextOf(HWND window) {
  char text[1024] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

// Passed through the enumeration as its LPARAM; a `process` of 0 matches any process.
struct Search {
  DWORD process;
  const char* window_class;
  HWND found;
};

// Returning FALSE ends the enumeration, so `found` is the first visible match and stays null
// without one.
BOOL CALLBACK Consider(HWND window, LPARAM lparam) {
  auto& search = *reinterpret_cast<Search*>(lparam);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if ((search.process == 0 || process == search.process) && ::IsWindowVisible(window) &&
      ClassOf(window) == search.window_class) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK NoteErrorIcon(HWND child, LPARAM lparam) {
  const HICON shown = reinterpret_cast<HICON>(::SendMessageA(child, STM_GETICON, 0, 0));
  // Stock icons are shared, so the same icon has the same handle; the null test keeps a child
  // without an icon from matching.
  if (shown != nullptr && shown == ::LoadIconA(nullptr, IDI_HAND)) {
    *reinterpret_cast<bool*>(lparam) = true;
  }
  return TRUE;
}

}  // namespace

// While the handle is open, other opens for writing fail. The caller must close it, and gets
// INVALID_HANDLE_VALUE if the file cannot be opened.
HANDLE HeldWithoutWriteSharing(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

BoxContent ReadBox(HWND box) {
  BoxContent content;
  char text[1024] = {};
  ::GetDlgItemTextA(box, kBoxTextId, text, sizeof text);
  content.text = text;
  content.title = TextOf(box);
  ::EnumChildWindows(box, NoteErrorIcon, reinterpret_cast<LPARAM>(&content.error_icon));
  return content;
}

// With a thread, only that thread's windows are searched; with 0, all top-level ones. The process
// filter applies either way.
HWND FindDialog(DWORD thread, DWORD process) {
  Search search = {process, "#32770", nullptr};
  if (thread != 0) {
    ::EnumThreadWindows(thread, Consider, reinterpret_cast<LPARAM>(&search));
  } else {
    ::EnumWindows(Consider, reinterpret_cast<LPARAM>(&search));
  }
  return search.found;
}

HWND FindWindowOf(DWORD process, const char* window_class) {
  Search search = {process, window_class, nullptr};
  ::EnumWindows(Consider, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Posted and not sent, so this returns at once and the dialog handles the press in its own message
// loop.
void Press(HWND dialog, int id) {
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

DialogDriver::DialogDriver(std::function<bool(HWND)> next, unsigned deadline_ms)
    : next_(std::move(next)), deadline_(::GetTickCount64() + deadline_ms) {
  active_driver = this;
  // With no window the timer belongs to this thread, and a modal dialog's loop dispatches it while
  // the code that opened the dialog is blocked.
  timer_ = ::SetTimer(nullptr, 0, 20, Tick);
}

DialogDriver::~DialogDriver() {
  ::KillTimer(nullptr, timer_);
  active_driver = nullptr;
}

void CALLBACK DialogDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
  DialogDriver* d = active_driver;
  // KillTimer does not remove WM_TIMER messages already posted, so a tick may come after the
  // driver is gone.
  if (d == nullptr) return;
  const HWND dialog = FindDialog(::GetCurrentThreadId());
  if (::GetTickCount64() > d->deadline_) {
    // Late means that a dialog is still up or that an expected one never came; a finished driver
    // with nothing showing has not timed out. Cancelling lets a blocked modal loop end, and the
    // test can then fail instead of hanging.
    d->timed_out_ = d->timed_out_ || dialog != nullptr || !d->done_;
    if (dialog != nullptr) Press(dialog, IDCANCEL);
    return;
  }
  // A dialog that was handled stays visible until its loop has seen the press.
  if (dialog == nullptr || dialog == d->last_ || d->done_) return;
  // Noted before the callback, so a tick that arrives while the callback pumps messages does not
  // hand over the same dialog twice.
  d->last_ = dialog;
  ++d->handled_;
  // The callback returns false once it expects no more dialogs.
  d->done_ = !d->next_(dialog);
}

ThreadTimer::ThreadTimer(std::function<void()> tick) : tick_(std::move(tick)) {
  active_timer = this;
  timer_ = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, Tick);
}

ThreadTimer::~ThreadTimer() {
  ::KillTimer(nullptr, timer_);
  active_timer = nullptr;
}

void CALLBACK ThreadTimer::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (active_timer != nullptr) active_timer->tick_();
}

std::string SmallDiskFolder() {
  char folder[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableA("UNWRAP_SMALL_DISK", folder, sizeof folder);
  // For a value that does not fit, the call returns the size it needs, so n >= sizeof folder means
  // the buffer holds no usable path.
  return n > 0 && n < sizeof folder ? std::string(folder, n) : std::string();
}

std::string PrepareSmallDisk() {
  const std::string folder = SmallDiskFolder();
  if (folder.empty()) {
    return "no small disk: scripts/win32-tests.sh mounts one when it may (as root, in a mount "
           "namespace of its own) and names it in UNWRAP_SMALL_DISK";
  }
  // What an earlier test left would take the room that this one counts on.
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Only files directly in the folder are deleted; subfolders stay.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileA((folder + "\\" + found.cFileName).c_str());
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  return "";
}

std::string HostName(const std::string& path) {
  using Convert = char*(CDECL*)(const wchar_t*);
  const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  // Only Wine's kernel32 exports this function, so on Windows itself the result is empty, and
  // callers take that as "not under Wine".
  if (convert == nullptr) return "";
  // A text in the ANSI code page needs no more UTF-16 units than it has bytes; the extra one is
  // for the terminator, which the length of -1 includes.
  std::wstring wide(path.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(),
                                      static_cast<int>(wide.size()));
  if (n == 0) return "";
  char* name = convert(wide.c_str());
  if (name == nullptr) return "";
  // Copied first, because the name is a heap block that is freed next.
  std::string result = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

namespace {

// Runs a program of the host by its path with `line`, and waits until `path` exists (or, with
// `gone`, no longer does): Wine starts a host program as it is, but hands back no handle to
// wait on.
std::string RunHostUntil(const char* program, std::string line, const std::string& path,
                         bool gone = false) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return std::string("the host's ") + program + " did not start: error " +
           std::to_string(::GetLastError());
  }
  for (const ULONGLONG until = ::GetTickCount64() + 10000; ::GetTickCount64() < until;) {
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA(path.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
    // Without `gone` this ends when the path is found, with it when the path is not: for a removed
    // file, false != true.
    if ((search != INVALID_HANDLE_VALUE) != gone) return "";
    ::Sleep(10);
  }
  return std::string("the host's ") + program + " did not do it in 10 s";
}

}  // namespace

std::string MakeHostSymlink(const std::string& target, const std::string& link) {
  const std::string host_link = HostName(link);
  if (host_link.empty()) return "not under Wine: the host's file names are unknown";
  // Only the link's name is translated; the target reaches ln as the caller wrote it, so it must
  // already make sense to the host.
  return RunHostUntil("Z:\\bin\\ln", "ln -s \"" + target + "\" \"" + host_link + "\"", link);
}

std::string MakeHostFifo(const std::string& path) {
  const std::string host_path = HostName(path);
  if (host_path.empty()) return "not under Wine: the host's file names are unknown";
  return RunHostUntil("Z:\\usr\\bin\\mkfifo", "mkfifo \"" + host_path + "\"", path);
}

RemovedByHost::~RemovedByHost() {
  if (path.empty()) return;
  const std::string host_path = HostName(path);
  // The outcome is dropped, since a destructor has no way to return it.
  if (!host_path.empty()) RunHostUntil("Z:\\bin\\rm", "rm -f \"" + host_path + "\"", path, true);
}

// Sharing nothing makes the open fail while any other handle to the file is open. A missing file
// also gives false.
bool OpenNowhere(const std::string& path) {
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

std::wstring Wide(const std::string& utf8) {
  // UTF-16 never needs more units than UTF-8 has bytes, and the spare unit keeps the buffer from
  // being empty. The explicit length means no terminator is written, so n is the exact length, 0
  // for an empty text.
  std::wstring wide(utf8.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(n));
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  // One unit takes at most three bytes, and a surrogate pair four for its two, so this always
  // fits.
  std::string utf8(wide.size() * 3, '\0');
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(static_cast<size_t>(n));
  return utf8;
}

void WriteWide(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good());
}

std::string ReadWide(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  // Makes a missing file differ from an empty one in a comparison.
  if (!in) return "(missing)";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  // With the error code, a folder that cannot be opened gives an empty list and no exception.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().wstring());
  }
  // Directory order is unspecified, so names are sorted to be comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Tells whether the process's ANSI code page can hold the name; a code page not listed here counts
// as unable.
bool HeldHere(const ExoticName& name) {
  switch (::GetACP()) {
    case CP_UTF8: return true;
    case 1252: return name.in_1252;
    case 1251: return name.in_1251;
    default: return false;
  }
}

std::wstring MakeExoticFiles(const std::wstring& root, const std::string& text) {
  const std::wstring deep = root + L"\\deep";
  std::filesystem::create_directory(std::filesystem::path(deep));
  for (const ExoticName& name : kExoticNames) {
    WriteWide(deep + L"\\" + Wide(name.utf8), text);
    // Look-alikes get the same text, so a run that picks the wrong file finds something to convert
    // and leaves a trace.
    if (name.look_alike != nullptr) WriteWide(deep + L"\\" + Wide(name.look_alike), text);
  }
  return deep;
}

// Checks contents name by name, then compares full listings of both folders, so an unexpected
// output, such as one made from a look-alike, fails the test too.
void ExpectOnlyTheNamedConverted(const std::wstring& root, const std::string& text,
                                 const std::string& converted, bool all_pass) {
  const std::wstring deep = root + L"\\deep";
  std::vector<std::wstring> expected_deep, expected_root = {L"deep"};
  for (const ExoticName& name : kExoticNames) {
    SCOPED_TRACE(name.utf8);
    const std::wstring wide = Wide(name.utf8);
    expected_deep.push_back(wide);
    EXPECT_EQ(ReadWide(deep + L"\\" + wide), text);
    if (all_pass || HeldHere(name)) {
      expected_deep.push_back(L"_" + wide);
      EXPECT_EQ(ReadWide(deep + L"\\_" + wide), converted);
    }
    if (name.look_alike == nullptr) continue;
    const std::wstring look_alike = Wide(name.look_alike);
    if (look_alike.starts_with(L"..\\")) {
      // A look-alike that starts with "..\" was written through `deep` into `root`; dropping those
      // three characters leaves its name there.
      expected_root.push_back(look_alike.substr(3));
    } else {
      expected_deep.push_back(look_alike);
    }
  }
  std::sort(expected_deep.begin(), expected_deep.end());
  std::sort(expected_root.begin(), expected_root.end());
  EXPECT_EQ(NamesIn(deep), expected_deep);
  EXPECT_EQ(NamesIn(root), expected_root);
}

}  // namespace unwrap::test
