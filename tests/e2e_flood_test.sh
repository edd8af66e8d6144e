#!/usr/bin/env bash
# Floods of clicks and of keys through the X server into the real game: the Escape behind a
# flood is still handled, and the memory the flood made the game take comes back afterwards.
# Usage: bash tests/e2e_flood_test.sh <game exe> <repo root>
set -uo pipefail

EXE=${1:?usage: e2e_flood_test.sh <game exe> <repo root>}
ROOT=${2:?usage: e2e_flood_test.sh <game exe> <repo root>}
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
ROOT=$(cd "$ROOT" && pwd)
. "$ROOT/tests/e2e/lib.sh"

# Counts are bounded so that the test takes seconds; each flood is several times what the
# game's queues hold (1024 pointer events waiting, 65,535 in SDL's queue).
RUNNING_CLICKS=60000
BACKLOG_CLICKS=30000
# Read as they used to be, 20,000 waiting key presses took 14 s and left 17 MB behind for good;
# the cost grew with the square of the backlog.
BACKLOG_KEYS=40000
# A backlog of 30,000 clicks used to leave the game some 57 MB larger for good; what comes back
# is within a few MB of the start.
SETTLED_GROWTH_KB=16384
# While clicks come in, the game reads them as fast as they come: what it holds grows by a few
# MB, not by a backlog (about 20 MB for every 10,000 clicks it falls behind).
PEAK_GROWTH_KB=24576

begin_session flood

# AddressSanitizer has its own allocator and keeps freed memory in quarantine: its sizes say
# nothing of ours.
measure_memory=1
if ldd "$EXE" 2>/dev/null | grep -q libasan; then
    note "sanitizer build: memory is not measured, only the Escape behind each flood"
    measure_memory=0
fi

CASE=$E2E_TMP/flood
make_layout "$CASE" "$EXE" "$ROOT/assets"
start_game "$CASE"
wait_menu 60 || die "the menu did not show"
top0=$TOP0
press Return
wait_pixel 50 15 150,150,240 30 "the Wave box (bgblue)" || die "no board after \"new\""

memory_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$GAME_PID/status"; }

# Floor tiles of fixture map 1 (towers built, then upgraded, then refused), the wave button, the
# tower-type square.
POINTS=(276 128 500 770 910 453 404 416 596 320)
points() { local i; for ((i = 0; i < ${#POINTS[@]}; i += 2)); do printf '%s,%s ' "${POINTS[i]}" "${POINTS[i + 1]}"; done; }

flood() {  # clicks
    # At a lower priority than the game, so that a loaded machine slows the clicks, not the game.
    nice -n 10 "$E2E_PYTHON" "$E2E_DIR/click_flood.py" "$WIN" "$1" $(points) || fail "click_flood.py failed"
}

# Waits until the game holds at most <limit> kB; prints what it holds.
wait_memory_below() {
    local limit=$1 deadline=$((SECONDS + 20)) now
    now=$(memory_kb VmRSS)
    while [ "$now" -gt "$limit" ] && [ $SECONDS -lt $deadline ]; do
        game_alive || break
        sleep 0.5
        now=$(memory_kb VmRSS)
    done
    echo "$now"
}

# Measured once the board rests: a game still drawing its first frames has yet to grow.
wait_game_quiet "the board before the floods" || die "the game did not come to rest on the board"
before=$(memory_kb VmRSS)
note "before the floods: $before kB"

# ---- a flood while the game runs: it reads the clicks as they come ----
flood $RUNNING_CLICKS
game_alive || die "the game ended during a flood of clicks"
peak=$(memory_kb VmHWM)
note "$RUNNING_CLICKS clicks while the game runs: peak $peak kB"
if [ $measure_memory = 1 ] && [ $((peak - before)) -gt $PEAK_GROWTH_KB ]; then
    fail "a running flood of $RUNNING_CLICKS clicks took the game from $before to $peak kB: it fell behind the clicks"
fi

# ---- a backlog: the game stopped (a busy moment) while the clicks arrive, then let go ----
kill -STOP "$GAME_PID"
flood $BACKLOG_CLICKS
kill -CONT "$GAME_PID"
press Escape
wait_arrow "$top0" 90 "Escape behind a backlog of $BACKLOG_CLICKS clicks" || die "the Escape behind the backlog was lost"
after=$(wait_memory_below $((before + SETTLED_GROWTH_KB)))
note "$BACKLOG_CLICKS clicks waiting, then the menu: peak $(memory_kb VmHWM) kB, afterwards $after kB"
if [ $measure_memory = 1 ] && [ $((after - before)) -gt $SETTLED_GROWTH_KB ]; then
    fail "after a backlog of $BACKLOG_CLICKS clicks the game holds $after kB, $((after - before)) kB more than before"
fi

# ---- a backlog of keys: the game stopped while a key is pressed and released again and again ----
press Return
wait_pixel 50 15 150,150,240 30 "the Wave box (bgblue)" || die "no board after \"new\""
kill -STOP "$GAME_PID"
# "a" does nothing in play. The game stands still, so the keys need no lower priority.
"$E2E_PYTHON" "$E2E_DIR/key_flood.py" $BACKLOG_KEYS a || fail "key_flood.py failed"
kill -CONT "$GAME_PID"
press Escape
wait_arrow "$top0" 90 "Escape behind a backlog of $BACKLOG_KEYS key presses" || die "the Escape behind the keys was lost"
after=$(wait_memory_below $((before + SETTLED_GROWTH_KB)))
note "$BACKLOG_KEYS key presses waiting, then the menu: peak $(memory_kb VmHWM) kB, afterwards $after kB"
if [ $measure_memory = 1 ] && [ $((after - before)) -gt $SETTLED_GROWTH_KB ]; then
    fail "after a backlog of $BACKLOG_KEYS key presses the game holds $after kB, $((after - before)) kB more than before"
fi

status=$(close_and_wait 60)
[ "$status" = 0 ] || fail "exit status after a close request is $status, expected 0; stderr: $(cat "$CASE/stderr")"
check_no_sanitizer_report "$CASE/stderr"
if grep -q '^vorrel 28:' "$CASE/stderr"; then
    fail "the game complained during the floods:"
    sed 's/^/    /' "$CASE/stderr" >&2
fi

if [ $E2E_FAILED -ne 0 ]; then
    echo "e2e_flood: FAILED (KEEP=1 keeps the game's output)" >&2
    exit 1
fi
echo "e2e_flood: all checks passed"
