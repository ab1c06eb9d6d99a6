// TForm1's context menu on the real Qt widgets (offscreen platform): the choice of mode for the
// window's conversions, the command line's options, and how the menu opens.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "conversion/paragraphs.h"
#include "tests/qt/window_driver.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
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
        "Unwrap clipboard text"}},
      {"Keep paragraphs, join split words",
       Mode::kDehyphenate,
       {"Join every line", "Keep paragraphs (x)", "Keep paragraphs, join split words", "-",
        "Unwrap clipboard text"}},
      {"Join every line",
       Mode::kJoinEveryLine,
       {"Join every line", "Keep paragraphs", "Keep paragraphs, join split words (x)", "-",
        "Unwrap clipboard text"}},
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
      5u);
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
