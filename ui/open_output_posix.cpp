// Linux: xdg-open, and the file managers' D-Bus interface. A name is bytes, not always UTF-8,
// so it reaches xdg-open as its own argument, unchanged, and the file manager percent-encoded.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "runtime/paths.h"
#include "toolkit/application.h"
#include "ui/open_output.h"

namespace unwrap {
namespace {

// Starts `program` with the one argument `argument`, with no shell between, in a session of
// its own and not as our child, since xdg-open may wait for the viewer it starts. Throws when
// it cannot be started.
void StartDetached(const char* program, const std::string& argument) {
  // All that the children use is made before the fork: after it only system calls follow.
  std::string arg = argument;
  char* const argv[] = {const_cast<char*>(program), arg.data(), nullptr};
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      if (null >= 0) ::dup2(null, STDIN_FILENO);
      ::execvp(program, argv);
      // Only reached when it could not start: its reason goes back through the pipe.
      const int error = errno;
      [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(0);
  }
  const int fork_error = errno;
  ::close(report[1]);
  if (null >= 0) ::close(null);
  if (child < 0) {
    ::close(report[0]);
    throw std::runtime_error(std::strerror(fork_error));
  }
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes at the exec unless it failed.
  int error = 0;
  ssize_t n;
  while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    throw std::runtime_error(std::string(program) + ": " + std::strerror(error));
  }
}

// A file: URI of the bytes of `path`, every byte but the unreserved ones and "/" as %XX.
QString FileUri(const std::string& path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  return QString::fromLatin1("file://" + bytes.toPercentEncoding("/"));
}

}  // namespace

std::string FullPath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::vector<char> here(4096);
  while (::getcwd(here.data(), here.size()) == nullptr) {
    if (errno != ERANGE) return path;
    here.resize(here.size() * 2);
  }
  std::string full = here.data();
  if (full.back() != '/') full += '/';
  return full + path;
}

void OpenWithItsProgram(const std::string& path) { StartDetached("xdg-open", path); }

void ShowInItsFolder(const std::string& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const std::string folder = ExtractFilePath(path);
  if (!bus.isConnected()) {
    StartDetached("xdg-open", folder);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{FileUri(path)} << QString();
  // Answered later, so that a file manager that starts slowly never holds the window; where
  // none answers, the folder opens as any other folder would.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                   [folder](QDBusPendingCallWatcher* answered) {
                     answered->deleteLater();
                     if (!answered->isError()) return;
                     Dispatch([&] { StartDetached("xdg-open", folder); });
                   });
}

}  // namespace unwrap
