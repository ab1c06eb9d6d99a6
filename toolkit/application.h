// The application object: the title, the main form, the event loop and the error box.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "toolkit/classes.h"

class TForm;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Prepares the host's toolkit and keeps argc and argv for the program; false when no
  // display can be opened, or when the only one is a platform that shows nothing (Qt's
  // offscreen or minimal) and UNWRAP_TEST_WINDOW is not 1.
  bool Initialize(int& argc, char** argv);
  int argc() const { return argc_; }
  char** argv() const { return argv_; }

  const std::string& Title() const { return title_; }
  // The title heads every error box and labels the program's taskbar entry.
  void SetTitle(const std::string& title);

  // Creates a form owned by the application and assigns it to `reference` before the form's
  // creation handler runs. The first form created is the main form.
  template <class TFormClass>
  void CreateForm(TFormClass*& reference) {
    auto* form = new TFormClass(this);
    reference = form;
    if (main_form_ == nullptr) main_form_ = form;
    form->DoCreate();
  }
  TForm* MainForm() const { return main_form_; }

  // Shows the main form and dispatches events until the application terminates.
  void Run();
  // Handles every pending event, then returns.
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The error box: modal, error icon, OK; the title, and the error's box text.
  void ShowException(const std::exception& e);

  // The process's exit status once Run returns.
  int ExitCode = 0;

  class Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  int argc_ = 0;
  char** argv_ = nullptr;
  std::string title_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  std::unique_ptr<Impl> impl_;
};

// The one application object.
extern TApplication* Application;

// Calls `handler`, showing an error that escapes it in the error box: how every event reaches
// the program's handlers.
template <class Handler>
void Dispatch(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
}
