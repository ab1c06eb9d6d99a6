# The Debian packages each part of the build needs, and the one function that installs the
# missing ones. Sourced by run.sh, test.sh and the packaging scripts.

# Compilers and CMake, and libacl for the access ACLs of an input and its output: all that
# unwrap-cli needs.
DEPS_CORE="cmake ninja-build g++ libacl1-dev"
# The window program on Qt 6 Widgets, XCB for the X11 clipboard's bytes, libwayland-client for
# the Wayland clipboard without a focused window.
DEPS_QT="qt6-base-dev libgl-dev libxcb1-dev libwayland-dev qt6-tools-dev qt6-l10n-tools"
# The test suites; strace injects system call failures into them, inotifywait watches what a
# run does to its input, Xvfb is their display, AT-SPI on a session bus reads the window as
# assistive technology does, xclip owns and reads the clipboard as a second program, xdotool
# presses the window's keys; Wayland compositors (sway headless with data-control, weston with a
# seat from an Xvfb and weston headless without one), Qt's Wayland platform, and wl-clipboard
# as the other program there; xdg-open opens the output as the
# desktop would and Python's D-Bus stands in for a file manager on the bus.
DEPS_TEST="pkg-config libgtest-dev strace inotify-tools xvfb xauth dbus at-spi2-core
  python3-pyatspi xclip xdotool sway weston qt6-wayland wl-clipboard xdg-utils python3-dbus
  python3-gi"
# The 32-bit Windows programs, their icon drawn and packed, and Wine to run them; finding and
# photographing the window at other DPIs.
DEPS_WIN32="g++-mingw-w64-i686 librsvg2-bin icoutils googletest wine wine32:i386 xvfb xauth locales
  xdotool x11-apps imagemagick"
# The Windows downloads (scripts/package-win32.sh) and the test of the installer.
DEPS_WIN32_PACKAGE="nsis zip unzip"
# Benchmarks and the programs they are compared with.
DEPS_BENCH="libbenchmark-dev hyperfine dos2unix time par"
# The corpus that paragraph mode is scored on (scripts/paragraph-corpus.sh): its typesetters,
# wrappers and scorer, and apart from them the packages whose documents it takes, which are
# fetched with apt-get download and unpacked into the build folder, never installed.
DEPS_CORPUS="pandoc groff poppler-utils par coreutils python3 diffutils git"
CORPUS_DOCUMENTS="nodejs-doc python3-pip zstd libbenchmark-dev manpages coreutils bash"
# Fuzzing and the sanitizer builds.
DEPS_FUZZ="clang libclang-rt-14-dev"
# What an installation holds beside the programs: the man pages and the icon's sizes.
DEPS_INSTALL="scdoc librsvg2-bin"
# The Debian package: the above (and the icons' sheet), Depends from the binaries, its checks,
# and a clean Debian 12 to install it in.
DEPS_PACKAGE="$DEPS_INSTALL imagemagick dpkg-dev file lintian desktop-file-utils appstream
  mmdebstrap"
# The README's screenshots: a virtual display, a window manager, and the tools to take them.
DEPS_SCREENSHOTS="xvfb xauth openbox xdotool x11-utils x11-apps imagemagick"

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing PKG...: installs those of PKG that are not installed yet. A user who may not
# install them is told which to install instead.
install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ] && ! command -v sudo >/dev/null; then
    echo "Please install these Debian packages as root first (apt-get install ${missing[*]}), then run this again." >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  if ! {
    case " ${missing[*]} " in
      *:i386*) dpkg --print-foreign-architectures | grep -qx i386 ||
        as_root dpkg --add-architecture i386 ;;
    esac
    as_root apt-get update -qq &&
      as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
  }; then
    echo "Could not install these Debian packages: please install them as root first (apt-get install ${missing[*]}), then run this again." >&2
    return 1
  fi
}
