#include <windows.h>

#include "runtime/cmdline.h"
#include "runtime/paths.h"
#include "runtime/win32/names.h"

namespace unwrap {

std::string FirstArgument(int, char**) {
  // The start-up code's argv follows other quoting rules; the program splits its line itself,
  // the wide one, where a full-width quote or slash is no quote or slash.
  const std::wstring argument = ParamStr(std::wstring_view(::GetCommandLineW()), 1);
  return AnsiNameOf(argument);
}

std::string ExecutableName() {
  char buffer[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return "Unwrap.exe";
  return ExtractFileName(std::string(buffer, n));
}

}  // namespace unwrap
