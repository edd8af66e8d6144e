#!/usr/bin/env bash
# Another program destroys the game's window (`xdotool windowclose`, what some tools and window
# managers do for a forced close): in the menu, in play, and in the credits' pause, whose next
# picture goes to a window that is gone. Each time the game ends as a close does: the save
# written, the one line "vorrel 28: the window was destroyed by another program", status 0, and
# no message from Xlib.
# Usage: bash tests/e2e_window_destroyed_test.sh <game exe> <repo root>
set -uo pipefail

EXE=${1:?usage: e2e_window_destroyed_test.sh <game exe> <repo root>}
ROOT=${2:?usage: e2e_window_destroyed_test.sh <game exe> <repo root>}
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
ROOT=$(cd "$ROOT" && pwd)
. "$ROOT/tests/e2e/lib.sh"

begin_session window-destroyed

# destroy_in <where> <keys that lead there...>
destroy_in() {
    local where=$1
    shift
    CASE=$E2E_TMP/$where
    make_layout "$CASE" "$EXE" "$ROOT/assets"
    start_game "$CASE"
    wait_menu 60 || die "[$where] the menu did not show"
    case $where in
        play)
            press Return
            wait_pixel 50 15 150,150,240 30 "[$where] the Wave box (bgblue)" || die "[$where] no board after \"new\""
            click_at 276 128 ;;  # a tower beside map 1's path
        credits)
            local menu
            menu=$(region_hash 1000x800+0+0)
            press Down Down Down Return
            # The first lines show, then the five-second pause in which the game draws nothing.
            wait_region_change 1000x800+0+0 "$menu" 30 "[$where] the credits" >/dev/null ||
                die "[$where] the credits did not show" ;;
    esac
    xdotool windowclose "$WIN" || fail "[$where] xdotool windowclose failed"
    local deadline=$((SECONDS + 30))
    while [ ! -e "$CASE/rc" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    if [ ! -e "$CASE/rc" ]; then
        fail "[$where] the game still runs 30 s after its window was destroyed"
        stop_game
        return
    fi
    GAME_PID=""
    local status
    status=$(cat "$CASE/rc")
    [ "$status" = 0 ] || fail "[$where] exit status $status after the window was destroyed, expected 0 as for a close"
    [ "$(head -c 8 "$CASE/data/saved_data.pckl" 2>/dev/null)" = VRL28SAV ] ||
        fail "[$where] no save written after the window was destroyed"
    if [ "$(grep -c '^vorrel 28:' "$CASE/stderr")" != 1 ] ||
        ! grep -qx 'vorrel 28: the window was destroyed by another program' "$CASE/stderr" ||
        grep -q 'X Error' "$CASE/stderr"; then
        fail "[$where] expected the one line \"vorrel 28: the window was destroyed by another program\"; stderr:"
        sed 's/^/    /' "$CASE/stderr" >&2
    fi
    check_no_sanitizer_report "$CASE/stderr"
}

destroy_in menu
destroy_in play
destroy_in credits

if [ $E2E_FAILED -ne 0 ]; then
    echo "e2e_window_destroyed: FAILED (KEEP=1 keeps the game's output)" >&2
    exit 1
fi
echo "e2e_window_destroyed: all checks passed"
