#!/usr/bin/env bash
# The scripts' arguments: every script answers -h and --help with its usage
# (exit 0) and refuses an argument it does not take with a one-line usage on
# standard error (exit 2), before it installs or builds anything;
# test-isolation fails when there is nothing to run.
# Usage: ArgumentsTest.sh SOURCE_FOLDER
set -uo pipefail
root=${1:?the source folder}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qx-arguments-XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
passed=0
failed=0

# expect STATUS STREAM DESCRIPTION -- COMMAND...: the command exits with
# STATUS and, when STREAM is out or err, begins that stream with "Usage: "
# (err: in one line, with nothing on standard output).
expect() {
  local want=$1 stream=$2 what=$3 status=0 problem=""
  shift 4
  "$@" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
  if [ "$status" -ne "$want" ]; then
    problem="exit status $status, not $want"
  elif [ "$stream" = out ] && ! head -n 1 "$scratch/out" | grep -q '^Usage: '; then
    problem="no usage on standard output"
  elif [ "$stream" = err ] && { [ "$(wc -l <"$scratch/err")" -ne 1 ] || ! grep -q '^Usage: ' "$scratch/err" \
                                || [ -s "$scratch/out" ]; }; then
    problem="not a one-line usage on standard error alone"
  fi
  if [ -n "$problem" ]; then
    echo "FAILED: $what: $problem"
    sed 's/^/  out: /' "$scratch/out"
    sed 's/^/  err: /' "$scratch/err"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

scripts=(scripts/run scripts/test scripts/test-isolation scripts/install-deps scripts/fuzz
  scripts/benchmark-convert scripts/benchmark-playback scripts/benchmark-audition .ci/run)
for script in "${scripts[@]}"; do
  expect 0 out "$script --help" -- "$root/$script" --help
  expect 0 out "$script -h" -- "$root/$script" -h
  expect 2 err "$script --bogus" -- "$root/$script" --bogus
  expect 2 err "$script --help with more" -- "$root/$script" --help more
done
# Scripts that take no word at all.
for script in scripts/run scripts/test scripts/benchmark-convert scripts/benchmark-playback \
              scripts/benchmark-audition .ci/run; do
  expect 2 err "$script with a word" -- "$root/$script" extra
done
expect 2 err "test-isolation with an unknown mode" -- "$root/scripts/test-isolation" bogus
expect 2 err "test-isolation with three words" -- "$root/scripts/test-isolation" all "$scratch" more
expect 2 err "fuzz without a harness" -- "$root/scripts/fuzz"
expect 2 err "fuzz for no time" -- "$root/scripts/fuzz" WavRead 0
expect 2 err "fuzz for a time that is no number" -- "$root/scripts/fuzz" WavRead 1m
expect 2 none "fuzz with an unknown harness" -- "$root/scripts/fuzz" NoSuchHarness
expect 2 err "run with a cut headless session" -- "$root/scripts/run" --headless-session
# Nothing to run: a build folder without test programs, named or found
# through QX_BUILD_DIR.
mkdir -p "$scratch/empty/asan"
expect 1 none "test-isolation on an empty build folder" -- "$root/scripts/test-isolation" all "$scratch/empty/asan"
expect 1 none "test-isolation on a missing build folder" -- "$root/scripts/test-isolation" shuffle "$scratch/none"
expect 1 none "test-isolation under an empty QX_BUILD_DIR" -- env QX_BUILD_DIR="$scratch/empty" "$root/scripts/test-isolation"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
