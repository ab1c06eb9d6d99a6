#include <algorithm>

#include "runtime/win32/names.h"
#include "toolkit/win32/impl.h"
// After windows.h, which it needs.
#include <commdlg.h>

namespace {

// The chosen path's room, in wide characters with the final NUL: a longer choice fails the
// dialog rather than being cut.
constexpr DWORD kFileNameBuffer = 1024;

}  // namespace

TOpenDialog::TOpenDialog(TForm* Owner, TOpenOptions options)
    : TComponent(Owner), form_(Owner), options_(options), impl_(std::make_unique<Impl>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
  // The wide dialog: its ANSI form would map a name that the code page cannot hold to a
  // look-alike, which the wide result shows and the conversion back refuses.
  std::wstring file = unwrap::WideOf(file_name_);
  file.resize(kFileNameBuffer, L'\0');
  file.back() = L'\0';
  const std::wstring initial_dir = unwrap::WideOf(initial_dir_);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = form_ != nullptr ? form_->Handle() : Application->impl()->owner;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = kFileNameBuffer;
  ofn.lpstrInitialDir = initial_dir.empty() ? nullptr : initial_dir.c_str();
  // The system's form of the filter: each part ended by a NUL, and the whole by another.
  std::wstring filter = toolkit_win32::Widen(Filter);
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  if (!filter.empty()) filter.append(2, L'\0');
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  // No title; nothing here demands that the file or its folder exist.
  ofn.Flags = OFN_EXPLORER;
  if (options_ & ofHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
  if (options_ & ofEnableSizing) ofn.Flags |= OFN_ENABLESIZING;
  if (!::GetOpenFileNameW(&ofn)) return false;
  file_name_ = unwrap::AnsiNameOf(file.c_str());
  return true;
}
