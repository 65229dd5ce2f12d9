#!/usr/bin/env bash
# Builds the extension with AddressSanitizer and UndefinedBehaviorSanitizer into its own
# directory and runs the whole test suite on it; the normal install is left as it is.
#
#   tools/sanitized_tests.sh [pytest arguments...]
#
# Environment:
#   VOREL_SANITIZE_BUILD  build directory (default: build/sanitize in the source tree)
#   PYTHON                interpreter (default: python3)
#
# The status is non-zero when a test fails or when any sanitizer report was written, in
# this process or in any subprocess the tests start (reports go to files in the build
# directory and are printed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
python=${PYTHON:-python3}
build=${VOREL_SANITIZE_BUILD:-$root/build/sanitize}
mkdir -p "$build"
build=$(cd "$build" && pwd)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_SANITIZE=ON \
  -DPython_EXECUTABLE="$(command -v "$python")" >/dev/null
ninja -C "$build"

# The module stays in its build directory (the tests look for the engine library and the
# build settings beside it); the Python package, with the I/O test module, the outcome
# reader and the batch module, goes under pkg/. All of them find the engine's shared
# library in the build directory by their run path.
pkg=$build/pkg
rm -rf "$pkg"
mkdir -p "$pkg"
cp -r "$root/python/vorel" "$pkg/vorel"
cp "$build"/_iotest*.so "$build"/_outcome*.so "$build"/_batch*.so "$pkg/vorel/"

# Python is not instrumented: the runtimes are preloaded. The interpreter's own
# allocations are never freed at exit, so leak detection is off.
asan=$(gcc -print-file-name=libasan.so)
ubsan=$(gcc -print-file-name=libubsan.so)
logs=$build/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
export LD_PRELOAD="$asan:$ubsan${LD_PRELOAD:+:$LD_PRELOAD}"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
export PYTHONPATH="$build:$pkg${PYTHONPATH:+:$PYTHONPATH}"

module=$("$python" -c 'import py_vorel; print(py_vorel.__file__)')
case "$module" in
  "$build"/*) ;;
  *) echo "sanitized_tests: imported $module, not the sanitized module" >&2; exit 2 ;;
esac

status=0
"$python" -m pytest -q -p no:cacheprovider "$@" || status=$?

if compgen -G "$logs/*" >/dev/null; then
  echo "sanitized_tests: sanitizer reports:" >&2
  for f in "$logs"/*; do
    echo "== $f" >&2
    cat "$f" >&2
  done
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
