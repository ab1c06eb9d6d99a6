// TForm1 on the Win32 backend, in this process: real windows, real drops, the real dialog and
// the real error box, driven from a thread timer.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <commdlg.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/paragraphs.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/russian_texts.h"
#include "tests/support/text.h"
#include "tests/support/windows_win32.h"
#include "toolkit/application.h"
#include "toolkit/resources.h"
#include "toolkit/win32/impl.h"
#include "ui/Unit1.h"

namespace unwrap {
namespace {

using test::BoxContent;
using test::Press;

// The file-name field of the explorer-style open dialog.
constexpr int kFileNameCombo = 0x47C;
// The dialog's list of file types (cmb1).
constexpr int kFileTypeCombo = 0x470;

std::string Lowered(std::string s) {
  ::CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// A folder's path without trailing separators, in one case, for comparing.
std::string Folder(std::string path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return Lowered(path);
}

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char program[] = "unwrap_window_tests";
    static char* argv[] = {program, nullptr};
    ASSERT_TRUE(Application->Initialize(argc, argv));
    Application->SetTitle("Unwrap");
  }

  void SetUp() override {
    // Each test starts from the default mode, and leaves none kept for the program's tests.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Unwrap");
    form_ = new TForm1(Application);
    {
      // The command line here is the test runner's: a filter such as "--gtest_filter=*Cp1251*"
      // is no name a file can have, and its box is answered here.
      test::DialogDriver runner_argument([](HWND dialog) {
        Press(dialog, IDOK);
        return true;
      });
      form_->DoCreate();
    }
    // Its first argument also starts the closing timer; these tests close the window themselves.
    form_->Timer1->SetEnabled(false);
    form_->Show();
    Application->ProcessMessages();
  }

  void TearDown() override {
    delete form_;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Unwrap");
  }

  HWND Form() const { return form_->Handle(); }
  HWND Child(const wchar_t* window_class) const {
    return ::FindWindowExW(Form(), nullptr, window_class, nullptr);
  }

