#!/usr/bin/env bash
# The native tests under AddressSanitizer + UndefinedBehaviorSanitizer, and a
# short smoke run of every fuzz target, in a build folder of their own (clang).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/sanitize}
[ $# -gt 0 ] && shift  # the rest goes to ctest
seconds=${QUILLBOX_FUZZ_SECONDS:-5}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQUILLBOX_SANITIZE=ON -DQUILLBOX_FUZZ_SECONDS="$seconds" \
  -DQUILLBOX_WERROR="${QUILLBOX_WERROR:-OFF}" >/dev/null
targets=(unit_tests page_tests fuzz_targets)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" input-dialog-driver quillbox_runtime_files signing_fixtures >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure --parallel 2 -L '^(unit|fuzz)$' "$@"
# The proxy dialog's editing keys, with the real GTK entry under the
# sanitizers; GTK's own caches would read as leaks.
if [ $# -eq 0 ]; then
  echo "sanitize: the proxy dialog's editing keys"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 GTK_A11Y=none NO_AT_BRIDGE=1 QUILLBOX_DIALOG_KEYS=editing \
    QUILLBOX_BUILD="$(cd "$build" && pwd)" QUILLBOX_SOURCE="$here" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset" python3 "$here/tests/gui/dialog_keys.py"
fi
