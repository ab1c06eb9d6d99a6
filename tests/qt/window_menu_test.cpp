// TForm1's context menu on the real Qt widgets (offscreen platform): the choice of mode for the
// window's conversions, the command line's options, and how the menu opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "conversion/paragraphs.h"
#include "tests/qt/window_driver.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/program.h"
#include "tests/support/text.h"

namespace unwrap::test {
namespace {

// Paragraphs, a list, an indented line and words split across line ends, so each mode shows.
std::string ParagraphText() {
  return WrappedProse(5000, 11) +
         "\r\nA con-\r\nversation that runs over a line\r\nand on.\r\n\r\n- an item\r\n"
         "- another\r\n    indented\r\nlast line\r\n";
}

std::string Expected(Mode mode, const std::string& text) {
  switch (mode) {
    case Mode::kJoinEveryLine: return ConvertOracle(text);
    case Mode::kParagraphs: return JoinParagraphs(text, false);
    case Mode::kDehyphenate: return JoinParagraphs(text, true);
  }
  return {};
}

QWidget* Button() { return Form1->Button1->impl()->button(); }

// Opens the menu as `open` does, reads it, and chooses `choice` from the keyboard ("" closes it
// with Escape).
std::vector<std::string> OpenAndChoose(const std::function<void()>& open,
                                       const std::string& choice) {
  std::vector<std::string> seen;
  ModalDriver driver(5000);
  driver.Then<QMenu>([&](QMenu* menu) {
    seen = MenuLines(menu);
    if (choice.empty()) {
      QTest::keyClick(menu, Qt::Key_Escape);
    } else {
      ChooseFromMenu(menu, choice);
    }
  });
  open();
  QCoreApplication::processEvents();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  return seen;
}

void RightClick(QWidget* at) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), at->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(at, &event);
}

TEST(Menu, EachChoiceThenADropConvertsInThatMode) {
  TempDir dir;
  const std::string text = ParagraphText();
  // The three modes differ on this text, so a wrong one shows.
  ASSERT_NE(Expected(Mode::kJoinEveryLine, text), Expected(Mode::kParagraphs, text));
  ASSERT_NE(Expected(Mode::kParagraphs, text), Expected(Mode::kDehyphenate, text));
  StartedWindow w({"unwrap"});
  Form1->Show();
  struct Case {
    const char* choice;
    Mode mode;
    std::vector<std::string> shown_before;
  } cases[] = {
      {"Keep paragraphs",
       Mode::kParagraphs,
       {"Join every line (x)", "Keep paragraphs", "Keep paragraphs, join split words", "-",
        "Open the output (off)", "Show it in its folder (off)", "-", "Unwrap clipboard text"}},
      {"Keep paragraphs, join split words",
       Mode::kDehyphenate,
       {"Join every line", "Keep paragraphs (x)", "Keep paragraphs, join split words", "-",
        "Open the output", "Show it in its folder", "-", "Unwrap clipboard text"}},
      {"Join every line",
       Mode::kJoinEveryLine,
       {"Join every line", "Keep paragraphs", "Keep paragraphs, join split words (x)", "-",
        "Open the output", "Show it in its folder", "-", "Unwrap clipboard text"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    Form1->PopupMenu1->OnPopup(Form1->PopupMenu1);  // the clipboard's state aside
    std::vector<std::string> shown = OpenAndChoose([&] { RightClick(w.widget()); }, c.choice);
    // Whether the clipboard item is on depends on the clipboard, which the clipboard tests try.
    if (!shown.empty() && shown.back() == "Unwrap clipboard text (off)") {
      shown.back() = "Unwrap clipboard text";
    }
    EXPECT_EQ(shown, c.shown_before);
    EXPECT_EQ(Form1->Mode(), c.mode);
    const std::string name = "t" + std::to_string(++n) + ".txt";
    WriteBytes(dir / name, text);
    DropFiles(w.widget(), {dir / name});
    EXPECT_TRUE(ReadBytes(dir / ("_" + name)) == Expected(c.mode, text));
    // The same text as UTF-16 without a byte-order mark, which the window's run tells as well.
    const std::string units = WidenedToUtf16(text, true).substr(2);
    WriteBytes(dir / ("u" + name), units);
    DropFiles(w.widget(), {dir / ("u" + name)});
    EXPECT_TRUE(ReadBytes(dir / ("_u" + name)) == ConvertOracle(units, c.mode, Encoding::kUtf16Be));
  }
}

TEST(Menu, OpensFromTheKeyboardAndEscapeChangesNothing) {
  StartedWindow w({"unwrap"});
  Form1->Show();
  QApplication::setActiveWindow(w.widget());
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), Button());
  // Shift+F10 on the focused button; the Menu key, which the platform makes a context menu
  // event of the focused control.
  EXPECT_EQ(
      OpenAndChoose([&] { QTest::keyClick(Button(), Qt::Key_F10, Qt::ShiftModifier); }, "").size(),
      8u);
  EXPECT_EQ(Form1->Mode(), Mode::kJoinEveryLine);
  OpenAndChoose(
      [&] {
        const QPoint centre = Button()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, Button()->mapToGlobal(centre));
        QCoreApplication::sendEvent(Button(), &event);
      },
      "Keep paragraphs");
  EXPECT_EQ(Form1->Mode(), Mode::kParagraphs);
  // F10 alone and Shift with another key open nothing.
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_F10, Qt::NoModifier}, std::pair{Qt::Key_F9, Qt::ShiftModifier}}) {
    QTest::keyClick(Button(), key, modifiers);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}