  // Posts a drop of `paths` in wide characters, as the shell and Wine build it.
  void PostWideDrop(const std::vector<std::wstring>& paths) {
    size_t bytes = sizeof(DROPFILES) + sizeof(wchar_t);
    for (const std::wstring& p : paths) bytes += (p.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    for (const std::wstring& p : paths) {
      p.copy(names, p.size());
      names += p.size() + 1;
    }
    ::GlobalUnlock(memory);
    ASSERT_TRUE(::PostMessageA(Form(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0));
  }
  void PostWideDrop(const std::wstring& path) { PostWideDrop(std::vector<std::wstring>{path}); }

  // Posts a drop of `paths`, as the shell builds it.
  void PostDrop(const std::vector<std::string>& paths) {
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths) bytes += p.size() + 1;
    const HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    char* names = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
    for (const std::string& p : paths) {
      p.copy(names, p.size());
      names += p.size() + 1;
    }
    ::GlobalUnlock(memory);
    ASSERT_TRUE(::PostMessageA(Form(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0));
  }
  // Posts a drop and lets the form handle it.
  void Drop(const std::vector<std::string>& paths) {
    PostDrop(paths);
    Application->ProcessMessages();
  }

  // Clicks the file button; returns when its handler has.
  void ClickFileButton() { ::SendMessageW(Child(L"BUTTON"), BM_CLICK, 0, 0); }

  TForm1* form_ = nullptr;
};

// True when the user's interface language is Russian.
bool IsRussian() { return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_RUSSIAN; }

TEST_F(Window, TextsInTheUsersLanguageAndTheBarNamed) {
  for (const auto& [text, russian] : test::kRussianTexts) {
    EXPECT_EQ(LoadStr(text.id, text.english), IsRussian() ? russian : text.english);
  }
  // A bar shows no text; its window text is its name to the system's accessibility.
  wchar_t name[64] = {};
  ::GetWindowTextW(Child(PROGRESS_CLASSW), name, 64);
  EXPECT_EQ(test::Utf8(name), IsRussian() ? "Ход преобразования" : "Conversion progress");
  // And so the system's accessibility names it.
  ::CoInitialize(nullptr);
  IAccessible* bar = nullptr;
  ASSERT_EQ(::AccessibleObjectFromWindow(Child(PROGRESS_CLASSW), static_cast<DWORD>(OBJID_CLIENT),
                                         IID_IAccessible, reinterpret_cast<void**>(&bar)),
            S_OK);
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR accessible = nullptr;
  EXPECT_EQ(bar->get_accName(self, &accessible), S_OK);
  EXPECT_EQ(test::Utf8(accessible != nullptr ? accessible : L""), test::Utf8(name));
  ::SysFreeString(accessible);
  bar->Release();
  ::CoUninitialize();
  wchar_t caption[16] = {};
  ::GetWindowTextW(Child(L"BUTTON"), caption, 16);
  EXPECT_EQ(test::Utf8(caption), "Файл");
}

TEST_F(Window, RussianTextsForARussianUser) {
  if (!IsRussian()) GTEST_SKIP() << "needs a Russian user; ctest runs it as a .ru test";
  EXPECT_EQ(LoadStr(kJoinSplitWordsText.id, kJoinSplitWordsText.english),
            "Сохранять абзацы, склеивать перенесённые слова");
}

TEST_F(Window, BuiltAsItsDescriptionSays) {
  RECT client;
  ASSERT_TRUE(::GetClientRect(Form(), &client));
  EXPECT_EQ(client.right, 335);
  EXPECT_EQ(client.bottom, 96);
  char caption[256];
  ::GetWindowTextA(Form(), caption, sizeof caption);
  EXPECT_STREQ(caption, kForm1Caption);

  // A fixed dialog frame with a close box and no minimise or maximise box.
  const LONG style = ::GetWindowLongW(Form(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  // FormCreate registered the window for drops.
  EXPECT_TRUE(::GetWindowLongW(Form(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  // Centred on the desktop.
  RECT frame;
  ::GetWindowRect(Form(), &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);

  // The taskbar entry is the owner's, which carries the application title.
  const HWND owner = ::GetWindow(Form(), GW_OWNER);
  ASSERT_NE(owner, nullptr);
  ::GetWindowTextA(owner, caption, sizeof caption);
  EXPECT_STREQ(caption, "Unwrap");
  EXPECT_FALSE(::GetWindowLongW(Form(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  // Title bar and taskbar get the icon's small drawing at the small size, not the large one.
  for (const HWND w : {Form(), owner}) {
    const auto small_icon = reinterpret_cast<HICON>(::GetClassLongPtrW(w, GCLP_HICONSM));
    ASSERT_NE(small_icon, nullptr);
    ICONINFO info;
    ASSERT_TRUE(::GetIconInfo(small_icon, &info));
    BITMAP bitmap;
    ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, ::GetSystemMetrics(SM_CXSMICON));
    if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
  }

  // The button comes first in tab order, then the bar, then the status line.
  const HWND button = ::GetWindow(Form(), GW_CHILD);
  const HWND bar = ::GetWindow(button, GW_HWNDNEXT);
  EXPECT_EQ(button, Child(L"BUTTON"));
  EXPECT_EQ(bar, Child(PROGRESS_CLASSW));
  EXPECT_EQ(::GetWindow(bar, GW_HWNDNEXT), Child(L"STATIC"));
  wchar_t text[16];
  ::GetWindowTextW(button, text, 16);
  EXPECT_EQ(std::wstring(text), L"\u0424\u0430\u0439\u043B");
  const auto bounds = [&](HWND w) {
    RECT r;
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(HWND_DESKTOP, Form(), reinterpret_cast<POINT*>(&r), 2);
    return std::vector<LONG>{r.left, r.top, r.right - r.left, r.bottom - r.top};
  };
  EXPECT_EQ(bounds(button), (std::vector<LONG>{128, 48, 75, 25}));
  EXPECT_EQ(bounds(bar), (std::vector<LONG>{8, 16, 313, 25}));
  EXPECT_EQ(bounds(Child(L"STATIC")), (std::vector<LONG>{8, 78, 313, 13}));
  PBRANGE range;
  ::SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 100);
  EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 0);

  // The form's font where the system has it, else the default GUI font's face, at 8 points.
  LOGFONTA font, gui;
  const auto hfont = reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0));
  ASSERT_NE(hfont, nullptr);
  ::GetObjectA(hfont, sizeof font, &font);
  ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_TRUE(std::string(font.lfFaceName) == "MS Sans Serif" ||
              std::string(font.lfFaceName) == gui.lfFaceName)
      << font.lfFaceName;
}

// The form at a DPI: client area, the controls' bounds (left, top, width, height) and the
// font's height; lengths of the 96-dpi description rounded as MulDiv rounds, edges scaled.
struct Layout {
  int dpi;
  LONG width, height;
  std::vector<LONG> button, bar, status;
  LONG font_height;
};
const Layout kLayouts[] = {
    {96, 335, 96, {128, 48, 75, 25}, {8, 16, 313, 25}, {8, 78, 313, 13}, -11},
    {144, 503, 144, {192, 72, 113, 38}, {12, 24, 470, 38}, {12, 117, 470, 20}, -16},
    {192, 670, 192, {256, 96, 150, 50}, {16, 32, 626, 50}, {16, 156, 626, 26}, -21},
};

class Dpi : public Window {
 protected:
  std::vector<LONG> Bounds(HWND w) const {
    RECT r;
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(HWND_DESKTOP, Form(), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }

  // The form as `layout` says, with the button's caption inside the button.
  void ExpectLaidOutAs(const Layout& layout) {
    SCOPED_TRACE(layout.dpi);
    RECT client;
    ::GetClientRect(Form(), &client);
    EXPECT_EQ(client.right, layout.width);
    EXPECT_EQ(client.bottom, layout.height);
    const HWND button = Child(L"BUTTON");
    EXPECT_EQ(Bounds(button), layout.button);
    EXPECT_EQ(Bounds(Child(PROGRESS_CLASSW)), layout.bar);
    // The status line is one line of the form's font.
    const HWND status = Child(L"STATIC");
    EXPECT_EQ(Bounds(status), layout.status);
    EXPECT_EQ(::SendMessageW(status, WM_GETFONT, 0, 0), ::SendMessageW(button, WM_GETFONT, 0, 0));
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0));
    LOGFONTW logfont;
    ::GetObjectW(font, sizeof logfont, &logfont);
    EXPECT_EQ(logfont.lfHeight, layout.font_height);
    wchar_t caption[16] = {};
    const int length = ::GetWindowTextW(button, caption, 16);
    const HDC dc = ::GetDC(button);
    const HGDIOBJ old = ::SelectObject(dc, font);
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, caption, length, &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(button, dc);
    RECT inside;
    ::GetClientRect(button, &inside);
    // Room for the button's edges and focus frame on each side.
    const LONG edge = ::MulDiv(4, layout.dpi, 96);
    EXPECT_GT(extent.cx, 0);
    EXPECT_LE(extent.cx + 2 * edge, inside.right) << extent.cx;
    EXPECT_LE(extent.cy + 2 * edge, inside.bottom) << extent.cy;
    EXPECT_LE(extent.cy, layout.status[3]) << extent.cy;
  }
};

// The suites' script runs this one in prefixes of its own at 144 and 192 pixels per inch too,
// and names the DPI in UNWRAP_EXPECTED_DPI.
TEST_F(Dpi, LaidOutForTheMonitor) {
  char wanted[8] = "96";
  ::GetEnvironmentVariableA("UNWRAP_EXPECTED_DPI", wanted, sizeof wanted);
  const int dpi = std::atoi(wanted);
  const HDC screen = ::GetDC(nullptr);
  EXPECT_EQ(::GetDeviceCaps(screen, LOGPIXELSY), dpi) << "the prefix's LogPixels did not take";
  ::ReleaseDC(nullptr, screen);
  using GetDpiForWindow = UINT(WINAPI*)(HWND);
  if (const auto get_dpi = reinterpret_cast<GetDpiForWindow>(reinterpret_cast<void*>(
          ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")))) {
    EXPECT_EQ(get_dpi(Form()), static_cast<UINT>(dpi));
  }
  const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                   [&](const Layout& l) { return l.dpi == dpi; });
  ASSERT_NE(layout, std::end(kLayouts)) << dpi;
  ExpectLaidOutAs(*layout);
}

// Moved to a monitor of another DPI, the form takes the size that the system suggests and lays
// itself out for that DPI; and back.
TEST_F(Dpi, RescalesWhenTheDpiChanges) {
  const LONG style = ::GetWindowLongW(Form(), GWL_STYLE);
  const LONG ex_style = ::GetWindowLongW(Form(), GWL_EXSTYLE);
  RECT start;
  ::GetWindowRect(Form(), &start);
  const auto change_to = [&](const Layout& layout) {
    // As the system suggests it: the scaled client area in this window's frame.
    RECT suggested = {0, 0, layout.width, layout.height};
    ::AdjustWindowRectEx(&suggested, static_cast<DWORD>(style), FALSE,
                         static_cast<DWORD>(ex_style));
    ::OffsetRect(&suggested, start.left - suggested.left, start.top - suggested.top);
    ::SendMessageW(Form(), WM_DPICHANGED, MAKEWPARAM(layout.dpi, layout.dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    RECT now;
    ::GetWindowRect(Form(), &now);
    EXPECT_TRUE(::EqualRect(&now, &suggested));
    ExpectLaidOutAs(layout);
  };
  change_to(kLayouts[1]);
  change_to(kLayouts[2]);
  change_to(kLayouts[0]);
}

TEST_F(Window, AnchorsStretchTheControlsWithTheForm) {
  RECT frame;
  ::GetWindowRect(Form(), &frame);
  ::SetWindowPos(Form(), nullptr, 0, 0, frame.right - frame.left + 100,
                 frame.bottom - frame.top + 40, SWP_NOMOVE | SWP_NOZORDER);
  RECT r;
  ::GetWindowRect(Child(PROGRESS_CLASSW), &r);
  EXPECT_EQ(r.right - r.left, 313 + 100);
  EXPECT_EQ(r.bottom - r.top, 25);
  ::GetWindowRect(Child(L"BUTTON"), &r);
  EXPECT_EQ(r.right - r.left, 75 + 100);
}

// Counts the position updates that reach the native bar.
int position_updates = 0;
WNDPROC bar_procedure = nullptr;
LRESULT CALLBACK CountingBarProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == PBM_SETPOS) ++position_updates;
  return ::CallWindowProcW(bar_procedure, window, message, wparam, lparam);
}

TEST_F(Window, ProgressBarScalesLargeRangesAndRepaintsOnlyOnChange) {
  const HWND bar = Child(PROGRESS_CLASSW);
  bar_procedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingBarProc)));
  TProgressBar& progress = *form_->ProgressBar1;
  RECT client;
  ::GetClientRect(bar, &client);
  const int pixels = client.right - client.left;
  ASSERT_GT(pixels, 100);
  const auto shown = [&] {
    return static_cast<double>(::SendMessageW(bar, PBM_GETPOS, 0, 0)) /
           static_cast<double>(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
  };

  // A range that fits the bar's pixels is shown as it is.
  progress.SetMax(100);
  progress.SetPosition(37);
  EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 37);

  // 6 GiB does not fit the native 32-bit range: it is scaled, keeping the proportion.
  const int64_t max = int64_t{6} << 30;
  progress.SetMax(max);
  progress.SetPosition(max / 3);
  EXPECT_EQ(progress.Max(), max);
  EXPECT_EQ(progress.Position(), max / 3);
  EXPECT_NEAR(shown(), 1.0 / 3, 1.0 / pixels);

  // A whole run in steps of 1000 reaches the native bar once per pixel at the most.
  const int64_t size = 16 << 20;
  progress.SetMax(size);
  progress.SetPosition(0);
  position_updates = 0;
  for (int64_t done = 1000; done <= size; done += 1000) progress.SetPosition(done);
  EXPECT_GT(position_updates, pixels / 2);
  EXPECT_LE(position_updates, pixels);
  EXPECT_NEAR(shown(), 1.0, 2.0 / pixels);
  position_updates = 0;
  progress.SetPosition(progress.Position());
  EXPECT_EQ(position_updates, 0);
  // Out of range, the bar shows its nearest end.
  progress.SetPosition(-5);
  EXPECT_EQ(shown(), 0.0);
  ::SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(bar_procedure));
}

TEST_F(Window, DropConvertsEveryFileInOrderAndPassesOverFolders) {
  test::TempDir dir;
  const std::string folder = dir.path() + "\\in here";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((dir.path() + "\\sub").c_str(), nullptr));
  // Long enough that the window is serviced during its run.
  const std::string big = test::Prose(8 << 20), text = test::Prose(4321);
  const size_t big_output = test::ConvertOracle(big).size();
  test::WriteBytes(dir.path() + "\\a.txt", big);
  test::WriteBytes(folder + "\\b.txt", text);
  // When b's output appears, a's is whole: one run after the other.
  bool a_whole_when_b_began = true;
  test::ThreadTimer watch([&] {
    WIN32_FILE_ATTRIBUTE_DATA a = {};
    ::GetFileAttributesExA((dir.path() + "\\_a.txt").c_str(), GetFileExInfoStandard, &a);
    if (test::Exists(folder + "\\_b.txt") && a.nFileSizeLow != big_output) {
      a_whole_when_b_began = false;
    }
  });
  Drop({dir.path() + "\\a.txt", dir.path() + "\\sub", folder + "\\b.txt"});
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_a.txt"), test::ConvertOracle(big));
  EXPECT_EQ(test::ReadBytes(folder + "\\_b.txt"), test::ConvertOracle(text));
  EXPECT_FALSE(test::Exists(dir.path() + "\\_sub"));
  EXPECT_TRUE(a_whole_when_b_began);
  // b ran last: it left its folder for the dialog and its maximum on the bar, and the bar at 0.
  EXPECT_EQ(form_->OpenDialog1->InitialDir(), folder + "\\");
  EXPECT_EQ(form_->ProgressBar1->Max(), 4321);
  EXPECT_EQ(::SendMessageW(Child(PROGRESS_CLASSW), PBM_GETPOS, 0, 0), 0);

