#!/usr/bin/env bash
# Builds the protocol line fuzzer and runs it: build-and-run.sh OUTPUT_DIR SECONDS
set -euo pipefail
out=${1:?usage: build-and-run.sh OUTPUT_DIR SECONDS}
seconds=${2:-60}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."

clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -I netgame netgame/Protocol.cpp fuzz/fuzz_lines.cpp -o "$out/fuzz_lines"

# New inputs go to the output folder; the seeds in fuzz/corpus stay as they are.
mkdir -p "$out/corpus"
"$out/fuzz_lines" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus" fuzz/corpus
