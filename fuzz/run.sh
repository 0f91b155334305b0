#!/bin/sh
# Runs the fuzz targets built in BUILD, each for RUNS executions, at most JOBS
# at a time: new inputs go to BUILD/corpus/TARGET (the seeds and regressions
# of the sources are read, never written), crashes to BUILD/artifacts/TARGET,
# each run's output to BUILD/logs/TARGET.log. FUZZ_FLAGS adds options of
# libFuzzer's own (-max_len=512 ...); FUZZ_SEED fixes the seed, FUZZ_SECONDS
# caps each run's time and FUZZ_CORPUS puts the new inputs elsewhere, so that
# CI's short run starts from the same inputs every time.
#   sh fuzz/run.sh BUILD RUNS JOBS TARGET...
set -eu
build=$1 runs=$2 jobs=$3
shift 3
src=$(cd "$(dirname "$0")" && pwd)
corpus=${FUZZ_CORPUS:-$build/corpus}

one() {
    t=$1
    log=$build/logs/$t.log
    mkdir -p "$corpus/$t" "$build/artifacts/$t" "$build/logs"
    set -- "$corpus/$t" "$src/corpus/$t"
    [ -d "$src/regressions/$t" ] && set -- "$@" "$src/regressions/$t"
    [ "${FUZZ_SEED:-}" ] && set -- -seed="$FUZZ_SEED" "$@"
    [ "${FUZZ_SECONDS:-}" ] && set -- -max_total_time="$FUZZ_SECONDS" "$@"
    if "$build/fuzz/fuzz_$t" -runs="$runs" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        ${FUZZ_FLAGS:-} -artifact_prefix="$build/artifacts/$t/" "$@" >"$log" 2>&1; then
        echo "$t: $(grep -E '^stat::number_of_executed_units' "$log" | sed 's/.*: *//') executions," \
            "$(grep -E '^stat::average_exec_per_sec' "$log" | sed 's/.*: *//')/s"
    else
        # The input that failed and the one command that replays it, in one
        # write, so that the reports of targets failing together do not mix.
        unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
        report=$(
            tail -n 40 "$log"
            echo "$t: FAILED, the whole output in $log"
            if [ "$unit" ]; then
                echo "$t: the input is $unit; replay it with"
                echo "    $build/fuzz/fuzz_$t $unit"
            fi
        )
        printf '%s\n' "$report" >&2
        return 1
    fi
}

if [ "${FUZZ_ONE:-}" ]; then
    one "$FUZZ_ONE"
    exit
fi
printf '%s\n' "$@" | xargs -P "$jobs" -I{} env FUZZ_ONE={} sh "$0" "$build" "$runs" "$jobs"