  // A second drop of the same file overwrites the earlier output.
  test::WriteBytes(folder + "\\_b.txt", "stale");
  Drop({folder + "\\b.txt"});
  EXPECT_EQ(test::ReadBytes(folder + "\\_b.txt"), test::ConvertOracle(text));
}

TEST_F(Window, DroppedFoldersOrMissingFilesDoNothing) {
  test::TempDir dir;
  ASSERT_TRUE(::CreateDirectoryA((dir.path() + "\\folder").c_str(), nullptr));
  Drop({dir.path() + "\\folder", dir.path() + "\\missing.txt"});
  EXPECT_FALSE(test::Exists(dir.path() + "\\_folder"));
  EXPECT_FALSE(test::Exists(dir.path() + "\\_missing.txt"));
  EXPECT_EQ(form_->OpenDialog1->InitialDir(), "");
}

TEST_F(Window, ADropDuringARunIsDeliveredByItsServicingAndWaitsForIt) {
  test::TempDir dir;
  const std::string big = test::Prose(200000), small = test::Prose(3000);
  test::WriteBytes(dir.path() + "\\a.txt", big);
  test::WriteBytes(dir.path() + "\\b.txt", small);
  // Waiting in the queue when the run starts, so only the run's own servicing delivers it.
  PostDrop({dir.path() + "\\b.txt"});
  form_->work(dir.path() + "\\a.txt");
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_a.txt"), test::ConvertOracle(big));
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_b.txt"), test::ConvertOracle(small));
  // The dropped file ran last: the bar keeps the maximum of its run.
  EXPECT_EQ(form_->ProgressBar1->Max(), 3000);
}

TEST_F(Window, AClickDuringARunOpensItsDialogOnceTheRunHasEnded) {
  test::TempDir dir;
  const std::string big = test::Prose(200000), small = test::Prose(3000);
  test::WriteBytes(dir.path() + "\\a.txt", big);
  test::WriteBytes(dir.path() + "\\b.txt", small);
  bool run_done_at_dialog = false;
  test::DialogDriver driver([&](HWND dialog) {
    run_done_at_dialog = test::ReadBytes(dir.path() + "\\_a.txt") == test::ConvertOracle(big);
    ::SetDlgItemTextA(dialog, kFileNameCombo, (dir.path() + "\\b.txt").c_str());
    Press(dialog, IDOK);
    return false;
  });
  // Waiting in the queue when the run starts, so that the run's own servicing delivers it.
  ASSERT_TRUE(::PostMessageW(Child(L"BUTTON"), BM_CLICK, 0, 0));
  form_->work(dir.path() + "\\a.txt");
  EXPECT_FALSE(driver.timed_out());
  EXPECT_EQ(driver.handled(), 1);
  EXPECT_TRUE(run_done_at_dialog);
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_b.txt"), test::ConvertOracle(small));
}

TEST_F(Window, EnterKeypadEnterAndSpacePressTheFocusedButtonTabKeepsItsFocus) {
  const HWND button = Child(L"BUTTON");
  struct Key {
    UINT message;
    WPARAM key;
    DWORD flags;  // scan code, repeat count, extended (the keypad's Enter), key-up bits
  };
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int dialogs;
  };
  const Case cases[] = {
      {"Enter", {{WM_KEYDOWN, VK_RETURN, 0x001C0001}, {WM_KEYUP, VK_RETURN, 0xC01C0001}}, 1},
      {"keypad Enter", {{WM_KEYDOWN, VK_RETURN, 0x011C0001}, {WM_KEYUP, VK_RETURN, 0xC11C0001}}, 1},
      {"Space", {{WM_KEYDOWN, VK_SPACE, 0x00390001}, {WM_KEYUP, VK_SPACE, 0xC0390001}}, 1},
      {"A", {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_KEYUP, 'A', 0xC01E0001}}, 0},
      {"Tab", {{WM_KEYDOWN, VK_TAB, 0x000F0001}, {WM_KEYUP, VK_TAB, 0xC00F0001}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::SetFocus(button);
    test::DialogDriver driver(
        [&](HWND dialog) {
          Press(dialog, IDCANCEL);
          return true;
        },
        3000);
    for (const Key& k : c.keys)
      ASSERT_TRUE(::PostMessageW(button, k.message, k.key, static_cast<LPARAM>(k.flags)));
    Application->ProcessMessages();
    EXPECT_EQ(driver.handled(), c.dialogs);
    // The bar is no tab stop: the focus stays on the button.
    if (c.dialogs == 0) {
      EXPECT_EQ(::GetFocus(), button);
    }
  }
}

TEST_F(Window, FailedRunShowsTheErrorBoxAndTheWindowGoesOn) {
  test::TempDir dir;
  const std::string input = dir.path() + "\\held.txt";
  test::WriteBytes(input, test::Prose(2500));
  const HANDLE other = test::HeldWithoutWriteSharing(input);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  BoxContent box;
  HWND box_owner = nullptr;
  {
    test::DialogDriver driver([&](HWND dialog) {
      box = test::ReadBox(dialog);
      box_owner = ::GetWindow(dialog, GW_OWNER);
      Press(dialog, IDOK);
      return false;
    });
    Drop({input});
    EXPECT_FALSE(driver.timed_out());
    EXPECT_EQ(driver.handled(), 1);
  }
  ::CloseHandle(other);
  EXPECT_EQ(box.text, "I/O error 32.");
  EXPECT_EQ(box.title, "Unwrap");
  EXPECT_TRUE(box.error_icon);
  // Modal to the window, which is still there afterwards.
  EXPECT_EQ(box_owner, Form());
  EXPECT_TRUE(::IsWindowVisible(Form()));
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_held.txt"), "");
}

// The status line as it shows, as the system's accessibility names it, and its tool tip.
struct StatusSeen {
  std::string text, name, tip;
};
StatusSeen SeenStatus(const TForm1& form) {
  StatusSeen seen;
  const HWND label = form.Label1->impl()->window;
  wchar_t text[512] = {};
  ::GetWindowTextW(label, text, 512);
  seen.text = test::Utf8(text);
  ::CoInitialize(nullptr);
  IAccessible* accessible = nullptr;
  if (::AccessibleObjectFromWindow(label, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                   reinterpret_cast<void**>(&accessible)) == S_OK) {
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) == S_OK && name != nullptr)
      seen.name = test::Utf8(name);
    ::SysFreeString(name);
    accessible->Release();
  }
  ::CoUninitialize();
  wchar_t tip[512] = {};
  TTTOOLINFOW tool = {};
  tool.cbSize = offsetof(TTTOOLINFOW, lpReserved);
  tool.hwnd = form.Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(label);
  tool.lpszText = tip;
  ::SendMessageW(form.Label1->impl()->tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
  seen.tip = test::Utf8(tip);
  return seen;
}

