# The Debian packages each part of the build needs, and the one function that installs the
# missing ones. Sourced by run.sh and test.sh.

# Compilers, CMake and the libraries of unwrap-cli and its tests; strace injects system call
# failures into its tests.
DEPS_CORE="cmake ninja-build g++ pkg-config libgtest-dev libcli11-dev strace"
# The window program on Qt 6 Widgets, and a display for its tests.
DEPS_QT="qt6-base-dev libgl-dev xvfb xauth"
# The 32-bit Windows programs and Wine to run them; finding and photographing the window at
# other DPIs.
DEPS_WIN32="g++-mingw-w64-i686 googletest wine wine32:i386 xvfb xauth locales xdotool x11-apps
  imagemagick"
# The Windows downloads (scripts/package-win32.sh) and the test of the installer.
DEPS_WIN32_PACKAGE="nsis zip unzip icoutils"
# Benchmarks and the programs they are compared with.
DEPS_BENCH="libbenchmark-dev hyperfine dos2unix time"
# Fuzzing and the sanitizer builds.
DEPS_FUZZ="clang libclang-rt-14-dev"

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing PKG...: installs those of PKG that are not installed yet.
install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  case " ${missing[*]} " in
    *:i386*) dpkg --print-foreign-architectures | grep -qx i386 ||
      as_root dpkg --add-architecture i386 ;;
  esac
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}