TEST(Menu, CommandLineOptionsSetTheFirstChoice) {
  TempDir dir;
  const std::string text = ParagraphText();
  WriteBytes(dir / "a.txt", text);
  WriteBytes(dir / "--paragraphs", text);
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::vector<std::string> converted;  // what was converted, in that mode
  } cases[] = {
      {{}, Mode::kJoinEveryLine, {}},
      {{"--paragraphs"}, Mode::kParagraphs, {}},
      {{"--dehyphenate"}, Mode::kDehyphenate, {}},
      {{"--paragraphs", "--dehyphenate"}, Mode::kDehyphenate, {}},
      {{"--dehyphenate", "--paragraphs"}, Mode::kDehyphenate, {}},
      {{"--paragraphs", dir / "a.txt"}, Mode::kParagraphs, {"a.txt"}},
      // After "--", an option's spelling is a path.
      {{"--", dir / "--paragraphs"}, Mode::kJoinEveryLine, {"--paragraphs"}},
      {{"--dehyphenate", "--", dir / "--paragraphs"}, Mode::kDehyphenate, {"--paragraphs"}},
      // Before it, options count wherever they stand, as GNU programs read theirs.
      {{dir / "a.txt", "--paragraphs"}, Mode::kParagraphs, {"a.txt"}},
      {{"-p", dir / "a.txt"}, Mode::kParagraphs, {"a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::filesystem::remove(dir / "_a.txt");
    std::filesystem::remove(dir / "_--paragraphs");
    std::vector<std::string> args = {"unwrap"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    StartedWindow w(args);
    EXPECT_EQ(Form1->Mode(), c.mode);
    for (const std::string& name : {std::string("a.txt"), std::string("--paragraphs")}) {
      const bool expected =
          std::find(c.converted.begin(), c.converted.end(), name) != c.converted.end();
      ASSERT_EQ(Exists(dir / ("_" + name)), expected) << name;
      if (expected) {
        EXPECT_TRUE(ReadBytes(dir / ("_" + name)) == Expected(c.mode, text)) << name;
      }
    }
  }
}

// Where QSettings keeps the program's choices: the test's main gives each test an empty
// XDG_CONFIG_HOME.
std::string SettingsFile() {
  return std::string(qgetenv("XDG_CONFIG_HOME")) + "/Unwrap/unwrap.conf";
}

TEST(Menu, TheChoiceIsKeptForTheNextStartUnlessItsCommandLineGivesOne) {
  TempDir dir;
  const std::string text = ParagraphText();
  WriteBytes(dir / "a.txt", text);
  struct Case {
    std::vector<std::string> args;
    const char* choice;  // chosen in the menu, "" for none
    Mode mode;           // the start's first mode, in which a.txt converts
  } cases[] = {
      {{}, "Keep paragraphs, join split words", Mode::kJoinEveryLine},
      {{dir / "a.txt"}, "", Mode::kDehyphenate},
      // An option wins, and is not kept.
      {{"--paragraphs", dir / "a.txt"}, "", Mode::kParagraphs},
      {{"--every-line", dir / "a.txt"}, "", Mode::kJoinEveryLine},
      {{dir / "a.txt"}, "Keep paragraphs", Mode::kDehyphenate},
      {{dir / "a.txt"}, "Join every line", Mode::kParagraphs},
      {{dir / "a.txt"}, "", Mode::kJoinEveryLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " then " + c.choice);
    std::filesystem::remove(dir / "_a.txt");
    std::vector<std::string> args = {"unwrap"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    StartedWindow w(args);
    EXPECT_EQ(Form1->Mode(), c.mode);
    if (!c.args.empty()) {
      EXPECT_TRUE(ReadBytes(dir / "_a.txt") == Expected(c.mode, text));
    }
    if (*c.choice != '\0') {
      Form1->Show();
      OpenAndChoose([&] { RightClick(w.widget()); }, c.choice);
    }
  }
  EXPECT_TRUE(Exists(SettingsFile()));
}

TEST(Menu, AKeptValueThatNamesNoModeIsIgnoredAndLeftAsItIs) {
  struct Case {
    std::string file;
    Mode mode;
  } cases[] = {
      {"[General]\nMode=paragraphs\n", Mode::kParagraphs},  // the same file, read
      {"[General]\nMode=sideways\n", Mode::kJoinEveryLine},
      {"[General]\nMode=\n", Mode::kJoinEveryLine},
      {"[General]\nMode=PARAGRAPHS\n", Mode::kJoinEveryLine},
      {"[General]\nMode=paragraphs, dehyphenate\n", Mode::kJoinEveryLine},
      {"[General]\nMode=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n", Mode::kJoinEveryLine},
      {std::string("\xff\xfe\0M\0o\0d\0e\0=\x01\n", 14), Mode::kJoinEveryLine},
      {"[General\nMode", Mode::kJoinEveryLine},
  };
  std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    WriteBytes(SettingsFile(), c.file);
    {
      StartedWindow w({"unwrap"});
      EXPECT_EQ(Form1->Mode(), c.mode);
    }
    EXPECT_TRUE(ReadBytes(SettingsFile()) == c.file);
  }
}

// The output items, with xdg-open as it is installed, whose desktop entries (XDG_DATA_HOME) are
// the test's own: a recorder that writes each argument it is given on a line of its own; and a
// session bus of the test's own, on which nothing answers but what a test starts.
class OutputItems : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_dir_ = new TempDir;
    const std::string config = *bus_dir_ / "session.conf";
    WriteBytes(config,
               "<busconfig><type>session</type><listen>unix:path=" + (*bus_dir_ / "bus") +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
                   "send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow "
                   "own=\"*\"/></policy></busconfig>\n");
    ProgramOptions options;
    options.timeout_seconds = 3600;
    bus_ = new Program({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + config}, options);
    for (int i = 0; i < 500 && !Exists(*bus_dir_ / "bus"); ++i) ::usleep(10000);
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QByteArray::fromStdString("unix:path=" + (*bus_dir_ / "bus")));
  }
  static void TearDownTestSuite() {
    delete bus_;
    delete bus_dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(Exists(*bus_dir_ / "bus"));
    std::filesystem::create_directories(dir_ / "data/applications");
    WriteBytes(dir_ / "record.sh",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" + (dir_ / "opened") + "'\n");
    std::filesystem::permissions(dir_ / "record.sh", std::filesystem::perms::owner_all);
    WriteBytes(dir_ / "data/applications/unwrap-test-recorder.desktop",
               "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + (dir_ / "record.sh") +
                   " %f\nMimeType=text/plain;inode/directory;\n");
    WriteBytes(dir_ / "data/applications/mimeapps.list",
               "[Default Applications]\ntext/plain=unwrap-test-recorder.desktop\n"
               "inode/directory=unwrap-test-recorder.desktop\n");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir_ / "data"));
    qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(dir_ / "none"));
    qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(dir_ / "none"));
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                "GNOME_DESKTOP_SESSION_ID"}) {
      qunsetenv(desktop);
    }
    // xdg-open hands a file to an application only where there is a display to show it on.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("DISPLAY", ":0");
  }

  // What the recorder was given, once it has been given something (10 s at most), else "".
  std::string Opened() const {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
      QCoreApplication::processEvents();
      if (Exists(dir_ / "opened")) {
        const std::string opened = ReadBytes(dir_ / "opened");
        if (!opened.empty() && opened.back() == '\n') return opened;
      }
      ::usleep(10000);
    }
    return "";
  }

  static std::vector<std::string> MenuOf(QWidget* window) {
    return OpenAndChoose([&] { RightClick(window); }, "");
  }

  TempDir dir_;
  static TempDir* bus_dir_;
  static Program* bus_;
};