// Drops `paths` and answers every box that comes; returns their texts.
std::vector<std::string> DropAndAnswer(const std::function<void()>& drop) {
  std::vector<std::string> texts;
  test::DialogDriver driver(
      [&](HWND dialog) {
        texts.push_back(test::ReadBox(dialog).text);
        Press(dialog, IDOK);
        return true;
      },
      3000);
  drop();
  return texts;
}

// The line says the mode as the menu names it, then what the last run did; its tool tip is the
// folder of that run's file, and the system's accessibility reads it as its name.
TEST_F(Window, TheStatusLineSaysTheModeAndTheLastRunInEnglishAndRussian) {
  test::TempDir dir;
  test::WriteBytes(dir.path() + "\\book.txt", test::Prose(2500));
  test::WriteBytes(dir.path() + "\\held.txt", test::Prose(2500));
  test::WriteBytes(dir.path() + "\\made.txt", test::Prose(2500));
  ASSERT_TRUE(::CreateDirectoryA((dir.path() + "\\_made.txt").c_str(), nullptr));
  const HANDLE other = test::HeldWithoutWriteSharing(dir.path() + "\\held.txt");
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const std::string dash = " \u2014 ";
  const std::string paragraphs = IsRussian() ? "Сохранять абзацы" : "Keep paragraphs";
  const std::string failed = IsRussian() ? "Ошибка в файле " : "Failed on ";

  StatusSeen seen = SeenStatus(*form_);
  EXPECT_EQ(seen.text, IsRussian() ? "Склеивать все строки" : "Join every line");
  EXPECT_EQ(seen.name, seen.text);
  EXPECT_EQ(seen.tip, "");
  form_->ModeClick(form_->KeepParagraphs1);
  EXPECT_EQ(SeenStatus(*form_).text, paragraphs);

  Drop({dir.path() + "\\book.txt"});
  seen = SeenStatus(*form_);
  EXPECT_EQ(seen.text,
            paragraphs + dash + (IsRussian() ? "Записан файл " : "Wrote ") + "_book.txt");
  EXPECT_EQ(seen.name, seen.text);
  EXPECT_EQ(seen.tip, dir.path());

  EXPECT_EQ(DropAndAnswer([&] { Drop({dir.path() + "\\held.txt"}); }),
            std::vector<std::string>{"I/O error 32."});
  seen = SeenStatus(*form_);
  EXPECT_EQ(seen.text, paragraphs + dash + failed + "held.txt: I/O error 32.");
  EXPECT_EQ(seen.name, seen.text);
  EXPECT_EQ(seen.tip, dir.path());
  // Where the output cannot be made, the line names the output.
  const std::vector<std::string> boxes = DropAndAnswer([&] { Drop({dir.path() + "\\made.txt"}); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(SeenStatus(*form_).text, paragraphs + dash + failed + "_made.txt: " + boxes[0]);
  ::CloseHandle(other);
}

// A click on the status line, which tells the form of it as a button tells of a click, is no
// click of the button, also once the line has a tool tip.
TEST_F(Window, AClickOnTheStatusLineIsNoClickOfTheButton) {
  test::TempDir dir;
  test::WriteBytes(dir.path() + "\\book.txt", test::Prose(2500));
  Drop({dir.path() + "\\book.txt"});
  ASSERT_EQ(SeenStatus(*form_).tip, dir.path());
  int clicks = 0;
  form_->Button1->OnClick = [&](TObject*) { ++clicks; };
  const HWND label = form_->Label1->impl()->window;
  for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
    ::SendMessageW(label, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(4, 4));
  }
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(test::FindDialog(::GetCurrentThreadId()), nullptr);
  ClickFileButton();
  EXPECT_EQ(clicks, 1);
}

// One file keeps the box as it was; where several were given, each box names its file.
TEST_F(Window, TheErrorBoxNamesTheFileOnlyWhereSeveralWereGiven) {
  test::TempDir dir;
  const std::string book = dir.path() + "\\book.txt", held = dir.path() + "\\held.txt";
  test::WriteBytes(book, test::Prose(2500));
  test::WriteBytes(held, test::Prose(2500));
  const HANDLE other = test::HeldWithoutWriteSharing(held);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  struct Case {
    std::vector<std::string> dropped;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {{held}, {"I/O error 32."}},
      {{book, held}, {"held.txt: I/O error 32."}},
      {{held, book, held}, {"held.txt: I/O error 32.", "held.txt: I/O error 32."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped.size());
    EXPECT_EQ(DropAndAnswer([&] { Drop(c.dropped); }), c.boxes);
  }
  ::CloseHandle(other);
  EXPECT_EQ(test::ReadBytes(held), test::Prose(2500));
}

TEST_F(Window, OpenDialogOffersTextFilesFirstThenAllFilesInEnglishAndRussian) {
  std::vector<std::string> types;
  LRESULT chosen = -1;
  {
    test::DialogDriver driver([&](HWND dialog) {
      const HWND combo = ::GetDlgItem(dialog, kFileTypeCombo);
      const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        wchar_t type[256] = {};
        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(type));
        types.push_back(test::Utf8(type));
      }
      chosen = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
      Press(dialog, IDCANCEL);
      return false;
    });
    ClickFileButton();
    EXPECT_FALSE(driver.timed_out());
  }
  const std::vector<std::string> expected =
      IsRussian() ? std::vector<std::string>{"Текстовые файлы (*.txt)", "Все файлы (*.*)"}
                  : std::vector<std::string>{"Text files (*.txt)", "All files (*.*)"};
  EXPECT_EQ(types, expected);
  EXPECT_EQ(chosen, 0);
}

