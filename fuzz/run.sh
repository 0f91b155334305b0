#!/bin/sh
# Runs the fuzz targets built in BUILD, each for RUNS executions, at most JOBS
# at a time: new inputs go to BUILD/corpus/TARGET (the seeds and regressions
# of the sources are read, never written), crashes to BUILD/artifacts/TARGET,
# each run's output to BUILD/logs/TARGET.log. FUZZ_FLAGS adds options of
# libFuzzer's own (-max_len=512 ...).
#   sh fuzz/run.sh BUILD RUNS JOBS TARGET...
set -eu
build=$1 runs=$2 jobs=$3
shift 3
src=$(cd "$(dirname "$0")" && pwd)

one() {
    t=$1
    mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$build/logs"
    set -- "$build/corpus/$t" "$src/corpus/$t"
    [ -d "$src/regressions/$t" ] && set -- "$@" "$src/regressions/$t"
    if "$build/fuzz/fuzz_$t" -runs="$runs" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        ${FUZZ_FLAGS:-} -artifact_prefix="$build/artifacts/$t/" "$@" >"$build/logs/$t.log" 2>&1; then
        echo "$t: $(grep -E '^stat::number_of_executed_units' "$build/logs/$t.log" |
            sed 's/.*: *//') executions," \
            "$(grep -E '^stat::average_exec_per_sec' "$build/logs/$t.log" | sed 's/.*: *//')/s"
    else
        echo "$t: FAILED, see $build/logs/$t.log and $build/artifacts/$t/"
        return 1
    fi
}

if [ "${FUZZ_ONE:-}" ]; then
    one "$FUZZ_ONE"
    exit
fi
printf '%s\n' "$@" | xargs -P "$jobs" -I{} env FUZZ_ONE={} sh "$0" "$build" "$runs" "$jobs"
