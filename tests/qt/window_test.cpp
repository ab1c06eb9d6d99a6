// The window program's TForm1 on the real Qt widgets (offscreen platform).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/qt/window_driver.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/russian_texts.h"
#include "toolkit/resources.h"

namespace unwrap::test {
namespace {

// Lines that straddle block edges, so a wrong join shows.
std::string Text(size_t blocks, char fill = 'w') {
  std::string text;
  while (text.size() < blocks * 1000 + 300) text += std::string(37, fill) + ".\r\nnext\r\nline\n";
  return text.substr(0, blocks * 1000 + 300);
}

// Long enough that the window is serviced during its run.
const std::string& LongTextForOrder() {
  static const std::string text = Text(20000);
  return text;
}

// True when the user's interface language is Russian, as the translations take it.
bool IsRussian() { return QLocale().uiLanguages().value(0).startsWith("ru"); }

QProgressBar* Bar() { return Form1->ProgressBar1->impl()->bar(); }
QPushButton* Button() { return Form1->Button1->impl()->button(); }

// The box's title and text, read and answered with OK.
struct BoxSeen {
  std::string title;
  std::string text;
};
std::function<void(QMessageBox*)> ReadAndAccept(BoxSeen& seen) {
  return [&seen](QMessageBox* box) {
    seen.title = box->windowTitle().toStdString();
    seen.text = box->text().toStdString();
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    box->button(QMessageBox::Ok)->click();
  };
}

std::function<void(QFileDialog*)> Confirm(const std::string& name) {
  return [name](QFileDialog* d) {
    FileNameField(d)->setText(QString::fromStdString(name));
    static_cast<QDialog*>(d)->accept();
  };
}

TEST(Window, SettingsReadBackFromTheWidgets) {
  StartedWindow w({"unwrap"});
  QWidget* form = w.widget();
  EXPECT_EQ(form->size(), QSize(335, 96));
  EXPECT_EQ(form->minimumSize(), QSize(335, 96));
  EXPECT_EQ(form->maximumSize(), QSize(335, 96));
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form->windowTitle().toStdString(), kForm1Caption);
  EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
  if (QFontDatabase::hasFamily("MS Sans Serif")) {
    EXPECT_EQ(form->font().family(), "MS Sans Serif");
    EXPECT_EQ(form->font().pointSize(), 8);
  } else {
    EXPECT_EQ(form->font().pixelSize(), 11);
  }

  EXPECT_EQ(Button()->geometry(), QRect(128, 48, 75, 25));
  EXPECT_EQ(Button()->text().toStdString(), "Файл");
  EXPECT_EQ(Bar()->geometry(), QRect(8, 16, 313, 25));
  EXPECT_EQ(Form1->Label1->impl()->label()->geometry(), QRect(8, 78, 313, 13));
  EXPECT_EQ(Bar()->minimum(), 0);
  EXPECT_EQ(Bar()->maximum(), 100);
  EXPECT_EQ(Bar()->value(), 0);
  EXPECT_FALSE(Bar()->isTextVisible());
  EXPECT_EQ(Button()->nextInFocusChain(), Bar());
  EXPECT_FALSE(Form1->Timer1->impl()->timer_.isActive());
  EXPECT_EQ(Form1->Timer1->impl()->timer_.interval(), 1000);
  EXPECT_TRUE(form->acceptDrops());
  EXPECT_FALSE(form->isVisible());

  Form1->Show();
  const QRect area = form->screen()->availableGeometry();
  EXPECT_EQ(form->frameGeometry().center().x() / 2, area.center().x() / 2);
  EXPECT_EQ(form->frameGeometry().center().y() / 2, area.center().y() / 2);

  // Anchored left and right, both controls stretch with the window; their tops stay.
  form->setFixedSize(435, 116);
  EXPECT_EQ(Button()->geometry(), QRect(128, 48, 175, 25));
  EXPECT_EQ(Bar()->geometry(), QRect(8, 16, 413, 25));
  EXPECT_EQ(Form1->Label1->impl()->label()->geometry(), QRect(8, 78, 413, 13));
}

TEST(Window, IsAWindowToAssistiveTechnologyAndItsBarHasAName) {
  StartedWindow w({"unwrap"});
  QAccessibleInterface* form = QAccessible::queryAccessibleInterface(w.widget());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->role(), QAccessible::Window);
  EXPECT_EQ(form->text(QAccessible::Name).toStdString(), kForm1Caption);
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Bar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
  EXPECT_EQ(bar->text(QAccessible::Name).toStdString(),
            IsRussian() ? "Ход преобразования" : "Conversion progress");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Button())->text(QAccessible::Name).toStdString(),
            "Файл");
}

