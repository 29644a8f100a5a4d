#!/usr/bin/env bash
# Runs a fuzz target: run_fuzz.sh SECONDS FUZZER [CORPUS_DIR] [libFuzzer options...]. New inputs go
# to CORPUS_DIR (a temporary folder when it is "" or absent), beside the seeds: tests/fuzz/corpus
# for the INI store's, tests/fuzz/sni_corpus for the tray item's. A failing input is kept in the
# build folder and named at the end.
set -euo pipefail
seconds=$1
fuzzer=$2
corpus=${3:-}
shift 2
[ $# -gt 0 ] && shift
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
[ "$(basename "$fuzzer")" = quorvel_sni_bus_fuzz ] && seeds=${seeds%/corpus}/sni_corpus
[ -x "$fuzzer" ] || { echo "run_fuzz: no fuzz target at $fuzzer (build the fuzz preset)" >&2; exit 1; }
if [ -z "$corpus" ]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
fi
mkdir -p "$corpus"
artifacts=$(dirname "$fuzzer")/crashes
mkdir -p "$artifacts"
# One process, one input at a time: the same on two cores as on fifteen. The targets' own lines on
# stderr (damaged files kept aside, thousands of them) are discarded; libFuzzer's and the
# sanitizers' reports are not.
"$fuzzer" -max_total_time="$seconds" -timeout=20 -close_fd_mask=2 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$@" "$corpus" "$seeds"
