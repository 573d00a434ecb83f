# Sourced by the scripts of what only a display server with a window
# manager shows (the manager framing windows with a title bar, stacking
# and focusing them). The script sets work (its folder) and defines skip
# (exit 77) before sourcing.
#
# wm_start SIZE MANAGER: a virtual X server of that size, on a display it
# picks itself so that parallel runs never meet, and the manager on it,
# once it manages the screen; DISPLAY, HOME and the XDG folders point into
# work. Skips when either cannot start. wm_stop ends both, each within a
# grace time. Neither keeps the script's own output open: a test runner
# waits on that output, so a server left behind would hold the test up.
. "$(dirname "${BASH_SOURCE[0]}")/stop_env.sh"
xpid= wpid=
wm_start() {
  local size=$1 manager=$2 display=
  command -v Xvfb >/dev/null || skip "Xvfb is missing (scripts/install-deps installs it)"
  command -v "$manager" >/dev/null || skip "$manager is missing (scripts/install-deps installs it)"
  command -v xprop >/dev/null || skip "xprop is missing (scripts/install-deps installs it)"
  # The server writes its display number once it serves it, or ends
  # without: the read waits for either, however long a busy machine takes.
  rm -f "$work/display"
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" \
    </dev/null >"$work/xvfb.log" 2>&1 &
  xpid=$!
  read -r display <"$work/display"
  [ -n "$display" ] || { cat "$work/xvfb.log"; skip "Xvfb did not start"; }
  export DISPLAY=":$display"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  mkdir -p "$HOME"
  chmod 700 "$work"
  case $manager in
    openbox) openbox --sm-disable </dev/null >"$work/wm.log" 2>&1 & ;;
    *) "$manager" </dev/null >"$work/wm.log" 2>&1 & ;;
  esac
  wpid=$!
  # A manager names its check window on the root window once it manages
  # the screen; the wait ends then or when the manager ends.
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 "$wpid" 2>/dev/null || { cat "$work/wm.log"; skip "$manager did not start"; }
    sleep 0.05
  done
}
wm_stop() {
  stop_within "$wpid"
  stop_within "$xpid"
  wpid= xpid=
}
