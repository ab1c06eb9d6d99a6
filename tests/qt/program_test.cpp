// The built window program end to end: under a virtual X server, and with no display at all.
#include "tests/support/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "conversion/paragraphs.h"
#include "conversion/read_size.h"
#include "runtime/errors.h"
#include "runtime/paths.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/modes.h"
#include "tests/support/oracle.h"
#include "tests/support/text.h"

namespace unwrap::test {
namespace {

// Variables of the environment: NAME=value set, NAME alone unset.
using Environment = std::vector<std::string>;
const Environment kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
const Environment kOffscreen = {"WAYLAND_DISPLAY", "UNWRAP_TEST_WINDOW",
                                "QT_QPA_PLATFORM=offscreen"};
const Environment kMinimal = {"WAYLAND_DISPLAY", "UNWRAP_TEST_WINDOW", "QT_QPA_PLATFORM=minimal"};

std::string Said(const Environment& env) {
  std::string said;
  for (const std::string& v : env) said += (said.empty() ? "" : " ") + v;
  return said;
}

// Runs the program with `args` in `env`, in `folder` if one is given, killed after `limit_s`
// seconds (status 124 then).
ProgramRun RunUnwrap(const Environment& env, const std::vector<std::string>& args,
                     unsigned limit_s = 20, const std::string& folder = "") {
  std::vector<std::string> argv = {UNWRAP_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramOptions options;
  options.stdin_path = "/dev/null";
  options.environment = env;
  options.cwd = folder;
  options.timeout_seconds = limit_s;
  return RunProgram(argv, options);
}

// Runs the program in `mode` on a file of each permission in `env`: its output is open to nobody
// whom the input keeps out, from before its first byte, as unwrap-cli's is.
void ExpectOutputsOpenOnlyAsTheInput(const Environment& env, Mode mode) {
  for (const OutputModeCase& c : OutputModeCases()) {
    SCOPED_TRACE(testing::PrintToString(c));
    TempDir dir;
    WriteBytes(dir / "mail.txt", kText);
    ASSERT_EQ(::chmod((dir / "mail.txt").c_str(), c.input), 0);
    if (c.existing) {
      WriteBytes(dir / "_mail.txt", "what stood there before");
      ASSERT_EQ(::chmod((dir / "_mail.txt").c_str(), *c.existing), 0);
    }
    ProgramOptions options;
    options.stdin_path = "/dev/null";
    options.environment = env;
    options.umask = c.umask;
    const SeenWhileHeld seen = RunHeld(WithModeOption({UNWRAP_PROGRAM, dir / "mail.txt"}, mode),
                                       options, UNWRAP_HOLD, dir / "_mail.txt");
    ASSERT_TRUE(seen.held) << seen.run.err;
    EXPECT_EQ(seen.mode, c.expected) << std::oct << seen.mode;
    EXPECT_EQ(seen.size, 0);
    EXPECT_EQ(seen.run.status, 0) << seen.run.err;
    struct stat st;
    ASSERT_EQ(::stat((dir / "_mail.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(ReadBytes(dir / "mail.txt"), kText);
  }
}

// A name that sets the terminal's title, clears its screen and starts a line of its own.
const char kEvilName[] = "evil\x1b]0;owned\a\x1b[2J\nforged line";
const char kEvilShown[] = "evil\\033]0;owned\\007\\033[2J\\nforged line";

// Starts a virtual X server in `xvfb` on a display number of its own choosing, so parallel tests
// never meet, which it tells through a file in `scratch`. Returns the display (":N"), or "" when
// the server did not start. It never resets: a reset, each time the last client leaves, turns
// away a program that connects meanwhile, as "no display".
std::string StartXvfb(std::optional<Program>& xvfb, const TempDir& scratch) {
  ProgramOptions options;
  options.stdout_path = scratch / "display";
  options.timeout_seconds = 300;
  xvfb.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp",
                                        "-noreset", "-screen", "0", "800x600x24"},
               options);
  std::string said;
  for (int i = 0; i < 1000 && said.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Exists(scratch / "display")) said = ReadBytes(scratch / "display");
  }
  return said.find('\n') == std::string::npos ? "" : ":" + said.substr(0, said.find('\n'));
}

class UnderXvfb : public testing::Test {
 protected:
  void SetUp() override {
    display_ = StartXvfb(xvfb_, scratch_);
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }
  void TearDown() override { xvfb_.reset(); }
  Environment Env() const { return {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DISPLAY=" + display_}; }

  TempDir scratch_;
  std::optional<Program> xvfb_;
  std::string display_;
};

TEST_F(UnderXvfb, ConvertsTheArgumentAndEndsAboutASecondLater) {
  TempDir dir;
  WriteBytes(dir / "book.txt", kText);
  const ProgramRun o = RunUnwrap(Env(), {dir / "book.txt"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_GE(o.seconds, 0.9);
  EXPECT_LT(o.seconds, 15);
  EXPECT_EQ(ReadBytes(dir / "_book.txt"), ConvertOracle(kText));
  EXPECT_EQ(ReadBytes(dir / "book.txt"), kText);
}

TEST_F(UnderXvfb, ConvertsEveryArgumentInOrderAndEndsAboutASecondAfterTheLast) {
  TempDir dir;
  const std::string big = Prose(40 << 20);
  WriteBytes(dir / "a.txt", big);
  WriteBytes(dir / "b.txt", kText);
  const ProgramRun o = RunUnwrap(Env(), {"--", dir / "a.txt", dir / "missing.txt", dir / "b.txt"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBytes(dir / "_a.txt"), ConvertOracle(big));
  EXPECT_EQ(ReadBytes(dir / "_b.txt"), ConvertOracle(kText));
  EXPECT_FALSE(Exists(dir / "_missing.txt"));
  // b's output came after a's was complete, and the window a second after that.
  const auto a_done = std::filesystem::last_write_time(dir / "_a.txt");
  const auto b_done = std::filesystem::last_write_time(dir / "_b.txt");
  EXPECT_LE(a_done, b_done);
  EXPECT_GE(std::filesystem::file_time_type::clock::now() - b_done, std::chrono::milliseconds(900));
}

// The clipboard of the virtual display as a second program sees it: owned by xclip with `text`,
// or read back by it, as `target` (xclip's own choice where it is empty).
class XClipboard {
 public:
  XClipboard(const Environment& env, const TempDir& dir, std::string target = "")
      : env_(env), dir_(dir), target_(std::move(target)) {}
  void Own(const std::string& text) {
    WriteBytes(dir_ / "clipboard-in", text);
    ProgramOptions options;
    options.environment = env_;
    options.stdin_path = dir_ / "clipboard-in";
    options.timeout_seconds = 120;
    // In the foreground, it serves the selection until another program takes it.
    owner_.emplace(Xclip({"-quiet", "-selection", "clipboard"}), options);
  }
  // Owns `text`, and is true once a read gets it: xclip takes the selection once it has read
  // all of its input.
  bool OwnAndWait(const std::string& text) {
    Own(text);
    bool owned = false;
    for (int i = 0; i < 600 && !(owned = Read() == text); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return owned;
  }
  std::string Read() const {
    ProgramOptions options;
    options.environment = env_;
    options.stdin_path = "/dev/null";
    return RunProgram(Xclip({"-o", "-selection", "clipboard"}), options).out;
  }

 private:
  std::vector<std::string> Xclip(std::vector<std::string> args) const {
    args.insert(args.begin(), "/usr/bin/xclip");
    if (!target_.empty()) args.insert(args.end(), {"-t", target_});
    return args;
  }

  Environment env_;
  const TempDir& dir_;
  std::string target_;
  std::optional<Program> owner_;
};

// 10 MB of wrapped paragraphs, with split words in each mode's way.
std::string TenMegabytesOfProse() {
  std::string big;
  while (big.size() < (10u << 20)) {
    big += WrappedProse(100000, static_cast<unsigned>(big.size()), 60, "\n");
    big += "\nSplit-\nting won't\njoin\nhere.\n\n";
  }
  return big;
}

// Runs the xdotool command `args` on the display.
void XDoTool(const Environment& env, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramOptions options;
  options.environment = env;
  options.stdin_path = "/dev/null";
  const ProgramRun run = RunProgram(argv, options);
  EXPECT_EQ(run.status, 0) << run.err;
}

// The window program on the display, with the focus.
class FocusedWindow {
 public:
  explicit FocusedWindow(const Environment& env)
      : env_(env), program_({UNWRAP_PROGRAM}, [&] {
          ProgramOptions options;
          options.environment = env;
          options.stdin_path = "/dev/null";
          options.timeout_seconds = 120;
          return options;
        }()) {
    XDoTool(env_, {"search", "--sync", "--onlyvisible", "--name", "^unwrap\\.example\\.org$",
                   "windowfocus", "--sync"});
  }

  // Has `clipboard` own `text`, then chooses the menu's last item, the clipboard's, with the
  // keys (Up from the top reaches it). Returns the clipboard's text once it is `expected`, or
  // as it is a minute after the keys: 10 MB under a sanitizer on a busy machine takes a while.
  std::string UnwrapClipboard(XClipboard& clipboard, const std::string& text,
                              const std::string& expected) {
    EXPECT_TRUE(clipboard.OwnAndWait(text));
    XDoTool(env_, {"key", "--delay", "100", "Menu", "Up", "Return"});
    std::string now;
    for (int i = 0; i < 600 && (now = clipboard.Read()) != expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return now;
  }

 private:
  Environment env_;
  Program program_;
};

TEST_F(UnderXvfb, TheMenuKeyOpensTheMenuAndItUnwrapsTheClipboardThatAnotherProgramOwns) {
  TempDir dir;
  const std::string big = TenMegabytesOfProse();
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"Cyrillic",
       "Съешь же ещё этих мягких\nфранцузских булок, да выпей\nчаю.\n\nВторой абзац\nзаканчивается "
       "здесь.\n"},
      {"CJK and emoji", "春眠不覚暁 😀 a line\nthat goes on 😀\n\n- 一\n- 二\n"},
      {"10 MB", big},
  };
  const Environment env = Env();
  FocusedWindow window(env);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = JoinParagraphs(c.text, false);
    ASSERT_NE(expected, c.text);
    XClipboard clipboard(env, dir);
    const std::string now = window.UnwrapClipboard(clipboard, c.text, expected);
    EXPECT_TRUE(now == expected) << now.substr(0, 200);
  }
}

TEST_F(UnderXvfb, TheClipboardsBytesJoinAsUnwrapCliJoinsThemAndGoBackAsTheyCame) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not UTF-8",
       "caf\xe9 au\nlait, cr\xe8me\nbr\xfbl\xe9"
       "e\n\n\xff\xfe\xc3\n(\x80)\n"},
      {"NUL bytes", std::string("a\0b\nc\0\n\nd\ne\0", 11)},
      {"a lone CR", "one\rtwo\nthree\r\nfour\n\nfive\nsix\r"},
      {"a byte-order mark", std::string("\xff\xfe"
                                        "a\0\n\0b\0\n\0\n\0c\0",
                                        14)},
  };
  const Environment env = Env();
  FocusedWindow window(env);
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(target) + ", " + c.name);
      WriteBytes(dir / "in.txt", c.bytes);
      std::filesystem::remove(dir / "_in.txt");
      ASSERT_EQ(RunProgram({UNWRAP_CLI, "--quiet", "-p", dir / "in.txt"}).status, 0);
      const std::string expected = ReadBytes(dir / "_in.txt");
      ASSERT_NE(expected, c.bytes);
      XClipboard clipboard(env, dir, target);
      EXPECT_EQ(window.UnwrapClipboard(clipboard, c.bytes, expected), expected);
    }
  }
}

// The processes of the program with `variable` (NAME=value) in their environment that serve the
// clipboard's text from --clipboard.
int ClipboardServersWith(const std::string& variable) {
  // A process may end while it is looked at: a read of its files then fails (ESRCH), which a
  // stream would throw, and what was not read stays out.
  const auto read = [](const std::filesystem::path& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    ::close(fd);
    return bytes;
  };
  int servers = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string command = read(entry.path() / "cmdline");
    const std::string environment = read(entry.path() / "environ");
    if (command.starts_with(std::string(UNWRAP_PROGRAM) + '\0') &&
        command.find(std::string("\0--clipboard\0", 13)) != std::string::npos &&
        ('\0' + environment).find('\0' + variable + '\0') != std::string::npos) {
      ++servers;
    }
  }
  return servers;
}

