#!/usr/bin/env bash
# The game's own folder when SDL cannot tell it (no /proc, as in some containers and sandboxes):
# the program's own name leads there instead, a full path or a bare name along PATH, and the
# game settles in it and saves beside it. When that leads nowhere either, the game says so in
# one line and ends with status 1 before it reads or writes anything.
# Usage: own_folder_test.sh <game executable> <repository root>
set -uo pipefail
EXE=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
ROOT=$(cd "$2" && pwd)
# A sanitizer's runtime reads /proc itself and stops the program without it: nothing to learn here.
if grep -q __asan_init "$EXE"; then
    echo "own folder: not run on a sanitizer build, whose runtime needs /proc"
    exit 0
fi
source "$ROOT/tests/e2e/lib.sh"
WORK=$(mktemp -d)
GAME_PID=""
trap 'stop_game; rm -rf "$WORK"' EXIT

# A packaged game in $WORK/<case>/game, started from $WORK/<case>/elsewhere/start, whose "../data"
# is $WORK/<case>/elsewhere/data.
layout() {
    CASE=$WORK/$1
    mkdir -p "$CASE/game" "$CASE/data" "$CASE/elsewhere/start"
    cp "$EXE" "$CASE/game/vorrel28"
    ln -s "$ROOT/assets" "$CASE/game/assets"
    printf 'sound on\n' >"$CASE/data/settings.txt"
}

# Runs the game with /proc hidden (a private mount namespace, so nothing outside changes); the
# arguments are how bash starts it there. Every step execs, so GAME_PID is the game's own.
start_without_proc() {
    start_in_background "$CASE/run" "$CASE/elsewhere/start" \
        env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PATH="$CASE/game:$PATH" \
        unshare -rm bash -c 'mount -t tmpfs none /proc && exec "$@"' starter "$@"
}

# Found another way: the game works in its own folder, and a termination saves beside it.
for how in "full path" "bare name"; do
    layout "${how// /-}"
    if [ "$how" = "full path" ]; then start_without_proc "$CASE/game/vorrel28"; else start_without_proc vorrel28; fi
    cwd=$(wait_cwd "$GAME_PID" "$CASE/game")
    [ "$cwd" = "$CASE/game" ] || fail "started by its $how without /proc, the game works in ${cwd:-nothing}, not its own folder; stderr: $(cat "$CASE/run/stderr")"
    kill -TERM "$GAME_PID"
    status=$(wait_game_end 20)
    [ "$status" = 0 ] || fail "started by its $how: exit status $status after a termination, expected 0"
    [ "$(head -c 8 "$CASE/data/saved_data.pckl" 2>/dev/null)" = VRL28SAV ] ||
        fail "started by its $how: no save beside the game's folder"
    [ ! -e "$CASE/elsewhere/data" ] || fail "started by its $how: a save where it was started"
done

# Nothing leads to it: one line, status 1, nothing written.
layout nowhere
start_without_proc bash -c 'exec -a vorrel28-nowhere "$0"' "$CASE/game/vorrel28"
status=$(wait_game_end 20)
[ "$status" != none ] || fail "with no way to its folder, the game is still running after 20 s"
[ "$status" = 1 ] || fail "with no way to its folder: exit status $status, expected 1"
expected='vorrel 28: cannot find the game'"'"'s own folder, which holds its assets: SDL cannot tell where the program lies, and "vorrel28-nowhere" is in no folder of PATH'
[ "$(cat "$CASE/run/stderr")" = "$expected" ] || fail "with no way to its folder, stderr was: $(cat "$CASE/run/stderr")"
[ ! -e "$CASE/elsewhere/data" ] || fail "with no way to its folder: something was written where it was started"
[ "$(ls -A "$CASE/data")" = settings.txt ] || fail "with no way to its folder: something was written beside it"

[ $E2E_FAILED = 0 ] || exit 1
echo "own folder: all cases passed"
