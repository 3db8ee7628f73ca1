#!/usr/bin/env bash
# Kivara's one entry point for setting up, building, testing and benchmarking.
#   ./build.sh run    install what is missing, build into build/, start Kivara
#   ./build.sh test   the same set-up, then the whole suite (sanitized), the
#                     tests of concurrent use under ThreadSanitizer and
#                     optimised, and every benchmark in its short form
#   ./build.sh tsan   only the tests of concurrent use under ThreadSanitizer
#   ./build.sh bench  the optimised build's benchmarks in full
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
# A benchmark program's short form (in `test`) fails once it has run this
# many seconds: many times the longest one's on two loaded cores.
BENCH_SHORT_TIMEOUT=600

# Debian packages the build, the tests and the resource tools need.
PACKAGES=(
  build-essential cmake pkg-config git
  zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev fontconfig
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-freefont-ttf fonts-urw-base35
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev
  libqrencode-dev libzbar-dev nlohmann-json3-dev
  xvfb xauth lld ninja-build clang libclang-rt-dev
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Ninja where it is installed; a build folder configured before keeps the
# generator it was made with.
configure() {  # dir, then extra cmake arguments
  local dir=$1; shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S "$ROOT" -B "$dir" "${generator[@]}" "$@" >/dev/null
}

configure_and_build() {  # dir, then extra cmake arguments
  local dir=$1; shift
  configure "$dir" "$@"
  cmake --build "$dir" -j "$JOBS"
}

# Registers Kivara for kivara:// links in the user's applications folder.
install_desktop_entry() {
  local apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
  mkdir -p "$apps"
  sed "s|^Exec=Kivara|Exec=$ROOT/build/bin/Kivara|" host/kivara.desktop > "$apps/kivara.desktop"
  if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default kivara.desktop x-scheme-handler/kivara 2>/dev/null || true
  fi
}

# The program and the tests are built alike: clang, optimised, line tables
# (enough for a stack trace and the sanitizers' reports), and lld, which links
# the many test executables in a fraction of the default linker's time.
# Clang compiles in well under half the time of GCC and reads a precompiled
# header only as far as a file uses it.
program_flags=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)

# Whether any test file is labelled as a test of concurrent use (its first
# line "// ctest-labels: tsan").
has_concurrency_tests() { grep -rqE '^// ctest-labels:.*tsan' tests --include='*_test.cpp'; }

