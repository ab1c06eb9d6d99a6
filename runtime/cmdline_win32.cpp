#include <windows.h>

#include "runtime/cmdline.h"
#include "runtime/errors.h"
#include "runtime/paths.h"
#include "runtime/win32/names.h"

namespace unwrap {

CommandLineArgument ArgumentOf(std::wstring_view wide) {
  if (std::optional<std::string> name = ExactAnsi(wide)) return {.text = std::move(*name)};
  return {.text = ShownAnsi(wide), .error = kInvalidFilename};
}

std::vector<CommandLineArgument> CommandLineArguments(int, char**) {
  // The start-up code's argv follows other quoting rules; the program splits its line itself,
  // the wide one, where a full-width quote or slash is no quote or slash.
  std::vector<CommandLineArgument> arguments;
  for (const std::wstring& argument : ParamStrs(std::wstring_view(::GetCommandLineW()))) {
    arguments.push_back(ArgumentOf(argument));
  }
  return arguments;
}

std::string ExecutableName() {
  char buffer[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return "Unwrap.exe";
  return ExtractFileName(std::string(buffer, n));
}

}  // namespace unwrap
