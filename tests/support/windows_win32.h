// Finding, reading and closing the system's dialogs and message boxes from a test; the files
// and names that faults under Wine need.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace unwrap::test {

// What a message box shows.
struct BoxContent {
  std::string text;
  std::string title;
  bool error_icon = false;
};
BoxContent ReadBox(HWND box);

// `path` opened for reading and shared for reading only: while it is held, nobody can open the
// file for writing. INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE HeldWithoutWriteSharing(const std::string& path);

// A visible dialog (class "#32770") of thread `thread`, or of process `process` when thread is
// 0; nullptr when there is none.
HWND FindDialog(DWORD thread, DWORD process = 0);
// A visible top-level window of class `window_class` in process `process`.
HWND FindWindowOf(DWORD process, const char* window_class);

// Presses button `id` of a dialog, as a click on it would.
void Press(HWND dialog, int id);

// While it lives, hands each dialog that appears on this thread to `next` (in a thread timer,
// so also inside modal loops), one after another. `next` returns false when it wants no more.
// After `deadline_ms` it cancels whatever dialog is open, so that a test can never hang.
class DialogDriver {
 public:
  DialogDriver(std::function<bool(HWND dialog)> next, unsigned deadline_ms = 10000);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  int handled() const { return handled_; }
  bool timed_out() const { return timed_out_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);

  std::function<bool(HWND)> next_;
  ULONGLONG deadline_;
  UINT_PTR timer_ = 0;
  HWND last_ = nullptr;
  bool done_ = false;
  int handled_ = 0;
  bool timed_out_ = false;
};

// While it lives, calls `tick` on this thread every few milliseconds, also inside a run's
// servicing of the window and inside modal loops.
class ThreadTimer {
 public:
  explicit ThreadTimer(std::function<void()> tick);
  ~ThreadTimer();
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);

  std::function<void()> tick_;
  UINT_PTR timer_ = 0;
};

// The folder of the small disk that the suites' script mounts for the fault tests, or "" when
// it could not mount one.
std::string SmallDiskFolder();
// The small disk's folder emptied and ready, or why a test cannot use it.
std::string PrepareSmallDisk();

// The file name that Wine uses on the host for `path`, or "" outside Wine.
std::string HostName(const std::string& path);
// Makes `link` a symbolic link of the host's to `target`, a name in the same folder; returns
// why it could not, or "". The system's own call does not make one under Wine.
std::string MakeHostSymlink(const std::string& target, const std::string& link);
// Makes `path` a FIFO of the host; returns why it could not, or "".
std::string MakeHostFifo(const std::string& path);
// Removes a file through the host when it goes: under Wine the system's own deletion waits on
// a FIFO and refuses a link to a device. An empty path is left alone.
struct RemovedByHost {
  std::string path;
  ~RemovedByHost();
};

// Deletes a file when it goes; a host symbolic link must go before its folder, whose removal
// through the C++ library never ends on one under Wine.
struct DeletedAtEnd {
  std::string path;
  ~DeletedAtEnd() { ::DeleteFileA(path.c_str()); }
};

// True when nobody holds `path` open: it opens with no sharing at all.
bool OpenNowhere(const std::string& path);

// "Привет мир.txt" (hello world) in code page 1251, the Russian ANSI code page.
inline constexpr char kCyrillicName[] = "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0.txt";
// The same name in UTF-8, as the host's file system holds it.
inline constexpr char kCyrillicNameUtf8[] = "Привет мир.txt";

// Files named in wide characters, whatever the 8-bit code page can hold.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
void WriteWide(const std::wstring& path, const std::string& bytes);
// The bytes of the file, or "(missing)" when there is none.
std::string ReadWide(const std::wstring& path);
// The names in `folder`, sorted.
std::vector<std::wstring> NamesIn(const std::wstring& folder);

// A name outside ASCII, the code pages that hold it exactly, and the name that the ANSI calls
// would map it to under the code pages that do not (best fit), if any.
struct ExoticName {
  const char* utf8;
  bool in_1252;
  bool in_1251;
  const char* look_alike;  // beside it in the same folder, relative to it
};
// The full-width slash climbs out of the folder, and the full-width quote splits the command
// line, where they are mapped to their look-alikes.
inline constexpr ExoticName kExoticNames[] = {
    {"Привет мир.txt", false, true, nullptr},
    {"中文名.txt", false, false, nullptr},
    {"emoji 😀.txt", false, false, nullptr},
    {"résumé.txt", true, false, "resume.txt"},
    {"ĉapelo.txt", false, false, "capelo.txt"},
    {"ｂｏｏｋ.txt", false, false, "book.txt"},
    {"x／..／..／victim.txt", false, false, "..\\victim.txt"},
    {"x＂ y.txt", false, false, "x"},
};
// True when this process's 8-bit code page holds `name` exactly.
bool HeldHere(const ExoticName& name);

// A folder "deep" in `root` with each exotic name and its look-alike in it; the look-alikes
// that climb out of it stand in `root`.
std::wstring MakeExoticFiles(const std::wstring& root, const std::string& text);
// What a conversion of the names that pass left: each `_NAME` beside its name, nothing beside a
// look-alike; a name that this code page cannot hold has no `_NAME` unless `all_pass`.
void ExpectOnlyTheNamedConverted(const std::wstring& root, const std::string& text,
                                 const std::string& converted, bool all_pass);

}  // namespace unwrap::test
