#include <windows.h>

#include "runtime/cmdline.h"
#include "runtime/paths.h"

namespace unwrap {

std::string FirstArgument(int, char**) {
  // The start-up code's argv follows other quoting rules; the program splits its line itself.
  return ParamStr(::GetCommandLineA(), 1);
}

std::string ExecutableName() {
  char buffer[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return "Unwrap.exe";
  return ExtractFileName(std::string(buffer, n));
}

}  // namespace unwrap
