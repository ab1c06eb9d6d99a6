#include "ui/Unit1.h"

#include <exception>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>

#include "runtime/cmdline.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "toolkit/application.h"
#include "toolkit/clipboard.h"
#include "toolkit/copy_data.h"
#include "toolkit/resources.h"
#include "toolkit/shell.h"
#include "ui/clipboard_command.h"
#include "ui/handoff.h"
#include "ui/open_output.h"
#include "ui/start.h"
#include "ui/texts.h"

TForm1* Form1 = nullptr;

const char* const kForm1Caption = "unwrap.example.org";

namespace {

// The form's description; sizes at 96 pixels per inch.
const TFormProps kForm1Props = {
    .caption = kForm1Caption,
    .client_width = 335,
    .client_height = 96,
    .border_style = bsDialog,
    .position = poDesktopCenter,
    .color = clBtnFace,
    .font = {.name = "MS Sans Serif", .points = 8},
};
const TControlProps kButton1Props = {.left = 128,
                                     .top = 48,
                                     .width = 75,
                                     .height = 25,
                                     .anchors = akLeft | akTop | akRight,
                                     .tab_order = 0,
                                     .caption = "Файл"};
const TControlProps kProgressBar1Props = {.left = 8,
                                          .top = 16,
                                          .width = 313,
                                          .height = 25,
                                          .anchors = akLeft | akTop | akRight,
                                          .tab_order = 1,
                                          .caption = ""};
// One line of the form's font under the button, as wide as the bar.
const TControlProps kLabel1Props = {.left = 8,
                                    .top = 78,
                                    .width = 313,
                                    .height = 13,
                                    .anchors = akLeft | akTop | akRight,
                                    .tab_order = 2,
                                    .caption = ""};
constexpr unsigned kTimer1Interval = 1000;

std::string Text(const TText& text) { return LoadStr(text.id, text.english); }

// `text` with each of "%1" to "%9" replaced by the argument of that number.
std::string Filled(std::string text, std::initializer_list<std::string> arguments) {
  char mark[] = "%1";
  for (const std::string& argument : arguments) {
    if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, argument);
    ++mark[1];
  }
  return text;
}

// A folder as a tool tip shows it: without the separator at its end, unless it is a root.
std::string ShownFolder(std::string folder) {
  if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\') &&
      folder[folder.size() - 2] != ':')
    folder.pop_back();
  return folder;
}

// The error of one of several files: its box names the file first.
class NamedFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner, kForm1Props),
      Button1(new TButton(this, kButton1Props)),
      ProgressBar1(new TProgressBar(this, kProgressBar1Props)),
      OpenDialog1(new TOpenDialog(this, ofHideReadOnly | ofEnableSizing)),
      Timer1(new TTimer(this, false, kTimer1Interval)),
      Label1(new TLabel(this, kLabel1Props)),
      PopupMenu1(new TPopupMenu(this)),
      JoinEveryLine1(new TMenuItem(PopupMenu1, Text(kJoinEveryLineText), true)),
      KeepParagraphs1(new TMenuItem(PopupMenu1, Text(kKeepParagraphsText), true)),
      JoinSplitWords1(new TMenuItem(PopupMenu1, Text(kJoinSplitWordsText), true)),
      N1(new TMenuItem(PopupMenu1, "-")),
      OpenOutput1(new TMenuItem(PopupMenu1, Text(kOpenOutputText))),
      ShowOutput1(new TMenuItem(PopupMenu1, Text(kShowOutputText))),
      N2(new TMenuItem(PopupMenu1, "-")),
      UnwrapClipboard1(new TMenuItem(PopupMenu1, Text(kUnwrapClipboardText))) {
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnDropFiles = [this](TWMDropFiles& Message) { WMDropFiles(Message); };
  OnCopyData = [this](TWMCopyData& Message) { WMCopyData(Message); };
  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
  Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };
  ProgressBar1->SetAccessibleName(Text(kProgressBar1Name));
  PopupMenu1->OnPopup = [this](TObject* Sender) { PopupMenu1Popup(Sender); };
  for (TMenuItem* item : {JoinEveryLine1, KeepParagraphs1, JoinSplitWords1}) {
    item->OnClick = [this](TObject* Sender) { ModeClick(Sender); };
  }
  UnwrapClipboard1->OnClick = [this](TObject* Sender) { UnwrapClipboard1Click(Sender); };
  OpenOutput1->OnClick = [this](TObject* Sender) { OpenOutput1Click(Sender); };
  ShowOutput1->OnClick = [this](TObject* Sender) { ShowOutput1Click(Sender); };
  OpenDialog1->Filter = Text(kTextFilesText) + "|*.txt|" + Text(kAllFilesText) + "|*.*";
  ShowStatus();
}

