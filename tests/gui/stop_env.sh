# Sourced by the scripts that start a display server, a window manager or a
# program of their own in the background.
#
# stop_within PID [SECONDS]: asks the process to end (TERM), waits for it
# at most SECONDS (default 20), then kills it (KILL) and reaps it. A
# teardown on a busy machine never waits without bound for a process that
# does not hear TERM, and the script's own end is not held up by it.
stop_within() {
  local pid=$1 grace=${2:-20} waited=0
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  # A twentieth of a second a look: the grace is counted in looks, so a
  # stalled machine lengthens it and never cuts it short.
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt $((grace * 20)) ]; do
    sleep 0.05
    waited=$((waited + 1))
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}
