#!/usr/bin/env bash
# Builds Lumadeck. Usage: scripts/build.sh [release|asan|engine|fuzz|windows|windows-package]
# (default release). release -> build/release, asan -> build/asan (AddressSanitizer +
# UndefinedBehaviorSanitizer), engine -> build/engine (the engine and its tests alone, configured
# without Qt and X11), fuzz -> build/fuzz (clang, the libFuzzer targets of fuzz/ and the
# program, no tests), windows -> build/windows (native Win32, cross-built with MinGW-w64; tests
# run under Wine), windows-package -> the Windows build plus build/windows/package/
# Lumadeck-<version>-Setup.exe and Lumadeck-<version>-portable.zip (the sample pictures come
# from the release build's generator).
set -euo pipefail
cd "$(dirname "$0")/.."

flags_of() {
  case "$1" in
    release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
    asan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMADECK_SANITIZE=ON -DLUMADECK_BENCH=OFF) ;;
    engine)  flags=(-DCMAKE_BUILD_TYPE=Release -DLUMADECK_WITH_QT=OFF -DLUMADECK_BENCH=OFF) ;;
    fuzz)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang
                    -DCMAKE_CXX_COMPILER=clang++ -DLUMADECK_FUZZ=ON -DLUMADECK_TESTS=OFF
                    -DLUMADECK_BENCH=OFF) ;;
    windows) flags=(-DCMAKE_BUILD_TYPE=Release -DLUMADECK_BENCH=OFF
                    "-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchain-mingw64.cmake"
                    "-DLUMADECK_HOST_BUILD=$PWD/build/release") ;;
    *) echo "usage: $0 [release|asan|engine|fuzz|windows|windows-package]" >&2; exit 2 ;;
  esac
}

# build <kind> [targets...]: configures build/<kind> when needed and builds the targets (all
# by default).
build() {
  local kind=$1
  shift
  flags_of "$kind"
  local dir=build/$kind generator=() targets=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${generator[@]}" "${flags[@]}"
  else
    cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  fi
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
}

kind=${1:-release}
if [ "$kind" = windows-package ]; then
  build windows
  build release lumadeck_samples
  build windows windows_package
else
  build "$kind"
fi
