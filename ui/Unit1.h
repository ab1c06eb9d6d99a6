// The main window: a button that opens a file, a bar that follows the run, and drops.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "conversion/run.h"
#include "runtime/cmdline.h"
#include "toolkit/button.h"
#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/menus.h"
#include "toolkit/open_dialog.h"
#include "toolkit/progress_bar.h"
#include "toolkit/timer.h"

class TForm1 : public TForm, private unwrap::RunHost {
 public:
  explicit TForm1(TComponent* Owner);

  TButton* Button1;
  TProgressBar* ProgressBar1;
  TOpenDialog* OpenDialog1;
  TTimer* Timer1;
  // The status line under the bar: the mode, then what the last run wrote or where it failed.
  TLabel* Label1;
  // The context menu: the mode of this window's conversions, the last run's output, and the
  // clipboard's text.
  TPopupMenu* PopupMenu1;
  TMenuItem* JoinEveryLine1;
  TMenuItem* KeepParagraphs1;
  TMenuItem* JoinSplitWords1;
  TMenuItem* N1;
  TMenuItem* OpenOutput1;
  TMenuItem* ShowOutput1;
  TMenuItem* N2;
  TMenuItem* UnwrapClipboard1;

  void FormCreate(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void WMDropFiles(TWMDropFiles& Message);
  // The files of a later start, when this window gathers them.
  void WMCopyData(TWMCopyData& Message);
  void PopupMenu1Popup(TObject* Sender);
  // The handler of the three choices of mode.
  void ModeClick(TObject* Sender);
  void UnwrapClipboard1Click(TObject* Sender);
  void OpenOutput1Click(TObject* Sender);
  void ShowOutput1Click(TObject* Sender);

  // The mode of the conversions that start or queue from now on; a run under way, and one
  // already queued, keep theirs.
  unwrap::Mode Mode() const { return mode_; }

  // Converts the file `s`, or, while a run is under way, queues it to follow that run.
  void work(const std::string& s);

 private:
  // What a run borrows from the window.
  void SetInitialDir(const std::string& dir) override;
  void SetProgressMax(int64_t max) override;
  int64_t ProgressPosition() override;
  void SetProgressPosition(int64_t position) override;
  void ProcessMessages() override;
  void OutputOpened(const std::string& path, bool named_by_its_path) override;

  // The status line for the mode and the last run's outcome.
  void ShowStatus();

  // What waits for the run under way: a file to convert, a name that cannot be one (its error
  // is shown in its turn, and `path` is only its name as shown), or the open dialog of a click.
  // `named`: one of several files given, so that its error box names it.
  struct Queued {
    unwrap::Mode mode;
    bool dialog = false;
    std::string path = {};
    int refused = 0;
    bool named = false;
  };

  // Queues the files of a start in `mode`: names that cannot be files to be refused in their
  // turn, the others if they name a file; `named` as in Queued.
  void QueueStart(const std::vector<unwrap::CommandLineArgument>& files, unwrap::Mode mode,
                  bool named);

  // Unless a run is under way, runs what is queued and whatever queues meanwhile, in order.
  // Every failure but the last is shown on the way; the last leaves as the error of this call,
  // and then the window stays open and gathers no more.
  void RunQueue();

  unwrap::Mode mode_ = unwrap::Mode::kJoinEveryLine;
  bool running_ = false;
  std::deque<Queued> queued_;
  // Started with files, the window closes a second after its last run, unless one fails.
  bool closes_ = false;
  // Later starts hand their files to this window.
  bool gathering_ = false;
  // The run's output once it has made it, else empty: an error names the input then.
  std::string output_;
  // The last run's outcome as the status line says it, and the folder of its file; empty before
  // the first run.
  std::string outcome_;
  std::string outcome_folder_;
  // The full path of what the last run wrote, when it ended well; empty before the first run,
  // during one and after one that failed, when the output items are off.
  std::string written_;
};

extern TForm1* Form1;

// The text of the title bar.
extern const char* const kForm1Caption;
