#include <cstring>
#include <string>
#include <vector>

#include "runtime/cmdline.h"
#include "runtime/win32/names.h"
#include "toolkit/copy_data.h"
#include "toolkit/form.h"
#include "ui/handoff.h"

namespace unwrap {

const bool kTakesOneWindow = true;

namespace {

// One turn for the session: whoever holds it looks for a window and, finding none, opens one.
constexpr wchar_t kTurnName[] = L"Local\\Unwrap.OneWindow";
// A start that waits longer goes on without the turn, and at worst opens a window of its own.
constexpr DWORD kTurnPatience = 30000;
// Marks a window that takes files from later starts.
constexpr wchar_t kGathersProperty[] = L"Unwrap.Gathers";
// A block of a start's files: NUL-terminated wide strings, a mode's option if any, "--", and
// the files, each made whole.
constexpr uintptr_t kStartKind = 0x556E5731;
// A window that goes on handling its messages is waited for as long as it takes to answer; one
// that has hung, at most this long.
constexpr UINT kAnswerPatience = 30000;

HANDLE turn = nullptr;

void TakeTurn() {
  turn = ::CreateMutexW(nullptr, FALSE, kTurnName);
  if (turn == nullptr) return;
  // An abandoned turn is ours as well: its holder ended.
  const DWORD waited = ::WaitForSingleObject(turn, kTurnPatience);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(turn);
    turn = nullptr;
  }
}

// `name` as a window with another current folder finds it; a name that is whole already stays
// exactly as given. Nullopt when the system cannot make it whole.
std::optional<std::wstring> Whole(const std::wstring& name) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (name.size() >= 3 && name[1] == L':' && separator(name[2])) return name;
  if (name.size() >= 2 && separator(name[0]) && separator(name[1])) return name;
  std::wstring whole(::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr), L'\0');
  if (whole.empty()) return std::nullopt;
  const DWORD n =
      ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
  if (n == 0 || n >= whole.size()) return std::nullopt;
  whole.resize(n);
  return whole;
}

// The block that hands `start` over: its files as the wide command line holds them, every name
// exactly.
std::optional<std::wstring> BlockOf(const StartRequest& start) {
  const std::vector<std::wstring> arguments = ParamStrs(std::wstring_view(::GetCommandLineW()));
  std::wstring block;
  // A start that chose no mode leaves it to the window's kept one.
  if (start.mode_given) {
    const std::string option = ModeOption(start.mode);
    block.append(option.begin(), option.end()).push_back(L'\0');
  }
  block.append(L"--").push_back(L'\0');
  for (const size_t place : start.places) {
    if (place >= arguments.size()) return std::nullopt;
    const std::optional<std::wstring> whole = Whole(arguments[place]);
    if (!whole) return std::nullopt;
    block.append(*whole).push_back(L'\0');
  }
  return block;
}

struct Offer {
  COPYDATASTRUCT block;
  bool taken = false;
};

BOOL CALLBACK OfferTo(HWND window, LPARAM offer_address) {
  auto& offer = *reinterpret_cast<Offer*>(offer_address);
  if (::GetPropW(window, kGathersProperty) == nullptr) return TRUE;
  DWORD_PTR answer = 0;
  offer.taken = ::SendMessageTimeoutW(
                    window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&offer.block),
                    SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG, kAnswerPatience, &answer) != 0 &&
                answer == 1;
  return offer.taken ? FALSE : TRUE;
}

}  // namespace

bool HandOff(const StartRequest& start) {
  if (!start.one_window || start.files.empty()) return false;
  TakeTurn();
  const std::optional<std::wstring> block = BlockOf(start);
  if (!block) return false;
  Offer offer;
  offer.block.dwData = kStartKind;
  offer.block.cbData = static_cast<DWORD>(block->size() * sizeof(wchar_t));
  offer.block.lpData = const_cast<wchar_t*>(block->data());
  ::EnumWindows(OfferTo, reinterpret_cast<LPARAM>(&offer));
  if (offer.taken) EndTurn();
  return offer.taken;
}

void Gather(TForm& form) {
  ::SetPropW(form.Handle(), kGathersProperty, reinterpret_cast<HANDLE>(1));
  EndTurn();
}

void StopGathering(TForm& form) { ::RemovePropW(form.Handle(), kGathersProperty); }

void EndTurn() {
  if (turn == nullptr) return;
  ::ReleaseMutex(turn);
  ::CloseHandle(turn);
  turn = nullptr;
}

std::optional<StartRequest> HandedOff(const TWMCopyData& message) {
  const std::string_view data = message.Data;
  if (message.Kind != kStartKind || data.size() % sizeof(wchar_t) != 0) return std::nullopt;
  std::wstring block(data.size() / sizeof(wchar_t), L'\0');
  if (!data.empty()) std::memcpy(block.data(), data.data(), data.size());
  if (block.empty() || block.back() != L'\0') return std::nullopt;
  std::vector<CommandLineArgument> arguments;
  for (size_t start = 0; start < block.size();) {
    const size_t end = block.find(L'\0', start);
    arguments.push_back(ArgumentOf(std::wstring_view(block).substr(start, end - start)));
    start = end + 1;
  }
  return ParseStart(std::move(arguments));
}

}  // namespace unwrap
