#!/usr/bin/env bash
# Checks the test command's counting and reruns (scripts/ctest-counted.sh) on a temporary
# ctest project whose planted programs behave as Wine tests do: one fails once for a
# reason of its own, one cannot be started once (status c0000135), one reports skipped
# GoogleTest cases. Needs cmake, ctest and python3; takes a few seconds.
set -uo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check() {  # check DESCRIPTION CONDITION...
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

# Each planted program counts its runs in a state file, so a test can fail only the first
# time it is run, as a flaky test or a program Wine failed to start would.
mkdir -p "$work/src"
cat >"$work/src/prog.sh" <<'EOF'
#!/usr/bin/env bash
# prog.sh STATE MODE: behaves as MODE says on this run (the run count is kept in STATE).
n=$(( $(cat "$1" 2>/dev/null || echo 0) + 1 ))
echo $n >"$1"
gtest_pass() {
  echo "[==========] 2 tests from 1 test suite ran. (1 ms total)"
  echo "[  PASSED  ] 2 tests."
}
case $2 in
  pass) gtest_pass ;;
  flaky)  # a real fault that shows only sometimes
    if [ $n -eq 1 ]; then
      echo "[ RUN      ] Suite.Flaky"
      echo "flaky.cpp:10: Failure"
      echo "[==========] 1 test from 1 test suite ran. (1 ms total)"
      echo "[  PASSED  ] 0 tests."
      echo "[  FAILED  ] 1 test, listed below:"
      exit 1
    fi
    gtest_pass ;;
  startup-once)  # Wine could not start the program the first time
    if [ $n -eq 1 ]; then
      echo "wine: could not load kernel32.dll, status c0000135"
      exit 53
    fi
    gtest_pass ;;
  startup-always)
    echo "wine: could not load kernel32.dll, status c0000135"
    exit 53 ;;
  late-startup-status)  # the program ran and then something else failed to load
    echo "[==========] Running 1 test from 1 test suite."
    echo "wine: could not load kernel32.dll, status c0000135"
    exit 53 ;;
  skips)
    echo "[ RUN      ] Icons.FromTheShell"
    echo "icons.cpp:20: Skipped"
    echo "no shell icons here"
    echo ""
    echo "[  SKIPPED ] Icons.FromTheShell (0 ms)"
    echo "[ RUN      ] Queue.Huge"
    echo "queue.cpp:30: Skipped"
    echo "i686 only: needs a 32-bit address space"
    echo ""
    echo "[  SKIPPED ] Queue.Huge (0 ms)"
    echo "[==========] 5 tests from 2 test suites ran. (3 ms total)"
    echo "[  PASSED  ] 3 tests."
    echo "[  SKIPPED ] 2 tests, listed below:"
    echo "[  SKIPPED ] Icons.FromTheShell"
    echo "[  SKIPPED ] Queue.Huge"
    ;;
esac
EOF
chmod +x "$work/src/prog.sh"

# project NAME MODE...: a ctest project with one test per mode, named after the mode.
project() {
  local dir=$work/$1
  shift
  mkdir -p "$dir"
  {
    echo "cmake_minimum_required(VERSION 3.20)"
    echo "project(planted NONE)"
    echo "enable_testing()"
    local mode
    for mode in "$@"; do
      echo "add_test(NAME t.$mode COMMAND $work/src/prog.sh $dir/$mode.state $mode)"
    done
  } >"$dir/CMakeLists.txt"
  cmake -S "$dir" -B "$dir/b" >/dev/null || exit 2
}

# run NAME [--rerun-startup]: the counting function on project NAME, in a fresh shell;
# prints its output to NAME.log and "status passed failed skipped" to NAME.result.
run() {
  local name=$1
  shift
  (
    source "$scripts/ctest-counted.sh"
    status=0
    ctest_counted "$@" --test-dir "$work/$name/b" || status=$?
    print_skips
    print_totals
    echo "$status $tsl_passed $tsl_failed $tsl_skipped" >"$work/$name.result"
  ) >"$work/$name.log" 2>&1
}
result() { cat "$work/$1.result"; }
logged() { grep -q -- "$2" "$work/$1.log"; }
not_logged() { ! logged "$@"; }
runs() { cat "$work/$1/$2.state"; }

project flaky pass flaky
run flaky --rerun-startup
check "a test that fails once for a reason of its own fails the run" \
  test "$(result flaky)" = "1 2 1 0"
check "... and is not run again" test "$(runs flaky flaky)" = 1
check "... and no rerun is announced" not_logged flaky "rerun:"

project startup pass startup-once
run startup --rerun-startup
check "a program Wine could not start is run once more and the run passes" \
  test "$(result startup)" = "0 4 0 0"
check "... and the rerun is printed" logged startup "rerun: t.startup-once: Wine could not start it"
check "... once" test "$(runs startup startup-once)" = 2

project twice startup-always
run twice --rerun-startup
check "a program that cannot be started twice fails the run" test "$(result twice)" = "1 0 1 0"
check "... after one rerun only" test "$(runs twice startup-always)" = 2

project late late-startup-status
run late --rerun-startup
check "the status after the program's first line is a failure, not rerun" \
  test "$(result late)" = "1 0 1 0"
check "... run once" test "$(runs late late-startup-status)" = 1

project host startup-once
run host
check "outside Wine the start-up status is a failure like any other" test "$(result host)" = "1 0 1 0"

project skips pass skips
run skips --rerun-startup
check "skipped cases are counted as skipped, not passed" test "$(result skips)" = "0 5 0 2"
check "... each listed with its reason" logged skips "Icons.FromTheShell: no shell icons here"
check "... the i686-only reason kept" logged skips "Queue.Huge: i686 only: needs a 32-bit address space"
check "... and the closing line shows them" logged skips "^5 passed, 0 failed, 2 skipped$"

mkdir -p "$work/missing"
cat >"$work/missing/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(planted NONE)
enable_testing()
add_test(NAME gone COMMAND /nonexistent/program)
EOF
cmake -S "$work/missing" -B "$work/missing/b" >/dev/null || exit 2
run missing --rerun-startup
check "a test whose program is missing fails, not skips" test "$(result missing)" = "1 0 1 0"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed; logs:"
  for f in "$work"/*.log; do
    echo "--- $f"
    cat "$f"
  done
  exit 1
fi
echo "all checks passed"