TEST(Window, RussianTextsForARussianUser) {
  if (!IsRussian()) GTEST_SKIP() << "needs a Russian user; ctest runs it as unwrap_window_tests.ru";
  StartedWindow w({"unwrap"});
  for (const auto& [text, russian] : kRussianTexts)
    EXPECT_EQ(LoadStr(text.id, text.english), russian);
  // The button and the messages stay as they are.
  EXPECT_EQ(Button()->text().toStdString(), "Файл");
  EXPECT_EQ(Bar()->accessibleName().toStdString(), "Ход преобразования");
}

TEST(FormCreate, ConvertsAnExistingFileBeforeTheWindowShows) {
  TempDir dir;
  const std::string text = Text(3);
  WriteBytes(dir / "book.txt", text);
  StartedWindow w({"unwrap", dir / "book.txt"});
  EXPECT_FALSE(w.widget()->isVisible());
  EXPECT_EQ(ReadBytes(dir / "_book.txt"), ConvertOracle(text));
  EXPECT_EQ(ReadBytes(dir / "book.txt"), text);
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->OpenDialog1->InitialDir(), dir.path() + "/");
  EXPECT_EQ(w.app().ExitCode, 0);
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(w.Run(10000));
  EXPECT_GE(clock.elapsed(), 900);
  EXPECT_EQ(w.app().ExitCode, 0);
}

TEST(FormCreate, NoFileToConvertClosesAfterASecond) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  for (const std::string& arg : {dir / "missing.txt", dir / "folder"}) {
    SCOPED_TRACE(arg);
    StartedWindow w({"unwrap", arg});
    EXPECT_TRUE(Form1->Timer1->Enabled());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(w.Run(10000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(w.app().ExitCode, 0);
  }
  EXPECT_FALSE(Exists(dir / "_missing.txt"));
  EXPECT_FALSE(Exists(dir / "_folder"));
}

TEST(FormCreate, EveryArgumentConvertsInOrderAndEmptyOnesAreSkipped) {
  TempDir dir;
  std::filesystem::create_directory(dir / "first");
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "first/a.txt", Text(2));
  WriteBytes(dir / "b.txt", Text(1));
  WriteBytes(dir / "-c.txt", Text(3));
  StartedWindow w({"unwrap", "", "--", dir / "first/a.txt", dir / "folder", dir / "missing.txt", "",
                   dir / "b.txt", "-c.txt"});
  EXPECT_EQ(ReadBytes(dir / "first/_a.txt"), ConvertOracle(Text(2)));
  EXPECT_EQ(ReadBytes(dir / "_b.txt"), ConvertOracle(Text(1)));
  EXPECT_FALSE(Exists(dir / "_folder"));
  EXPECT_FALSE(Exists(dir / "_missing.txt"));
  // A relative name is the working folder's: none there.
  EXPECT_FALSE(Exists(dir / "_-c.txt"));
  // The last run left its folder and its size.
  EXPECT_EQ(Form1->OpenDialog1->InitialDir(), dir.path() + "/");
  EXPECT_EQ(Form1->ProgressBar1->Max(), static_cast<int64_t>(Text(1).size()));
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_EQ(w.app().ExitCode, 0);
}

TEST(FormCreate, OneFailureAmongThreeShowsOneBoxAndKeepsTheWindowOpen) {
  TempDir dir;
  WriteBytes(dir / "a.txt", Text(2));
  WriteBytes(dir / "full.txt", Text(1));
  WriteBytes(dir / "c.txt", Text(3));
  std::filesystem::create_symlink("/dev/full", dir / "_full.txt");
  int boxes = 0;
  BoxSeen seen;
  bool c_done_at_box = false;
  ModalDriver driver;
  driver.Then<QMessageBox>([&](QMessageBox* box) {
    ++boxes;
    c_done_at_box = Exists(dir / "_c.txt") && ReadBytes(dir / "_c.txt") == ConvertOracle(Text(3));
    ReadAndAccept(seen)(box);
  });
  StartedWindow w({"unwrap", dir / "a.txt", dir / "full.txt", dir / "c.txt"});
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(boxes, 1);
  // One of several files: the box names it.
  EXPECT_EQ(seen.text, "full.txt: Disk full.");
  // The last failure is shown once the runs after it have ended.
  EXPECT_TRUE(c_done_at_box);
  EXPECT_EQ(ReadBytes(dir / "_a.txt"), ConvertOracle(Text(2)));
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(w.app().ExitCode, 1);
  EXPECT_FALSE(w.Run(1500));  // still open
}