void TForm1::FormCreate(TObject*) {
  DragAcceptFiles(Handle(), true);
  // Stays 1 when an argument is refused, a path cannot be looked at or a conversion fails, so
  // whoever started the program learns of it.
  Application->ExitCode = 1;
  const unwrap::StartRequest start =
      unwrap::ParseStart(unwrap::CommandLineArguments(Application->argc(), Application->argv()));
  mode_ = unwrap::StartMode(start);
  ShowStatus();
  if (start.files.empty()) {
    Application->ExitCode = 0;
    return;
  }
  closes_ = true;
  if (start.one_window) {
    gathering_ = true;
    unwrap::Gather(*this);
  }
  // All of them wait in the queue before the first starts, so a drop during the runs comes
  // after the last of them.
  QueueStart(start.files, mode_, start.files.size() > 1);
  RunQueue();
  Application->ExitCode = 0;
}

void TForm1::QueueStart(const std::vector<unwrap::CommandLineArgument>& files, unwrap::Mode mode,
                        bool named) {
  for (const unwrap::CommandLineArgument& file : files) {
    if (file.error != 0) {
      queued_.push_back({.mode = mode, .path = file.text, .refused = file.error, .named = named});
    } else if (unwrap::FileExists(file.text)) {
      queued_.push_back({.mode = mode, .path = file.text, .named = named});
    }
  }
}

void TForm1::Timer1Timer(TObject*) {
  // A start that comes from now on opens a window of its own.
  gathering_ = false;
  unwrap::StopGathering(*this);
  Close();
}

void TForm1::WMCopyData(TWMCopyData& Message) {
  if (!gathering_ || Application->Terminated()) return;
  const std::optional<unwrap::StartRequest> handed = unwrap::HandedOff(Message);
  if (!handed) return;
  // A window that gathers starts has been given several files.
  QueueStart(handed->files, unwrap::StartMode(*handed), true);
  // The start that handed them over ends now, not after their runs.
  Message.Result = 1;
  ReplyMessage(Message.Result);
  // A run under way takes them in their turn.
  if (running_) return;
  Application->ExitCode = 1;
  RunQueue();
  Application->ExitCode = 0;
}

void TForm1::Button1Click(TObject*) {
  // During a run the dialog waits its turn like a drop: a run never waits on the user. Clicks
  // while it waits open it once.
  if (running_) {
    if (queued_.empty() || !queued_.back().dialog)
      queued_.push_back({.mode = mode_, .dialog = true});
    return;
  }
  if (OpenDialog1->Execute()) work(OpenDialog1->FileName());
}

void TForm1::WMDropFiles(TWMDropFiles& Message) {
  // Every file of the set, in its order, each with its own turn in the queue.
  const unsigned count = DragQueryFileA(Message.Drop, 0xFFFFFFFF, nullptr, 0);
  const bool named = count > 1;
  for (unsigned i = 0; i < count; ++i) {
    // Asked for its length first, the path is taken whole, however long the system lets it be.
    std::string path(DragQueryFileA(Message.Drop, i, nullptr, 0), '\0');
    path.resize(
        DragQueryFileA(Message.Drop, i, path.data(), static_cast<unsigned>(path.size() + 1)));
    if (!DroppedNameIsExact(Message.Drop, i)) {
      // The name as the code page comes closest to it, to be shown, never opened.
      queued_.push_back({.mode = mode_,
                         .path = std::move(path),
                         .refused = unwrap::kInvalidFilename,
                         .named = named});
      continue;
    }
    if (unwrap::FileExists(path))
      queued_.push_back({.mode = mode_, .path = std::move(path), .named = named});
  }
  RunQueue();
}

void TForm1::work(const std::string& s) {
  queued_.push_back({.mode = mode_, .path = s});
  RunQueue();
}