# The phases of `test`, each with the time since the script started.
phase() { printf '== %s (at %d:%02d)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

# The benchmark programs, named as bench/CMakeLists.txt names them (a program
# left in build/bin by a benchmark file since removed is not among them).
benchmark_programs() {
  local source stem
  for source in bench/*_bench.cpp bench/app/*_bench.cpp; do
    [ -f "$source" ] || continue
    stem=$(basename "$source" _bench.cpp)
    case "$source" in bench/app/*) echo "bench_app_$stem" ;; *) echo "bench_$stem" ;; esac
  done
}

# Runs every benchmark program of build/ with the given arguments, each
# program's results also in build/benchmarks/<program>.json, and each stopped
# after the first argument's seconds (0: never). Fails once all have run if
# one crashed, hung or exited with an error, or if a case reported one
# (Google Benchmark exits with success after a case's SkipWithError).
run_benchmarks() {  # time-out in seconds, then the programs' arguments
  local limit=$1; shift
  local wrapper=() failed=() program json started status
  if [ "$limit" -gt 0 ]; then wrapper=(timeout --kill-after=10 "$limit"); fi
  mkdir -p build/benchmarks
  for program in $(benchmark_programs); do
    json=build/benchmarks/$program.json
    rm -f "$json"
    echo "== $program"
    started=$SECONDS
    status=0
    "${wrapper[@]}" "build/bin/$program" "$@" --benchmark_out="$json" --benchmark_out_format=json || status=$?
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      failed+=("$program (stopped after $limit s)")
    elif [ "$status" -gt 128 ]; then
      failed+=("$program (ended by signal $((status - 128)))")
    elif [ "$status" -ne 0 ]; then
      failed+=("$program (exit status $status)")
    elif grep -q '"error_occurred": true' "$json"; then
      failed+=("$program (a case reported an error)")
    fi
    echo "-- $program: $((SECONDS - started)) s"
  done
  if [ ${#failed[@]} -gt 0 ]; then
    printf 'Benchmark failed: %s\n' "${failed[@]}" >&2
    return 1
  fi
}

# The tests of concurrent use under ThreadSanitizer, built in build/tsan.
tsan_tests() {
  TSAN_OPTIONS="halt_on_error=1 suppressions=$ROOT/tests/tsan.supp" \
    ctest --test-dir build/tsan --output-on-failure -j "$JOBS" -L tsan
}

cmd=${1:-}
case "$cmd" in
  run)
    install_packages
    configure_and_build build "${program_flags[@]}" -DKIVARA_BUILD_TESTS=OFF -DKIVARA_BUILD_BENCH=OFF
    install_desktop_entry
    exec build/bin/Kivara "${@:2}"
    ;;
  test)
    install_packages
    export QT_QPA_PLATFORM=offscreen
    concurrency=false
    if has_concurrency_tests; then concurrency=true; fi
    # Three builds, each to find its own kind of fault:
    # - build/sanitize: the whole suite under AddressSanitizer and
    #   UndefinedBehaviorSanitizer (the test executables, what they start
    #   (Kivara) and the picture tool);
    # - build/tsan: the tests of concurrent use under ThreadSanitizer, which
    #   sees the races that neither crash nor hang;
    # - build/: the tests of concurrent use once more, three times each, in
    #   the program as it ships, built as `run` builds it (the sanitizers
    #   slow threads and hide the races that only full speed reaches), and
    #   every benchmark once in its short form, to see that each still runs;
    #   `run` shares its program objects.
    phase "sanitized build"
    configure build/sanitize "${program_flags[@]}" -DKIVARA_SANITIZE=ON
    cmake --build build/sanitize -j "$JOBS" --target kivara_tests kivara_pictures
    # The other two build beside the sanitized suite at the lowest priority,
    # in the time its tests leave idle while they wait, in a process group
    # of their own: a failing suite ends the script, and the builds (cmake,
    # its ninja and the ninja's compilers) end with it.
    configure build "${program_flags[@]}" -DKIVARA_BUILD_TESTS=ON -DKIVARA_BUILD_BENCH=ON
    optimised_targets=(kivara_benches)
    if $concurrency; then
      configure build/tsan "${program_flags[@]}" -DKIVARA_TSAN=ON
      optimised_targets+=(kivara_tsan_tests)
    fi
    set -m
    (
      if $concurrency; then nice -n 19 cmake --build build/tsan -j "$JOBS" --target kivara_tsan_tests; fi
      nice -n 19 cmake --build build -j "$JOBS" --target "${optimised_targets[@]}"
    ) </dev/null >build/side_builds.log 2>&1 &
    side_builds=$!
    set +m
    trap 'kill -TERM -- "-$side_builds" 2>/dev/null || true' EXIT
    phase "sanitized suite"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    # Leaks wholly inside system libraries (the audio server's client, GLib's
    # own threads) are not the project's; tests/lsan.supp says why for each.
    export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build/sanitize --output-on-failure -j "$JOBS"
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
    phase "ThreadSanitizer and optimised builds (what is left of them)"
    wait "$side_builds" || { cat build/side_builds.log; exit 1; }
    trap - EXIT
    grep -E '^\[[0-9]+/[0-9]+\]' build/side_builds.log | tail -n 1 || true
    if $concurrency; then
      phase "tests of concurrent use under ThreadSanitizer"
      tsan_tests
      phase "tests of concurrent use, optimised, three times each"
      ctest --test-dir build --output-on-failure -j "$JOBS" -L tsan --repeat until-fail:3
    fi
    # The benchmark programs in their short form (bench/short_run.h), one at
    # a time so that none slows another; a crash, a hang or a case's error
    # fails the run.
    phase "benchmarks, short"
    KIVARA_BENCH_SHORT=1 run_benchmarks "$BENCH_SHORT_TIMEOUT" --benchmark_min_time=0.01
    phase "done"
    ;;
  tsan)
    # Only the tests of concurrent use under ThreadSanitizer, as `test` runs
    # them: a quicker loop while working on concurrent code.
    install_packages
    export QT_QPA_PLATFORM=offscreen
    has_concurrency_tests || { echo "no test is labelled tsan" >&2; exit 1; }
    configure build/tsan "${program_flags[@]}" -DKIVARA_TSAN=ON
    cmake --build build/tsan -j "$JOBS" --target kivara_tsan_tests
    tsan_tests
    ;;
  bench)
    install_packages
    configure build "${program_flags[@]}" -DKIVARA_BUILD_BENCH=ON
    cmake --build build -j "$JOBS" --target kivara_benches
    run_benchmarks 0 --benchmark_counters_tabular=true
    ;;
  *)
    echo "usage: ./build.sh run|test|tsan|bench" >&2
    exit 2
    ;;
esac
