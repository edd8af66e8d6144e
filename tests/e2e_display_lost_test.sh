#!/usr/bin/env bash
# The X server goes away under the real game (stopped, the desktop logged out): the game saves
# what was played before it ends, says in one line that the display was lost, and ends with a
# status that is not 0.
# Usage: bash tests/e2e_display_lost_test.sh <game exe> <repo root>
set -uo pipefail

EXE=${1:?usage: e2e_display_lost_test.sh <game exe> <repo root>}
ROOT=${2:?usage: e2e_display_lost_test.sh <game exe> <repo root>}
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
ROOT=$(cd "$ROOT" && pwd)
. "$ROOT/tests/e2e/lib.sh"

begin_session display-lost

CASE=$E2E_TMP/lost
make_layout "$CASE" "$EXE" "$ROOT/assets"
start_game "$CASE"
wait_menu 60 || die "the menu did not show"
press Return
wait_pixel 50 15 150,150,240 30 "the Wave box (bgblue)" || die "no board after \"new\""
# A tower beside map 1's path: money goes from 50 to 40, which the save must hold.
tile_before=$(settled_hash 32x32+260+112) || die "the board never settled"
click_at 276 128
wait_region_change 32x32+260+112 "$tile_before" 20 "the floor tile after a click" >/dev/null || die "no tower"

stop_xvfb
deadline=$((SECONDS + 30))
while [ ! -e "$CASE/rc" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
[ -e "$CASE/rc" ] || die "the game still runs 30 s after its display went away"
GAME_PID=""
status=$(cat "$CASE/rc")
note "exit status $status"
[ "$status" != 0 ] || fail "the game ended with status 0 without its display"
[ "$status" -lt 128 ] || fail "the game was ended by signal $((status - 128)) instead of ending itself"

SAVE=$CASE/data/saved_data.pckl
if [ ! -f "$SAVE" ]; then
    fail "no save after the display was lost"
elif [ "$(head -c 8 "$SAVE")" != VRL28SAV ]; then
    fail "the save is not one the game wrote: $(head -c 16 "$SAVE" | od -c | head -n 1)"
fi

lines=$(grep -c '^vorrel 28:' "$CASE/stderr")
if [ "$lines" != 1 ] || ! grep -qx 'vorrel 28: the display was lost' "$CASE/stderr"; then
    fail "expected the one line \"vorrel 28: the display was lost\"; stderr:"
    sed 's/^/    /' "$CASE/stderr" >&2
fi
check_no_sanitizer_report "$CASE/stderr"

if [ $E2E_FAILED -ne 0 ]; then
    echo "e2e_display_lost: FAILED (KEEP=1 keeps the game's output)" >&2
    exit 1
fi
echo "e2e_display_lost: all checks passed"