TempDir* OutputItems::bus_dir_ = nullptr;
Program* OutputItems::bus_ = nullptr;

// The file: URI of the bytes of `path`, each byte but the unreserved ones and "/" as %XX.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) != 0 ||
        std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos) {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

TEST_F(OutputItems, AreOnOnlyAfterARunThatWroteItsOutput) {
  WriteBytes(dir_ / "a.txt", ParagraphText());
  std::filesystem::create_directory(dir_ / "_b.txt");  // where b's output would go
  WriteBytes(dir_ / "b.txt", ParagraphText());
  StartedWindow w({"unwrap"});
  Form1->Show();
  const auto items = [&] {
    const std::vector<std::string> lines = MenuOf(w.widget());
    return std::vector<std::string>(lines.begin() + 4, lines.begin() + 6);
  };
  const std::vector<std::string> off = {"Open the output (off)", "Show it in its folder (off)"};
  const std::vector<std::string> on = {"Open the output", "Show it in its folder"};
  EXPECT_EQ(items(), off);
  DropFiles(w.widget(), {dir_ / "a.txt"});
  EXPECT_EQ(items(), on);
  ModalDriver driver;
  driver.Then<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  DropFiles(w.widget(), {dir_ / "b.txt"});
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(items(), off);
  DropFiles(w.widget(), {dir_ / "a.txt"});
  EXPECT_EQ(items(), on);

  // An output removed since its run: the box says so, and nothing opens.
  std::filesystem::remove(dir_ / "_a.txt");
  for (const char* item : {"Open the output", "Show it in its folder"}) {
    SCOPED_TRACE(item);
    std::string said;
    ModalDriver gone;
    gone.Then<QMenu>([&](QMenu* menu) { ChooseFromMenu(menu, item); })
        .Then<QMessageBox>([&](QMessageBox* box) {
          said = box->text().toStdString();
          box->button(QMessageBox::Ok)->click();
        });
    RightClick(w.widget());
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.Done());
    EXPECT_EQ(said, "File not found.");
  }
  EXPECT_FALSE(Exists(dir_ / "opened"));
}

