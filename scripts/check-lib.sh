# shellcheck shell=bash
# Sourced, not run: what the checks of the run command (run-smoke.sh,
# run-lists-check.sh) share, and the private folders with-test-env.sh makes.
# Before using fail, set CHECK_NAME (the first word of every message) and
# CHECK_LOG (the run command's output, whose last lines a failure shows).
# State kept in the caller's variables: env_dir, run_pid, sid, run_status,
# bus (the program's session bus), main, on_bus, shown. The checks of the
# installed packages use the MPRIS calls, quit_program and click on the
# session bus they run under.
CHECK_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "$CHECK_NAME: FAILED: $*" >&2
  if [ -n "${CHECK_LOG:-}" ] && [ -f "$CHECK_LOG" ]; then
    echo "-- last lines of the run command's output ($CHECK_LOG):" >&2
    tail -n 30 "$CHECK_LOG" >&2
  fi
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# private_dir PREFIX: a new folder /tmp/PREFIX.XXXXXX only this user may
# enter (the short /tmp path keeps socket paths short).
private_dir() {
  local dir
  dir=$(mktemp -d "/tmp/$1.XXXXXX")
  chmod 700 "$dir"
  echo "$dir"
}

# private_xdg DIR: DIR as the runtime folder, the settings, data and cache
# folders under it (config, data, cache), so nothing reads or writes the
# user's own.
private_xdg() {
  export XDG_RUNTIME_DIR="$1" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" XDG_CACHE_HOME="$1/cache"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
}

# private_user PREFIX: a user of its own in env_dir: no display, no session
# bus, no sound server (and none started behind the run command's back), the
# XDG folders in env_dir.
private_user() {
  env_dir=$(private_dir "$1")
  unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS PULSE_SERVER PULSE_RUNTIME_PATH
  private_xdg "$env_dir"
  printf 'autospawn = no\n' >"$env_dir/pulse-client.conf"
  export PULSE_CLIENTCONFIG="$env_dir/pulse-client.conf"
}

# start_in_session LOG COMMAND...: COMMAND in a session of its own (setsid),
# so all it starts can be found, under a session bus of its own whose
# address it writes to $env_dir/bus; output in LOG. Sets run_pid and sid.
start_in_session() {
  local log=$1
  shift
  rm -f "$env_dir/bus"
  run_status=""
  # shellcheck disable=SC2016 # expanded by the inner shell
  setsid dbus-run-session -- bash -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1"; shift; exec "$@"' \
    check "$env_dir/bus" "$@" >"$log" 2>&1 </dev/null &
  run_pid=$!
  for _ in $(seq 1 50); do
    sid=$(ps -o sid= -p "$run_pid" | tr -d ' ') || true
    [ "$sid" = "$run_pid" ] && return 0
    sleep 0.1
  done
  sid=""
  fail "the run command did not get a session of its own"
}

# run_ended: true once the command of start_in_session has ended; its status
# in run_status.
run_ended() {
  kill -0 "$run_pid" 2>/dev/null && return 1
  if [ -z "$run_status" ]; then
    run_status=0
    wait "$run_pid" || run_status=$?
  fi
  return 0
}

