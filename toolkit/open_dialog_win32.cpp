#include "toolkit/win32/impl.h"
// After windows.h, which it needs.
#include <commdlg.h>

namespace {

// As long as a dropped path may be: a longer one is refused by the run, not cut here.
constexpr DWORD kFileNameBuffer = 1024;

}  // namespace

TOpenDialog::TOpenDialog(TForm* Owner, TOpenOptions options)
    : TComponent(Owner), form_(Owner), options_(options), impl_(std::make_unique<Impl>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
  char file[kFileNameBuffer] = {};
  file_name_.copy(file, sizeof file - 1);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = form_ != nullptr ? form_->Handle() : Application->impl()->owner;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = initial_dir_.empty() ? nullptr : initial_dir_.c_str();
  // No filter, no title; nothing here demands that the file or its folder exist.
  ofn.Flags = OFN_EXPLORER;
  if (options_ & ofHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
  if (options_ & ofEnableSizing) ofn.Flags |= OFN_ENABLESIZING;
  if (!::GetOpenFileNameA(&ofn)) return false;
  file_name_ = file;
  return true;
}