TEST(FormCreate, EachFailureShowsItsBoxInOrder) {
  TempDir dir;
  for (const char* name : {"one.txt", "two.txt"}) {
    WriteBytes(dir / name, Text(1));
    std::filesystem::create_symlink("/dev/full", dir / (std::string("_") + name));
  }
  WriteBytes(dir / "ok.txt", Text(1));
  std::filesystem::create_symlink(dir / "ok.txt", dir / "_ok.txt");
  std::vector<std::string> texts;
  ModalDriver driver;
  for (int i = 0; i < 3; ++i) {
    driver.Then<QMessageBox>([&](QMessageBox* box) {
      texts.push_back(box->text().toStdString());
      box->button(QMessageBox::Ok)->click();
    });
  }
  StartedWindow w({"unwrap", dir / "one.txt", dir / "ok.txt", dir / "two.txt"});
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"one.txt: Disk full.",
                                      "ok.txt: The output file would overwrite the input file.",
                                      "two.txt: Disk full."}));
  EXPECT_FALSE(Form1->Timer1->Enabled());
}

TEST(FormCreate, NoArgumentStaysOpen) {
  StartedWindow w({"unwrap"});
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_FALSE(w.Run(1500));  // still open when the test's deadline ends the loop
}

TEST(FormCreate, AFailedRunShowsTheBoxAndKeepsTheWindowOpen) {
  TempDir dir;
  WriteBytes(dir / "full.txt", std::string(2500, 'x'));
  // Every write to the output fails: the disk is full.
  std::filesystem::create_symlink("/dev/full", dir / "_full.txt");
  BoxSeen seen;
  ModalDriver driver;
  driver.Then<QMessageBox>(ReadAndAccept(seen));
  StartedWindow w({"unwrap", dir / "full.txt"});
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(seen.title, "Unwrap");
  EXPECT_EQ(seen.text, "Disk full.");
  EXPECT_FALSE(Form1->Timer1->Enabled());
  // The bar shows where the run stopped: one block read, its write refused.
  EXPECT_EQ(Form1->ProgressBar1->Max(), 2500);
  EXPECT_EQ(Form1->ProgressBar1->Position(), 1000);
  EXPECT_EQ(Bar()->maximum(), Bar()->width());
  EXPECT_EQ(Bar()->value(), 1000 * Bar()->width() / 2500);
  EXPECT_EQ(w.app().ExitCode, 1);
  EXPECT_EQ(ReadBytes(dir / "full.txt"), std::string(2500, 'x'));
}

// Started with files, the window closes a second after its last run, also one that a drop
// started in that second; a drop that fails keeps it open with its box.
TEST(FormCreate, ADropInTheLastSecondRunsAndTheWindowWaitsASecondAfterIt) {
  TempDir dir;
  WriteBytes(dir / "a.txt", Text(2));
  WriteBytes(dir / "b.txt", Text(3));
  StartedWindow w({"unwrap", dir / "a.txt"});
  QElapsedTimer since_drop;
  QTimer::singleShot(500, [&] {
    DropFiles(w.widget(), {dir / "b.txt"});
    since_drop.start();
  });
  ASSERT_TRUE(w.Run(10000));
  ASSERT_TRUE(since_drop.isValid());
  EXPECT_GE(since_drop.elapsed(), 900);
  EXPECT_EQ(ReadBytes(dir / "_b.txt"), ConvertOracle(Text(3)));
}

TEST(FormCreate, ADropThatFailsInTheLastSecondKeepsTheWindowOpen) {
  TempDir dir;
  WriteBytes(dir / "a.txt", Text(2));
  WriteBytes(dir / "full.txt", Text(1));
  std::filesystem::create_symlink("/dev/full", dir / "_full.txt");
  BoxSeen seen;
  ModalDriver driver;
  driver.Then<QMessageBox>(ReadAndAccept(seen));
  StartedWindow w({"unwrap", dir / "a.txt"});
  bool closing_after_the_box = true;
  QTimer::singleShot(500, [&] {
    DropFiles(w.widget(), {dir / "full.txt"});
    closing_after_the_box = Form1->Timer1->Enabled();
  });
  EXPECT_FALSE(w.Run(2500));  // still open when the test's deadline ends the loop
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(seen.text, "Disk full.");
  EXPECT_FALSE(closing_after_the_box);
}

