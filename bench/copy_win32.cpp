// copy.exe FROM TO: the plainest copy that the Windows API allows, one ReadFile and one WriteFile
// of the run's read size at a time on one thread. Under Wine it is the floor that a run of
// unwrap-cli.exe is measured against: what Wine's own file calls cost.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: copy.exe FROM TO\n");
    return 2;
  }
  const HANDLE from = ::CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE to = ::CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (from == INVALID_HANDLE_VALUE || to == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "copy.exe: cannot open (error %lu)\n", ::GetLastError());
    return 1;
  }
  static char buffer[512000];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(from, buffer, sizeof buffer, &got, nullptr)) return 1;
    if (got == 0) break;
    DWORD put = 0;
    if (!::WriteFile(to, buffer, got, &put, nullptr) || put != got) return 1;
  }
  return ::CloseHandle(to) && ::CloseHandle(from) ? 0 : 1;
}
