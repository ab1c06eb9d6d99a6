// The clipboard on Windows: CF_UNICODETEXT, converted to UTF-8 and back exactly.
#include <string>

#include "toolkit/clipboard.h"
#include "toolkit/win32/impl.h"

namespace {

// Holds the clipboard open while it lives; the application's window owns what it puts there.
class ClipboardOpen {
 public:
  ClipboardOpen() {
    // Another program may hold it for a moment.
    for (int i = 0; i < 20 && !open_; ++i) {
      open_ = ::OpenClipboard(Application->impl()->owner) != FALSE;
      if (!open_) ::Sleep(10);
    }
  }
  ~ClipboardOpen() {
    if (open_) ::CloseClipboard();
  }
  ClipboardOpen(const ClipboardOpen&) = delete;
  ClipboardOpen& operator=(const ClipboardOpen&) = delete;
  bool open() const { return open_; }

 private:
  bool open_ = false;
};

}  // namespace

TClipboard::Route TClipboard::ForNoWindow() { return kReachable; }

bool TClipboard::HasText() const { return ::IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }

std::optional<TClipboardText> TClipboard::AsText() const {
  ClipboardOpen clipboard;
  if (!clipboard.open()) return std::nullopt;
  const HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  if (data == nullptr) return std::nullopt;
  const auto* units = static_cast<const wchar_t*>(::GlobalLock(data));
  if (units == nullptr) return std::nullopt;
  // The text ends at its first NUL, or where the memory does.
  const size_t room = ::GlobalSize(data) / sizeof(wchar_t);
  size_t n = 0;
  while (n < room && units[n] != L'\0') ++n;
  std::optional<TClipboardText> text;
  const int size = n == 0
                       ? 0
                       : ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units,
                                               static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  if (n == 0 || size > 0) {
    text.emplace().bytes.resize(static_cast<size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, static_cast<int>(n),
                          text->bytes.data(), size, nullptr, nullptr);
  }
  ::GlobalUnlock(data);
  return text;
}

void TClipboard::SetAsText(const TClipboardText& text) {
  std::wstring wide;
  if (text.form == TClipboardText::kLatin1) {
    // A Latin-1 byte is the UTF-16 unit of the same number.
    for (const unsigned char c : text.bytes) wide += static_cast<wchar_t>(c);
  } else {
    wide = toolkit_win32::Widen(text.bytes);
  }
  const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
  if (memory == nullptr) return;
  auto* units = static_cast<wchar_t*>(::GlobalLock(memory));
  wide.copy(units, wide.size());
  units[wide.size()] = L'\0';
  ::GlobalUnlock(memory);
  ClipboardOpen clipboard;
  // Once the clipboard has taken the memory, it is the clipboard's to free.
  if (!clipboard.open() || !::EmptyClipboard() ||
      ::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    ::GlobalFree(memory);
  }
}

// The system keeps what the clipboard was given.
void TClipboard::KeepUntilTaken() {}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}
