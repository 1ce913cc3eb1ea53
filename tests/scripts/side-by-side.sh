#!/usr/bin/env bash
# Scripts started together in one fresh checkout take turns with its build folder and all end well. The checkout is
# a copy of the project's scripts around a small project of its own, which builds in seconds: a fresh build folder
# is made and configured as the project's own is.
#   tests/scripts/side-by-side.sh PROJECT
source "$(dirname "$0")/harness.sh"

# Far above what a script of the small project takes; one that takes it has hung.
limit=120

# Every package counts as installed, so that no script reaches for the package manager.
mkdir "$work/bin"
printf '#!/bin/sh\nprintf installed\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/dpkg-query"
export PATH=$work/bin:$PATH

# checkout FOLDER: a fresh checkout of the small project, with the project's scripts.
checkout() {
    local folder=$1
    mkdir -p "$folder/scripts" "$folder/src"
    cp "$project"/scripts/{run,test,bench,packages.sh,build-lock.sh} "$folder/scripts/"
    cat >"$folder/scripts/bench-targets.py" <<'PY'
import sys
print("all benchmarks ran:", " ".join(sys.argv[2:]))
PY
    cat >"$folder/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(small LANGUAGES C CXX)
enable_testing()
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_library(parts STATIC src/parts.cpp)
add_executable(controller src/controller.cpp)
target_link_libraries(controller PRIVATE parts)
add_executable(snap src/controller.cpp)
target_link_libraries(snap PRIVATE parts)
add_executable(small_bench src/bench.cpp)
add_test(NAME small.parts COMMAND controller --check)
CMAKE
    cat >"$folder/CMakePresets.json" <<'JSON'
{
  "version": 6,
  "configurePresets": [{ "name": "release", "generator": "Ninja", "binaryDir": "${sourceDir}/build/${presetName}" }],
  "buildPresets": [{ "name": "release", "configurePreset": "release" }],
  "testPresets": [{ "name": "release", "configurePreset": "release", "output": { "outputOnFailure": true } }]
}
JSON
    echo 'int Parts() { return 7; }' >"$folder/src/parts.cpp"
    cat >"$folder/src/controller.cpp" <<'CPP'
#include <cstdio>
int Parts();
int main() { std::printf("controller: check passed; %d modules started whole and served\n", Parts()); }
CPP
    cat >"$folder/src/bench.cpp" <<'CPP'
#include <cstdio>
int main() { std::puts("small_bench ran"); }
CPP
}

# start NAME FOLDER COMMAND...: starts a script in the checkout FOLDER, its output in $work/NAME.out.
start() {
    local name=$1 folder=$2
    shift 2
    : >"$work/$name.out"
    (cd "$folder" && exec timeout -k 5 "$limit" "$@") >"$work/$name.out" 2>&1 &
    pids[$name]=$!
}

# ended_well NAME: the script ended with status 0.
ended_well() {
    local status=0
    wait "${pids[$1]}" || status=$?
    ((status == 0)) || fail "$1 exited with status $status:"$'\n'"$(cat "$work/$1.out")"
}

# said NAME TEXT: the script's output holds TEXT.
said() {
    grep -qF -- "$2" "$work/$1.out" || fail "$1 did not say \"$2\":"$'\n'"$(cat "$work/$1.out")"
}

# await NAME TEXT: waits until the script has said TEXT.
await() {
    local deadline=$((SECONDS + limit))
    until grep -qF -- "$2" "$work/$1.out"; do
        ((SECONDS < deadline)) || fail "$1 did not say \"$2\" in $limit s:"$'\n'"$(cat "$work/$1.out")"
        sleep 0.1
    done
}

declare -A pids

# Two scripts started together on a fresh checkout, which both would configure and build.
for round in 1 2 3; do
    checkout "$work/fresh$round"
    start run$round "$work/fresh$round" scripts/run --check
    start test$round "$work/fresh$round" scripts/test
    ended_well run$round
    ended_well test$round
    said run$round "controller: check passed; 7 modules started whole and served"
    said test$round "100% tests passed"
done

# While another script holds the build folder, each of the three waits with a line that names it and the folder, and
# goes on once it is free.
checkout "$work/held"
mkdir -p "$work/held/build/release"
(
    exec 9>>"$work/held/build/release/build.lock"
    flock 9
    echo "scripts/test (pid $BASHPID), which builds and tests" >"$work/held/build/release/build.lock"
    touch "$work/held.locked"
    exec sleep "$limit"
) &
holder=$!
until [[ -e $work/held.locked ]]; do
    kill -0 "$holder" 2>/dev/null || fail "the build folder could not be taken"
    sleep 0.1
done
# A script that waits longer than its bound gives up, naming the holder.
cat >"$work/held/scripts/impatient" <<SH
#!/usr/bin/env bash
set -euo pipefail
source "$work/held/scripts/build-lock.sh"
build_lock_wait=1
lock_build "$work/held/build/release" "builds"
echo "took the build folder"
SH
chmod +x "$work/held/scripts/impatient"
start impatient "$work/held" scripts/impatient
status=0
wait "${pids[impatient]}" || status=$?
((status == 1)) || fail "impatient exited with status $status:"$'\n'"$(cat "$work/impatient.out")"
gave_up="gave up after 1 s: $work/held/build/release/build.lock is still held by scripts/test (pid $holder)"
said impatient "scripts/impatient: $gave_up, which builds and tests"
! grep -q "took the build folder" "$work/impatient.out" || fail "impatient took the build folder while it was held"
start run "$work/held" scripts/run --check
start test "$work/held" scripts/test
start bench "$work/held" scripts/bench --only small_bench
for name in run test bench; do
    await $name "scripts/$name: waiting for scripts/test (pid $holder), which builds and tests in $work/held/build/release:"
done
kill "$holder"
holder=
for name in run test bench; do
    ended_well $name
    said $name "scripts/$name: $work/held/build/release is free, going on"
done
said run "controller: check passed; 7 modules started whole and served"
said test "100% tests passed"
said bench "all benchmarks ran: small_bench"
echo "passed"
