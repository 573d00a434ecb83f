# Shared by the terminal tests: the debugger in a private tmux server of
# 80x24, keys sent with send-keys, rows read back with capture-pane. Every
# wait polls in short steps.
set -u
bin_dir=$(cd "$1" && pwd)
sock="fe_$$_${RANDOM}"
work=$(mktemp -d)
T() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  T kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a shell command line in the pane, in a fresh working folder.
start() {
  T new-session -d -x 80 -y 24 -c "$work" "env -u BORVADDR $*" || {
    echo "tmux could not start"
    exit 1
  }
}
debugger() { start "$bin_dir/debugger-console; echo \"exit status \$?\"; sleep 600"; }
screen() { T capture-pane -p -t 0; }
row() { screen | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }
fail() {
  echo "FAIL: $*"
  echo "---- screen"
  screen
  exit 1
}
# Waits until screen row $1 (0-based) reads $2.
wait_row() {
  for _ in $(seq 1 400); do
    [ "$(row "$1")" = "$2" ] && return 0
    sleep 0.025
  done
  fail "row $1: expected [$2], got [$(row "$1")]"
}
# Waits until the screen holds a line matching the extended regex $1.
wait_screen() {
  for _ in $(seq 1 400); do
    screen | grep -Eq -- "$1" && return 0
    sleep 0.025
  done
  fail "no line matching [$1]"
}
count_lines() { screen | grep -cx -- "$1"; }
keys() { T send-keys -t 0 "$@"; }
cursor() { T display -p -t 0 '#{cursor_x},#{cursor_y}'; }
