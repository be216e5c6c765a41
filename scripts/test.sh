#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the release build, the sanitizer build, the
# engine configured without Qt and X11 (which proves that it needs neither), and the Windows
# build, whose tests run under Wine. Besides, it checks the formatting of the sources
# and builds the fuzzers with clang, so that neither breaks unnoticed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
status=0
echo "== lumadeck: checking the formatting"
bash scripts/check-format.sh || status=1
bash scripts/check-layers.sh || status=1
for kind in release asan engine; do
  echo "== lumadeck: building and testing the $kind build"
  bash scripts/build.sh "$kind"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  if ! ctest --test-dir "build/$kind" --output-on-failure --timeout 600 -j "$(nproc)"; then
    status=1
  fi
done
# The Windows tests include the installer's: they make the package (its sample pictures come
# from the release build above) and install and uninstall it silently.
echo "== lumadeck: building the Windows build and testing it under Wine"
bash scripts/build.sh windows
if ! bash scripts/wine-ctest.sh build/windows; then
  status=1
fi
echo "== lumadeck: building the fuzzers (clang)"
bash scripts/build.sh fuzz || status=1
exit $status