# session_pids: the processes of session $sid, this script's own left out.
session_pids() {
  [ -z "$sid" ] || ps -e -o pid=,sid= | awk -v s="$sid" '$2 == s { print $1 }' | grep -v -x -e "$$" -e "$BASHPID" || true
}
describe() { # pids...
  [ $# -eq 0 ] || ps -o pid=,args= -p "$(IFS=,; echo "$*")" || true
}

# stop_session: stops the processes of session $sid and only those, first
# through its process group, then one by one for any that left the group.
stop_session() {
  local pids=()
  [ -n "$sid" ] || return 0
  kill -TERM -- "-$sid" 2>/dev/null || true
  mapfile -t pids < <(session_pids)
  [ ${#pids[@]} -eq 0 ] || kill -TERM "${pids[@]}" 2>/dev/null || true
  for _ in $(seq 1 50); do
    mapfile -t pids < <(session_pids)
    [ ${#pids[@]} -eq 0 ] && return 0
    sleep 0.1
  done
  kill -KILL -- "-$sid" 2>/dev/null || true
  [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null || true
}

# session_left WHAT: fails unless session $sid is empty within 5 s (a session
# bus ends a moment after the command), naming what is left.
session_left() {
  local rest=()
  for _ in $(seq 1 50); do
    mapfile -t rest < <(session_pids)
    [ ${#rest[@]} -eq 0 ] && return 0
    sleep 0.1
  done
  describe "${rest[@]}" >&2
  fail "$1 left ${#rest[@]} process(es) behind (above)"
}

# program_up: looks once whether the program is up: its MPRIS name owned on
# the session bus (on_bus), a visible window "ZIRKO!" (shown, its id in main)
# on the Xvfb display run.sh reports (exported as DISPLAY and XAUTHORITY).
# True once both are.
program_up() {
  local display_line
  bus=$(cat "$env_dir/bus" 2>/dev/null || true)
  if [ -z "${on_bus:-}" ] && [ -n "$bus" ] && mpris_owned; then on_bus=1; fi
  display_line=$(grep -m 1 '^no display: running under Xvfb on display ' "$CHECK_LOG" || true)
  if [ -z "${shown:-}" ] && [ -n "$display_line" ]; then
    [[ $display_line =~ on\ display\ ([^ ]+)\ \(XAUTHORITY=(.*)\)$ ]] || fail "not understood: $display_line"
    export DISPLAY=${BASH_REMATCH[1]} XAUTHORITY=${BASH_REMATCH[2]}
    main=$(xdotool search --onlyvisible --name '^ZIRKO!$' 2>/dev/null | head -n 1 || true)
    [ -n "$main" ] && shown=1
  fi
  [ -n "${on_bus:-}" ] && [ -n "${shown:-}" ]
}

mpris_owned() { # true if the program's MPRIS name is owned on the session bus $bus
  [ "$(DBUS_SESSION_BUS_ADDRESS=$bus gdbus call --session --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner \
    org.mpris.MediaPlayer2.zirko 2>/dev/null)" = "(true,)" ]
}
mpris() { # METHOD ARGS...: a call to the program's MPRIS object
  DBUS_SESSION_BUS_ADDRESS=$bus gdbus call --session --dest org.mpris.MediaPlayer2.zirko \
    --object-path /org/mpris/MediaPlayer2 --method "$@"
}
mpris_player() { # PROPERTY of org.mpris.MediaPlayer2.Player
  mpris org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1"
}

# quit_run SECONDS: MPRIS Quit; the run command must end within SECONDS with
# status 0 and leave no process in its session.
quit_run() {
  local deadline=$((SECONDS + $1))
  mpris org.mpris.MediaPlayer2.Quit >/dev/null || fail "MPRIS Quit was not accepted"
  until run_ended; do
    [ $SECONDS -lt "$deadline" ] || fail "the run command did not end within $1 s of MPRIS Quit"
    sleep 0.5
  done
  [ "$run_status" -eq 0 ] || fail "the run command ended with status $run_status after MPRIS Quit"
  session_left "the run command"
}

# quit_program PID SECONDS: MPRIS Quit; the program PID (a child of this
# shell) must end within SECONDS, else it is stopped and that is a failure.
# Its status in run_status.
quit_program() {
  local pid=$1
  mpris org.mpris.MediaPlayer2.Quit >/dev/null || fail "MPRIS Quit was not accepted"
  for _ in $(seq 1 $(($2 * 5))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "MPRIS Quit did not end the program"
  fi
  run_status=0
  wait "$pid" || run_status=$?
}

# click CONTROL [ROLE]: a pointer click in the middle of the program's
# showing control of that accessible name (and role, default "push button"),
# found through the accessibility interface (AT-SPI) of the program's session
# bus; the program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
click() {
  local at
  at=$(DBUS_SESSION_BUS_ADDRESS=$bus /usr/bin/python3 "$CHECK_LIB_DIR/find-control.py" "$1" "${2:-push button}") ||
    fail "no control \"$1\" (${2:-push button}) showing in the program"
  # shellcheck disable=SC2086 # "x y"
  xdotool mousemove $at click 1
}

# pick_channel MAIN BUTTON FILTER: BUTTON in the main window (X window MAIN),
# then, in the directory window that opens (the visible "ZIRKO!" window that
# is not MAIN), "DOWNLOAD LIST ?", FILTER typed into its filter box and Enter,
# which plays the one channel the filter leaves. Fails (status 1) when no
# directory window opens; the caller waits for the channel on air.
pick_channel() {
  local main=$1 button=$2 filter=$3 dir=""
  click "$button"
  for _ in $(seq 1 50); do
    dir=$(xdotool search --onlyvisible --name '^ZIRKO!$' 2>/dev/null | grep -v -x "$main" | head -n 1 || true)
    [ -n "$dir" ] && break
    sleep 0.2
  done
  [ -n "$dir" ] || return 1
  click "DOWNLOAD LIST ?"
  sleep 2
  click Filter text
  xdotool type --delay 30 "$filter"
  sleep 0.5
  xdotool key Return
}