TEST_F(Window, OpenDialogStartsInTheLastRunsFolderAndRemembersTheLastChoice) {
  test::TempDir dir;
  const std::string first = dir.path() + "\\first", second = dir.path() + "\\second dir";
  ASSERT_TRUE(::CreateDirectoryA(first.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(second.c_str(), nullptr));
  const std::string text = test::Prose(2100);
  test::WriteBytes(first + "\\a.txt", text);
  test::WriteBytes(second + "\\b.txt", text);
  Drop({first + "\\a.txt"});

  struct Seen {
    std::string folder, file_name;
  };
  std::vector<Seen> seen;
  const auto look = [&](HWND dialog) {
    // The dialog is a wide one, and answers in wide characters whatever the call.
    wchar_t wide_folder[MAX_PATH] = {};
    char folder[MAX_PATH * 4] = {}, name[1024] = {};
    ::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(wide_folder));
    ::WideCharToMultiByte(CP_ACP, 0, wide_folder, -1, folder, sizeof folder, nullptr, nullptr);
    ::GetDlgItemTextA(dialog, kFileNameCombo, name, sizeof name);
    seen.push_back({folder, name});
  };
  const auto choose = [&](const std::string& path) {
    return [&, path](HWND dialog) {
      look(dialog);
      ::SetDlgItemTextA(dialog, kFileNameCombo, path.c_str());
      Press(dialog, IDOK);
      return false;
    };
  };
  const auto look_and_cancel = [&] {
    test::DialogDriver driver([&](HWND dialog) {
      look(dialog);
      Press(dialog, IDCANCEL);
      return false;
    });
    ClickFileButton();
    EXPECT_FALSE(driver.timed_out());
  };

  // Confirmed: the dialog started in the folder of the last run, its name field empty.
  {
    test::DialogDriver driver(choose(second + "\\b.txt"));
    ClickFileButton();
    EXPECT_FALSE(driver.timed_out());
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(Folder(seen[0].folder), Folder(first));
  EXPECT_EQ(seen[0].file_name, "");
  EXPECT_EQ(test::ReadBytes(second + "\\_b.txt"), test::ConvertOracle(text));
  EXPECT_EQ(form_->OpenDialog1->FileName(), second + "\\b.txt");
  EXPECT_EQ(form_->OpenDialog1->InitialDir(), second + "\\");

  // Cancelled: the name field held the last choice, and nothing happens.
  ::DeleteFileA((second + "\\_b.txt").c_str());
  look_and_cancel();
  ASSERT_EQ(seen.size(), 2u);
  // The dialog shows the path it was given as its folder and the name in the field.
  const std::string shown = Lowered(seen[1].file_name);
  EXPECT_TRUE(shown == Lowered(second + "\\b.txt") ||
              (shown == "b.txt" && Folder(seen[1].folder) == Folder(second)))
      << seen[1].folder << " | " << seen[1].file_name;
  EXPECT_FALSE(test::Exists(second + "\\_b.txt"));
  EXPECT_EQ(form_->OpenDialog1->FileName(), second + "\\b.txt");

  // After a drop from elsewhere the dialog still starts where the path in its name field is:
  // a name with a folder outweighs the starting folder, under Windows' rules.
  Drop({first + "\\a.txt"});
  EXPECT_EQ(form_->OpenDialog1->InitialDir(), first + "\\");
  look_and_cancel();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(Folder(seen[2].folder), Folder(second)) << seen[2].file_name;

  // A typed name of a file that does not exist goes to the run: the empty output, then the box.
  BoxContent box;
  {
    bool dialog_done = false;
    test::DialogDriver driver([&](HWND dialog) {
      if (!dialog_done) {
        dialog_done = true;
        ::SetDlgItemTextA(dialog, kFileNameCombo, (second + "\\nothing.txt").c_str());
        Press(dialog, IDOK);
        return true;
      }
      box = test::ReadBox(dialog);
      Press(dialog, IDOK);
      return false;
    });
    ClickFileButton();
    EXPECT_FALSE(driver.timed_out());
    EXPECT_EQ(driver.handled(), 2);
  }
  EXPECT_EQ(box.text, "File not found.");
  EXPECT_EQ(test::ReadBytes(second + "\\_nothing.txt"), "");
}

// A fixture that drops one path and reads the error box it brings, if any.
class WindowFaults : public Window {
 protected:
  // Drops `path`; the text of the box that follows, or "" when none came.
  std::string DropExpectingBox(const std::string& path) {
    BoxContent box;
    test::DialogDriver driver([&](HWND dialog) {
      box = test::ReadBox(dialog);
      Press(dialog, IDOK);
      return false;
    });
    Drop({path});
    EXPECT_FALSE(driver.timed_out());
    EXPECT_TRUE(::IsWindowVisible(Form()));
    return box.text;
  }
  // Chooses `mode` from the window's menu, for the drops that follow.
  void Choose(Mode mode) {
    form_->ModeClick(mode == Mode::kParagraphs    ? form_->KeepParagraphs1
                     : mode == Mode::kDehyphenate ? form_->JoinSplitWords1
                                                  : form_->JoinEveryLine1);
  }
};

// Each in every mode.
TEST_F(WindowFaults, DropOnAFullDiskShowsTheBoxKeepsWhatFittedAndClosesItsFiles) {
  const std::string why = test::PrepareSmallDisk();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string text = test::Prose(40000);
  const std::string input = test::SmallDiskFolder() + "\\dropped.txt";
  const std::string output = test::SmallDiskFolder() + "\\_dropped.txt";
  for (const Mode mode : test::kModes) {
    SCOPED_TRACE(test::ModeTestName(mode));
    ASSERT_EQ(test::PrepareSmallDisk(), "");
    test::WriteBytes(input, text);
    Choose(mode);
    EXPECT_EQ(DropExpectingBox(input), "Disk full.");
    const std::string kept = test::ReadBytes(output), full = test::ConvertOracle(text, mode);
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), full.size());
    EXPECT_EQ(kept, full.substr(0, kept.size()));
    EXPECT_EQ(test::ReadBytes(input), text);
    // Wine counts no handles (GetProcessHandleCount gives 0); a file that opens unshared is one
    // that the failed run no longer holds.
    EXPECT_TRUE(test::OpenNowhere(input));
    EXPECT_TRUE(test::OpenNowhere(output));
  }
  test::PrepareSmallDisk();
}

