#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds: installs clang and the libFuzzer runtime when
# missing, configures and builds the fuzz preset, then fuzzes on a scratch copy of the target's
# corpus so the seed corpus in the repo stays as it is. New crash inputs land in the scratch folder.
# Usage: scripts/fuzz.sh TARGET SECONDS   (targets: the folders of fuzz/corpus)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
  echo "usage: $0 TARGET SECONDS" >&2
  exit 2
fi
target="$1"
seconds="$2"
if [ ! -d "fuzz/corpus/$target" ]; then
  echo "unknown target: $target (known: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "SECONDS must be a whole number" >&2
  exit 2
fi

bash scripts/install-deps.sh
bash scripts/install-deps.sh --fuzz

if [ ! -f build/fuzz/build.ninja ]; then
  cmake --preset fuzz
fi
cmake --build build/fuzz --target "fuzz_$target" --parallel 2

scratch="${TAMSO_FUZZ_SCRATCH:-${TMPDIR:-/tmp}/tamso-fuzz}/$target"
mkdir -p "$scratch/corpus" "$scratch/artifacts"
cp -n "fuzz/corpus/$target"/* "$scratch/corpus/" 2>/dev/null || true

# The readers log every refused input; millions of log lines would only slow the run down.
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-*.debug=false;*.info=false;*.warning=false}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-new_delete_type_mismatch=0:detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/sanitizer/lsan.supp}"
exec "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$scratch/artifacts/" "$scratch/corpus" "fuzz/corpus/$target"