void TForm1::RunQueue() {
  // The window is serviced during a run, so a click or a drop can arrive in the middle of one;
  // it waits its turn rather than writing beside the run.
  if (running_) return;
  running_ = true;
  // A second after the last run, not during one.
  if (closes_) Timer1->SetEnabled(false);
  std::exception_ptr failure;
  // The last failure leaves as the error of this call; earlier ones are shown when the next
  // one comes, and before a dialog, so that the user reads them before choosing.
  auto show_failure = [&failure] {
    if (!failure) return;
    try {
      std::rethrow_exception(std::exchange(failure, nullptr));
    } catch (const std::exception& earlier) {
      Application->ShowException(earlier);
    }
  };
  while (!queued_.empty()) {
    Queued q = std::move(queued_.front());
    queued_.pop_front();
    if (q.dialog) {
      show_failure();
      // While the dialog is open, what arrives queues behind it.
      if (!OpenDialog1->Execute()) continue;
      q.path = OpenDialog1->FileName();
    }
    output_.clear();
    written_.clear();
    try {
      if (q.refused != 0) throw unwrap::IoError(q.refused);
      unwrap::JoinFile(q.path, *this, q.mode);
      written_ = unwrap::FullPath(output_);
      outcome_ = Filled(Text(kWroteText), {CaptionOfPath(unwrap::ExtractFileName(output_))});
      outcome_folder_ = CaptionOfPath(ShownFolder(unwrap::ExtractFilePath(written_)));
      ShowStatus();
    } catch (const std::exception& e) {
      // The file that the error is about: the input, unless its output could not be made.
      std::string about = q.path;
      if (const auto* io = dynamic_cast<const unwrap::IoError*>(&e);
          io != nullptr && q.refused == 0)
        about = unwrap::NamedInError(*io, !output_.empty(), q.path, unwrap::OutputPath(q.path));
      const std::string name = unwrap::ExtractFileName(about);
      outcome_ = Filled(Text(kFailedText),
                        {CaptionOfPath(name), CaptionOfPath(unwrap::MessageText(e.what()))});
      // A name given relative to the current folder still has a folder to show.
      outcome_folder_ =
          CaptionOfPath(ShownFolder(unwrap::ExtractFilePath(unwrap::FullPath(about))));
      ShowStatus();
      show_failure();
      failure = q.named ? std::make_exception_ptr(NamedFailure(name + ": " + e.what()))
                        : std::current_exception();
    }
  }
  running_ = false;
  if (!failure) {
    if (closes_) Timer1->SetEnabled(true);
    return;
  }
  // The window stays with the error box; later starts open their own.
  closes_ = false;
  gathering_ = false;
  unwrap::StopGathering(*this);
  std::rethrow_exception(failure);
}

void TForm1::PopupMenu1Popup(TObject*) {
  JoinEveryLine1->Checked = mode_ == unwrap::Mode::kJoinEveryLine;
  KeepParagraphs1->Checked = mode_ == unwrap::Mode::kParagraphs;
  JoinSplitWords1->Checked = mode_ == unwrap::Mode::kDehyphenate;
  UnwrapClipboard1->Enabled = Clipboard()->HasText();
  OpenOutput1->Enabled = !written_.empty();
  ShowOutput1->Enabled = !written_.empty();
}

void TForm1::ModeClick(TObject* Sender) {
  if (Sender == JoinEveryLine1) mode_ = unwrap::Mode::kJoinEveryLine;
  if (Sender == KeepParagraphs1) mode_ = unwrap::Mode::kParagraphs;
  if (Sender == JoinSplitWords1) mode_ = unwrap::Mode::kDehyphenate;
  unwrap::KeepMode(mode_);
  ShowStatus();
}

void TForm1::ShowStatus() {
  const TText& mode = mode_ == unwrap::Mode::kParagraphs    ? kKeepParagraphsText
                      : mode_ == unwrap::Mode::kDehyphenate ? kJoinSplitWordsText
                                                            : kJoinEveryLineText;
  Label1->SetCaption(outcome_.empty() ? Text(mode) : Text(mode) + " \u2014 " + outcome_);
  Label1->SetHint(outcome_folder_);
}

void TForm1::UnwrapClipboard1Click(TObject*) {
  // The block rule would leave any text under 1000 bytes as it is: the clipboard keeps its
  // paragraphs, and joins split words where that is the choice.
  unwrap::UnwrapClipboardText(mode_ == unwrap::Mode::kDehyphenate ? unwrap::Mode::kDehyphenate
                                                                  : unwrap::Mode::kParagraphs);
}

void TForm1::OpenOutput1Click(TObject*) {
  // Moved or deleted since the run: said as a run says it, and nothing is started.
  if (!unwrap::FileExists(written_)) throw unwrap::IoError(unwrap::kFileNotFound);
  unwrap::OpenWithItsProgram(written_);
}

void TForm1::ShowOutput1Click(TObject*) {
  if (!unwrap::FileExists(written_)) throw unwrap::IoError(unwrap::kFileNotFound);
  unwrap::ShowInItsFolder(written_);
}

void TForm1::SetInitialDir(const std::string& dir) { OpenDialog1->SetInitialDir(dir); }

void TForm1::SetProgressMax(int64_t max) { ProgressBar1->SetMax(max); }

int64_t TForm1::ProgressPosition() { return ProgressBar1->Position(); }

void TForm1::SetProgressPosition(int64_t position) { ProgressBar1->SetPosition(position); }

void TForm1::ProcessMessages() { Application->ProcessMessages(); }

void TForm1::OutputOpened(const std::string& path, bool) { output_ = path; }
