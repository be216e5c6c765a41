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
  # x265 and libaom encoders that the tests write their HEIC and AVIF files with)
  libpng-dev libwebp-dev libheif-dev libtiff-dev libjxl-dev
  libx11-dev libxext-dev libxrandr-dev
  fonts-dejavu-core
  # Tahoma (Wine's free version), the options dialog's font
  fonts-wine
  # run time: Help and the info box's links open through xdg-open
  xdg-utils
  # the Windows build: MinGW-w64 (posix threads), and Wine to run its tests
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64
  # tests (GoogleTest's sources also serve the Windows build)
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils x11-apps xdotool imagemagick
  xscreensaver xscreensaver-data
  # the other hosts, Wayland (sway headless, screenshots, typing, a virtual pointer), the
  # saver description check and the Debian package
  mate-screensaver xsecurelock dbus libxml2-utils
  qt6-wayland sway grim wtype libwayland-dev
  dpkg-dev file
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

if [ ${#missing[@]} -eq 0 ]; then
  echo "lumadeck: all build and test packages are installed."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "lumadeck: these packages are missing and you are not root (and sudo is not installed):" >&2
    echo "  ${missing[*]}" >&2
    exit 1
  fi
fi

echo "lumadeck: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
