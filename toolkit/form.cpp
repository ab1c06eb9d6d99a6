// The form's parts that are the same on every host.
#include "toolkit/form.h"

#include "toolkit/application.h"

void TForm::DoCreate() {
  if (OnCreate) Dispatch([&] { OnCreate(this); });
}
