#!/usr/bin/env bash
# Keeps what the fuzzer found. The test command fuzzes into build/fuzz/corpus, which a
# clean checkout loses; this merges the inputs there that reach code the checked-in
# seeds do not into fuzz/corpus (libFuzzer -merge=1: only inputs adding coverage are
# copied, named by their hash). Review and commit fuzz/corpus afterwards.
#   scripts/merge-fuzz-corpus.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

found=build/fuzz/corpus
if [ ! -d "$found" ] || [ -z "$(ls -A "$found")" ]; then
  echo "Nothing to merge: $found is empty (run scripts/test.sh first)." >&2
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_phone_message
before=$(ls fuzz/corpus | wc -l)
build/fuzz/fuzz/fuzz_phone_message -merge=1 fuzz/corpus "$found" 2>&1 | tail -n 3
after=$(ls fuzz/corpus | wc -l)
echo "fuzz/corpus: $before -> $after inputs"
