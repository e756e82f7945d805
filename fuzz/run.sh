#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded time.
#   fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-10}
cd "$(dirname "$0")/.."
# Absolute: a harness may change the current directory, as the programs
# do, and the fuzzer writes new inputs and artifacts while it runs.
case $build in /*) ;; *) build=$PWD/$build ;; esac
shopt -s nullglob
harnesses=(fuzz/*_fuzz.cpp)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "fuzz: no harnesses"
  exit 0
fi
# Warnings are errors here as in the builds of `make test`.
CC=clang CXX=clang++ cmake -S . -B "$build" -DZUVA_FUZZ=ON -DZUVA_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(for h in "${harnesses[@]}"; do basename "$h" .cpp; done) >/dev/null
status=0
for h in "${harnesses[@]}"; do
  name=$(basename "$h" .cpp)
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$PWD/fuzz/seeds/$name"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "fuzz: $name for ${seconds}s"
  if ! "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
          -artifact_prefix="$build/" "${dirs[@]}" >"$build/$name.log" 2>&1; then
    echo "fuzz: $name FAILED (see $build/$name.log)"
    tail -n 40 "$build/$name.log"
    status=1
  fi
done
exit $status