TEST(Drop, EveryFileOfTheSetConvertsInOrderAndAFolderIsPassedOver) {
  TempDir dir;
  std::filesystem::create_directory(dir / "first");
  std::filesystem::create_directory(dir / "sub");
  WriteBytes(dir / "first/a.txt", LongTextForOrder());
  WriteBytes(dir / "b.txt", Text(1));
  StartedWindow w({"unwrap"});
  Form1->Show();
  // When b's output appears, a's is whole: one run after the other.
  bool a_whole_when_b_began = true;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    std::error_code ec;
    if (Exists(dir / "_b.txt") && std::filesystem::file_size(dir / "first/_a.txt", ec) !=
                                      ConvertOracle(LongTextForOrder()).size()) {
      a_whole_when_b_began = false;
    }
  });
  watch.start();
  DropFiles(w.widget(), {dir / "first/a.txt", dir / "sub", dir / "b.txt"});
  watch.stop();
  EXPECT_EQ(ReadBytes(dir / "first/_a.txt"), ConvertOracle(LongTextForOrder()));
  EXPECT_EQ(ReadBytes(dir / "_b.txt"), ConvertOracle(Text(1)));
  EXPECT_FALSE(Exists(dir / "_sub"));
  EXPECT_TRUE(a_whole_when_b_began);
  // b ran last: its folder for the dialog, its size on the bar.
  EXPECT_EQ(Form1->OpenDialog1->InitialDir(), dir.path() + "/");
  EXPECT_EQ(Bar()->value(), 0);
  EXPECT_EQ(Form1->ProgressBar1->Max(), static_cast<int64_t>(Text(1).size()));
}

TEST(Drop, OneFileConvertsAsBefore) {
  TempDir dir;
  WriteBytes(dir / "a.txt", Text(2));
  StartedWindow w({"unwrap"});
  Form1->Show();
  DropFiles(w.widget(), {dir / "a.txt"});
  EXPECT_EQ(ReadBytes(dir / "_a.txt"), ConvertOracle(Text(2)));
  EXPECT_EQ(Form1->OpenDialog1->InitialDir(), dir.path() + "/");
  EXPECT_EQ(Form1->ProgressBar1->Max(), static_cast<int64_t>(Text(2).size()));
}

