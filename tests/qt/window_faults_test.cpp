// Faults made for real, met by the window: the box says why, the input stays as it was, and the
// window goes on.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <climits>
#include <filesystem>
#include <optional>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "tests/qt/window_driver.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"

namespace unwrap::test {
namespace {

// True when this process has a descriptor open on `path`. The toolkit opens descriptors of its
// own (fonts, folder watches), so a count of them would prove nothing.
bool HoldsOpen(const std::string& path) {
  std::error_code ec;
  const auto target = std::filesystem::weakly_canonical(path, ec);
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    if (std::filesystem::read_symlink(fd.path(), ec) == target) return true;
  }
  return false;
}

class WindowFaults : public testing::TestWithParam<InMode<FaultCase>> {};

TEST_P(WindowFaults, TheBoxSaysWhyAndTheWindowGoesOn) {
  const auto& [c, mode] = GetParam();
  PreparedFault fault(c);
  if (!fault.skip().empty()) GTEST_SKIP() << fault.skip();
  if (std::filesystem::is_directory(fault.input())) {
    GTEST_SKIP() << "a folder never reaches a run from the window: a drop skips it and the "
                    "dialog opens it";
  }
  if (c.needs.few_descriptors) {
    GTEST_SKIP() << "the toolkit's event loop itself aborts without a spare descriptor; the run's "
                    "own failure is met in-process and by unwrap-cli";
  }
  StartedWindow w(WithModeOption({"unwrap"}, mode));
  Form1->Show();

  std::string text;
  ModalDriver driver;
  // A file that exists is dropped; any other name can only come through the dialog.
  const bool by_drop = FileExists(fault.input());
  if (!by_drop) {
    driver.Then<QFileDialog>([&](QFileDialog* d) {
      FileNameField(d)->setText(QString::fromStdString(fault.input()));
      static_cast<QDialog*>(d)->accept();
    });
  }
  driver.Then<QMessageBox>([&](QMessageBox* box) {
    text = box->text().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  {
    std::optional<NoFileModeBypass> no_bypass;
    if (c.needs.without_file_mode_bypass) no_bypass.emplace();
    if (by_drop) {
      DropFiles(w.widget(), {fault.input()});
    } else {
      Form1->Button1->impl()->button()->click();
    }
  }
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(text, MessageText(IoMessage(c.code)));
  EXPECT_FALSE(HoldsOpen(fault.input())) << "a failed run left its input open";
  EXPECT_FALSE(HoldsOpen(OutputPath(fault.input()))) << "a failed run left its output open";
  fault.ExpectUnharmed();

  // The window is still there and converts the next file, in its mode.
  TempDir dir;
  const std::string next = "one\r\ntwo.\r\n" + std::string(1200, 'x');
  WriteBytes(dir / "next.txt", next);
  DropFiles(w.widget(), {dir / "next.txt"});
  EXPECT_EQ(ReadBytes(dir / "_next.txt"), ConvertOracle(next, mode));
}

INSTANTIATE_TEST_SUITE_P(Real, WindowFaults, InEveryMode(FaultCases()), InModeName<FaultCase>);

// A path that cannot be looked at, given at the start or dropped, in each mode: the box says
// why.
class WindowUnreachable : public testing::TestWithParam<InMode<UnreachableCase>> {};

TEST_P(WindowUnreachable, TheBoxSaysWhy) {
  const auto& [c, mode] = GetParam();
  TempDir dir;
  const Fault fault = c.make(dir);
  for (const bool by_drop : {false, true}) {
    SCOPED_TRACE(by_drop ? "dropped" : "given at the start");
    std::string text;
    ModalDriver driver;
    driver.Then<QMessageBox>([&](QMessageBox* box) {
      text = box->text().toStdString();
      box->button(QMessageBox::Ok)->click();
    });
    std::optional<NoFileModeBypass> no_bypass;
    if (c.needs.without_file_mode_bypass) no_bypass.emplace();
    std::vector<std::string> args = {"unwrap"};
    if (!by_drop) args.push_back(fault.input);
    StartedWindow w(WithModeOption(args, mode));
    if (by_drop) {
      Form1->Show();
      DropFiles(w.widget(), {fault.input});
    } else {
      // Failed, the start keeps the window open and its status for the end.
      EXPECT_FALSE(Form1->Timer1->Enabled());
      EXPECT_EQ(w.app().ExitCode, 1);
    }
    ASSERT_TRUE(driver.Done());
    EXPECT_EQ(text, MessageText(IoMessage(c.code)));
  }
  if (fault.undo) fault.undo();
}

INSTANTIATE_TEST_SUITE_P(Real, WindowUnreachable, InEveryMode(UnreachableCases()),
                         InModeName<UnreachableCase>);

TEST(WindowDrop, APathOfAnyLengthTheSystemTakesConverts) {
  // The output's path, one byte longer, is still one the system takes.
  for (const size_t length : {size_t{1023}, size_t{1024}, size_t{PATH_MAX - 2}}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string input = PathOfLength(dir.path(), length, 50);
    const std::string text = "one\r\ntwo.\r\n" + std::string(1200, 'x');
    WriteBytes(input, text);
    ModalDriver no_box;  // a box that should not come is closed after the driver's deadline
    StartedWindow w({"unwrap"});
    Form1->Show();
    DropFiles(w.widget(), {input});
    EXPECT_EQ(ReadBytes(OutputPath(input)), ConvertOracle(text));
  }
}

}  // namespace
}  // namespace unwrap::test