// The name reaches xdg-open as one argument, byte for byte, whatever it holds: no shell reads
// it, and a relative one is made full against the folder that the run started in.
TEST_F(OutputItems, OpenTheOutputHandsItsFullPathToXdgOpenAsItIs) {
  const std::string folder = dir_ / "texts, and more";
  std::filesystem::create_directory(folder);
  struct Case {
    std::string name;
    bool relative;
  } cases[] = {
      {"notes.txt", false},
      {"it's \"quoted\"; $(touch made) `touch made` & | > made *.txt", false},
      {"caf\xe9 in Latin-1 \xff.txt", false},
      {"-o --help.txt", false},
      {"relative.txt", true},
  };
  const std::string here = std::filesystem::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "opened");
    WriteBytes(folder + "/" + c.name, ParagraphText());
    if (c.relative) std::filesystem::current_path(folder);
    StartedWindow w({"unwrap", c.relative ? c.name : folder + "/" + c.name});
    if (c.relative) std::filesystem::current_path(here);
    Form1->Show();
    OpenAndChoose([&] { RightClick(w.widget()); }, "Open the output");
    EXPECT_EQ(Opened(), folder + "/_" + c.name + "\n");
  }
  EXPECT_FALSE(Exists(folder + "/made"));
  EXPECT_FALSE(Exists(here + "/made"));
}

TEST_F(OutputItems, ShowItAsksTheFileManagerOverDBusElseXdgOpenOpensTheFolder) {
  const std::string folder = dir_ / "it's a folder; 100%";
  std::filesystem::create_directory(folder);
  const std::string name = "caf\xe9 \"x\" #1?.txt";
  WriteBytes(folder + "/" + name, ParagraphText());
  StartedWindow w({"unwrap", folder + "/" + name});
  Form1->Show();
  {
    Program manager({"/usr/bin/python3", UNWRAP_SOURCE_DIR "/tests/qt/file_manager_stand_in.py",
                     dir_ / "shown", dir_ / "ready"});
    for (int i = 0; i < 1000 && !Exists(dir_ / "ready"); ++i) ::usleep(10000);
    ASSERT_TRUE(Exists(dir_ / "ready"));
    OpenAndChoose([&] { RightClick(w.widget()); }, "Show it in its folder");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && !Exists(dir_ / "shown")) {
      QCoreApplication::processEvents();
      ::usleep(10000);
    }
    ASSERT_TRUE(Exists(dir_ / "shown"));
    EXPECT_EQ(ReadBytes(dir_ / "shown"), FileUri(folder + "/_" + name) + "\nstartup-id=\n");
    // Answered, so the folder does not open as well.
    for (int i = 0; i < 50; ++i) {
      QCoreApplication::processEvents();
      ::usleep(10000);
    }
    EXPECT_FALSE(Exists(dir_ / "opened"));
  }
  // No file manager on the bus now.
  OpenAndChoose([&] { RightClick(w.widget()); }, "Show it in its folder");
  EXPECT_EQ(Opened(), folder + "/\n");
}

