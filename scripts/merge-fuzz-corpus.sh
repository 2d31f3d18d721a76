#!/usr/bin/env bash
# Keeps what the fuzzers found. The test command fuzzes into build/fuzz/corpus (phone
# messages) and build/fuzz/corpus-frames (WebSocket framing), which a clean checkout
# loses; this merges the inputs there that reach code the checked-in seeds do not into
# fuzz/corpus and fuzz/corpus-frames (libFuzzer -merge=1: only inputs adding coverage are
# copied, named by their hash). Review and commit both folders afterwards.
#   scripts/merge-fuzz-corpus.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache_env.sh

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_phone_message fuzz_ws_frames
# Each fuzzer's finds (build/fuzz/<dir>) into its checked-in seeds (fuzz/<dir>).
for pair in fuzz_phone_message:corpus fuzz_ws_frames:corpus-frames; do
  fuzzer=${pair%%:*} dir=${pair#*:}
  found=build/fuzz/$dir
  if [ ! -d "$found" ] || [ -z "$(ls -A "$found")" ]; then
    echo "Nothing to merge for $fuzzer: $found is empty (run scripts/test.sh first)." >&2
    continue
  fi
  before=$(ls "fuzz/$dir" | wc -l)
  "build/fuzz/fuzz/$fuzzer" -merge=1 "fuzz/$dir" "$found" 2>&1 | tail -n 3
  after=$(ls "fuzz/$dir" | wc -l)
  echo "fuzz/$dir: $before -> $after inputs"
done
