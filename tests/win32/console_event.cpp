// console_event EVENT OUTPUT COMMAND...: runs COMMAND on a console of its own, which hands its
// input over key by key (so that no read of a line ends at an event), waits until OUTPUT
// exists, and then gives the console EVENT as a user at it would: "c" (Ctrl-C to every process
// on it), "close" (its window closed), or "ignored" (Ctrl-C to a COMMAND started in a process
// group of its own, which ignores it). Exits with COMMAND's exit status; 200 when OUTPUT never
// came, 201 when the event could not be given, 202 when COMMAND outlived an "ignored" Ctrl-C by
// half a second (it is then ended).
#include <windows.h>

#include <cstring>
#include <string>

namespace {

HANDLE command = nullptr;

DWORD StatusOfCommand(DWORD ms) {
  DWORD status = 0;
  if (::WaitForSingleObject(command, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  ::GetExitCodeProcess(command, &status);
  return status;
}

// This process is on the console too: it lets a Ctrl-C pass, and ends at a close with the
// status of the command that the close ended.
BOOL WINAPI OnEvent(DWORD event) {
  if (event == CTRL_CLOSE_EVENT) ::ExitProcess(StatusOfCommand(20000));
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string event = argv[1];
  const std::string output = argv[2];
  std::wstring line = ::GetCommandLineW();
  // COMMAND is the rest of the line after the third argument, as it stands.
  for (int i = 0; i < 3; ++i) {
    const bool quoted = line[0] == L'"';
    const size_t end = quoted ? line.find(L'"', 1) + 1 : line.find(L' ');
    line = line.substr(line.find_first_not_of(L' ', end));
  }
  ::FreeConsole();
  if (!::AllocConsole()) return 201;
  const HANDLE input =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (!::GetConsoleMode(input, &mode) ||
      !::SetConsoleMode(input, mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT))) {
    return 201;
  }
  ::SetConsoleCtrlHandler(OnEvent, TRUE);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  const DWORD group = event == "ignored" ? CREATE_NEW_PROCESS_GROUP : 0;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, group, nullptr, nullptr,
                        &startup, &started)) {
    return 201;
  }
  command = started.hProcess;
  bool there = false;
  for (int i = 0; i < 1000 && !there && StatusOfCommand(0) == STILL_ACTIVE; ++i) {
    there = ::GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!there) ::Sleep(20);
  }
  if (!there) {
    ::TerminateProcess(command, 1);
    return 200;
  }
  bool given = false;
  if (event == "c" || event == "ignored") {
    given = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  } else if (event == "close") {
    const HWND window = ::GetConsoleWindow();
    given = window != nullptr && ::PostMessageW(window, WM_CLOSE, 0, 0);
  }
  if (!given) {
    ::TerminateProcess(command, 1);
    return 201;
  }
  const DWORD status = StatusOfCommand(event == "ignored" ? 500 : 20000);
  if (status == STILL_ACTIVE) {
    ::TerminateProcess(command, 1);
    return 202;
  }
  return static_cast<int>(status);
}