// The servers with `variable` once they are `settled` in number, or after a minute: a server
// whose clipboard the next run or another program took ends a moment after.
int ClipboardServersSettlingAt(const std::string& variable, int settled) {
  int servers = ClipboardServersWith(variable);
  for (int i = 0; i < 600 && servers != settled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    servers = ClipboardServersWith(variable);
  }
  return servers;
}

// Texts for the clipboard, each over 1000 bytes so that the block rule changes it too.
struct ClipboardText {
  const char* name;
  std::string bytes;
};
std::vector<ClipboardText> ClipboardTexts() {
  // Beside a wrapped paragraph: short lines alone join nothing.
  const auto repeated = [](const std::string& piece) {
    std::string text;
    while (text.size() < 3000) text += piece;
    return test::AfterAWrappedParagraph(text);
  };
  return {
      {"Cyrillic", repeated("Съешь же ещё этих мягких\nфранцузских булок, да выпей\nчаю.\n\n"
                            "Пере-\nнос здесь.\n")},
      {"CJK and emoji", repeated("春眠不覚暁 😀 a line\nthat goes on 😀\n\n- 一\n- 二\n")},
      {"not UTF-8", repeated("caf\xe9 au\nlait, cr\xe8me\nbr\xfbl\xe9"
                             "e\n\n\xff\xfe\xc3\n(\x80)\n")},
      {"10 MB", TenMegabytesOfProse()},
  };
}

