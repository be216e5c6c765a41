#!/usr/bin/env bash
# Installs everything Lumadeck needs to build, test and benchmark, from Debian's packages.
# Idempotent: packages already present are left alone. Runs as root, or through sudo.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
  libjpeg62-turbo-dev libgif-dev
  # the formats beyond JPEG, GIF and BMP (libheif brings its HEVC and AV1 decoders and the
  # x265 and libaom encoders that the tests write their HEIC and AVIF files with; HEIC pictures
  # coded in one piece are decoded through libde265 directly)
  libpng-dev libwebp-dev libheif-dev libde265-dev libtiff-dev libjxl-dev
  # the picture index
  libsqlite3-dev
  libx11-dev libxext-dev libxrandr-dev
  fonts-dejavu-core
  # Tahoma (Wine's free version), the options dialog's font
  fonts-wine
  # run time: Help and the info box's links open through xdg-open
  xdg-utils
  # the Windows build: MinGW-w64 (posix threads), and Wine to run its tests
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64
  # SQLite for the Windows build, made from Debian's source package (scripts/fetch-sqlite.sh):
  # unpacked by dpkg-source, joined into one file by its own make rules and Tcl scripts
  dpkg-dev make tcl
  # the Windows help file Lumadeck.chm (Free Pascal's CHM compiler, chmcmd)
  fp-utils
  # the Windows installer (makensis)
  nsis
  # tests (GoogleTest's sources also serve the Windows build)
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils x11-apps xdotool imagemagick
  xscreensaver xscreensaver-data
  # the other hosts, Wayland (sway headless, screenshots, typing, a virtual pointer), the
  # saver description check and the Debian package
  mate-screensaver xsecurelock dbus libxml2-utils
  qt6-wayland sway grim wtype libwayland-dev
  dpkg-dev file
  # tests: the name order in a German locale
  locales
  # fuzzers (clang's libFuzzer runtime)
  clang libclang-rt-14-dev
  # benchmarks (references only)
  libbenchmark-dev libpixman-1-dev libvips-dev feh
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Runs a command as root: directly, or through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "lumadeck: this needs root (and sudo is not installed): $*" >&2
    exit 1
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  echo "lumadeck: all build and test packages are installed."
else
  echo "lumadeck: installing ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests sort picture names in a German locale (umlauts), which has to be generated.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "lumadeck: generating the locale de_DE.UTF-8"
  as_root sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen ||
    echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen
fi