// The window takes local files, and only as a copy: a move would have the source delete them.
TEST(Drop, FilesAreTakenAsACopyAndAnythingElseIsRefused) {
  TempDir dir;
  WriteBytes(dir / "a.txt", Text(2));
  StartedWindow w({"unwrap"});
  Form1->Show();
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "a.txt"))});
  QMimeData text;
  text.setText("a.txt");
  struct Case {
    const char* name;
    const QMimeData* data;
    Qt::DropActions possible;
    Qt::DropAction proposed;
    bool taken;
  } cases[] = {
      {"files, copy proposed", &files, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction, true},
      {"files, move proposed", &files, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, true},
      {"files that may only move", &files, Qt::MoveAction, Qt::MoveAction, false},
      {"text", &text, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "_a.txt");
    const QPoint at = w.widget()->rect().center();
    QDragEnterEvent enter(at, c.possible, c.data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(c.proposed);
    enter.ignore();
    QApplication::sendEvent(w.widget(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.taken);
    QDropEvent drop(QPointF(at), c.possible, c.data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(c.proposed);
    drop.ignore();
    QApplication::sendEvent(w.widget(), &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(drop.isAccepted(), c.taken);
    if (c.taken) {
      EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
      EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
    EXPECT_EQ(Exists(dir / "_a.txt"), c.taken);
  }
}

TEST(Drop, NamesAreTheBytesOfTheUriList) {
  TempDir dir;
  // "Привет.txt" in CP1251, which is no UTF-8; then names that need escaping in a URI.
  const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2.txt";
  struct Case {
    std::string name;
    std::string uri_name;
  } cases[] = {
      {cp1251, "%CF%F0%E8%E2%E5%F2.txt"},
      {"100% #1 a b.txt", "100%25%20%231%20a%20b.txt"},
      {"Привет.txt", "%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82.txt"},
  };
  StartedWindow w({"unwrap"});
  Form1->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri_name);
    WriteBytes(dir / c.name, Text(2));
    // Other URIs and comments before it are passed over, and so is a file that is not there.
    const QByteArray list = "# from a file manager\r\nhttp://example.org/x.txt\r\nfile://" +
                            QByteArray::fromStdString(dir.path() + "/" + c.uri_name) +
                            "\r\nfile:///nowhere/else.txt\r\n";
    DropUriList(w.widget(), list);
    EXPECT_EQ(ReadBytes(dir / ("_" + c.name)), ConvertOracle(Text(2)));
  }
  // This machine by its name, and the short form without an authority.
  WriteBytes(dir / "short.txt", Text(1));
  DropUriList(w.widget(), "file:" + QByteArray::fromStdString(dir / "short.txt"));
  EXPECT_EQ(ReadBytes(dir / "_short.txt"), ConvertOracle(Text(1)));
  WriteBytes(dir / "local.txt", Text(1));
  DropUriList(w.widget(), "file://localhost" + QByteArray::fromStdString(dir / "local.txt"));
  EXPECT_EQ(ReadBytes(dir / "_local.txt"), ConvertOracle(Text(1)));
}

TEST(Drop, OnlyFoldersAndMissingNamesConvertNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  StartedWindow w({"unwrap"});
  Form1->Show();
  DropFiles(w.widget(), {dir / "sub", dir / "missing.txt"});
  EXPECT_FALSE(Exists(dir / "_sub"));
  EXPECT_FALSE(Exists(dir / "_missing.txt"));
  EXPECT_EQ(Form1->OpenDialog1->InitialDir(), "");
}

TEST(Drop, AWindowThatRefusesDropsGetsNone) {
  TempDir dir;
  WriteBytes(dir / "a.txt", "a\r\n");
  StartedWindow w({"unwrap"});
  DragAcceptFiles(Form1->Handle(), false);
  DropFiles(w.widget(), {dir / "a.txt"});
  EXPECT_FALSE(Exists(dir / "_a.txt"));
}

TEST(Drop, TheShellCallsReadTheSet) {
  // Whatever Qt delivers, WMDropFiles sees it through the three calls alone.
  TempDir dir;
  WriteBytes(dir / "a.txt", "a");
  StartedWindow w({"unwrap"});
  std::vector<std::string> seen;
  unsigned count = 0;
  Form1->OnDropFiles = [&](TWMDropFiles& m) {
    EXPECT_EQ(m.Msg, WM_DROPFILES);
    count = DragQueryFileA(m.Drop, 0xFFFFFFFF, nullptr, 0);
    for (unsigned i = 0; i < count; ++i) {
      std::string path(DragQueryFileA(m.Drop, i, nullptr, 0), '\0');
      char buffer[8];
      EXPECT_EQ(DragQueryFileA(m.Drop, i, buffer, sizeof buffer), std::min<size_t>(7, path.size()));
      EXPECT_EQ(buffer[std::min<size_t>(7, path.size())], '\0');
      DragQueryFileA(m.Drop, i, path.data(), static_cast<unsigned>(path.size() + 1));
      seen.push_back(path);
    }
    char past_the_end[1];
    EXPECT_EQ(DragQueryFileA(m.Drop, count, past_the_end, 1), 0u);
  };
  DropFiles(w.widget(), {dir / "a.txt", dir / "b"});
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(seen, (std::vector<std::string>{dir / "a.txt", dir / "b"}));
}

TEST(Button, ConfirmRunsAndCancelKeepsTheName) {
  TempDir dir;
  WriteBytes(dir / "a.txt", Text(2));
  StartedWindow w({"unwrap"});
  Form1->Show();
  ModalDriver driver;
  driver.Then<QFileDialog>(Confirm(dir / "a.txt"));
  Button()->click();
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(ReadBytes(dir / "_a.txt"), ConvertOracle(Text(2)));
  EXPECT_EQ(Form1->OpenDialog1->FileName(), dir / "a.txt");

  std::filesystem::remove(dir / "_a.txt");
  std::string field;
  ModalDriver cancel;
  cancel.Then<QFileDialog>([&](QFileDialog* d) {
    field = WouldConfirm(d);
    FileNameField(d)->setText("other.txt");
    d->reject();
  });
  Button()->click();
  ASSERT_TRUE(cancel.Done());
  EXPECT_EQ(field, dir / "a.txt");
  EXPECT_FALSE(Exists(dir / "_a.txt"));
  EXPECT_FALSE(Exists(dir / "_other.txt"));
  EXPECT_EQ(Form1->OpenDialog1->FileName(), dir / "a.txt");
}

// The types in the user's language; Windows' "every file" as this host's, which also takes a
// name without a dot.
TEST(Button, TheDialogOffersTextFilesFirstThenAllFilesInEnglishAndRussian) {
  StartedWindow w({"unwrap"});
  Form1->Show();
  QStringList types, chosen;
  ModalDriver driver;
  driver.Then<QFileDialog>([&](QFileDialog* d) {
    types = d->nameFilters();
    chosen << d->selectedNameFilter();
    d->reject();
  });
  Button()->click();
  ASSERT_TRUE(driver.Done());
  const QStringList expected = IsRussian() ? QStringList{"Текстовые файлы (*.txt)", "Все файлы (*)"}
                                           : QStringList{"Text files (*.txt)", "All files (*)"};
  EXPECT_EQ(types.join(" | ").toStdString(), expected.join(" | ").toStdString());
  EXPECT_EQ(chosen.join(" | ").toStdString(), expected.value(0).toStdString());
}

TEST(Button, EnterKeypadEnterAndSpacePressItTabKeepsItsFocus) {
  StartedWindow w({"unwrap"});
  Form1->Show();
  QApplication::setActiveWindow(w.widget());
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), Button());
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
  };
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, true}, {Qt::Key_Enter, Qt::KeypadModifier, true},
      {Qt::Key_Space, Qt::NoModifier, true},  {Qt::Key_A, Qt::NoModifier, false},
      {Qt::Key_Tab, Qt::NoModifier, false},   {Qt::Key_Return, Qt::NoModifier, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    int dialogs = 0;
    ModalDriver driver(3000);
    driver.Then<QFileDialog>([&](QFileDialog* d) {
      ++dialogs;
      d->reject();
    });
    // The offscreen platform gives the window back no activation after a dialog.
    QApplication::setActiveWindow(w.widget());
    ASSERT_EQ(QApplication::focusWidget(), Button());
    QTest::keyClick(Button(), c.key, c.modifiers);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, c.opens ? 1 : 0);
    // The bar takes no focus: Tab leaves it on the button.
    if (!c.opens) {
      EXPECT_EQ(QApplication::focusWidget(), Button());
    }
  }
}

