// The window's status line and the error box of several files, on the real Qt widgets.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>

#include "tests/qt/window_driver.h"
#include "tests/support/files.h"
#include "toolkit/resources.h"

namespace unwrap::test {
namespace {

bool IsRussian() { return QLocale().uiLanguages().value(0).startsWith("ru"); }

QLabel* StatusLine() { return Form1->Label1->impl()->label(); }

// Two blocks and a bit, so that every mode changes them.
const std::string kText = std::string(1500, 'w') + ".\r\nnext\r\nline\n" + std::string(900, 'x');

// A folder with book.txt, which converts; full.txt, whose output is a full disk; and made.txt,
// whose output cannot be made, as a folder stands at its name.
struct Files {
  Files() {
    WriteBytes(dir / "book.txt", kText);
    WriteBytes(dir / "full.txt", kText);
    WriteBytes(dir / "made.txt", kText);
    std::filesystem::create_symlink("/dev/full", dir / "_full.txt");
    std::filesystem::create_directory(dir / "_made.txt");
  }
  TempDir dir;
};

// Answers every box that comes, keeping its text.
struct Boxes {
  Boxes() {
    for (int i = 0; i < 4; ++i) {
      driver.Then<QMessageBox>([this](QMessageBox* box) {
        texts.push_back(box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
      });
    }
  }
  std::vector<std::string> texts;
  ModalDriver driver{3000};
};

std::string Wrote(const std::string& name) {
  return (IsRussian() ? "Записан файл " : "Wrote ") + name;
}
std::string FailedOn(const std::string& name, const std::string& error) {
  return (IsRussian() ? "Ошибка в файле " : "Failed on ") + name + ": " + error;
}
const char* const kDash = " \u2014 ";

// The line shows the mode as the menu names it, then what the last run did; its tool tip the
// folder of that run's file; assistive technology reads it as a label of the same text.
TEST(StatusLine, SaysTheModeAndTheLastRunInEnglishAndRussian) {
  Files files;
  const std::string every = LoadStr(2, "Join every line");
  const std::string paragraphs = LoadStr(3, "Keep paragraphs");
  const std::string words = LoadStr(4, "Keep paragraphs, join split words");
  struct Case {
    std::vector<std::string> start;
    std::string line, tip;
  };
  const std::string& dir = files.dir.path();
  const Case cases[] = {
      {{"unwrap"}, every, ""},
      {{"unwrap", "-p"}, paragraphs, ""},
      {{"unwrap", "--dehyphenate"}, words, ""},
      // The start-up run's outcome is there when the window first shows.
      {{"unwrap", dir + "/book.txt"}, every + kDash + Wrote("_book.txt"), dir},
      {{"unwrap", "-p", dir + "/full.txt"},
       paragraphs + kDash + FailedOn("full.txt", "Disk full."),
       dir},
      // A missing file is passed over: nothing ran.
      {{"unwrap", dir + "/missing.txt"}, every, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.back());
    Boxes boxes;
    StartedWindow w(c.start);
    EXPECT_EQ(StatusLine()->text().toStdString(), c.line);
    EXPECT_EQ(StatusLine()->toolTip().toStdString(), c.tip);
    EXPECT_EQ(Form1->Label1->Hint(), c.tip);
  }
  {
    // A name relative to the current folder: the tip still names the folder.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Boxes boxes;
    StartedWindow w({"unwrap", "book.txt"});
    std::filesystem::current_path(here);
    EXPECT_EQ(StatusLine()->text().toStdString(), every + kDash + Wrote("_book.txt"));
    EXPECT_EQ(StatusLine()->toolTip().toStdString(), dir);
  }

  // The output that could not be made is the file named; a later run's outcome replaces it, and
  // a mode chosen afterwards keeps it.
  Boxes boxes;
  StartedWindow w({"unwrap"});
  Form1->Show();
  DropFiles(w.widget(), {dir + "/made.txt"});
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(StatusLine()->text().toStdString(),
            every + kDash + FailedOn("_made.txt", boxes.texts[0]));
  std::filesystem::create_directory(files.dir / "sub");
  WriteBytes(files.dir / "sub/notes.txt", kText);
  DropFiles(w.widget(), {dir + "/sub/notes.txt"});
  Form1->ModeClick(Form1->JoinSplitWords1);
  const std::string line = words + kDash + Wrote("_notes.txt");
  EXPECT_EQ(StatusLine()->text().toStdString(), line);
  EXPECT_EQ(StatusLine()->toolTip().toStdString(), dir + "/sub");
  QAccessibleInterface* label = QAccessible::queryAccessibleInterface(StatusLine());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->role(), QAccessible::StaticText);
  EXPECT_EQ(label->text(QAccessible::Name).toStdString(), line);
  EXPECT_EQ(boxes.texts.size(), 1u);
}

// One file keeps the box as it was; where several were given, each box names its file.
TEST(ErrorBox, NamesTheFileOnlyWhereSeveralWereGiven) {
  Files files;
  const TempDir& dir = files.dir;
  struct Case {
    const char* how;
    std::vector<std::string> paths;
    bool drop;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"one at the start", {dir / "full.txt"}, false, {"Disk full."}},
      {"one dropped", {dir / "full.txt"}, true, {"Disk full."}},
      {"several at the start",
       {dir / "book.txt", dir / "full.txt"},
       false,
       {"full.txt: Disk full."}},
      {"several dropped",
       {dir / "full.txt", dir / "book.txt", dir / "full.txt"},
       true,
       {"full.txt: Disk full.", "full.txt: Disk full."}},
      {"several, one missing",
       {dir / "missing.txt", dir / "full.txt"},
       false,
       {"full.txt: Disk full."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Boxes boxes;
    std::vector<std::string> start = {"unwrap"};
    if (!c.drop) start.insert(start.end(), c.paths.begin(), c.paths.end());
    StartedWindow w(start);
    if (c.drop) {
      Form1->Show();
      DropFiles(w.widget(), c.paths);
    }
    EXPECT_EQ(boxes.texts, c.boxes);
  }
  // The output that cannot be made is the file named.
  Boxes boxes;
  StartedWindow w({"unwrap", dir / "book.txt", dir / "made.txt"});
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("_made.txt: ", 0), 0u) << boxes.texts[0];
  EXPECT_EQ(ReadBytes(dir / "full.txt"), kText);
  EXPECT_EQ(ReadBytes(dir / "made.txt"), kText);
}

// The form grows by one line for the status line, at every scale; ctest runs this at 192
// pixels per inch too (Qt's scale factor 2), and names the DPI in UNWRAP_EXPECTED_DPI.
TEST(Dpi, TheFormHasALineMoreForTheStatus) {
  const char* wanted = std::getenv("UNWRAP_EXPECTED_DPI");
  const int dpi = wanted != nullptr ? std::atoi(wanted) : 96;
  StartedWindow w({"unwrap"});
  Form1->Show();
  const qreal ratio = w.widget()->devicePixelRatioF();
  EXPECT_EQ(ratio, dpi / 96.0);
  EXPECT_EQ(w.widget()->size() * ratio, QSize(335, 96) * dpi / 96);
  EXPECT_EQ(StatusLine()->geometry(), QRect(8, 78, 313, 13));
  // The bar and the button stay where they were, the line is under both, and its text fits it.
  EXPECT_EQ(Form1->ProgressBar1->impl()->bar()->geometry(), QRect(8, 16, 313, 25));
  EXPECT_EQ(Form1->Button1->impl()->button()->geometry(), QRect(128, 48, 75, 25));
  EXPECT_LE(StatusLine()->fontMetrics().height(), StatusLine()->height());
}

}  // namespace
}  // namespace unwrap::test
