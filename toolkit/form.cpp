// The form's parts that are the same on every host.
#include "toolkit/form.h"

#include "toolkit/application.h"

void TForm::Close() {
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

void TForm::DoCreate() {
  if (OnCreate) Dispatch([&] { OnCreate(this); });
}