TEST(Button, ANameThatNamesNoFileLeavesAnEmptyOutputAndTheBox) {
  TempDir dir;
  StartedWindow w({"unwrap"});
  Form1->Show();
  BoxSeen seen;
  ModalDriver driver;
  driver
      .Then<QFileDialog>([&](QFileDialog* d) {
        d->setDirectory(QString::fromStdString(dir.path()));
        FileNameField(d)->setText("missing.txt");
        static_cast<QDialog*>(d)->accept();
      })
      .Then<QMessageBox>(ReadAndAccept(seen));
  Button()->click();
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(seen.title, "Unwrap");
  EXPECT_EQ(seen.text, "File not found.");
  EXPECT_EQ(ReadBytes(dir / "_missing.txt"), "");
  EXPECT_FALSE(Exists(dir / "missing.txt"));
  EXPECT_EQ(Form1->OpenDialog1->FileName(), dir / "missing.txt");
}

TEST(Button, TheDialogStartsInTheLastRunsFolderWithTheLastConfirmedName) {
  TempDir dir;
  for (const char* sub : {"cmd", "chosen", "dropped"}) {
    std::filesystem::create_directory(dir / sub);
    WriteBytes(dir / sub + "/t.txt", Text(1));
  }
  StartedWindow w({"unwrap", dir / "cmd/t.txt"});
  Form1->Timer1->SetEnabled(false);  // the window stays for the dialogs that follow
  Form1->Show();
  struct Shown {
    std::string folder;
    std::string confirms;
  };
  auto open = [&](const std::string& then_confirm) {
    Shown shown;
    ModalDriver driver;
    driver.Then<QFileDialog>([&](QFileDialog* d) {
      shown = {d->directory().absolutePath().toStdString(), WouldConfirm(d)};
      if (then_confirm.empty()) {
        d->reject();
      } else {
        Confirm(then_confirm)(d);
      }
    });
    Button()->click();
    EXPECT_TRUE(driver.Done());
    return shown;
  };

  // After the command line's run: that folder, nothing confirmed yet.
  Shown s = open(dir / "chosen/t.txt");
  EXPECT_EQ(s.folder, dir / "cmd");
  EXPECT_EQ(s.confirms, "");
  EXPECT_TRUE(Exists(dir / "chosen/_t.txt"));

  // After the dialog's run: the chosen file's folder and its full path.
  s = open("");
  EXPECT_EQ(s.folder, dir / "chosen");
  EXPECT_EQ(s.confirms, dir / "chosen/t.txt");

  // After a drop: the dropped file's folder, still with the last confirmed path.
  DropFiles(w.widget(), {dir / "dropped/t.txt"});
  ASSERT_TRUE(Exists(dir / "dropped/_t.txt"));
  s = open("");
  EXPECT_EQ(s.folder, dir / "dropped");
  EXPECT_EQ(s.confirms, dir / "chosen/t.txt");
}

// Outputs seen on each pass of the event loop during a run: at most one may be in the making.
struct RunWatch {
  std::vector<std::pair<std::string, size_t>> outputs;  // path, final size
  int passes = 0;
  int overlaps = 0;
  QTimer timer;
  explicit RunWatch(std::vector<std::pair<std::string, size_t>> o) : outputs(std::move(o)) {
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      ++passes;
      int unfinished = 0;
      for (const auto& [path, size] : outputs) {
        std::error_code ec;
        const auto now = std::filesystem::file_size(path, ec);
        if (!ec && now != size) ++unfinished;
      }
      if (unfinished > 1) ++overlaps;
    });
    timer.start();
  }
};

