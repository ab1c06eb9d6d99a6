// Unwrap.exe end to end: started with a command line as the shell would start it, watched from
// outside its process.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "conversion/paragraphs.h"
#include "runtime/win32/names.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"
#include "tests/support/windows_win32.h"

namespace unwrap {
namespace {

using test::Wide;

// A program of the build folder, which holds this test as well.
std::string BuiltProgram(const std::string& name) {
  char path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string self(path, n);
  return self.substr(0, self.find_last_of('\\') + 1) + name;
}

// A file time as one number, in 100 ns units.
uint64_t Ticks(const FILETIME& time) {
  return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The last-write time of `path`.
uint64_t WrittenAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return Ticks(data.ftLastWriteTime);
}

class Started {
 public:
  // Starts `program` with `arguments` appended to its quoted path; with `input` and `output`,
  // which must be inheritable, as its standard input and output.
  Started(const std::string& program, const std::string& arguments, HANDLE input = nullptr,
          HANDLE output = nullptr, HANDLE error = nullptr, const std::string& folder = "")
      : Started(WideOf(program), WideOf(arguments), input, output, error, WideOf(folder)) {}
  // Through the wide call, which hands the child every name exactly.
  // `flags` as CreateProcessW takes them: a process group or a console of its own.
  Started(const std::wstring& program, const std::wstring& arguments, HANDLE input = nullptr,
          HANDLE output = nullptr, HANDLE error = nullptr, const std::wstring& folder = L"",
          DWORD flags = 0) {
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (input != nullptr) {
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = input;
      startup.hStdOutput = output;
      startup.hStdError = error != nullptr ? error : ::GetStdHandle(STD_ERROR_HANDLE);
    }
    started_ = ::GetTickCount64();
    ok_ = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, input != nullptr, flags,
                           nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info_);
  }
  ~Started() {
    if (!ok_) return;
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(info_.hProcess, 99);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  bool ok() const { return ok_ != FALSE; }
  DWORD process() const { return info_.dwProcessId; }
  bool Running() const { return ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  // Waits for the end at most `ms`; the exit status, or -1 when it still runs.
  int Wait(DWORD ms) {
    if (::WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    ended_ = ::GetTickCount64();
    DWORD status = 0;
    ::GetExitCodeProcess(info_.hProcess, &status);
    return static_cast<int>(status);
  }
  // Milliseconds from the start to the end that Wait saw.
  ULONGLONG Lifetime() const { return ended_ - started_; }
  // When the process ended, as the system keeps file times.
  uint64_t EndedAt() const {
    FILETIME creation, exit, kernel, user;
    if (!::GetProcessTimes(info_.hProcess, &creation, &exit, &kernel, &user)) return 0;
    return Ticks(exit);
  }

  // Waits at most `ms` for a visible window of class `window_class`.
  HWND WaitForWindow(const char* window_class, DWORD ms) const {
    for (const ULONGLONG until = ::GetTickCount64() + ms; ::GetTickCount64() < until;) {
      if (HWND w = test::FindWindowOf(process(), window_class)) return w;
      if (!Running()) return nullptr;
      ::Sleep(20);
    }
    return nullptr;
  }

 private:
  PROCESS_INFORMATION info_ = {};
  BOOL ok_ = FALSE;
  ULONGLONG started_ = 0;
  ULONGLONG ended_ = 0;
};

constexpr DWORD kPatience = 20000;
const std::string kUnwrap = BuiltProgram("Unwrap.exe");

// What unwrap-cli.exe ended with, and what it wrote to its standard error and output.
struct CliRun {
  int status;
  std::string error;
  std::string output;
};

// The standard input and output that a test hands to unwrap-cli.exe: inheritable handles, which
// stay the test's to close; nullptr for a file of the run's own.
struct CliStreams {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
};

// unwrap-cli.exe under way, in `folder` when one is given, its standard error into a file of its
// own and its standard input and output into those that `given` does not name.
class CliStart {
 public:
  explicit CliStart(const std::wstring& arguments, const std::wstring& folder = L"",
                    CliStreams given = {},
                    const std::wstring& program = WideOf(BuiltProgram("unwrap-cli.exe")))
      : in_(given.input != nullptr ? nullptr : Create("stdin")),
        out_(given.output != nullptr ? nullptr : Create("stdout")),
        error_(Create("stderr")),
        started_(program, arguments, given.input != nullptr ? given.input : in_,
                 given.output != nullptr ? given.output : out_, error_, folder) {}
  ~CliStart() { Close(); }
  CliStart(const CliStart&) = delete;
  CliStart& operator=(const CliStart&) = delete;

  bool ok() const { return started_.ok(); }
  // Waits for the end: the status (-1 when it still runs) and what it wrote into its files.
  CliRun Finish() {
    const int status = started_.Wait(kPatience);
    Close();
    return {
        status, test::ReadBytes(dir_.path() + "\\stderr"),
        test::Exists(dir_.path() + "\\stdout") ? test::ReadBytes(dir_.path() + "\\stdout") : ""};
  }

 private:
  HANDLE Create(const char* name) const {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return ::CreateFileA((dir_.path() + "\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  void Close() {
    for (HANDLE* h : {&in_, &out_, &error_}) {
      if (*h != nullptr && *h != INVALID_HANDLE_VALUE) ::CloseHandle(*h);
      *h = nullptr;
    }
  }

  test::TempDir dir_;
  HANDLE in_;
  HANDLE out_;
  HANDLE error_;
  Started started_;
};

// unwrap-cli.exe with `arguments`, in `folder` when one is given, to its end; `program` is
// unwrap-cli.exe unless given.
CliRun RunCli(const std::wstring& arguments, const std::wstring& folder = L"",
              const std::wstring& program = WideOf(BuiltProgram("unwrap-cli.exe"))) {
  CliStart cli(arguments, folder, {}, program);
  EXPECT_TRUE(cli.ok());
  return cli.Finish();
}
CliRun RunCli(const std::string& arguments, const std::string& folder = "") {
  return RunCli(WideOf(arguments), WideOf(folder));
}

// Converts `text` with unwrap-cli.exe and `options`, for comparing.
std::string CliOutput(const test::TempDir& dir, const std::string& text,
                      const std::string& options = "") {
  const std::string input = dir.path() + "\\by cli.txt";
  test::WriteBytes(input, text);
  const CliRun run = RunCli("--quiet " + options + " \"" + input + "\"");
  EXPECT_EQ(run.status, 0) << run.error;
  return test::ReadBytes(dir.path() + "\\_by cli.txt");
}

TEST(Program, CarriesItsIconAndVersion) {
  const HMODULE exe = ::LoadLibraryExA(kUnwrap.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  const HRSRC group = ::FindResourceA(exe, "MAINICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  EXPECT_NE(group, nullptr);
  const HICON icon =
      static_cast<HICON>(::LoadImageA(exe, "MAINICON", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  EXPECT_NE(icon, nullptr);
  if (icon != nullptr) ::DestroyIcon(icon);
  ::FreeLibrary(exe);

  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(kUnwrap.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string data(size, '\0');
  ASSERT_TRUE(::GetFileVersionInfoA(kUnwrap.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS,
            static_cast<DWORD>(UNWRAP_VERSION_MAJOR << 16 | UNWRAP_VERSION_MINOR));
  char* name = nullptr;
  ASSERT_TRUE(::VerQueryValueA(data.data(), "\\StringFileInfo\\040904E4\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &length));
  EXPECT_STREQ(name, "Unwrap.exe");
}

TEST(CliOnWindows, PipeShortReadsDoNotEndTheStandardInput) {
  const std::string text = test::Prose(5555);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE pipe_read = nullptr, pipe_write = nullptr;
  ASSERT_TRUE(::CreatePipe(&pipe_read, &pipe_write, &inherit, 0));
  // Only the reading end goes to the child, so that closing ours ends its input.
  ::SetHandleInformation(pipe_write, HANDLE_FLAG_INHERIT, 0);
  CliStart cli(L"-", L"", {pipe_read});
  ::CloseHandle(pipe_read);
  ASSERT_TRUE(cli.ok());
  // Pieces smaller than a block, with a pause between them.
  DWORD written = 0;
  EXPECT_TRUE(::WriteFile(pipe_write, text.data(), 700, &written, nullptr));
  ::Sleep(200);
  EXPECT_TRUE(::WriteFile(pipe_write, text.data() + 700, static_cast<DWORD>(text.size() - 700),
                          &written, nullptr));
  ::CloseHandle(pipe_write);
  const CliRun run = cli.Finish();
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(run.output, test::ConvertOracle(text));
}

TEST(CliOnWindows, NamesAndUsageErrorsCannotDriveTheConsole) {
  test::TempDir dir;
  struct Case {
    std::string arguments;
    int status;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"\"" + dir.path() + "\\evil\x1b[2J\tname.txt\"",
       1,
       {"unwrap-cli: " + dir.path() + "\\evil\\033[2J\\tname.txt: "}},
      {"--no\x1b]0;title\a",
       2,
       {"unwrap-cli: ", "\\033]0;title\\007", "Try 'unwrap-cli --help' for more information."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliRun run = RunCli(c.arguments);
    EXPECT_EQ(run.status, c.status);
    for (const std::string& part : c.said)
      EXPECT_NE(run.error.find(part), std::string::npos) << run.error;
    EXPECT_EQ(run.error.find('\x1b'), std::string::npos) << run.error;
  }
}

TEST(CliOnWindows, AReaderThatLeavesIsAnIOErrorWithTheSystemsNumber) {
  test::TempDir dir;
  test::WriteBytes(dir.path() + "\\in.txt", test::Prose(4 << 20));
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE in = ::CreateFileA((dir.path() + "\\in.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  // The reader leaves before the first write, or after a byte of it. (A pipe of the host, which
  // takes a part of a write before the reader leaves, is tested from the host's shell.)
  for (const DWORD taken : {0u, 1u}) {
    SCOPED_TRACE(taken);
    ::SetFilePointer(in, 0, nullptr, FILE_BEGIN);
    HANDLE pipe_read = nullptr, pipe_write = nullptr;
    ASSERT_TRUE(::CreatePipe(&pipe_read, &pipe_write, &inherit, 0));
    ::SetHandleInformation(pipe_read, HANDLE_FLAG_INHERIT, 0);
    if (taken == 0) ::CloseHandle(pipe_read);
    CliStart cli(L"-", L"", {in, pipe_write});
    ::CloseHandle(pipe_write);
    EXPECT_TRUE(cli.ok());
    if (taken > 0) {
      char byte;
      DWORD got = 0;
      EXPECT_TRUE(::ReadFile(pipe_read, &byte, 1, &got, nullptr));
      ::CloseHandle(pipe_read);
    }
    const CliRun run = cli.Finish();
    EXPECT_EQ(run.status, 1);
    // ERROR_BROKEN_PIPE, ERROR_NO_DATA or ERROR_PIPE_NOT_CONNECTED, as the system says it.
    bool named = false;
    for (const int number : {109, 232, 233}) {
      named |= run.error == "unwrap-cli: -: I/O error " + std::to_string(number) + ".\r\n";
    }
    EXPECT_TRUE(named) << run.error;
  }
  ::CloseHandle(in);
}

TEST(CliOnWindows, AnOutputThatIsTheInputIsRefusedAndWritesNothing) {
  // As `unwrap-cli.exe < a.txt >> a.txt` would.
  test::TempDir dir;
  const std::string input = dir.path() + "\\a.txt";
  const std::string text = test::Prose(20000);
  test::WriteBytes(input, text);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE in = ::CreateFileA(input.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE out =
      ::CreateFileA(input.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  CliStart cli(L"-", L"", {in, out});
  EXPECT_TRUE(cli.ok());
  const CliRun run = cli.Finish();
  for (HANDLE h : {in, out}) ::CloseHandle(h);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "unwrap-cli: -: The output file would overwrite the input file.\r\n");
  EXPECT_TRUE(test::ReadBytes(input) == text) << "the input changed";
}

TEST(Program, ConvertsItsArgumentAndClosesASecondLater) {
  test::TempDir dir;
  const std::string folder = dir.path() + "\\my texts";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string text = test::Prose(12345);
  test::WriteBytes(folder + "\\the book.txt", text);

  Started unwrap(kUnwrap, "\"" + folder + "\\the book.txt\" ignored.txt");
  ASSERT_TRUE(unwrap.ok());
  // The window appears after the conversion and closes itself.
  EXPECT_NE(unwrap.WaitForWindow("UnwrapForm", kPatience), nullptr);
  EXPECT_EQ(unwrap.Wait(kPatience), 0);
  EXPECT_GE(unwrap.Lifetime(), 1000u);
  std::printf("Unwrap.exe with a file lived %llu ms\n", unwrap.Lifetime());

  EXPECT_EQ(test::ReadBytes(folder + "\\_the book.txt"), CliOutput(dir, text));
  EXPECT_EQ(test::ReadBytes(folder + "\\_the book.txt"), test::ConvertOracle(text));
  EXPECT_EQ(test::ReadBytes(folder + "\\the book.txt"), text);
}

TEST(Program, ConvertsEveryArgumentInOrderAndClosesASecondAfterTheLast) {
  test::TempDir dir;
  const std::string folder = dir.path() + "\\my texts";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string a = test::Prose(3 << 20), b = test::Prose(12345);
  test::WriteBytes(folder + "\\a.txt", a);
  test::WriteBytes(folder + "\\b.txt", b);
  Started unwrap(kUnwrap, "-- \"" + folder + "\\a.txt\" \"" + folder + "\" missing.txt \"" +
                              folder + "\\b.txt\"");
  ASSERT_TRUE(unwrap.ok());
  EXPECT_NE(unwrap.WaitForWindow("UnwrapForm", kPatience), nullptr);
  EXPECT_EQ(unwrap.Wait(kPatience), 0);
  EXPECT_EQ(test::ReadBytes(folder + "\\_a.txt"), test::ConvertOracle(a));
  EXPECT_EQ(test::ReadBytes(folder + "\\_b.txt"), test::ConvertOracle(b));
  EXPECT_FALSE(test::Exists(dir.path() + "\\_my texts"));
  // b's output was written after a's, and the window lived on for a second after that.
  EXPECT_LE(WrittenAt(folder + "\\_a.txt"), WrittenAt(folder + "\\_b.txt"));
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  EXPECT_GE(Ticks(now) - WrittenAt(folder + "\\_b.txt"), 9000000u);  // in 100 ns
}

TEST(Program, OneFailureAmongThreeShowsOneBoxAndKeepsTheWindowOpen) {
  test::TempDir dir;
  const std::string text = test::Prose(3000);
  for (const char* name : {"a.txt", "held.txt", "c.txt"})
    test::WriteBytes(dir.path() + "\\" + name, text);
  const HANDLE other = test::HeldWithoutWriteSharing(dir.path() + "\\held.txt");
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  Started unwrap(kUnwrap, "\"" + dir.path() + "\\a.txt\" \"" + dir.path() + "\\held.txt\" \"" +
                              dir.path() + "\\c.txt\"");
  ASSERT_TRUE(unwrap.ok());
  const HWND box = unwrap.WaitForWindow("#32770", kPatience);
  ASSERT_NE(box, nullptr);
  // One of three given: the box names it.
  EXPECT_EQ(test::ReadBox(box).text, "held.txt: I/O error 32.");
  // The box of the last failure comes once the runs after it have ended.
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_c.txt"), test::ConvertOracle(text));
  test::Press(box, IDOK);
  const HWND form = unwrap.WaitForWindow("UnwrapForm", kPatience);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(unwrap.Wait(2500), -1);
  EXPECT_EQ(test::FindWindowOf(unwrap.process(), "#32770"), nullptr);
  ::PostMessageA(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(unwrap.Wait(kPatience), 1);
  ::CloseHandle(other);
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_a.txt"), test::ConvertOracle(text));
}

// The options set the window's mode: its output is unwrap-cli.exe's, byte for byte.
TEST(Program, TheOptionsWriteWhatUnwrapCliWrites) {
  test::TempDir dir;
  const std::string text = test::WrappedProse(300000, 3) + "\r\nA con-\r\nversation\r\n";
  struct Case {
    const char* window;
    const char* cli;
  } cases[] = {
      {"--paragraphs", "-p"},
      {"-p", "-p"},
      {"--para", "-p"},
      {"--dehyphenate", "--dehyphenate"},
      {"--dehyphenate --paragraphs", "-p --dehyphenate"},
      {"--", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    test::WriteBytes(dir.path() + "\\w.txt", text);
    Started unwrap(kUnwrap, std::string(c.window) + " \"" + dir.path() + "\\w.txt\"");
    ASSERT_TRUE(unwrap.ok());
    EXPECT_EQ(unwrap.Wait(kPatience), 0);
    EXPECT_TRUE(test::ReadBytes(dir.path() + "\\_w.txt") == CliOutput(dir, text, c.cli));
  }
}

// A mistyped option is a usage error: the box names it in GNU's words and lists the options,
// the window never opens, nothing converts, and the status is 2.
TEST(Program, AMistypedOptionShowsTheBoxAndConvertsNothing) {
  struct Case {
    const char* arguments;
    const char* error;
  } cases[] = {
      {"--paragrpahs a.txt", "unrecognized option '--paragrpahs'"},
      {"--bogus a.txt", "unrecognized option '--bogus'"},
      {"a.txt --bogus", "unrecognized option '--bogus'"},
      {"-x a.txt", "invalid option -- 'x'"},
      {"-px a.txt", "invalid option -- 'x'"},
      {"--paragraphs=yes a.txt", "option '--paragraphs' doesn't allow an argument"},
      {"--help a.txt", "unrecognized option '--help'"},
      {"- a.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    test::TempDir dir;
    test::WriteBytes(dir.path() + "\\a.txt", "text");
    Started unwrap(kUnwrap, c.arguments, nullptr, nullptr, nullptr, dir.path());
    ASSERT_TRUE(unwrap.ok());
    if (c.error == nullptr) {
      // "-" alone is a file: here a name of no file, passed over.
      EXPECT_NE(unwrap.WaitForWindow("UnwrapForm", kPatience), nullptr);
      EXPECT_EQ(unwrap.Wait(kPatience), 0);
      EXPECT_TRUE(test::Exists(dir.path() + "\\_a.txt"));
      continue;
    }
    const HWND box = unwrap.WaitForWindow("#32770", kPatience);
    ASSERT_NE(box, nullptr);
    const test::BoxContent seen = test::ReadBox(box);
    EXPECT_EQ(seen.text.substr(0, seen.text.find('\n')), c.error);
    EXPECT_NE(seen.text.find("\n\nUsage: Unwrap.exe [OPTION]... [FILE]...\n  -p, --paragraphs "),
              std::string::npos)
        << seen.text;
    EXPECT_NE(seen.text.find("\n      --one-window "), std::string::npos) << seen.text;
    EXPECT_EQ(seen.title, "Unwrap");
    EXPECT_EQ(test::FindWindowOf(unwrap.process(), "UnwrapForm"), nullptr);
    test::Press(box, IDOK);
    EXPECT_EQ(unwrap.Wait(kPatience), 2);
    EXPECT_FALSE(test::Exists(dir.path() + "\\_a.txt"));
  }
}

TEST(Program, ArgumentNamingNoFileWritesNothingAndClosesASecondLater) {
  test::TempDir dir;
  const std::string folder = dir.path() + "\\my texts";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  test::WriteBytes(folder + "\\the book.txt", "text");
  // A missing file; a folder; an unquoted path with blanks, cut at the first blank.
  for (const std::string& argument :
       {folder + "\\missing.txt", "\"" + folder + "\"", folder + "\\the book.txt"}) {
    SCOPED_TRACE(argument);
    Started unwrap(kUnwrap, argument);
    ASSERT_TRUE(unwrap.ok());
    EXPECT_NE(unwrap.WaitForWindow("UnwrapForm", kPatience), nullptr);
    EXPECT_EQ(unwrap.Wait(kPatience), 0);
    EXPECT_GE(unwrap.Lifetime(), 1000u);
    std::printf("Unwrap.exe %s lived %llu ms\n", argument.c_str(), unwrap.Lifetime());
  }
  EXPECT_FALSE(test::Exists(folder + "\\_missing.txt"));
  EXPECT_FALSE(test::Exists(dir.path() + "\\_my texts"));
  EXPECT_FALSE(test::Exists(folder + "\\_the book.txt"));
  EXPECT_FALSE(test::Exists(dir.path() + "\\_my"));
}

// The clipboard as this process, another than Unwrap.exe, sees it: UTF-16 text or nothing.
void SetClipboard(const std::wstring* text) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  if (text != nullptr) {
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text->size() + 1) * sizeof(wchar_t));
    auto* units = static_cast<wchar_t*>(::GlobalLock(memory));
    text->copy(units, text->size());
    units[text->size()] = L'\0';
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
  }
  ::CloseClipboard();
}
std::wstring ReadClipboard() {
  std::wstring text;
  for (int i = 0; i < 50 && !::OpenClipboard(nullptr); ++i) ::Sleep(20);
  if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(::GlobalLock(data));
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return text;
}

// 10 MB of wrapped paragraphs with CR LF line ends.
std::string TenMegabytesOfProse() {
  std::string big;
  while (big.size() < (10u << 20))
    big += test::WrappedProse(100000, static_cast<unsigned>(big.size()));
  return big;
}

// Opens the context menu of Unwrap.exe's window from the keyboard's message and returns its
// menu window.
HWND OpenMenuOf(const Started& unwrap, HWND form) {
  ::PostMessageW(form, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form), -1);
  return unwrap.WaitForWindow("#32768", kPatience);
}

TEST(Program, TheMenuUnwrapsTheClipboardOfAnotherProgramExactly) {
  Started unwrap(kUnwrap, "");
  ASSERT_TRUE(unwrap.ok());
  const HWND form = unwrap.WaitForWindow("UnwrapForm", kPatience);
  ASSERT_NE(form, nullptr);
  HWND menu = nullptr;

  struct Case {
    const char* name;
    std::wstring text;
  } cases[] = {
      {"Cyrillic, CR LF",
       Wide("Съешь же ещё этих мягких\r\nфранцузских булок.\r\n\r\nВторой\r\nабзац.\r\n")},
      {"CJK and emoji", Wide("春眠不覚暁 😀 a line\r\nthat goes on 😀\r\n\r\n- 一\r\n- 二\r\n")},
      {"10 MB", Wide(TenMegabytesOfProse())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring expected = Wide(JoinParagraphs(test::Utf8(c.text), false));
    ASSERT_NE(expected, c.text);
    SetClipboard(&c.text);
    menu = OpenMenuOf(unwrap, form);
    ASSERT_NE(menu, nullptr);
    // Up from the top: the last item, the clipboard's.
    ::PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
    ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    std::wstring now;
    for (int i = 0; i < 200 && (now = ReadClipboard()) != expected; ++i) ::Sleep(50);
    EXPECT_TRUE(now == expected) << test::Utf8(now.substr(0, 100));
  }

  // Text that is not valid UTF-16, a lone surrogate in it, is left as it is.
  const std::wstring broken = L"half \xD83D of a pair\r\nand more\r\n";
  SetClipboard(&broken);
  menu = OpenMenuOf(unwrap, form);
  ASSERT_NE(menu, nullptr);
  ::PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
  ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  for (int i = 0; i < 100 && test::FindWindowOf(unwrap.process(), "#32768") != nullptr; ++i)
    ::Sleep(20);
  ::Sleep(500);
  EXPECT_TRUE(ReadClipboard() == broken);
  ::PostMessageA(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(unwrap.Wait(kPatience), 0);
}

// `Unwrap.exe --clipboard` joins the text that another program put on the clipboard, in each
// mode, opens no window, and the joined text stays on the clipboard after it has ended.
TEST(Program, TheClipboardOptionJoinsTheClipboardsTextAndItStaysAfterTheProgramEnds) {
  // Each over 1000 bytes, so that the block rule changes it too.
  // Beside a wrapped paragraph: short lines alone join nothing.
  const auto repeated = [](const std::string& piece) {
    std::string text;
    while (text.size() < 3000) text += piece;
    return Wide(test::AfterAWrappedParagraph(text, "\r\n"));
  };
  struct Case {
    const char* name;
    std::wstring text;
  } cases[] = {
      {"Cyrillic, CR LF",
       repeated("Съешь же ещё этих мягких\r\nфранцузских булок.\r\n\r\nПере-\r\nнос.\r\n")},
      {"CJK and emoji", repeated("春眠不覚暁 😀 a line\r\nthat goes on 😀\r\n\r\n- 一\r\n- 二\r\n")},
      {"10 MB", Wide(TenMegabytesOfProse())},
  };
  struct ModeCase {
    const char* arguments;
    std::string (*join)(const std::string& utf8);
  } modes[] = {
      {"--clipboard", [](const std::string& t) { return JoinParagraphs(t, false); }},
      {"--dehyphenate --clipboard", [](const std::string& t) { return JoinParagraphs(t, true); }},
      {"--clipboard --every-line", [](const std::string& t) { return test::ConvertOracle(t); }},
  };
  for (const ModeCase& m : modes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.arguments) + ", " + c.name);
      const std::wstring expected = Wide(m.join(test::Utf8(c.text)));
      ASSERT_NE(expected, c.text);
      SetClipboard(&c.text);
      Started unwrap(kUnwrap, m.arguments);
      ASSERT_TRUE(unwrap.ok());
      EXPECT_EQ(unwrap.Wait(60000), 0);
      EXPECT_EQ(test::FindWindowOf(unwrap.process(), "UnwrapForm"), nullptr);
      const std::wstring now = ReadClipboard();
      EXPECT_TRUE(now == expected) << test::Utf8(now.substr(0, 100));
    }
  }
}

// Without text, or with text that is not valid UTF-16, the error box says so, the exit status
// is 1 and the clipboard stays as it was.
TEST(Program, TheClipboardOptionWithoutTextShowsTheBoxAndChangesNothing) {
  const std::wstring broken = L"half \xD83D of a pair\r\nand more\r\n";
  const auto picture = [] {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // A 1×1 picture, a device-independent bitmap of 32 bits a pixel.
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + 4);
    auto* header = static_cast<BITMAPINFOHEADER*>(::GlobalLock(memory));
    *header = {};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = 1;
    header->biHeight = 1;
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_DIB, memory);
    ::CloseClipboard();
  };
  struct Case {
    const char* name;
    std::function<void()> set;
    std::string message;
    std::wstring text_after;
  } cases[] = {
      {"nothing", [] { SetClipboard(nullptr); }, "The clipboard holds no text.", L""},
      {"a picture", picture, "The clipboard holds no text.", L""},
      {"not valid UTF-16", [&] { SetClipboard(&broken); },
       "The clipboard's text is not valid text; it is left as it is.", broken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    Started unwrap(kUnwrap, "--clipboard");
    ASSERT_TRUE(unwrap.ok());
    const HWND box = unwrap.WaitForWindow("#32770", kPatience);
    ASSERT_NE(box, nullptr);
    const test::BoxContent content = test::ReadBox(box);
    EXPECT_EQ(content.text, c.message);
    EXPECT_EQ(content.title, "Unwrap");
    test::Press(box, IDOK);
    EXPECT_EQ(unwrap.Wait(kPatience), 1);
    EXPECT_TRUE(ReadClipboard() == c.text_after);
    EXPECT_EQ(::IsClipboardFormatAvailable(CF_DIB) != FALSE, std::string(c.name) == "a picture");
  }
}

// Where Unwrap.exe keeps the choice of its menu.
constexpr wchar_t kSettingsKey[] = L"Software\\Unwrap";

// The type and the bytes of the kept mode's value; type REG_NONE when there is none.
std::pair<DWORD, std::string> KeptValue() {
  DWORD type = REG_NONE, size = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"Mode", RRF_RT_ANY | RRF_NOEXPAND, &type,
                     nullptr, &size) != ERROR_SUCCESS) {
    return {REG_NONE, ""};
  }
  std::string bytes(size, '\0');
  ::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"Mode", RRF_RT_ANY | RRF_NOEXPAND, &type,
                 bytes.data(), &size);
  bytes.resize(size);
  return {type, bytes};
}

std::string StringValue(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()),
                     (text.size() + 1) * sizeof(wchar_t));
}

// The menu's choice of mode lasts to the next start, whose options, where they give one, win;
// a kept value that names no mode is ignored and left as it is.
TEST(Program, TheMenusChoiceIsKeptForTheNextStartUnlessItsOptionsGiveOne) {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
  test::TempDir dir;
  const std::string text = test::WrappedProse(300000, 3) + "\r\nA con-\r\nversation\r\n";
  const std::string every_line = CliOutput(dir, text);
  const std::string paragraphs = CliOutput(dir, text, "-p");
  const std::string dehyphenate = CliOutput(dir, text, "-p --dehyphenate");
  ASSERT_NE(every_line, paragraphs);
  ASSERT_NE(paragraphs, dehyphenate);
  const auto converted = [&](const std::string& options) {
    test::WriteBytes(dir.path() + "\\w.txt", text);
    Started unwrap(kUnwrap, options + " \"" + dir.path() + "\\w.txt\"");
    EXPECT_TRUE(unwrap.ok());
    EXPECT_EQ(unwrap.Wait(kPatience), 0);
    return test::ReadBytes(dir.path() + "\\_w.txt");
  };
  EXPECT_TRUE(converted("") == every_line);
  {
    Started unwrap(kUnwrap, "");
    ASSERT_TRUE(unwrap.ok());
    const HWND form = unwrap.WaitForWindow("UnwrapForm", kPatience);
    ASSERT_NE(form, nullptr);
    const HWND menu = OpenMenuOf(unwrap, form);
    ASSERT_NE(menu, nullptr);
    // Down from the top to the third item, "Keep paragraphs, join split words".
    for (int i = 0; i < 3; ++i) ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    for (int i = 0; i < 200 && KeptValue().first == REG_NONE; ++i) ::Sleep(50);
    ::PostMessageA(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(unwrap.Wait(kPatience), 0);
  }
  const std::pair<DWORD, std::string> chosen = {REG_SZ, StringValue(L"dehyphenate")};
  EXPECT_EQ(KeptValue(), chosen);
  EXPECT_TRUE(converted("") == dehyphenate);
  EXPECT_TRUE(converted("--paragraphs") == paragraphs);
  EXPECT_TRUE(converted("--every-line") == every_line);
  // An option chooses for its own start only.
  EXPECT_EQ(KeptValue(), chosen);

  struct Broken {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"no mode's word", REG_SZ, StringValue(L"sideways")},
      {"empty", REG_SZ, StringValue(L"")},
      {"another case", REG_SZ, StringValue(L"Paragraphs")},
      {"a number", REG_DWORD, std::string("\1\0\0\0", 4)},
      {"bytes", REG_BINARY, StringValue(L"paragraphs")},
      {"a list", REG_MULTI_SZ, StringValue(L"paragraphs") + std::string(2, '\0')},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"Mode", c.type, c.bytes.data(),
                                static_cast<DWORD>(c.bytes.size())),
              ERROR_SUCCESS);
    EXPECT_TRUE(converted("") == every_line);
    EXPECT_EQ(KeptValue(), std::make_pair(c.type, c.bytes));
  }
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
}

TEST(Program, WithoutAnArgumentTheWindowStaysUntilClosed) {
  Started unwrap(kUnwrap, "");
  ASSERT_TRUE(unwrap.ok());
  const HWND form = unwrap.WaitForWindow("UnwrapForm", kPatience);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(unwrap.Wait(2500), -1);
  ::PostMessageA(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(unwrap.Wait(kPatience), 0);
}

// The size of a file, or -1 when it cannot be read.
int64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (int64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

TEST(Program, ACloseDuringTheStartUpRunLetsItFinish) {
  test::TempDir dir;
  std::string text = test::Prose(1 << 20);
  while (text.size() < (4u << 20)) text += text;
  test::WriteBytes(dir.path() + "\\big.txt", text);
  const std::string output = dir.path() + "\\_big.txt";
  const int64_t final_size = static_cast<int64_t>(test::ConvertOracle(text).size());

  Started unwrap(kUnwrap, "\"" + dir.path() + "\\big.txt\"");
  ASSERT_TRUE(unwrap.ok());
  // Once the output is under way with many blocks to go, the close is posted: the run's next
  // servicing of the window receives it.
  HWND form = nullptr;
  int64_t size_at_close = -1;
  while (unwrap.Running() && size_at_close < 0) {
    const int64_t size = SizeOf(output);
    if (size > 0 && size < final_size - 100000) {
      form = ::FindWindowA("UnwrapForm", nullptr);
      DWORD process = 0;
      if (form != nullptr) ::GetWindowThreadProcessId(form, &process);
      if (process == unwrap.process()) {
        ::PostMessageA(form, WM_CLOSE, 0, 0);
        size_at_close = size;
      }
    }
    ::Sleep(1);
  }
  ASSERT_GT(size_at_close, 0) << "the run ended before it could be caught";
  bool shown = false;
  while (unwrap.Running()) {
    shown = shown || ::IsWindowVisible(form);
    ::Sleep(1);
  }
  EXPECT_EQ(unwrap.Wait(kPatience), 0);
  EXPECT_EQ(test::ReadBytes(output), test::ConvertOracle(text));
  // Closed before the event loop began, the window was never shown.
  EXPECT_FALSE(shown);
}

TEST(Program, FailedConversionKeepsTheBoxAndTheWindowOpen) {
  test::TempDir dir;
  const std::string input = dir.path() + "\\held.txt";
  test::WriteBytes(input, test::Prose(3000));
  // Held open by this process without sharing write: Unwrap.exe cannot open it for writing.
  const HANDLE other = test::HeldWithoutWriteSharing(input);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);

  Started unwrap(kUnwrap, "\"" + input + "\"");
  ASSERT_TRUE(unwrap.ok());
  const HWND box = unwrap.WaitForWindow("#32770", kPatience);
  ASSERT_NE(box, nullptr);
  const test::BoxContent content = test::ReadBox(box);
  EXPECT_EQ(content.text, "I/O error 32.");
  EXPECT_EQ(content.title, "Unwrap");
  // The box comes before the window.
  EXPECT_EQ(test::FindWindowOf(unwrap.process(), "UnwrapForm"), nullptr);
  test::Press(box, IDOK);

  const HWND form = unwrap.WaitForWindow("UnwrapForm", kPatience);
  ASSERT_NE(form, nullptr);
  // No timer closes it: it is still there well after a second.
  EXPECT_EQ(unwrap.Wait(2500), -1);
  EXPECT_TRUE(::IsWindowVisible(form));
  ::PostMessageA(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(unwrap.Wait(kPatience), 1);
  ::CloseHandle(other);
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_held.txt"), "");
}

// The turn that starts with --one-window take, one after another, to look for the window that
// gathers their files; while a test holds it, they wait.
class Turn {
 public:
  Turn() : mutex_(::CreateMutexW(nullptr, FALSE, L"Local\\Unwrap.OneWindow")) {
    EXPECT_EQ(::WaitForSingleObject(mutex_, kPatience), WAIT_OBJECT_0);
  }
  ~Turn() { Release(); }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  void Release() {
    if (mutex_ == nullptr) return;
    ::ReleaseMutex(mutex_);
    ::CloseHandle(mutex_);
    mutex_ = nullptr;
  }

 private:
  HANDLE mutex_;
};

// Watches `starts` until they have all ended: the processes among them that showed a window.
std::set<DWORD> ShownAWindow(const std::vector<Started*>& starts) {
  std::set<DWORD> shown;
  for (const ULONGLONG until = ::GetTickCount64() + 3 * kPatience; ::GetTickCount64() < until;) {
    bool running = false;
    for (const Started* start : starts) {
      if (!start->Running()) continue;
      running = true;
      if (test::FindWindowOf(start->process(), "UnwrapForm") != nullptr) {
        shown.insert(start->process());
      }
    }
    if (!running) break;
    ::Sleep(20);
  }
  return shown;
}

// Explorer's right-click command on several chosen files: one start for each, all at once. One
// window converts them all, each in the mode of its start, and the other starts end without a
// window of their own.
TEST(Program, StartsWithOneWindowHandTheirFilesToOneWindow) {
  test::TempDir dir;
  const std::string folder = dir.path() + "\\my texts";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((folder + "\\sub").c_str(), nullptr));
  struct File {
    std::string name;  // UTF-8
    std::string text;
    bool paragraphs;
    bool option_last = false;  // -p after the file, as GNU programs take it
  };
  // The first is long enough that the others arrive during its run.
  const std::vector<File> files = {
      {"a.txt", test::Prose(3 << 20), false},
      {"b c.txt", test::ParagraphProse(20000), true},
      {"\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1.txt", test::Prose(5000), false},  // Greek
      {"d.txt", test::ParagraphProse(3000), true, true},
      {"sub\\e.txt", test::Prose(7000), false},
  };
  for (const File& f : files) test::WriteWide(Wide(folder + "\\" + f.name), f.text);
  std::vector<std::unique_ptr<Started>> starts;
  {
    // They all wait for the turn, as Explorer's starts do behind the first.
    Turn turn;
    for (const File& f : files) {
      // The last by a name relative to its own current folder.
      const bool relative = &f == &files.back();
      const std::wstring name = Wide(relative ? f.name : folder + "\\" + f.name);
      starts.push_back(
          std::make_unique<Started>(Wide(kUnwrap),
                                    std::wstring(L"--one-window ") +
                                        (f.paragraphs && !f.option_last ? L"--paragraphs " : L"") +
                                        L"\"" + name + L"\"" + (f.option_last ? L" -p" : L""),
                                    nullptr, nullptr, nullptr, relative ? Wide(folder) : L""));
      ASSERT_TRUE(starts.back()->ok());
    }
    ::Sleep(1000);
  }
  std::vector<Started*> watched;
  for (const auto& start : starts) watched.push_back(start.get());
  EXPECT_EQ(ShownAWindow(watched).size(), 1u);
  for (const auto& start : starts) EXPECT_EQ(start->Wait(kPatience), 0);
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    const size_t slash = f.name.find_last_of('\\') + 1;
    const std::string output = folder + "\\" + f.name.substr(0, slash) + "_" + f.name.substr(slash);
    EXPECT_TRUE(test::ReadWide(Wide(output)) ==
                (f.paragraphs ? CliOutput(dir, f.text, "-p") : test::ConvertOracle(f.text)));
    EXPECT_TRUE(test::ReadWide(Wide(folder + "\\" + f.name)) == f.text);
  }
}

// The window waits a second after its last run, and a start that comes then is taken: the
// window closes a second after that start's run.
TEST(Program, AStartInTheWindowsLastSecondIsTakenAndTheWindowWaitsASecondMore) {
  test::TempDir dir;
  const std::string text = test::Prose(3 << 20), late = test::Prose(4000);
  test::WriteBytes(dir.path() + "\\first.txt", text);
  test::WriteBytes(dir.path() + "\\late.txt", late);
  Started first(kUnwrap, "--one-window \"" + dir.path() + "\\first.txt\"");
  ASSERT_TRUE(first.ok());
  // The window gathers before its run writes.
  for (const ULONGLONG until = ::GetTickCount64() + kPatience;
       !test::Exists(dir.path() + "\\_first.txt") && ::GetTickCount64() < until;) {
    ::Sleep(5);
  }
  Turn turn;
  Started second(kUnwrap, "--one-window \"" + dir.path() + "\\late.txt\"");
  ASSERT_TRUE(second.ok());
  // Shown once its own run has ended, the window is in its last second.
  ASSERT_NE(first.WaitForWindow("UnwrapForm", kPatience), nullptr);
  turn.Release();
  EXPECT_EQ(ShownAWindow({&second}).size(), 0u);
  EXPECT_EQ(second.Wait(kPatience), 0);
  EXPECT_EQ(first.Wait(kPatience), 0);
  EXPECT_TRUE(test::ReadBytes(dir.path() + "\\_late.txt") == test::ConvertOracle(late));
  EXPECT_TRUE(test::ReadBytes(dir.path() + "\\_first.txt") == test::ConvertOracle(text));
  EXPECT_GE(first.EndedAt(), WrittenAt(dir.path() + "\\_late.txt") + 9000000u);  // in 100 ns
}

// Only a window that gathers takes files: not one opened without the option, nor one that
// stays with the error box of its failed run; a start then opens a window of its own.
TEST(Program, AStartWithOneWindowOpensItsOwnWhenNoWindowGathers) {
  test::TempDir dir;
  const std::string text = test::Prose(3000);
  test::WriteBytes(dir.path() + "\\held.txt", text);
  test::WriteBytes(dir.path() + "\\c.txt", text);
  const HANDLE other = test::HeldWithoutWriteSharing(dir.path() + "\\held.txt");
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  Started plain(kUnwrap, "");
  ASSERT_TRUE(plain.ok());
  ASSERT_NE(plain.WaitForWindow("UnwrapForm", kPatience), nullptr);
  Started failed(kUnwrap, "--one-window \"" + dir.path() + "\\held.txt\"");
  ASSERT_TRUE(failed.ok());
  const HWND box = failed.WaitForWindow("#32770", kPatience);
  ASSERT_NE(box, nullptr);

  Started next(kUnwrap, "--one-window \"" + dir.path() + "\\c.txt\"");
  ASSERT_TRUE(next.ok());
  EXPECT_NE(next.WaitForWindow("UnwrapForm", kPatience), nullptr);
  EXPECT_EQ(next.Wait(kPatience), 0);
  EXPECT_TRUE(test::ReadBytes(dir.path() + "\\_c.txt") == test::ConvertOracle(text));
  EXPECT_EQ(test::FindWindowOf(failed.process(), "#32770"), box);

  test::Press(box, IDOK);
  for (Started* window : {&plain, &failed}) {
    const HWND form = window->WaitForWindow("UnwrapForm", kPatience);
    EXPECT_NE(form, nullptr);
    ::PostMessageA(form, WM_CLOSE, 0, 0);
  }
  EXPECT_EQ(plain.Wait(kPatience), 0);
  EXPECT_EQ(failed.Wait(kPatience), 1);
  ::CloseHandle(other);
}

// Each program, Unwrap.exe (true) and unwrap-cli.exe, in each mode: what a fault meets.
std::vector<std::pair<bool, Mode>> ProgramsInEveryMode() {
  std::vector<std::pair<bool, Mode>> runs;
  for (const Mode mode : test::kModes) {
    for (const bool window : {false, true}) runs.emplace_back(window, mode);
  }
  return runs;
}

// Runs Unwrap.exe on `input` in `mode`, expects the error box with `message` before the window,
// and closes both; returns the exit status.
int RunUnwrapExpectingBox(const std::string& input, const std::string& message,
                          Mode mode = Mode::kJoinEveryLine) {
  Started unwrap(kUnwrap, test::ModeOption(mode) + " \"" + input + "\"");
  EXPECT_TRUE(unwrap.ok());
  const HWND box = unwrap.WaitForWindow("#32770", kPatience);
  EXPECT_NE(box, nullptr);
  if (box == nullptr) return -1;
  EXPECT_EQ(test::ReadBox(box).text, message);
  test::Press(box, IDOK);
  const HWND form = unwrap.WaitForWindow("UnwrapForm", kPatience);
  EXPECT_NE(form, nullptr);
  ::PostMessageA(form, WM_CLOSE, 0, 0);
  return unwrap.Wait(kPatience);
}

// Each program in each mode converting a file on a disk that fills in the middle of the output.
TEST(Faults, DiskFullStopsWithTheMessageAndKeepsWhatFitted) {
  const std::string why = test::PrepareSmallDisk();
  if (!why.empty()) GTEST_SKIP() << why;
  // 40000 bytes of the disk's 64 KiB go to the input, so the output fills the rest.
  const std::string text = test::Prose(40000);
  const std::string input = test::SmallDiskFolder() + "\\the book.txt";
  const std::string output = test::SmallDiskFolder() + "\\_the book.txt";
  for (const auto& [window, mode] : ProgramsInEveryMode()) {
    SCOPED_TRACE(std::string(window ? "Unwrap.exe " : "unwrap-cli.exe ") +
                 test::ModeTestName(mode));
    ASSERT_EQ(test::PrepareSmallDisk(), "");
    test::WriteBytes(input, text);
    if (window) {
      EXPECT_EQ(RunUnwrapExpectingBox(input, "Disk full.", mode), 1);
    } else {
      const CliRun run = RunCli("--quiet " + test::ModeOption(mode) + " \"" + input + "\"");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.error, "unwrap-cli: " + input + ": Disk full.\r\n");
    }
    const std::string full = test::ConvertOracle(text, mode);
    const std::string kept = test::ReadBytes(output);
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), full.size());
    EXPECT_EQ(kept, full.substr(0, kept.size()));
    EXPECT_EQ(test::ReadBytes(input), text);
  }
  test::PrepareSmallDisk();
}

TEST(Faults, AnArgumentTooLongToOpenShowsTheBox) {
  test::TempDir dir;
  std::string input = dir.path() + "\\";
  input += std::string(MAX_PATH + 20 - input.size(), 'a');
  EXPECT_EQ(RunUnwrapExpectingBox(input, "File name too long."), 1);
}

// `_NAME` made a second name of NAME, as a hard link or as the host's symbolic link.
std::string LinkOutputToInput(bool symbolic, const std::string& folder, const std::string& name) {
  const std::string input = folder + "\\" + name, output = folder + "\\_" + name;
  if (symbolic) return test::MakeHostSymlink(name, output);
  if (!::CreateHardLinkA(output.c_str(), input.c_str(), nullptr)) {
    return "CreateHardLinkA failed: error " + std::to_string(::GetLastError());
  }
  return "";
}

TEST(Faults, AnOutputLinkedToTheInputIsRefusedAndTheInputKept) {
  const std::string text = test::Prose(6000);
  for (const bool symbolic : {false, true}) {
    for (const auto& [window, mode] : ProgramsInEveryMode()) {
      SCOPED_TRACE(std::string(symbolic ? "symbolic" : "hard") + " link, " +
                   (window ? "Unwrap.exe " : "unwrap-cli.exe ") + test::ModeTestName(mode));
      test::TempDir dir;
      const std::string input = dir.path() + "\\a book.txt";
      const test::DeletedAtEnd link{dir.path() + "\\_a book.txt"};
      test::WriteBytes(input, text);
      const std::string why = LinkOutputToInput(symbolic, dir.path(), "a book.txt");
      ASSERT_EQ(why, "");
      // Both names lead to the same bytes.
      ASSERT_EQ(test::ReadBytes(dir.path() + "\\_a book.txt"), text);
      const std::string message = "The output file would overwrite the input file.";
      if (window) {
        EXPECT_EQ(RunUnwrapExpectingBox(input, message, mode), 1);
      } else {
        const CliRun run = RunCli("--quiet " + test::ModeOption(mode) + " \"" + input + "\"");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.error, "unwrap-cli: " + input + ": " + message + "\r\n");
      }
      EXPECT_EQ(test::ReadBytes(input), text);
    }
  }
}

TEST(Faults, AFifoNamedLikeTheOutputIsRefusedAndADeviceIsWritten) {
  // Without a reader, a program that reads its own FIFO back swallows a short output and
  // waits forever on a long one.
  struct {
    const char* name;
    size_t size;
    bool fifo;  // else a link to the host's /dev/null
  } const cases[] = {{"short into a FIFO", 3400, true},
                     {"long into a FIFO", 340000, true},
                     {"into /dev/null", 340000, false}};
  for (const auto& c : cases) {
    for (const auto& [window, mode] : ProgramsInEveryMode()) {
      SCOPED_TRACE(std::string(c.name) + ", " + (window ? "Unwrap.exe " : "unwrap-cli.exe ") +
                   test::ModeTestName(mode));
      test::TempDir dir;
      const std::string input = dir.path() + "\\a.txt";
      const test::RemovedByHost output{dir.path() + "\\_a.txt"};
      const std::string text = test::Prose(c.size);
      test::WriteBytes(input, text);
      const std::string why = c.fifo ? test::MakeHostFifo(output.path)
                                     : test::MakeHostSymlink("/dev/null", output.path);
      if (!why.empty()) GTEST_SKIP() << why;
      const std::string message = c.fifo ? "File access denied." : "";
      if (window && c.fifo) {
        EXPECT_EQ(RunUnwrapExpectingBox(input, message, mode), 1);
      } else if (window) {
        Started unwrap(kUnwrap, test::ModeOption(mode) + " \"" + input + "\"");
        ASSERT_TRUE(unwrap.ok());
        EXPECT_EQ(unwrap.Wait(kPatience), 0);
      } else {
        const CliRun run = RunCli("--quiet " + test::ModeOption(mode) + " \"" + input + "\"");
        EXPECT_EQ(run.status, c.fifo ? 1 : 0);
        // The output that could not be made is named, not its input.
        EXPECT_EQ(run.error, c.fifo ? "unwrap-cli: " + output.path + ": " + message + "\r\n" : "");
      }
      EXPECT_TRUE(test::ReadBytes(input) == text);
    }
  }
}

TEST(Faults, ANameThatStartsWithADashConvertsAfterTheMarker) {
  test::TempDir dir;
  const std::string text = test::Prose(3000);
  test::WriteBytes(dir.path() + "\\-dash name.txt", text);
  const CliRun run = RunCli("--quiet -- \"-dash name.txt\"", dir.path());
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_-dash name.txt"), test::ConvertOracle(text));
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\-dash name.txt"), text);
}

// Under the Russian code page a Cyrillic name with blanks reaches both programs whole.
TEST(Faults, Cp1251NamesWithBlanksConvert) {
  if (::GetACP() != 1251)
    GTEST_SKIP() << "needs code page 1251; ctest runs it as unwrap_program_tests.ru";
  test::TempDir dir;
  const std::string folder = dir.path() + "\\" + test::kCyrillicName;
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string input = folder + "\\" + test::kCyrillicName;
  const std::string output = folder + "\\_" + test::kCyrillicName;
  const std::string text = test::Prose(7000);
  test::WriteBytes(input, text);
  // Wine keeps the name in UTF-8 on the host, as a Linux program would.
  const std::string host = test::HostName(output);
  EXPECT_EQ(host.substr(host.size() - std::string(test::kCyrillicNameUtf8).size() - 2),
            std::string("/_") + test::kCyrillicNameUtf8);

  const CliRun run = RunCli("--quiet \"" + input + "\"");
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(test::ReadBytes(output), test::ConvertOracle(text));

  ASSERT_TRUE(::DeleteFileA(output.c_str()));
  Started unwrap(kUnwrap, "\"" + input + "\"");
  ASSERT_TRUE(unwrap.ok());
  EXPECT_EQ(unwrap.Wait(kPatience), 0);
  EXPECT_EQ(test::ReadBytes(output), test::ConvertOracle(text));
  EXPECT_EQ(test::ReadBytes(input), text);
}

// While the run waits on its console's input, which nobody types (CONIN$, on a console that
// hands keys over one by one), a Ctrl-C removes the output under way and ends the program as
// the system's own handler would; a Ctrl-C that the program was started to ignore leaves it
// running. Wine 8 gives no Ctrl-Break (a generated one fails with ERROR_INVALID_HANDLE) and no
// event when a console's window closes; the program takes both as it takes Ctrl-C.
TEST(CliOnWindows, ConsoleEventsRemoveTheOutputUnderWay) {
  struct Case {
    const char* event;
    int status;  // console_event's: the program's, or 202 for one still running
    const char* options = "--quiet";
  };
  for (const Case& c : {Case{"c", static_cast<int>(STATUS_CONTROL_C_EXIT)}, Case{"ignored", 202},
                        Case{"c", static_cast<int>(STATUS_CONTROL_C_EXIT), "-nq"}}) {
    SCOPED_TRACE(std::string(c.event) + " " + c.options);
    test::TempDir dir;
    const std::string output = dir.path() + "\\_CONIN$";
    Started event(BuiltProgram("console_event.exe"),
                  std::string(c.event) + " \"" + output + "\" \"" + BuiltProgram("unwrap-cli.exe") +
                      "\" " + c.options + " CONIN$",
                  nullptr, nullptr, nullptr, dir.path());
    ASSERT_TRUE(event.ok());
    EXPECT_EQ(event.Wait(kPatience), c.status);
    EXPECT_EQ(test::Exists(output), c.status == 202);
  }
}

TEST(Program, BothProgramsCarryTheManifest) {
  for (const char* name : {"Unwrap.exe", "unwrap-cli.exe"}) {
    SCOPED_TRACE(name);
    const HMODULE exe =
        ::LoadLibraryExA(BuiltProgram(name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    const HRSRC found = ::FindResourceA(exe, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr);
    const std::string manifest(static_cast<const char*>(::LockResource(::LoadResource(exe, found))),
                               ::SizeofResource(exe, found));
    for (const char* part :
         {"<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/"
          "WindowsSettings\">UTF-8</activeCodePage>",
          "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
          "</longPathAware>",
          "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\"",
          ">PerMonitorV2, PerMonitor<", ">true/pm<", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
      EXPECT_NE(manifest.find(part), manifest.npos) << part;
    }
    ::FreeLibrary(exe);
  }
  // unwrap-cli.exe has the icon and the version information of its own as well.
  const std::string cli = BuiltProgram("unwrap-cli.exe");
  DWORD ignored = 0;
  std::string data(::GetFileVersionInfoSizeA(cli.c_str(), &ignored), '\0');
  ASSERT_FALSE(data.empty());
  ASSERT_TRUE(::GetFileVersionInfoA(cli.c_str(), 0, static_cast<DWORD>(data.size()), data.data()));
  char* name = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(data.data(), "\\StringFileInfo\\040904E4\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &length));
  EXPECT_STREQ(name, "unwrap-cli.exe");
  const HMODULE exe = ::LoadLibraryExA(cli.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(::FindResourceA(exe, "MAINICON", MAKEINTRESOURCEA(14)), nullptr);
  ::FreeLibrary(exe);
}

// How Unwrap.exe's start-up run on `path` ended: its exit status and the text of the box that
// came before the window, or "" when the window closed itself.
struct WindowRun {
  int status;
  std::string box;
};
WindowRun RunWindowOn(const std::wstring& program, const std::wstring& path) {
  Started unwrap(program, L"\"" + path + L"\"");
  EXPECT_TRUE(unwrap.ok());
  for (const ULONGLONG until = ::GetTickCount64() + kPatience; ::GetTickCount64() < until;) {
    if (const HWND box = test::FindWindowOf(unwrap.process(), "#32770")) {
      const std::string text = test::ReadBox(box).text;
      test::Press(box, IDOK);
      const HWND form = unwrap.WaitForWindow("UnwrapForm", kPatience);
      EXPECT_NE(form, nullptr);
      ::PostMessageA(form, WM_CLOSE, 0, 0);
      return {unwrap.Wait(kPatience), text};
    }
    if (!unwrap.Running()) break;
    ::Sleep(20);
  }
  return {unwrap.Wait(kPatience), ""};
}

// Each program on each name, given on its command line: with the manifest every one converts,
// the file named and no other; without it, a name that the code page cannot hold is refused.
TEST(Names, CommandLinesNameExactlyOneFileUnderCp1252AndCp1251) {
  const UINT code_page = ::GetACP();
  ASSERT_TRUE(code_page == 1252 || code_page == 1251) << code_page;
  const std::string text = test::Prose(2500), converted = test::ConvertOracle(text);
  for (const bool manifest : {true, false}) {
    for (const bool window : {true, false}) {
      SCOPED_TRACE(std::string(window ? "Unwrap.exe" : "unwrap-cli.exe") +
                   (manifest ? "" : " without its manifest") + " under code page " +
                   std::to_string(code_page));
      const std::wstring program =
          WideOf(BuiltProgram(std::string(manifest ? "" : "without-manifest\\") +
                              (window ? "Unwrap.exe" : "unwrap-cli.exe")));
      test::TempDir dir;
      const std::wstring root = Wide(dir.path());
      const std::wstring deep = test::MakeExoticFiles(root, text);
      for (const test::ExoticName& name : test::kExoticNames) {
        SCOPED_TRACE(name.utf8);
        const bool passes = manifest || test::HeldHere(name);
        const std::wstring path = deep + L"\\" + Wide(name.utf8);
        if (window) {
          const WindowRun run = RunWindowOn(program, path);
          EXPECT_EQ(run.box, passes ? "" : "Invalid filename.");
          EXPECT_EQ(run.status, passes ? 0 : 1);
        } else {
          const CliRun run = RunCli(L"--quiet \"" + path + L"\"", L"", program);
          EXPECT_EQ(run.status, passes ? 0 : 1) << run.error;
          if (!passes) {
            EXPECT_TRUE(run.error.starts_with("unwrap-cli: ")) << run.error;
            EXPECT_TRUE(run.error.ends_with(": Invalid filename.\r\n")) << run.error;
          }
        }
      }
      test::ExpectOnlyTheNamedConverted(root, text, converted, manifest);
    }
  }
}

// A path of exactly `units` UTF-16 units: `root`, folders of `letter` (each well below the
// host's 255 bytes of a name), and a name of it and "a"s ending in ".txt". Makes the folders.
std::wstring PathOfUnits(const std::wstring& root, const std::wstring& letter, size_t units) {
  std::wstring folder;
  while (folder.size() + letter.size() <= 40) folder += letter;
  std::wstring path = root;
  while (path.size() + folder.size() + 30 <= units) {
    path += L"\\" + folder;
    ::CreateDirectoryW(path.c_str(), nullptr);
  }
  const size_t fill = units - path.size() - 1 - letter.size() - 4;
  return path + L"\\" + letter + std::wstring(fill, L'a') + L".txt";
}

// The system counts a path in UTF-16 units, the current folder in front of a relative one: a
// full path of 259 units is taken and one of 260 is too long, whatever its UTF-8 bytes.
TEST(Names, PathsConvertUpToTheSystemsLimitInUtf16Units) {
  const std::string text = test::Prose(2000), converted = test::ConvertOracle(text);
  struct Case {
    size_t units;
    bool converts;  // the output has one unit more
  };
  struct Script {
    const wchar_t* letter;
    const char* name;
  };
  for (const Script script :
       {Script{L"ж", "Cyrillic"}, Script{L"中", "CJK"}, Script{L"😀", "emoji"}}) {
    for (const Case c : {Case{258, true}, Case{259, false}, Case{260, false}}) {
      for (const bool window : {false, true}) {
        SCOPED_TRACE(std::string(script.name) + " " + std::to_string(c.units) +
                     (window ? " Unwrap.exe" : " unwrap-cli.exe"));
        test::TempDir dir;
        const std::wstring root = Wide(dir.path());
        const std::wstring input = PathOfUnits(root, script.letter, c.units);
        test::WriteWide(input, text);
        const size_t cut = input.find_last_of(L'\\') + 1;
        const std::wstring output = input.substr(0, cut) + L"_" + input.substr(cut);
        if (window) {
          const WindowRun run = RunWindowOn(WideOf(kUnwrap), input);
          EXPECT_EQ(run.box, c.converts ? "" : "File name too long.");
          EXPECT_EQ(run.status, c.converts ? 0 : 1);
        } else {
          // Relative to the folder it runs in.
          const CliRun run = RunCli(L"--quiet \"" + input.substr(root.size() + 1) + L"\"", root);
          EXPECT_EQ(run.status, c.converts ? 0 : 1) << run.error;
          EXPECT_EQ(run.error.ends_with(": File name too long.\r\n"), !c.converts) << run.error;
        }
        EXPECT_EQ(test::ReadWide(output) == converted, c.converts);
        EXPECT_TRUE(test::ReadWide(input) == text);
      }
    }
  }
}

TEST(CliOnWindows, WildcardsHelpAndSlashPaths) {
  test::TempDir dir;
  const std::wstring root = Wide(dir.path());
  const std::string text = test::Prose(2100), converted = test::ConvertOracle(text);
  std::filesystem::create_directory(std::filesystem::path(root + L"\\texts"));
  std::filesystem::create_directory(std::filesystem::path(root + L"\\texts\\folder.txt"));
  for (const char* name : {"a.txt", "b.txt", "Привет.txt", "c.md"}) {
    test::WriteWide(root + L"\\texts\\" + Wide(name), text);
  }
  // Matches in the pattern's folder, files only; a slash path is a path, not an option.
  CliRun run = RunCli(L"--quiet texts\\*.txt /?x", root);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "unwrap-cli: /?x: I/O error 123.\r\n");
  for (const char* name : {"_a.txt", "_b.txt", "_Привет.txt"}) {
    EXPECT_EQ(test::ReadWide(root + L"\\texts\\" + Wide(name)), converted) << name;
  }
  EXPECT_EQ(test::NamesIn(root + L"\\texts").size(), 8u);
  // A quoted pattern is taken as it is; one that matches nothing too.
  for (const wchar_t* pattern : {L"\"texts\\*.md\"", L"texts\\*.none"}) {
    run = RunCli(std::wstring(L"--quiet ") + pattern, root);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.error.find("*."), run.error.npos) << run.error;
  }
  // Rooted in the current drive, and with forward slashes (a path that starts with one is the
  // host's own under Wine, so the drive stays in front).
  std::string forward = dir.path() + "\\texts\\c.md";
  std::replace(forward.begin(), forward.end(), '\\', '/');
  for (const std::string& path : {dir.path().substr(2) + "\\texts\\c.md", forward}) {
    ::DeleteFileW((root + L"\\texts\\_c.md").c_str());
    run = RunCli(L"--quiet " + Wide(path), root);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(test::ReadWide(root + L"\\texts\\_c.md"), converted) << path;
  }
  // /? answers with the help, which names this system's ways of stopping a program.
  for (const wchar_t* help : {L"/?", L"--quiet /? missing.txt"}) {
    run = RunCli(help, root);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error, "");
    for (const char* part : {"  /?  ", "Ctrl-C, Ctrl-Break", "0xC000013A"}) {
      EXPECT_NE(run.output.find(part), run.output.npos) << part;
    }
    for (const char* part : {"SIG", "130"}) EXPECT_EQ(run.output.find(part), run.output.npos);
  }
  EXPECT_EQ(test::NamesIn(root + L"\\texts").size(), 9u);
}

// -o and -n on this system's files: a name in other case is the same file, the system itself
// refuses a name that is taken; the help fits 80 columns with its own lines.
TEST(CliOnWindows, OutputNamedByTheUserAndNoClobber) {
  test::TempDir dir;
  const std::wstring root = Wide(dir.path());
  const std::string text = test::Prose(2100), converted = test::ConvertOracle(text);
  test::WriteBytes(dir.path() + "\\a.txt", text);
  test::WriteBytes(dir.path() + "\\_a.txt", "earlier");
  CliRun run = RunCli(L"-o sub.txt a.txt", root);
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\sub.txt"), converted);
  run = RunCli(L"--output=- a.txt", root);
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(run.output, converted);
  for (const wchar_t* options : {L"-o a.txt", L"-o A.TXT", L"-o .\\a.txt", L"-n -o a.txt"}) {
    run = RunCli(std::wstring(options) + L" a.txt", root);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "unwrap-cli: a.txt: The output file would overwrite the input file.\r\n");
  }
  run = RunCli(L"-n a.txt", root);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "unwrap-cli: _a.txt: File exists.\r\n");
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_a.txt"), "earlier");
  run = RunCli(L"-n -o new.txt a.txt", root);
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\new.txt"), converted);
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\a.txt"), text);
  run = RunCli(L"-o out.txt a.txt *.txt", root);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.error,
            "unwrap-cli: --output takes one FILE, not several\r\n"
            "Try 'unwrap-cli --help' for more information.\r\n");
  run = RunCli(L"/? --x", root);
  EXPECT_EQ(run.status, 0);
  for (size_t at = 0; at < run.output.size();) {
    const size_t end = run.output.find("\r\n", at);
    ASSERT_NE(end, run.output.npos);
    EXPECT_LE(end - at, 79u) << run.output.substr(at, end - at);
    at = end + 2;
  }
  // Standard input into a file: refused where it is the input.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  for (const char* output : {"from-input.txt", "A.txt"}) {
    const std::string input = dir.path() + "\\a.txt";
    const HANDLE in = ::CreateFileA(input.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    CliStart cli(L"-o " + Wide(output), root, {in});
    EXPECT_TRUE(cli.ok());
    run = cli.Finish();
    ::CloseHandle(in);
    const bool into_input = std::string(output) == "A.txt";
    EXPECT_EQ(run.status, into_input ? 1 : 0) << output;
    EXPECT_EQ(run.error, into_input
                             ? "unwrap-cli: -: The output file would overwrite the input file.\r\n"
                             : "");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(test::ReadBytes(input), text);
  }
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\from-input.txt"), converted);
  run = RunCli(L"--x /?", root);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.error,
            "unwrap-cli: unrecognized option '--x'\r\n"
            "Try 'unwrap-cli --help' for more information.\r\n");
}

// Files whose names look like options, or like standard input, are still files when a wildcard
// matched them; the same names typed out stay options.
TEST(CliOnWindows, NamesAWildcardMatchedAreNeverOptions) {
  const std::string text = test::Prose(2100), converted = test::ConvertOracle(text);
  const std::vector<std::wstring> dashed = {L"--help", L"-q", L"-", L"-q.txt", L"--version.txt"};
  struct Case {
    const wchar_t* arguments;
    std::vector<std::wstring> converted;
  };
  for (const Case& c : {Case{L"*", {L"--help", L"-q", L"-", L"-q.txt", L"--version.txt", L"a.txt"}},
                        Case{L"*.txt", {L"-q.txt", L"--version.txt", L"a.txt"}},
                        Case{L"--quiet -- *.txt", {L"-q.txt", L"--version.txt", L"a.txt"}}}) {
    SCOPED_TRACE(ShownAnsi(c.arguments));
    test::TempDir dir;
    const std::wstring root = Wide(dir.path());
    for (const std::wstring& name : dashed) test::WriteWide(root + L"\\" + name, text);
    test::WriteWide(root + L"\\a.txt", text);
    const CliRun run = RunCli(c.arguments, root);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.error, "");
    for (const std::wstring& name : c.converted) {
      EXPECT_TRUE(test::ReadWide(root + L"\\_" + name) == converted) << ShownAnsi(name);
      EXPECT_TRUE(test::ReadWide(root + L"\\" + name) == text) << ShownAnsi(name);
    }
    EXPECT_EQ(test::NamesIn(root).size(), dashed.size() + 1 + c.converted.size());
  }
}

// A switch that a Windows user tries (/q is the root's q), a missing file and a folder name no
// file: each is said so, and nothing is made for it, not even at the root of the drive.
TEST(CliOnWindows, APathThatNamesNoFileGetsNoOutput) {
  test::TempDir dir;
  const std::wstring root = Wide(dir.path());
  const std::string text = test::Prose(2100);
  std::filesystem::create_directory(std::filesystem::path(root + L"\\folder"));
  test::WriteWide(root + L"\\a.txt", text);
  const std::wstring drive_q = root.substr(0, 2) + L"\\_q";
  ::DeleteFileW(drive_q.c_str());
  const CliRun run = RunCli(L"--quiet missing.txt folder /q a.txt", root);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error,
            "unwrap-cli: missing.txt: File not found.\r\n"
            "unwrap-cli: folder: File access denied.\r\n"
            "unwrap-cli: /q: File not found.\r\n");
  EXPECT_EQ(::GetFileAttributesW(drive_q.c_str()), INVALID_FILE_ATTRIBUTES);
  ::DeleteFileW(drive_q.c_str());
  EXPECT_EQ(test::ReadWide(root + L"\\_a.txt"), test::ConvertOracle(text));
  EXPECT_EQ(test::NamesIn(root).size(), 3u);
  EXPECT_EQ(test::NamesIn(root + L"\\folder").size(), 0u);
}

