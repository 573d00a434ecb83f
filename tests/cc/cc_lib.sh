# Helpers of the link tests: run the console debugger on piped commands and
# look for session lines. Sourced by the *.test scripts of this folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A loopback port with nothing listening on it, below the kernel's range of
# ephemeral ports so that no outgoing connection of another test takes it
# between this check and the emulator's bind.
free_port() {
  local p
  for _ in $(seq 1 50); do
    p=$(( 20000 + RANDOM % 12000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# run PROGRAM "VAR=v ..." ARGS... < commands: the session text and the exit status.
run() {
  local prog=$1 envs=$2
  shift 2
  (cd "$work" && env -u BORVADDR $envs "$prog" "$@" 2>&1; echo "exit status: $?")
}

# expect WHAT OUTPUT LINE...: every line must appear whole in the output.
expect() {
  local what=$1 out=$2
  shift 2
  local l
  for l in "$@"; do
    if ! grep -qxF -- "$l" <<<"$out" && ! grep -qF -- "$l" <<<"$out"; then
      echo "FAIL $what: missing line: $l"
      echo "--- session:"
      echo "$out"
      echo "---"
      failures=$((failures + 1))
    fi
  done
}

# refuse WHAT OUTPUT LINE...: none of the lines may appear.
refuse() {
  local what=$1 out=$2
  shift 2
  local l
  for l in "$@"; do
    if grep -qF -- "$l" <<<"$out"; then
      echo "FAIL $what: unexpected line: $l"
      failures=$((failures + 1))
    fi
  done
}

finish() {
  [ "$failures" -eq 0 ] && echo "all passed"
  exit $(( failures > 0 ))
}