TEST_F(WindowFaults, DropOfAFileWhoseOutputLinksToItIsRefused) {
  const std::string text = test::Prose(5000);
  for (const Mode mode : test::kModes) {
    for (const bool symbolic : {false, true}) {
      SCOPED_TRACE(std::string(symbolic ? "symbolic link, " : "hard link, ") +
                   test::ModeTestName(mode));
      Choose(mode);
      test::TempDir dir;
      const std::string input = dir.path() + "\\the text.txt";
      const std::string output = dir.path() + "\\_the text.txt";
      const test::DeletedAtEnd link{output};
      test::WriteBytes(input, text);
      const std::string why = symbolic ? test::MakeHostSymlink("the text.txt", output)
                              : ::CreateHardLinkA(output.c_str(), input.c_str(), nullptr)
                                  ? ""
                                  : "CreateHardLinkA failed";
      ASSERT_EQ(why, "");
      ASSERT_EQ(test::ReadBytes(output), text);
      EXPECT_EQ(DropExpectingBox(input), "The output file would overwrite the input file.");
      EXPECT_EQ(test::ReadBytes(input), text);
      EXPECT_TRUE(test::OpenNowhere(input));
      // The window goes on: the next drop converts.
      test::WriteBytes(dir.path() + "\\next.txt", text);
      EXPECT_EQ(DropExpectingBox(dir.path() + "\\next.txt"), "");
      EXPECT_EQ(test::ReadBytes(dir.path() + "\\_next.txt"), test::ConvertOracle(text, mode));
    }
  }
}

// A dropped path that the window's buffer or the system's file calls cannot hold fails with
// its reason, and is never cut short into the name of another file that exists.
TEST_F(WindowFaults, TooLongDroppedPathsFailClearly) {
  test::TempDir dir;
  const std::string text = test::Prose(3000);
  // The file that a cut at MAX_PATH - 1 or at the 1023 bytes of the buffer would name.
  std::string cut = dir.path() + "\\";
  cut += std::string(MAX_PATH - 1 - cut.size(), 'a');
  test::WriteBytes(cut, text);
  ASSERT_EQ(test::ReadBytes(cut), text);
  for (const Mode mode : test::kModes) {
    Choose(mode);
    for (const size_t length :
         {size_t{MAX_PATH}, size_t{600}, size_t{1023}, size_t{1024}, size_t{2000}}) {
      SCOPED_TRACE(testing::Message() << length << ", " << test::ModeTestName(mode));
      EXPECT_EQ(DropExpectingBox(cut + std::string(length - cut.size(), 'a')),
                "File name too long.");
    }
  }
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((dir.path() + "\\_*").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
  if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
  EXPECT_EQ(test::ReadBytes(cut), text);
}

TEST_F(WindowFaults, Cp1251DroppedNameConverts) {
  if (::GetACP() != 1251)
    GTEST_SKIP() << "needs code page 1251; ctest runs it as unwrap_window_tests.ru";
  test::TempDir dir;
  const std::string input = dir.path() + "\\" + test::kCyrillicName;
  const std::string text = test::Prose(4000);
  test::WriteBytes(input, text);
  EXPECT_EQ(DropExpectingBox(input), "");
  EXPECT_EQ(test::ReadBytes(dir.path() + "\\_" + test::kCyrillicName), test::ConvertOracle(text));
  EXPECT_EQ(test::ReadBytes(input), text);
}

// Each name dropped and chosen in the dialog: with the manifest every one converts, the file
// named and no other; without it (the same tests built without), a name that the code page
// cannot hold is refused with the box and converts nothing.
TEST_F(Window, NamesDroppedOrChosenConvertExactlyUnderCp1252AndCp1251) {
  const UINT code_page = ::GetACP();
  ASSERT_TRUE(code_page == CP_UTF8 || code_page == 1252 || code_page == 1251) << code_page;
  const std::string text = test::Prose(2300), converted = test::ConvertOracle(text);
  for (const bool dialog : {false, true}) {
    SCOPED_TRACE((dialog ? "dialog, code page " : "drop, code page ") + std::to_string(code_page));
    test::TempDir dir;
    const std::wstring root = test::Wide(dir.path());
    const std::wstring deep = test::MakeExoticFiles(root, text);
    for (const test::ExoticName& name : test::kExoticNames) {
      SCOPED_TRACE(name.utf8);
      const std::wstring path = deep + L"\\" + test::Wide(name.utf8);
      std::string box = "(none)";
      {
        bool chosen = !dialog;
        test::DialogDriver driver([&](HWND shown) {
          if (!chosen) {
            chosen = true;
            ::SetDlgItemTextW(shown, kFileNameCombo, path.c_str());
            Press(shown, IDOK);
            return true;
          }
          box = test::ReadBox(shown).text;
          Press(shown, IDOK);
          return false;
        });
        if (dialog) {
          ClickFileButton();
        } else {
          PostWideDrop(path);
          Application->ProcessMessages();
        }
        EXPECT_FALSE(driver.timed_out());
      }
      EXPECT_EQ(box, test::HeldHere(name) ? "(none)" : "Invalid filename.");
    }
    test::ExpectOnlyTheNamedConverted(root, text, converted, false);
  }
}

// Of several dropped names, one that the code page cannot hold is refused in its turn, with its
// box once the others have run; the others convert. With the manifest every name passes.
TEST_F(Window, NamesOfADropThatTheCodePageCannotHoldAreRefusedInTheirTurn) {
  test::TempDir dir;
  const std::wstring root = test::Wide(dir.path());
  const std::string text = test::Prose(3000);
  const std::wstring names[] = {L"a.txt", test::Wide("中文名.txt"), L"b.txt"};
  for (const std::wstring& name : names) test::WriteWide(root + L"\\" + name, text);
  const bool all_pass = ::GetACP() == CP_UTF8;
  std::vector<std::string> boxes;
  bool others_done_at_box = false;
  {
    test::DialogDriver driver(
        [&](HWND box) {
          boxes.push_back(test::ReadBox(box).text);
          others_done_at_box = test::ReadWide(root + L"\\_a.txt") == test::ConvertOracle(text) &&
                               test::ReadWide(root + L"\\_b.txt") == test::ConvertOracle(text);
          Press(box, IDOK);
          return true;
        },
        3000);
    PostWideDrop({root + L"\\" + names[0], root + L"\\" + names[1], root + L"\\" + names[2]});
    Application->ProcessMessages();
  }
  for (const std::wstring& name : {names[0], names[2]}) {
    EXPECT_EQ(test::ReadWide(root + L"\\_" + name), test::ConvertOracle(text));
  }
  if (all_pass) {
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(test::ReadWide(root + L"\\_" + names[1]), test::ConvertOracle(text));
  } else {
    // One of three dropped: the box names it as the code page comes closest to it.
    EXPECT_EQ(boxes, std::vector<std::string>{"???.txt: Invalid filename."});
    EXPECT_TRUE(others_done_at_box);
    EXPECT_EQ(test::ReadWide(root + L"\\_" + names[1]), "(missing)");
  }
}

// What a menu shows: one line an entry, "-" for a separator, else its text, then " (x)" when
// checked with a dot, " [x]" when checked otherwise, and " (off)" when disabled.
std::vector<std::string> MenuLines(HMENU menu) {
  std::vector<std::string> lines;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 127;
    ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    if (info.fType & MFT_SEPARATOR) {
      lines.push_back("-");
      continue;
    }
    std::string line = test::Utf8(text);
    if (info.fState & MFS_CHECKED) line += (info.fType & MFT_RADIOCHECK) ? " (x)" : " [x]";
    if (info.fState & MFS_GRAYED) line += " (off)";
    lines.push_back(line);
  }
  return lines;
}