// Acts once, on the first pass of the event loop that finds a run under way: by default one
// whose bar has moved past `after`, or one for which `under_way` says so.
class OnceRunning {
 public:
  explicit OnceRunning(std::function<void()> act, int64_t after = 1)
      : OnceRunning(std::move(act), [after] {
          return Form1 != nullptr && Form1->ProgressBar1->Position() >= after;
        }) {}
  OnceRunning(std::function<void()> act, std::function<bool()> under_way) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this, act, under_way] {
      if (!under_way()) return;
      timer_.stop();
      act();
    });
    timer_.start();
  }

 private:
  QTimer timer_;
};

// A run serviced by the clock meets the window only every few milliseconds, so a run that
// events can arrive in must last a while: some tens of megabytes.
const std::string& LongText() {
  static const std::string text = Text(60000);
  return text;
}
const std::string& LongOutput() {
  static const std::string output = ConvertOracle(LongText());
  return output;
}

// A run that lasts while the test acts: its input comes slowly until the test lets it go.
const std::string& SlowText() {
  static const std::string text = Text(4000);
  return text;
}
const std::string& SlowOutput() {
  static const std::string output = ConvertOracle(SlowText());
  return output;
}

TEST(DuringARun, ADropAndAClickWaitForTheRunToEnd) {
  TempDir dir;
  const std::string& big = LongText();
  const std::string small = Text(40, 'v');
  WriteBytes(dir / "a.txt", big);
  WriteBytes(dir / "b.txt", small);
  WriteBytes(dir / "c.txt", small);
  StartedWindow w({"unwrap"});
  Form1->Show();

  RunWatch watch({{dir / "_a.txt", LongOutput().size()},
                  {dir / "_b.txt", ConvertOracle(small).size()},
                  {dir / "_c.txt", ConvertOracle(small).size()}});
  bool b_waited = false, c_waited = false, runs_done_at_dialog = false;
  ModalDriver driver;
  // The click's dialog opens only once the runs before it have ended: none waits on it.
  driver.Then<QFileDialog>([&](QFileDialog* d) {
    runs_done_at_dialog = ReadBytes(dir / "_a.txt") == LongOutput() && Exists(dir / "_b.txt") &&
                          ReadBytes(dir / "_b.txt") == ConvertOracle(small);
    Confirm(dir / "c.txt")(d);
  });
  // Arrives through the first run's servicing of the window, which comes before its first read,
  // once its output exists: a run of any speed meets it, however few times it services later.
  OnceRunning inject(
      [&] {
        DropFiles(w.widget(), {dir / "b.txt"});
        DropFiles(w.widget(), {dir / "a.txt"});  // the same output as the run under way
        Button()->click();
        Button()->click();  // an impatient second click: one dialog
        b_waited = !Exists(dir / "_b.txt");
        c_waited = !Exists(dir / "_c.txt");
      },
      [&] { return Exists(dir / "_a.txt"); });
  DropFiles(w.widget(), {dir / "a.txt"});
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(b_waited);
  EXPECT_TRUE(c_waited);
  EXPECT_TRUE(runs_done_at_dialog);
  EXPECT_GT(watch.passes, 1);
  EXPECT_EQ(watch.overlaps, 0);
  EXPECT_EQ(ReadBytes(dir / "_a.txt"), LongOutput());
  EXPECT_EQ(ReadBytes(dir / "_b.txt"), ConvertOracle(small));
  EXPECT_EQ(ReadBytes(dir / "_c.txt"), ConvertOracle(small));
}

TEST(DuringARun, AQueuedRunThatFailsIsShownAndTheRestStillRun) {
  TempDir dir;
  SlowInput a(dir / "a.txt", SlowText());
  WriteBytes(dir / "b.txt", Text(2));
  WriteBytes(dir / "c.txt", Text(3));
  std::filesystem::create_symlink("/dev/full", dir / "_b.txt");
  StartedWindow w({"unwrap"});
  Form1->Show();
  OnceRunning inject([&] { DropFiles(w.widget(), {dir / "b.txt"}); });
  OnceRunning inject_later(
      [&] {
        DropFiles(w.widget(), {dir / "c.txt"});
        a.Release();
      },
      100000);
  BoxSeen seen;
  bool a_done_at_box = false, c_done_at_box = false;
  ModalDriver driver;
  driver.Then<QMessageBox>([&](QMessageBox* box) {
    a_done_at_box = ReadBytes(dir / "_a.txt") == SlowOutput();
    c_done_at_box = Exists(dir / "_c.txt") && ReadBytes(dir / "_c.txt") == ConvertOracle(Text(3));
    ReadAndAccept(seen)(box);
  });
  DropFiles(w.widget(), {dir / "a.txt"});
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(seen.text, "Disk full.");
  EXPECT_TRUE(a_done_at_box);
  EXPECT_TRUE(c_done_at_box);
  EXPECT_EQ(ReadBytes(dir / "b.txt"), Text(2));
}