TEST(Menu, TheClipboardItemIsOffWithoutTextAndJoinsSplitWordsWhenThatIsTheChoice) {
  StartedWindow w({"unwrap"});
  Form1->Show();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const auto last_line = [&] {
    const std::vector<std::string> lines = OpenAndChoose([&] { RightClick(w.widget()); }, "");
    return lines.empty() ? std::string() : lines.back();
  };
  clipboard->clear();
  EXPECT_EQ(last_line(), "Unwrap clipboard text (off)");
  // Something other than text: a picture.
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  clipboard->setImage(picture);
  EXPECT_EQ(last_line(), "Unwrap clipboard text (off)");
  const std::string text = "A con-\ntinued line\nends.\n\n  Kept apart\n";
  for (const auto& [choice, dehyphenate] :
       {std::pair{"Keep paragraphs", false}, std::pair{"Keep paragraphs, join split words", true},
        std::pair{"Join every line", false}}) {
    SCOPED_TRACE(choice);
    OpenAndChoose([&] { RightClick(w.widget()); }, choice);
    clipboard->setText(QString::fromStdString(text));
    EXPECT_EQ(last_line(), "Unwrap clipboard text");
    OpenAndChoose([&] { RightClick(w.widget()); }, "Unwrap clipboard text");
    EXPECT_EQ(clipboard->text().toStdString(), JoinParagraphs(text, dehyphenate));
  }
  EXPECT_NE(JoinParagraphs(text, true), JoinParagraphs(text, false));
}

// Where the clipboard hands its types of text as bytes (Wayland's, this program's own), the
// bytes join as they are and go back as they are, valid text or not.
TEST(Menu, TheClipboardItemJoinsTheBytesOfTheTextAndPutsThemBackAsTheyAre) {
  StartedWindow w({"unwrap"});
  Form1->Show();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const std::string bytes("caf\xe9\nau\xff\0lait\n\nnext\n\0", 21);
  const std::string expected = JoinParagraphsOfInput(bytes, false);
  ASSERT_NE(expected, bytes);
  for (const char* type : {"text/plain;charset=utf-8", "text/plain"}) {
    SCOPED_TRACE(type);
    auto* data = new QMimeData;
    data->setData(type, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    clipboard->setMimeData(data);
    OpenAndChoose([&] { RightClick(w.widget()); }, "Unwrap clipboard text");
    for (const char* back : {"text/plain;charset=utf-8", "text/plain"}) {
      EXPECT_EQ(clipboard->mimeData()->data(back).toStdString(), expected) << back;
    }
  }
}

TEST(Menu, ADropDuringARunKeepsTheModeChosenAtItsDrop) {
  TempDir dir;
  const std::string text = ParagraphText();
  // Several of the run's reads, each of which waits for the slow input.
  std::string long_text;
  while (long_text.size() < (3u << 20)) long_text += text;
  SlowInput big(dir / "a.txt", long_text);
  WriteBytes(dir / "b.txt", text);
  WriteBytes(dir / "c.txt", text);
  StartedWindow w({"unwrap"});
  Form1->Show();
  // While a's run (in the block rule) is under way: the choice changes, b is dropped, the
  // choice changes again, c is dropped.
  bool dropped = false;
  QTimer during;
  during.setInterval(0);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (dropped || Form1->ProgressBar1->Position() < 1000) return;
    dropped = true;
    Form1->ModeClick(Form1->KeepParagraphs1);
    DropFiles(w.widget(), {dir / "b.txt"});
    Form1->ModeClick(Form1->JoinSplitWords1);
    DropFiles(w.widget(), {dir / "c.txt"});
    big.Release();
  });
  during.start();
  DropFiles(w.widget(), {dir / "a.txt"});
  during.stop();
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(ReadBytes(dir / "_a.txt") == Expected(Mode::kJoinEveryLine, long_text));
  EXPECT_TRUE(ReadBytes(dir / "_b.txt") == Expected(Mode::kParagraphs, text));
  EXPECT_TRUE(ReadBytes(dir / "_c.txt") == Expected(Mode::kDehyphenate, text));
}

}  // namespace
}  // namespace unwrap::test