// -i replaces the file by its converted text under its own name, with its attributes, and with
// -k its times; a file of several names is left as it is, as is one that -o would write beside.
TEST(CliOnWindows, InPlaceReplacesTheFileWhole) {
  struct Case {
    const char* options;
    bool hard_linked;
    int status;
    const char* error;  // after "unwrap-cli: a.txt: "; empty: none
  };
  const Case cases[] = {
      {"-i", false, 0, ""},
      {"-i -k", false, 0, ""},
      {"-i", true, 1, "Has 2 hard links, which would keep the old text: left as it is."},
      {"-i -o b.txt", false, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    test::TempDir dir;
    const std::string file = dir.path() + "\\a.txt";
    const std::string text = test::Prose(5100);
    test::WriteBytes(file, text);
    ASSERT_TRUE(::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // A time long before the run, which only -k keeps.
    const HANDLE h = ::CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const FILETIME old = {0x2a69c000, 0x01d5c0a4};  // 2020
    ASSERT_TRUE(::SetFileTime(h, nullptr, nullptr, &old));
    ::CloseHandle(h);
    if (c.hard_linked) {
      ASSERT_TRUE(::CreateHardLinkA((dir.path() + "\\other.txt").c_str(), file.c_str(), nullptr));
    }
    const size_t names = test::NamesIn(Wide(dir.path())).size();
    const CliRun run = RunCli("--quiet " + std::string(c.options) + " a.txt", dir.path());
    EXPECT_EQ(run.status, c.status);
    if (c.status != 2) {
      EXPECT_EQ(run.error, c.status == 0 ? std::string()
                                         : "unwrap-cli: a.txt: " + std::string(c.error) + "\r\n");
    }
    const bool converted = c.status == 0;
    EXPECT_TRUE(test::ReadBytes(file) == (converted ? test::ConvertOracle(text) : text));
    EXPECT_EQ(test::NamesIn(Wide(dir.path())).size(), names);
    EXPECT_NE(::GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    const bool kept = !converted || std::string(c.options).find("-k") != std::string::npos;
    EXPECT_EQ(WrittenAt(file) == Ticks(old), kept);
  }
}

}  // namespace
}  // namespace unwrap