TEST(DuringARun, ACloseLetsTheRunFinishThenTheProgramEnds) {
  TempDir dir;
  // Long enough to last several of the window's services on a fast disk: five times the whole
  // blocks of the long text, then its short end, which converts as five times their output.
  const std::string whole = LongText().substr(0, LongText().size() / 1000 * 1000);
  const std::string tail = LongText().substr(whole.size());
  const std::string whole_out = ConvertOracle(whole);
  {
    std::ofstream file(dir / "a.txt", std::ios::binary);
    for (int i = 0; i < 5; ++i) file << whole;
    file << tail;
  }
  StartedWindow w({"unwrap"});
  int64_t progress_at_close = -1;
  bool visible_after_close = false;
  int64_t progress_after_close = -1;
  QTimer::singleShot(0, [&] { DropFiles(w.widget(), {dir / "a.txt"}); });
  // Once the run is under way, the user closes the window.
  QTimer closer;
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (Form1 == nullptr) return;
    const int64_t pos = Form1->ProgressBar1->Position();
    if (progress_at_close < 0 && pos >= 50000) {
      progress_at_close = pos;
      w.widget()->close();
    } else if (progress_at_close >= 0 && pos > progress_at_close) {
      progress_after_close = pos;
      visible_after_close = w.widget()->isVisible();
    }
  });
  closer.start();
  ASSERT_TRUE(w.Run(20000));
  closer.stop();
  EXPECT_GE(progress_at_close, 50000);
  EXPECT_GT(progress_after_close, progress_at_close);
  EXPECT_TRUE(visible_after_close);
  EXPECT_TRUE(w.app().Terminated());
  std::ifstream out(dir / "_a.txt", std::ios::binary);
  std::string part(whole_out.size(), '\0');
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(out.read(part.data(), static_cast<std::streamsize>(part.size()))) << i;
    ASSERT_TRUE(part == whole_out) << "the output differs in its part " << i;
  }
  const std::string rest(std::istreambuf_iterator<char>(out), {});
  EXPECT_EQ(rest, tail);
}

TEST(ProgressBar, SixtyFourBitValuesShowOnTheBarsPixels) {
  // The real bar: the 64-bit values stay as set; Qt's bar shows them on its pixels.
  StartedWindow w({"unwrap"});
  Form1->ProgressBar1->SetMax(int64_t{6} << 30);
  Form1->ProgressBar1->SetPosition(int64_t{2} << 30);
  EXPECT_EQ(Form1->ProgressBar1->Position(), int64_t{2} << 30);
  EXPECT_EQ(Bar()->minimum(), 0);
  EXPECT_EQ(Bar()->maximum(), Bar()->width());
  EXPECT_EQ(Bar()->value(), Bar()->width() / 3);
  // An empty file: an empty bar, not Qt's busy animation.
  Form1->ProgressBar1->SetMax(0);
  Form1->ProgressBar1->SetPosition(0);
  EXPECT_EQ(Bar()->maximum(), 1);
  EXPECT_EQ(Bar()->value(), 0);
}

TEST(ProgressBar, RepaintsOnlyWhenWhatItShowsChanges) {
  StartedWindow w({"unwrap"});
  Form1->Show();
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  QCoreApplication::processEvents();
  Form1->ProgressBar1->SetMax(int64_t{1} << 40);  // a terabyte: a thousand bytes do not show
  QCoreApplication::processEvents();
  Bar()->installEventFilter(&counter);
  for (int i = 1; i <= 1000; ++i) Form1->ProgressBar1->SetPosition(i * 1000);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  Form1->ProgressBar1->SetPosition(int64_t{1} << 39);
  QCoreApplication::processEvents();
  EXPECT_GE(counter.paints, 1);
}

}  // namespace
}  // namespace unwrap::test

namespace {

// Each test starts with nothing kept from the menu, in a settings folder of this process's own,
// never the user's.
class FreshSettings : public ::testing::EmptyTestEventListener {
 public:
  FreshSettings() { qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.path())); }
  void OnTestStart(const ::testing::TestInfo&) override {
    std::filesystem::remove_all(dir_ / "Unwrap");
  }

 private:
  unwrap::test::TempDir dir_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
  // The window under test is this process's own, also on the offscreen platform, where the
  // program would convert without one.
  qputenv("UNWRAP_TEST_WINDOW", "1");
  // Listing the tests needs no window.
  if (!GTEST_FLAG_GET(list_tests) && !Application->Initialize(argc, argv)) {
    std::fprintf(stderr, "no display: set QT_QPA_PLATFORM=offscreen\n");
    return 1;
  }
  const int status = RUN_ALL_TESTS();
  if (Application->impl()->app() != nullptr) Application->impl()->app_.reset();
  return status;
}