// The options of --clipboard in each mode, and unwrap-cli's for the same mode.
struct ClipboardMode {
  std::vector<std::string> window;
  std::vector<std::string> cli;
};
const ClipboardMode kClipboardModes[] = {
    {{"--clipboard"}, {"-p"}},
    {{"--clipboard", "--dehyphenate"}, {"--dehyphenate"}},
    {{"--every-line", "--clipboard"}, {}},
};

// What unwrap-cli makes of a file of `bytes` with `options`, in `dir`.
std::string JoinedByUnwrapCli(const TempDir& dir, const std::string& bytes,
                              const std::vector<std::string>& options) {
  WriteBytes(dir / "in.txt", bytes);
  std::filesystem::remove(dir / "_in.txt");
  std::vector<std::string> cli = {UNWRAP_CLI, "--quiet"};
  cli.insert(cli.end(), options.begin(), options.end());
  cli.push_back(dir / "in.txt");
  EXPECT_EQ(RunProgram(cli).status, 0);
  return ReadBytes(dir / "_in.txt");
}

// `unwrap --clipboard` joins the text that another program owns as unwrap-cli joins a file of
// it, in each mode, and a paste after the command has returned gets the joined text; the
// process that serves it ends when another program takes the clipboard.
TEST_F(UnderXvfb, TheClipboardOptionJoinsTheClipboardsTextAndItStaysAfterTheCommandReturns) {
  TempDir dir;
  const std::vector<ClipboardText> cases = ClipboardTexts();
  const Environment env = Env();
  for (const ClipboardMode& m : kClipboardModes) {
    for (const ClipboardText& c : cases) {
      SCOPED_TRACE(testing::PrintToString(m.window) + ", " + c.name);
      const std::string expected = JoinedByUnwrapCli(dir, c.bytes, m.cli);
      ASSERT_NE(expected, c.bytes);
      XClipboard clipboard(env, dir);
      ASSERT_TRUE(clipboard.OwnAndWait(c.bytes));
      const ProgramRun o = RunUnwrap(env, m.window, 120);
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out, "");
      const std::string now = clipboard.Read();
      EXPECT_TRUE(now == expected) << now.substr(0, 200);
    }
  }
  EXPECT_EQ(ClipboardServersSettlingAt("DISPLAY=" + display_, 1), 1);
  XClipboard other(env, dir);
  other.Own("another program's text");
  EXPECT_EQ(ClipboardServersSettlingAt("DISPLAY=" + display_, 0), 0);
  EXPECT_EQ(other.Read(), "another program's text");
}

