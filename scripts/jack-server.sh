# shellcheck shell=bash
# Sourced by the scripts that need a JACK server with the dummy driver
# (44.1 kHz, 512-frame periods; no sound card needed).
#   start_jack_server LOG [NAME]  starts one (real-time first, without where
#                                 that is refused), its output to LOG, and
#                                 waits for it with jack_wait; returns 0 once
#                                 it accepts clients, with jack_pid its pid and
#                                 jack_started how it was started, else 1.
#   stop_jack_server              ends it by its pid.
jack_pid=""
jack_started=""

stop_jack_server() {
  if [ -n "$jack_pid" ]; then
    kill "$jack_pid" 2>/dev/null || true
    wait "$jack_pid" 2>/dev/null || true
    jack_pid=""
  fi
}

start_jack_server() {
  local log=$1 name=${2:-} realtime
  local named=() waited=()
  if [ -n "$name" ]; then
    named=(-n "$name")
    waited=(-s "$name")
  fi
  if ! command -v jackd >/dev/null || ! command -v jack_wait >/dev/null; then
    echo "jackd or jack_wait is not installed" >"$log"
    return 1
  fi
  for realtime in "" "--no-realtime"; do
    # shellcheck disable=SC2086
    jackd $realtime "${named[@]}" -d dummy -r 44100 -p 512 >"$log" 2>&1 &
    jack_pid=$!
    if jack_wait "${waited[@]}" -w -t 10 >/dev/null 2>&1 && sleep 0.5 && kill -0 "$jack_pid" 2>/dev/null; then
      # shellcheck disable=SC2034 # read by the scripts that source this
      jack_started="jackd ${realtime:-(real-time)}${name:+ -n $name} -d dummy -r 44100 -p 512"
      return 0
    fi
    stop_jack_server
  done
  return 1
}
