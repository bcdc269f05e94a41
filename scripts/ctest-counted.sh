# Sourced by test.sh (and by its own test, tests/scripts/ctest_counted_test.sh): runs
# ctest and keeps one count of test cases over the whole run, skipped cases apart, so that
# a skip never passes for a pass.
_tsl_scripts=${_tsl_scripts:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
tsl_passed=0
tsl_failed=0
tsl_skipped=0
tsl_skips=()  # "case: reason" for every case that did not run

# ctest_counted [--rerun-startup] CTEST_ARGUMENTS...
# Runs ctest with the arguments given and adds its cases to the counts. With
# --rerun-startup (the Wine tests), an entry that failed only because Wine could not start
# the program (status c0000135 before the program's first line) is run once more, and the
# rerun is printed; any other failure stands, on the first run. Returns 1 when a case failed.
ctest_counted() {
  local rerun=no
  if [ "${1:-}" = --rerun-startup ]; then
    rerun=yes
    shift
  fi
  local junit rc=0 results
  junit=$(mktemp)
  ctest "$@" --no-tests=error --output-junit "$junit" \
    --test-output-size-passed 4000000 --test-output-size-failed 4000000 || rc=$?
  if ! results=$(python3 "$_tsl_scripts/ctest_results.py" "$junit"); then
    rm -f "$junit"
    echo "test: ctest left no readable results" >&2
    tsl_failed=$((tsl_failed + 1))
    return 1
  fi
  rm -f "$junit"

  local bad=0 kind a b c
  local startup=()
  while IFS=$'\t' read -r kind a b c; do
    case $kind in
      counts)
        tsl_passed=$((tsl_passed + a))
        tsl_failed=$((tsl_failed + b))
        tsl_skipped=$((tsl_skipped + c))
        [ "$b" -eq 0 ] || bad=1
        ;;
      startup) startup+=("$a") ;;
      failed) bad=1 ;;
      skipped) tsl_skips+=("$a: ${b:-(no reason given)}") ;;
    esac
  done <<<"$results"

  local name
  for name in "${startup[@]}"; do
    if [ $rerun = yes ]; then
      echo "rerun: $name: Wine could not start it (status c0000135 before its first line);" \
        "running it once more"
      local pattern
      pattern=$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$name")
      ctest_counted "$@" -R "^$pattern\$" || bad=1
    else
      echo "test: $name: the program could not be started (status c0000135)"
      tsl_failed=$((tsl_failed + 1))
      bad=1
    fi
  done
  if [ $rc -ne 0 ] && [ $bad -eq 0 ] && [ ${#startup[@]} -eq 0 ]; then
    echo "test: ctest failed (status $rc) with no failing test to show for it" >&2
    tsl_failed=$((tsl_failed + 1))
    bad=1
  fi
  return $bad
}

# Prints the skipped cases gathered so far, one a line.
print_skips() {
  local s
  if [ ${#tsl_skips[@]} -gt 0 ]; then
    echo "skipped (${#tsl_skips[@]}):"
    for s in "${tsl_skips[@]}"; do echo "  $s"; done
  fi
}

# The closing line of a run.
print_totals() {
  echo "$tsl_passed passed, $tsl_failed failed, $tsl_skipped skipped"
}