// A WAYLAND_DISPLAY left over from another session, naming no compositor, leaves the command to
// the X11 clipboard.
TEST_F(UnderXvfb, TheClipboardOptionJoinsOnX11WhereWaylandDisplayNamesNoCompositor) {
  TempDir dir;
  const std::string text = "one\ntwo\n\nthree\nfour\n";
  const std::string expected = JoinedByUnwrapCli(dir, text, {"-p"});
  ASSERT_NE(expected, text);
  XClipboard clipboard(Env(), dir);
  ASSERT_TRUE(clipboard.OwnAndWait(text));
  const ProgramRun o = RunUnwrap(
      {"WAYLAND_DISPLAY=" + dir / "no-compositor", "QT_QPA_PLATFORM", "DISPLAY=" + display_},
      {"--clipboard"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(clipboard.Read(), expected);
  XClipboard other(Env(), dir);
  other.Own("another program's text");
}

// With nothing on the clipboard, or a picture alone, the error box says so and nothing changes.
TEST_F(UnderXvfb, TheClipboardOptionWithoutTextShowsTheBoxAndChangesNothing) {
  TempDir dir;
  const std::string picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR a picture's bytes", 31);
  XClipboard png(Env(), dir, "image/png");
  for (const bool with_picture : {false, true}) {
    SCOPED_TRACE(with_picture ? "a picture" : "nothing");
    if (with_picture) {
      ASSERT_TRUE(png.OwnAndWait(picture));
    }
    ProgramOptions options;
    options.environment = Env();
    options.stdin_path = "/dev/null";
    options.timeout_seconds = 120;
    Program unwrap({UNWRAP_PROGRAM, "--clipboard"}, options);
    // The box bears the program's title; OK closes it.
    XDoTool(Env(),
            {"search", "--sync", "--onlyvisible", "--name", "^unwrap$", "windowfocus", "--sync"});
    XDoTool(Env(), {"key", "Return"});
    const ProgramRun o = unwrap.Wait();
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.out, "");
    // xclip hands its bytes for any type asked for, which Qt, reading the types that the owner
    // names, takes for no text.
    EXPECT_EQ(png.Read(), with_picture ? picture : "");
  }
  EXPECT_EQ(ClipboardServersWith("DISPLAY=" + display_), 0);
}

// A Wayland compositor of the test's own. sway on its headless backend offers data-control;
// weston on an X server of its own (Xvfb) has a seat, its keyboard that X server's, and no
// data-control, and with XWayland the program takes Qt's platform for X11 there, as a desktop
// that names no Qt platform has it; weston headless has no seat at all.
class Compositor {
 public:
  enum Kind { kSway, kWeston, kWestonXWayland, kWestonHeadless };

  explicit Compositor(Kind kind) : kind_(kind) {
    ProgramOptions options;
    options.stdin_path = "/dev/null";
    options.stdout_path = dir_ / "log";
    options.stderr_into_stdout = true;
    options.timeout_seconds = 300;
    if (kind == kSway) {
      StartSway(options);
    } else {
      StartWeston(options);
    }
  }
  Environment Env() const {
    if (kind_ == kWestonXWayland) {
      return {"WAYLAND_DISPLAY=" + socket_, "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
              "XDG_RUNTIME_DIR=" + runtime_.path(), "DISPLAY=" + xwayland_};
    }
    return {"WAYLAND_DISPLAY=" + socket_, "QT_QPA_PLATFORM=wayland",
            "XDG_RUNTIME_DIR=" + runtime_.path(), "DISPLAY"};
  }
  std::string Socket() const { return socket_; }
  // Presses Return where the focus is, as a user's keyboard does.
  // Closes the focused window, the box, as its user would.
  void CloseTheBox() const {
    ProgramOptions options;
    options.stdin_path = "/dev/null";
    if (kind_ == kSway) {
      // Through sway's own command socket: a key from a virtual keyboard, which the seat gains
      // only with it, may come before the box has taken that keyboard, and is then lost.
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(dir_.path(), ignored)) {
        const std::string name = entry.path().filename();
        if (name.starts_with("sway-ipc.") && entry.is_socket()) {
          RunProgram({"/usr/bin/swaymsg", "-s", entry.path(), "kill"}, options);
        }
      }
    } else {
      options.environment = {"WAYLAND_DISPLAY", "DISPLAY=" + x_display_};
      RunProgram({"/usr/bin/xdotool", "key", "Return"}, options);
    }
  }

 private:
  void StartSway(ProgramOptions options) {
    // sway refuses to run as root; nobody may run it, with a runtime folder of its own.
    WriteBytes(dir_ / "sway.conf", "output HEADLESS-1 resolution 800x600\n");
    std::vector<std::string> argv = {"/usr/bin/sway", "-c", dir_ / "sway.conf"};
    if (::geteuid() == 0) {
      argv.insert(argv.begin(),
                  {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
      EXPECT_EQ(::chown(dir_.path().c_str(), 65534, 65534), 0);
    }
    options.environment = {"WLR_BACKENDS=headless",
                           "WLR_LIBINPUT_NO_DEVICES=1",
                           "WLR_RENDERER=pixman",
                           "XDG_RUNTIME_DIR=" + dir_.path(),
                           "HOME=" + dir_.path(),
                           "WAYLAND_DISPLAY",
                           "DISPLAY"};
    compositor_.emplace(argv, options);
    for (int i = 0; i < 1000 && socket_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(dir_.path(), ignored)) {
        const std::string name = entry.path().filename();
        if (name.starts_with("wayland-") && entry.is_socket()) socket_ = entry.path();
      }
    }
    ASSERT_FALSE(socket_.empty()) << "sway did not start: " << ReadBytes(dir_ / "log");
  }

  void StartWeston(ProgramOptions options) {
    std::vector<std::string> argv = {"/usr/bin/weston", "--socket=wl", "--idle-time=0",
                                     "--log=" + std::string(dir_ / "weston.log")};
    options.environment = {"XDG_RUNTIME_DIR=" + dir_.path(), "WAYLAND_DISPLAY"};
    if (kind_ == kWestonHeadless) {
      argv.push_back("--backend=headless-backend.so");
      options.environment.push_back("DISPLAY");
    } else {
      x_display_ = StartXvfb(xvfb_, dir_);
      ASSERT_FALSE(x_display_.empty()) << "Xvfb did not start";
      argv.insert(argv.end(), {"--backend=x11-backend.so", "--width=800", "--height=600"});
      if (kind_ == kWestonXWayland) argv.push_back("--xwayland");
      options.environment.push_back("DISPLAY=" + x_display_);
    }
    compositor_.emplace(argv, options);
    const std::string ready = kind_ == kWestonXWayland   ? "xserver listening on display :"
                              : kind_ == kWestonHeadless ? "Loading module"
                                                         : "launching";
    std::string log;
    for (int i = 0; i < 1000 && log.find(ready) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (Exists(dir_ / "weston.log")) log = ReadBytes(dir_ / "weston.log");
    }
    ASSERT_NE(log.find(ready), std::string::npos) << "weston did not start: " << log;
    if (kind_ == kWestonXWayland) {
      const size_t number = log.find(ready) + ready.size();
      xwayland_ = ":" + log.substr(number, log.find_first_not_of("0123456789", number) - number);
    }
    socket_ = dir_ / "wl";
    for (int i = 0; i < 1000 && !Exists(socket_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // weston-desktop-shell takes a moment to draw its panel before a window is given the focus.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  Kind kind_;
  TempDir dir_;
  TempDir runtime_;
  std::optional<Program> xvfb_;
  std::optional<Program> compositor_;
  std::string x_display_;
  std::string xwayland_;
  std::string socket_;
};

// The compositor's clipboard as wl-clipboard sees it: owned by wl-copy with bytes as a type, or
// read back by wl-paste.
class WlClipboard {
 public:
  WlClipboard(const Compositor& compositor, const TempDir& dir)
      : env_(compositor.Env()), dir_(dir) {}
  // Owns `bytes` as `type`, and is true once a paste gets them.
  bool OwnAndWait(const std::string& bytes, const std::string& type = "text/plain;charset=utf-8") {
    WriteBytes(dir_ / "wl-copy-in", bytes);
    ProgramOptions options;
    options.environment = env_;
    options.stdin_path = dir_ / "wl-copy-in";
    options.timeout_seconds = 300;
    owner_.emplace(std::vector<std::string>{"/usr/bin/wl-copy", "--foreground", "--type", type},
                   options);
    bool owned = false;
    for (int i = 0; i < 600 && !(owned = Read(type) == bytes); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return owned;
  }
  // Gives up after `limit_s` seconds (nothing read then).
  std::string Read(const std::string& type = "text/plain;charset=utf-8",
                   unsigned limit_s = 60) const {
    ProgramOptions options;
    options.environment = env_;
    options.stdin_path = "/dev/null";
    options.timeout_seconds = limit_s;
    return RunProgram({"/usr/bin/wl-paste", "--no-newline", "--type", type}, options).out;
  }

 private:
  Environment env_;
  const TempDir& dir_;
  std::optional<Program> owner_;
};

// Runs `unwrap --clipboard` where the clipboard holds no text, and presses Return until the error
// box has come and gone: a press before the box has the focus reaches nobody.
ProgramRun RunUntilTheBoxIsClosed(const Compositor& compositor) {
  ProgramOptions options;
  options.environment = compositor.Env();
  options.stdin_path = "/dev/null";
  options.timeout_seconds = 120;
  Program unwrap({UNWRAP_PROGRAM, "--clipboard"}, options);
  for (int i = 0; i < 300; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    compositor.CloseTheBox();
    siginfo_t ended = {};
    if (::waitid(P_PID, static_cast<id_t>(unwrap.pid()), &ended, WEXITED | WNOHANG | WNOWAIT) ==
            0 &&
        ended.si_pid != 0) {
      break;
    }
  }
  return unwrap.Wait();
}

// On Wayland `unwrap --clipboard` joins another program's text as unwrap-cli joins a file of
// it, and a paste after it has returned gets the joined text, until another program takes the
// clipboard: through data-control where the compositor offers it (sway), through a window that
// has the focus for a moment where it does not (weston), also where Qt runs on XWayland, whose
// clipboard weston fills with any selection as text, a picture's too. With nothing on the
// clipboard, or a picture alone, the error box comes, the command ends with 1, and the clipboard
// stays as it was.
TEST(Wayland, TheClipboardOptionJoinsTheClipboardsTextAndItStaysAfterTheCommandReturns) {
  TempDir dir;
  const std::vector<ClipboardText> cases = ClipboardTexts();
  const std::string picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR a picture's bytes", 31);
  const std::pair<Compositor::Kind, const char*> compositors[] = {
      {Compositor::kSway, "sway"},
      {Compositor::kWeston, "weston"},
      {Compositor::kWestonXWayland, "weston, Qt on XWayland"},
  };
  for (const auto& [kind, name] : compositors) {
    SCOPED_TRACE(name);
    const Compositor compositor(kind);
    const std::string served = "WAYLAND_DISPLAY=" + compositor.Socket();
    for (const bool with_picture : {false, true}) {
      SCOPED_TRACE(with_picture ? "a picture" : "nothing");
      WlClipboard png(compositor, dir);
      if (with_picture) {
        ASSERT_TRUE(png.OwnAndWait(picture, "image/png"));
      }
      const ProgramRun o = RunUntilTheBoxIsClosed(compositor);
      EXPECT_EQ(o.status, 1) << o.err;
      EXPECT_EQ(o.out, "");
      if (with_picture) {
        EXPECT_EQ(png.Read("image/png"), picture);
      }
      EXPECT_EQ(ClipboardServersWith(served), 0);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
      // Each text in one of the modes, in turn.
      const ClipboardMode& m = kClipboardModes[i % std::size(kClipboardModes)];
      SCOPED_TRACE(testing::PrintToString(m.window) + ", " + cases[i].name);
      const std::string expected = JoinedByUnwrapCli(dir, cases[i].bytes, m.cli);
      ASSERT_NE(expected, cases[i].bytes);
      WlClipboard clipboard(compositor, dir);
      ASSERT_TRUE(clipboard.OwnAndWait(cases[i].bytes));
      const ProgramRun o = RunUnwrap(compositor.Env(), m.window, 120);
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out, "");
      const std::string now = clipboard.Read();
      EXPECT_TRUE(now == expected) << now.substr(0, 200);
    }
    EXPECT_EQ(ClipboardServersSettlingAt(served, 1), 1);
    WlClipboard other(compositor, dir);
    EXPECT_TRUE(other.OwnAndWait("another program's text"));
    EXPECT_EQ(ClipboardServersSettlingAt(served, 0), 0);
  }
}

// A program that asks for the served text and then stops reading it (here a wl-paste whose own
// output, a terminal that nobody reads, is full) holds up no other paste, in either way.
TEST(Wayland, AReaderThatStopsReadingHoldsUpNoOtherPaste) {
  TempDir dir;
  const std::string big = TenMegabytesOfProse();
  const std::string expected = JoinedByUnwrapCli(dir, big, {"-p"});
  for (const Compositor::Kind kind : {Compositor::kSway, Compositor::kWeston}) {
    SCOPED_TRACE(kind == Compositor::kSway ? "sway" : "weston");
    const Compositor compositor(kind);
    WlClipboard clipboard(compositor, dir);
    ASSERT_TRUE(clipboard.OwnAndWait(big));
    const ProgramRun o = RunUnwrap(compositor.Env(), {"--clipboard"}, 120);
    ASSERT_EQ(o.status, 0) << o.err;
    ProgramOptions stuck;
    stuck.environment = compositor.Env();
    stuck.on_terminal = true;
    stuck.timeout_seconds = 120;
    const Program reader({"/usr/bin/wl-paste", "--no-newline"}, stuck);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string now = clipboard.Read("text/plain;charset=utf-8", 20);
    EXPECT_TRUE(now == expected) << now.size() << " bytes of " << expected.size();
  }
}

// weston's headless backend has no seat, so no program has a clipboard there: the command says
// so, with no box that no key could close.
TEST(Wayland, TheClipboardOptionWhereNoSeatIsSaysSoAndExitsWithOne) {
  const Compositor compositor(Compositor::kWestonHeadless);
  const ProgramRun o = RunUnwrap(compositor.Env(), {"--clipboard"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("unwrap: the desktop has no seat, so no clipboard to unwrap\n"),
            std::string::npos)
      << o.err;
}

TEST_F(UnderXvfb, AnOutputIsOpenToNobodyWhomTheInputKeepsOut) {
  ExpectOutputsOpenOnlyAsTheInput(Env(), Mode::kJoinEveryLine);
}

// Mistyped options, each with the usage error that it makes in GNU's words.
struct Mistyped {
  std::vector<std::string> args;
  std::string error;
};
const Mistyped kMistyped[] = {
    {{"--paragrpahs", "a.txt"}, "unrecognized option '--paragrpahs'"},
    {{"--paragraphss", "a.txt"}, "unrecognized option '--paragraphss'"},
    {{"--bogus", "a.txt"}, "unrecognized option '--bogus'"},
    {{"a.txt", "--bogus"}, "unrecognized option '--bogus'"},
    {{"-x", "a.txt"}, "invalid option -- 'x'"},
    {{"-px", "a.txt"}, "invalid option -- 'x'"},
    {{"--paragraphs=yes", "a.txt"}, "option '--paragraphs' doesn't allow an argument"},
    {{"--one-window", "a.txt"}, "unrecognized option '--one-window'"},
    {{"---", "a.txt"}, "unrecognized option '---'"},
    {{"--clipboard", "a.txt"}, "option '--clipboard' takes no FILE: 'a.txt'"},
    {{"--every-line", "-p", "a.txt"}, "option '--every-line' cannot go with '-p'"},
    {{"--dehyphenate", "--every", "--clipboard"},
     "option '--every' cannot go with '--dehyphenate'"},
};

// With a display the error box says it, and the window never opens.
TEST_F(UnderXvfb, AMistypedOptionShowsTheBoxAndConvertsNothing) {
  for (const Mistyped& c : kMistyped) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir dir;
    WriteBytes(dir / "a.txt", kText);
    std::vector<std::string> argv = {UNWRAP_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProgramOptions options;
    options.environment = Env();
    options.stdin_path = "/dev/null";
    options.cwd = dir.path();
    options.timeout_seconds = 60;
    Program unwrap(argv, options);
    // The box bears the program's title; OK closes it.
    XDoTool(Env(),
            {"search", "--sync", "--onlyvisible", "--name", "^unwrap$", "windowfocus", "--sync"});
    XDoTool(Env(), {"key", "Return"});
    const ProgramRun o = unwrap.Wait();
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.err.find("option"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(Exists(dir / "_a.txt"));
  }
}

TEST_F(UnderXvfb, WithoutAnArgumentTheWindowStaysOpen) {
  EXPECT_EQ(RunUnwrap(Env(), {}, 2).status, 124);
}

TEST(NoDisplay, ConvertsLikeTheCommandLineAndExitsAtOnce) {
  TempDir dir;
  WriteBytes(dir / "book.txt", kText);
  WriteBytes(dir / "full.txt", kText);
  std::filesystem::create_symlink("/dev/full", dir / "_full.txt");
  WriteBytes(dir / kEvilName, kText);
  std::filesystem::create_symlink("/dev/full", dir / ("_" + std::string(kEvilName)));
  struct Case {
    Environment env;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {kNoDisplay, {dir / "book.txt"}, 0, ""},
      {kNoDisplay, {dir / "missing.txt"}, 0, ""},
      {kNoDisplay, {dir.path()}, 0, ""},
      {kNoDisplay, {dir / "full.txt"}, 1, "unwrap: " + (dir / "full.txt") + ": Disk full.\n"},
      // An output that cannot be made is named, not its input.
      {kNoDisplay, {"/proc/version"}, 1, "unwrap: /proc/_version: Invalid filename.\n"},
      // A display that names no server is no display either, nor a platform that shows nothing.
      {{"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DISPLAY=:4711"}, {dir / "book.txt"}, 0, ""},
      // Nor a session without a runtime folder (cron, su), where no Wayland display can be.
      {{"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DISPLAY", "XDG_RUNTIME_DIR"},
       {dir / "book.txt"},
       0,
       ""},
      {kOffscreen, {dir / "full.txt"}, 1, "unwrap: " + (dir / "full.txt") + ": Disk full.\n"},
      {kMinimal, {dir / "full.txt"}, 1, "unwrap: " + (dir / "full.txt") + ": Disk full.\n"},
      // A name cannot forge a line or drive the terminal.
      {kNoDisplay, {dir / kEvilName}, 1, "unwrap: " + (dir / kEvilShown) + ": Disk full.\n"},
      // Every file, one after the other: a failure is said and the rest still convert.
      {kNoDisplay,
       {dir / "full.txt", dir / "missing.txt", dir.path(), dir / "book.txt", dir / kEvilName},
       1,
       "unwrap: " + (dir / "full.txt") + ": Disk full.\nunwrap: " + (dir / kEvilShown) +
           ": Disk full.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Said(c.env) + " " + testing::PrintToString(c.args));
    std::filesystem::remove(dir / "_book.txt");
    const ProgramRun o = RunUnwrap(c.env, c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
  }
  EXPECT_EQ(ReadBytes(dir / "_book.txt"), ConvertOracle(kText));
  EXPECT_FALSE(Exists(dir / "_missing.txt"));
  EXPECT_EQ(ReadBytes(dir / "full.txt"), kText);
}

TEST(NoDisplay, AnOutputIsOpenToNobodyWhomTheInputKeepsOut) {
  for (const Mode mode : kModes) {
    SCOPED_TRACE(ModeTestName(mode));
    ExpectOutputsOpenOnlyAsTheInput(kNoDisplay, mode);
  }
}

// A file-size limit is a full disk wherever it falls, also exactly where a write ends, and the
// next file still converts.
TEST(NoDisplay, AFileSizeLimitIsADiskFullWhereverItFalls) {
  // Lines without a CR join to as many bytes: each read writes a read's worth.
  std::string text;
  while (text.size() < 2 * kReadSize) text += std::string(49, 'x') + "\n";
  text.resize(2 * kReadSize);
  for (const uint64_t limit : {kReadSize + kReadSize / 2, kReadSize}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    WriteBytes(dir / "a.txt", text);
    WriteBytes(dir / "b.txt", "short");
    ProgramOptions options;
    options.stdin_path = "/dev/null";
    options.environment = kNoDisplay;
    options.largest_file = limit;
    const ProgramRun o = RunProgram({UNWRAP_PROGRAM, dir / "a.txt", dir / "b.txt"}, options);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "unwrap: " + (dir / "a.txt") + ": Disk full.\n");
    EXPECT_EQ(ReadBytes(dir / "_a.txt"), ConvertOracle(text).substr(0, limit));
    EXPECT_EQ(ReadBytes(dir / "_b.txt"), "short");
    EXPECT_EQ(ReadBytes(dir / "a.txt"), text);
  }
}

// The window's modes write what unwrap-cli's write, byte for byte, with a display and without.
TEST(NoDisplay, TheModesWriteWhatUnwrapCliWrites) {
  TempDir dir;
  const std::string text =
      WrappedProse(300000, 3) + "\r\nA con-\r\nversation\r\n\r\n- an item\r\n    indented\r\n";
  struct Case {
    std::vector<std::string> window;
    std::vector<std::string> cli;
  } cases[] = {
      {{}, {}},
      {{"--paragraphs"}, {"-p"}},
      {{"-p"}, {"-p"}},
      {{"--para"}, {"-p"}},
      {{"--d"}, {"--dehyphenate"}},
      {{"--dehyphenate", "-p"}, {"--dehyphenate"}},
      {{"--dehyphenate"}, {"--dehyphenate"}},
      {{"--paragraphs", "--dehyphenate"}, {"-p", "--dehyphenate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.window));
    WriteBytes(dir / "w.txt", text);
    WriteBytes(dir / "c.txt", text);
    std::vector<std::string> window = c.window;
    window.push_back(dir / "w.txt");
    EXPECT_EQ(RunUnwrap(kNoDisplay, window).status, 0);
    std::vector<std::string> cli = {UNWRAP_CLI, "--quiet"};
    cli.insert(cli.end(), c.cli.begin(), c.cli.end());
    cli.push_back(dir / "c.txt");
    EXPECT_EQ(RunProgram(cli).status, 0);
    EXPECT_TRUE(ReadBytes(dir / "_w.txt") == ReadBytes(dir / "_c.txt"));
  }
  EXPECT_NE(ReadBytes(dir / "_w.txt"), ConvertOracle(text));
}

// The faults of a run that starts, met without a display: each is said on standard error.
class NoDisplayFaults : public testing::TestWithParam<InMode<FaultCase>> {};

TEST_P(NoDisplayFaults, SaysWhyAndExitsWithOne) {
  const auto& [c, mode] = GetParam();
  PreparedFault fault(c);
  if (!fault.skip().empty()) GTEST_SKIP() << fault.skip();
  if (!Exists(fault.input()) || std::filesystem::is_directory(fault.input())) {
    GTEST_SKIP() << "names no file: the program converts nothing and exits with 0";
  }
  if (c.needs.few_descriptors) {
    GTEST_SKIP() << "without a spare descriptor the program's libraries cannot even be loaded; "
                    "the run's own failure is met in-process and by unwrap-cli";
  }
  ProgramOptions options = ProgramOptionsFor(c.needs);
  options.without_display = true;
  const ProgramRun run = RunProgram(WithModeOption({UNWRAP_PROGRAM, fault.input()}, mode), options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "unwrap: " + c.Named(fault.input()) + ": " + MessageText(IoMessage(c.code)) + "\n");
  fault.ExpectUnharmed();
}

INSTANTIATE_TEST_SUITE_P(Real, NoDisplayFaults, InEveryMode(FaultCases()), InModeName<FaultCase>);

// A path that cannot be looked at is no missing file: it is the program's error.
class NoDisplayUnreachable : public testing::TestWithParam<InMode<UnreachableCase>> {};

TEST_P(NoDisplayUnreachable, SaysWhyAndExitsWithOne) {
  const auto& [c, mode] = GetParam();
  TempDir dir;
  const Fault fault = c.make(dir);
  ProgramOptions options;
  options.without_display = true;
  options.without_file_mode_bypass = c.needs.without_file_mode_bypass;
  const ProgramRun run = RunProgram(WithModeOption({UNWRAP_PROGRAM, fault.input}, mode), options);
  if (fault.undo) fault.undo();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "unwrap: " + fault.input + ": " + MessageText(IoMessage(c.code)) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Real, NoDisplayUnreachable, InEveryMode(UnreachableCases()),
                         InModeName<UnreachableCase>);

// Without a display GNU's words go to standard error, with the hint, and nothing converts.
TEST(NoDisplay, AMistypedOptionIsAUsageErrorAndNothingConverts) {
  for (const Environment& env : {kNoDisplay, kOffscreen}) {
    for (const Mistyped& c : kMistyped) {
      SCOPED_TRACE(Said(env) + " " + testing::PrintToString(c.args));
      TempDir dir;
      WriteBytes(dir / "a.txt", kText);
      const ProgramRun o = RunUnwrap(env, c.args, 20, dir.path());
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(o.err, "unwrap: " + c.error + "\nTry 'unwrap --help' for more information.\n");
      EXPECT_FALSE(Exists(dir / "_a.txt"));
    }
  }
  // What stays a file: one after --, "-" alone, a name without a dash.
  TempDir dir;
  for (const char* name : {"--bogus", "-", "a.txt"}) WriteBytes(dir / name, kText);
  const ProgramRun o = RunUnwrap(kNoDisplay, {"-p", "--", "--bogus", "-", "a.txt"}, 20, dir.path());
  EXPECT_EQ(o.status, 0) << o.err;
  for (const char* name : {"--bogus", "-", "a.txt"}) {
    EXPECT_EQ(ReadBytes(dir / ("_" + std::string(name))), JoinParagraphs(kText, false)) << name;
  }
}

TEST(NoDisplay, WithoutAnArgumentItSaysSoAndExits) {
  for (const Environment& env : {kNoDisplay, kOffscreen, kMinimal}) {
    SCOPED_TRACE(Said(env));
    const ProgramRun o = RunUnwrap(env, {});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("display"), std::string::npos) << o.err;
  }
}

TEST(NoDisplay, TheClipboardOptionSaysThatThereIsNoClipboardAndExitsWithOne) {
  for (const Environment& env : {kNoDisplay, kOffscreen, kMinimal}) {
    SCOPED_TRACE(Said(env));
    const ProgramRun o = RunUnwrap(env, {"--clipboard"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("unwrap: no display, so no clipboard to unwrap\n"), std::string::npos)
        << o.err;
  }
}

TEST(NoDisplay, HelpAndVersionAnswerAndAMarkerMakesThemPaths) {
  TempDir dir;
  WriteBytes(dir / "--help", kText);
  struct Case {
    std::vector<std::string> args;
    std::string out_starts;
  } cases[] = {
      {{"--help"}, "Usage: unwrap [OPTION]... [FILE]...\n"},
      {{"--version"}, "unwrap "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Answered in the folder that holds a file of that name, and even with a display.
    const ProgramRun o = RunUnwrap(kOffscreen, c.args, 20, dir.path());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.substr(0, c.out_starts.size()), c.out_starts);
    EXPECT_EQ(o.err, "");
    // Every line fits a terminal of 80 columns, counted in characters, not UTF-8 bytes.
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) {
      const auto columns =
          std::count_if(line.begin(), line.end(), [](char b) { return (b & 0xC0) != 0x80; });
      EXPECT_LT(columns, 80) << line;
    }
  }
  EXPECT_FALSE(Exists(dir / "_--help"));
  const ProgramRun o = RunUnwrap(kNoDisplay, {"--", "--help"}, 20, dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(ReadBytes(dir / "_--help"), ConvertOracle(kText));
}

TEST(Install, PutsTheLauncherAndTheIconInPlace) {
  TempDir prefix;
  ASSERT_EQ(
      RunProgram({UNWRAP_CMAKE, "--install", UNWRAP_BUILD_DIR, "--prefix", prefix.path()}).status,
      0);
  EXPECT_TRUE(Exists(prefix / "bin/unwrap"));
  EXPECT_TRUE(Exists(prefix / "share/icons/hicolor/scalable/apps/unwrap.svg"));
  EXPECT_TRUE(Exists(prefix / "share/icons/hicolor/48x48/apps/unwrap.png"));
  const std::string desktop = ReadBytes(prefix / "share/applications/unwrap.desktop");
  // Several files chosen in the file manager reach one window, which converts them all.
  EXPECT_NE(desktop.find("\nExec=unwrap %F\n"), std::string::npos);
  // It claims no file type, so that it never becomes the opener of text files.
  EXPECT_EQ(desktop.find("\nMimeType="), std::string::npos);
  EXPECT_NE(desktop.find("\nExec=unwrap --paragraphs %F\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nIcon=unwrap\n"), std::string::npos);
  // The launcher's action joins the clipboard, with no window.
  EXPECT_NE(desktop.find("\nActions=paragraphs;clipboard;\n"), std::string::npos);
  EXPECT_NE(desktop.find("\n[Desktop Action clipboard]\nName=Unwrap clipboard text\n"),
            std::string::npos);
  EXPECT_NE(desktop.find("\nExec=unwrap --clipboard\n"), std::string::npos);
}

}  // namespace
}  // namespace unwrap::test