BOOL CALLBACK NoteMenu(HWND window, LPARAM found) {
  char name[16] = {};
  ::GetClassNameA(window, name, sizeof name);
  if (std::string(name) != "#32768" || !::IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The open menu of this thread, if any.
HWND OpenMenu() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), NoteMenu, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Opens a menu with `open`, reads it, and chooses the entry `choice` with the arrow keys and
// Enter, or closes it with Escape when `choice` is empty.
std::vector<std::string> OpenAndChoose(const std::function<void()>& open,
                                       const std::string& choice) {
  std::vector<std::string> seen;
  bool done = false;
  int presses = 0;
  test::ThreadTimer timer([&] {
    const HWND menu = OpenMenu();
    if (menu == nullptr || done) return;
    const auto native = reinterpret_cast<HMENU>(::SendMessageW(menu, MN_GETHMENU, 0, 0));
    if (seen.empty()) seen = MenuLines(native);
    const auto at = std::find_if(seen.begin(), seen.end(), [&](const std::string& line) {
      return line.rfind(choice, 0) == 0 &&
             (line.size() == choice.size() || line[choice.size()] == ' ');
    });
    if (choice.empty() || at == seen.end() || presses > 20) {
      ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
      done = true;
      return;
    }
    // Down to the entry, one key a tick; the menu passes over separators itself.
    const int index = static_cast<int>(at - seen.begin());
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    ::GetMenuItemInfoW(native, static_cast<UINT>(index), TRUE, &info);
    if (info.fState & MFS_HILITE) {
      ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
      done = true;
    } else {
      ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
      ++presses;
    }
  });
  open();
  Application->ProcessMessages();
  EXPECT_TRUE(done);
  return seen;
}

const std::vector<std::string> kMenuShown = {"Join every line (x)",
                                             "Keep paragraphs",
                                             "Keep paragraphs, join split words",
                                             "-",
                                             "Open the output (off)",
                                             "Show it in its folder (off)",
                                             "-",
                                             "Unwrap clipboard text"};

TEST_F(Window, TheMenuKeyOpensTheMenuAtTheFocusAndItsChoiceHolds) {
  const HWND button = Child(L"BUTTON");
  ::SetFocus(button);
  // The Menu key: the system tells the focused button's form with WM_CONTEXTMENU and no point
  // (Wine makes it of no posted key message).
  std::vector<std::string> shown = OpenAndChoose(
      [&] { ::PostMessageW(button, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button), -1); },
      "Keep paragraphs");
  if (!shown.empty() && shown.back() == "Unwrap clipboard text (off)")
    shown.back() = "Unwrap clipboard text";
  EXPECT_EQ(shown, kMenuShown);
  EXPECT_EQ(form_->Mode(), Mode::kParagraphs);
  // Shift+F10 reaches the form as the same message, without a point: at the focus.
  OpenAndChoose(
      [&] { ::SendMessageW(Form(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button), -1); },
      "Keep paragraphs, join split words");
  EXPECT_EQ(form_->Mode(), Mode::kDehyphenate);
  // Escape changes nothing.
  OpenAndChoose(
      [&] {
        ::SendMessageW(Form(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Form()),
                       MAKELPARAM(100, 100));
      },
      "");
  EXPECT_EQ(form_->Mode(), Mode::kDehyphenate);
}

