#!/usr/bin/env bash
# Kivara's one entry point for setting up, building, testing and benchmarking.
#   ./build.sh run    install what is missing, build into build/, start Kivara
#   ./build.sh test   the same set-up, then the whole test suite (sanitized)
#   ./build.sh tsan   the tests of concurrent use under ThreadSanitizer
#   ./build.sh bench  an optimised build, then the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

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

cmd=${1:-}
case "$cmd" in
  run)
    install_packages
    configure_and_build build "${program_flags[@]}" -DKIVARA_BUILD_TESTS=OFF
    install_desktop_entry
    exec build/bin/Kivara "${@:2}"
    ;;
  test)
    install_packages
    export QT_QPA_PLATFORM=offscreen
    # The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer:
    # the test executables, what they start (Kivara) and the picture tool.
    configure build/sanitize "${program_flags[@]}" -DKIVARA_SANITIZE=ON
    cmake --build build/sanitize -j "$JOBS" --target kivara_tests kivara_pictures
    # The tests of concurrent use run once more in the program as it ships,
    # built as `run` builds it (the sanitizers slow threads and hide the
    # races that only full speed reaches), in build/, which `run` shares:
    # the program's objects are the same. That build runs beside the
    # sanitized suite at the lowest priority, so it takes only the time the
    # suite's tests leave idle while they wait.
    concurrency_build=""
    if has_concurrency_tests; then
      configure build "${program_flags[@]}" -DKIVARA_BUILD_TESTS=ON
      nice -n 19 cmake --build build -j "$JOBS" --target kivara_tsan_tests >build/concurrency_build.log 2>&1 &
      concurrency_build=$!
      # A failing suite ends the script: the build (cmake, its ninja and the
      # ninja's compilers) ends with it.
      trap 'pkill -TERM -P "$concurrency_build" 2>/dev/null; kill "$concurrency_build" 2>/dev/null || true' EXIT
    fi
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    # Leaks wholly inside system libraries (the audio server's client, GLib's
    # own threads) are not the project's; tests/lsan.supp says why for each.
    export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build/sanitize --output-on-failure -j "$JOBS"
    # Each test of concurrent use three times over.
    if [ -n "$concurrency_build" ]; then
      wait "$concurrency_build" || { cat build/concurrency_build.log; exit 1; }
      trap - EXIT
      tail -n 1 build/concurrency_build.log
      unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
      ctest --test-dir build --output-on-failure -j "$JOBS" -L tsan --repeat until-fail:3
    fi
    ;;
  tsan)
    # The tests of concurrent use under ThreadSanitizer; only their
    # executables are built for it. A third build of the application, so it
    # is kept out of `test`, which must end within a quarter of an hour on
    # two cores.
    install_packages
    export QT_QPA_PLATFORM=offscreen
    has_concurrency_tests || { echo "no test is labelled tsan" >&2; exit 1; }
    configure build/tsan "${program_flags[@]}" -DKIVARA_TSAN=ON
    cmake --build build/tsan -j "$JOBS" --target kivara_tsan_tests
    TSAN_OPTIONS="halt_on_error=1 suppressions=$ROOT/tests/tsan.supp" ctest --test-dir build/tsan --output-on-failure -j "$JOBS" -L tsan
    ;;
  bench)
    install_packages
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DKIVARA_BUILD_TESTS=OFF -DKIVARA_BUILD_BENCH=ON
    for b in build/release/bin/bench_*; do
      [ -x "$b" ] || continue
      echo "== $(basename "$b")"
      "$b" --benchmark_counters_tabular=true
    done
    ;;
  *)
    echo "usage: ./build.sh run|test|tsan|bench" >&2
    exit 2
    ;;
esac