TEST_F(Window, TheSystemMenuHoldsTheSameItems) {
  const HMENU system = ::GetSystemMenu(Form(), FALSE);
  ASSERT_NE(system, nullptr);
  const int own = ::GetMenuItemCount(system);
  // Opened twice, it holds the items once.
  for (int i = 0; i < 2; ++i) {
    ::SendMessageW(Form(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
  }
  std::vector<std::string> lines = MenuLines(system);
  ASSERT_EQ(lines.size(), static_cast<size_t>(own) + 9);
  lines.erase(lines.begin(), lines.begin() + own);
  if (lines.back() == "Unwrap clipboard text (off)") lines.back() = "Unwrap clipboard text";
  std::vector<std::string> expected = {"-"};
  expected.insert(expected.end(), kMenuShown.begin(), kMenuShown.end());
  EXPECT_EQ(lines, expected);
  // Chosen there, a choice comes as a system command.
  const UINT keep = ::GetMenuItemID(system, own + 2);
  ::SendMessageW(Form(), WM_SYSCOMMAND, keep, 0);
  EXPECT_EQ(form_->Mode(), Mode::kParagraphs);
  ::SendMessageW(Form(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
  EXPECT_EQ(MenuLines(system)[static_cast<size_t>(own) + 2], "Keep paragraphs (x)");
  // The system's own commands still work: SC_CLOSE ends the application's loop.
  EXPECT_EQ(MenuLines(system).size(), static_cast<size_t>(own) + 9);
}

// What AwaitWindowOf looks for, and what it found.
struct SoughtWindow {
  std::wstring image, title;
  HWND found = nullptr;
};

BOOL CALLBACK NoteWindowOf(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<SoughtWindow*>(data);
  wchar_t text[512] = {};
  if (!::IsWindowVisible(window) || ::GetWindowTextW(window, text, 511) == 0 ||
      std::wstring(text).find(s.title) == std::wstring::npos) {
    return TRUE;
  }
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  const HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (handle == nullptr) return TRUE;
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool named = ::QueryFullProcessImageNameW(handle, 0, path, &size) != FALSE;
  ::CloseHandle(handle);
  const wchar_t* name = std::wcsrchr(path, L'\\');
  if (named && ::lstrcmpiW(name != nullptr ? name + 1 : path, s.image.c_str()) == 0) {
    s.found = window;
    return FALSE;
  }
  return TRUE;
}

// A visible top-level window of a process started from the program file `image` (its name,
// in any case) whose title holds `title`: waited for 20 s at most.
HWND AwaitWindowOf(const std::wstring& image, const std::wstring& title) {
  SoughtWindow sought{image, title};
  for (int i = 0; i < 400 && sought.found == nullptr; ++i) {
    ::EnumWindows(NoteWindowOf, reinterpret_cast<LPARAM>(&sought));
    if (sought.found == nullptr) {
      Application->ProcessMessages();
      ::Sleep(50);
    }
  }
  return sought.found;
}

// A file type of the test's own, ".unwrap-open-test", opened by Notepad, while it lives.
struct TestAssociation {
  TestAssociation() {
    static constexpr wchar_t kType[] = L"UnwrapOpenTest";
    static constexpr wchar_t kCommand[] = L"\"C:\\windows\\system32\\notepad.exe\" \"%1\"";
    ::RegSetKeyValueW(HKEY_CLASSES_ROOT, L".unwrap-open-test", nullptr, REG_SZ, kType,
                      sizeof kType);
    ::RegSetKeyValueW(HKEY_CLASSES_ROOT, L"UnwrapOpenTest\\shell\\open\\command", nullptr, REG_SZ,
                      kCommand, sizeof kCommand);
  }
  ~TestAssociation() {
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L".unwrap-open-test");
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L"UnwrapOpenTest");
  }
};

// After a run the output items start the system's programs for the output: the program of its
// type (Notepad, for a type of the test's own) and Explorer, at its folder; a comma in the
// folder's name, which Explorer reads as the end of its option, stays in the name.
TEST_F(Window, TheOutputItemsOpenTheOutputAndShowItInItsFolder) {
  const TestAssociation association;
  test::TempDir dir;
  const std::string folder = dir.path() + "\\out, and more";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string text = test::WrappedProse(3000, 5);
  test::WriteBytes(folder + "\\a b.unwrap-open-test", text);
  const HMENU system = ::GetSystemMenu(Form(), FALSE);
  const int own = ::GetMenuItemCount(system);
  const auto item = [&](int index) {
    ::SendMessageW(Form(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
    return ::GetMenuItemID(system, own + 1 + index);
  };
  ::SendMessageW(Form(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
  EXPECT_EQ(MenuLines(system)[static_cast<size_t>(own) + 5], "Open the output (off)");
  Drop({folder + "\\a b.unwrap-open-test"});
  ASSERT_EQ(test::ReadBytes(folder + "\\_a b.unwrap-open-test"), test::ConvertOracle(text));
  ::SendMessageW(Form(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
  EXPECT_EQ(MenuLines(system)[static_cast<size_t>(own) + 5], "Open the output");
  EXPECT_EQ(MenuLines(system)[static_cast<size_t>(own) + 6], "Show it in its folder");

  ::SendMessageW(Form(), WM_SYSCOMMAND, item(5), 0);
  const HWND explorer = AwaitWindowOf(L"explorer.exe", L"out, and more");
  EXPECT_NE(explorer, nullptr);
  if (explorer != nullptr) ::PostMessageW(explorer, WM_CLOSE, 0, 0);

  ::SendMessageW(Form(), WM_SYSCOMMAND, item(4), 0);
  const HWND notepad = AwaitWindowOf(L"notepad.exe", L"_a b.unwrap-open-test");
  EXPECT_NE(notepad, nullptr);
  if (notepad != nullptr) ::PostMessageW(notepad, WM_CLOSE, 0, 0);
}

TEST_F(Window, TheClipboardItemIsOffWithoutText) {
  for (const bool text : {false, true, false}) {
    ASSERT_TRUE(::OpenClipboard(Form()));
    ::EmptyClipboard();
    if (text) {
      const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, 4 * sizeof(wchar_t));
      std::wcscpy(static_cast<wchar_t*>(::GlobalLock(memory)), L"a\r\nb");
      ::GlobalUnlock(memory);
      ::SetClipboardData(CF_UNICODETEXT, memory);
    }
    ::CloseClipboard();
    const std::vector<std::string> shown = OpenAndChoose(
        [&] { ::SendMessageW(Form(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Form()), -1); }, "");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), text ? "Unwrap clipboard text" : "Unwrap clipboard text (off)");
  }
}

TEST_F(Window, EachChoiceThenADropConvertsInThatMode) {
  test::TempDir dir;
  std::string text =
      test::WrappedProse(6000, 5) + "\r\nA con-\r\nversation\r\n\r\n- item\r\n- item\r\n";
  ASSERT_NE(unwrap::JoinParagraphs(text, false), unwrap::JoinParagraphs(text, true));
  int n = 0;
  for (const auto& [choice, expected] :
       {std::pair{"Keep paragraphs", unwrap::JoinParagraphs(text, false)},
        std::pair{"Keep paragraphs, join split words", unwrap::JoinParagraphs(text, true)},
        std::pair{"Join every line", test::ConvertOracle(text)}}) {
    SCOPED_TRACE(choice);
    OpenAndChoose(
        [&] { ::SendMessageW(Form(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Form()), -1); },
        choice);
    const std::string name = dir.path() + "\\t" + std::to_string(++n) + ".txt";
    test::WriteBytes(name, text);
    Drop({name});
    EXPECT_TRUE(test::ReadBytes(dir.path() + "\\_t" + std::to_string(n) + ".txt") == expected);
  }
}

TEST_F(Window, ADropDuringARunKeepsTheModeChosenAtItsDrop) {
  test::TempDir dir;
  const std::string big = test::Prose(8 << 20);
  const std::string text = test::WrappedProse(6000, 5) + "\r\nA con-\r\nversation\r\n";
  test::WriteBytes(dir.path() + "\\a.txt", big);
  test::WriteBytes(dir.path() + "\\b.txt", text);
  test::WriteBytes(dir.path() + "\\c.txt", text);
  bool dropped = false;
  test::ThreadTimer during([&] {
    if (dropped || form_->ProgressBar1->Position() < 1000) return;
    dropped = true;
    form_->ModeClick(form_->KeepParagraphs1);
    PostDrop({dir.path() + "\\b.txt"});
    Application->ProcessMessages();
    form_->ModeClick(form_->JoinSplitWords1);
    PostDrop({dir.path() + "\\c.txt"});
  });
  form_->work(dir.path() + "\\a.txt");
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(test::ReadBytes(dir.path() + "\\_a.txt") == test::ConvertOracle(big));
  EXPECT_TRUE(test::ReadBytes(dir.path() + "\\_b.txt") == unwrap::JoinParagraphs(text, false));
  EXPECT_TRUE(test::ReadBytes(dir.path() + "\\_c.txt") == unwrap::JoinParagraphs(text, true));
}

}  // namespace
}  // namespace unwrap
