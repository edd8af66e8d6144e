#!/usr/bin/env bash
# The Windows zip as a player gets it, under wine on a private Xvfb: unpacked, the game started
# from another folder, the menu, "new", a tower placed, the window closed (exit 0, the save inside
# vorrel28/), started again, "continue", the tower is back, and the session's end saves.
#   bash tests/windows/e2e_zip_test.sh <zip> <repo root>
set -uo pipefail

ZIP=${1:?usage: e2e_zip_test.sh <zip> <repo root>}
ROOT=${2:?usage: e2e_zip_test.sh <zip> <repo root>}
ZIP=$(cd "$(dirname "$ZIP")" && pwd)/$(basename "$ZIP")
ROOT=$(cd "$ROOT" && pwd)
EXE=$ROOT/scripts/wine_run.sh  # what begin_session checks: the game starts through it
. "$ROOT/tests/e2e/lib.sh"

E2E_WATCHDOG_SECONDS=${E2E_WATCHDOG_SECONDS:-570}
begin_session windows-zip
# A player's first start: no wine prefix yet and no wine server, both made on the player's
# display by the game's start. A prefix the unit tests used headless would hand the game a wine
# server on which no window can be made (scripts/wine_run.sh).
export VORREL_WINEPREFIX=$E2E_TMP/wine
stop_wine() { "$ROOT/scripts/wine_run.sh" --stop; }
E2E_AFTER_GAME=stop_wine
command -v unzip >/dev/null || die "unzip is missing (scripts/windows.sh installs it)"
mkdir -p "$E2E_TMP/unpacked" "$E2E_TMP/elsewhere"
unzip -q "$ZIP" -d "$E2E_TMP/unpacked" || die "cannot unpack $ZIP"
[ "$(ls "$E2E_TMP/unpacked")" = vorrel28 ] || die "the zip's top level is not one folder vorrel28: $(ls "$E2E_TMP/unpacked")"
GAME_EXE=$E2E_TMP/unpacked/vorrel28/game/vorrel28.exe
[ -f "$GAME_EXE" ] || die "no vorrel28/game/vorrel28.exe in the zip"
[ -f "$E2E_TMP/unpacked/vorrel28/LICENSE.txt" ] || fail "no vorrel28/LICENSE.txt in the zip"

# Started from another folder, as a shortcut or a file manager would; stderr is the log's business.
start_wine_game() {
    start_in_background "$E2E_TMP/run" "$E2E_TMP/elsewhere" \
        env SDL_AUDIODRIVER=dummy "$ROOT/scripts/wine_run.sh" "$GAME_EXE"
}

# Map 1's floor at column 5, row 3: tile (356..387, 176..207).
TILE_X=372 TILE_Y=192
tile_region=24x24+360+180

start_wine_game
wait_menu 180 || die "the menu did not show under wine"
top0=$TOP0
press Return  # "new"
wait_pixel 50 15 150,150,240 60 "the Wave box after \"new\"" || die "no board after \"new\""
floor_hash=$(settled_hash $tile_region) || die "the board never settled"
click_at $TILE_X $TILE_Y
wait_region_change $tile_region "$floor_hash" 30 "the floor tile after a click" >/dev/null ||
    die "no tower on the floor tile"
tower_hash=$(settled_hash $tile_region) || die "the tower never settled"
status=$(close_and_wait 60)
[ "$status" = 0 ] || fail "the game ended with status $status after the close; log: $(cat "$E2E_TMP/unpacked/vorrel28/data/vorrel28.log" 2>/dev/null)"
[ -s "$E2E_TMP/unpacked/vorrel28/data/saved_data.pckl" ] || fail "no save in vorrel28/data"
[ ! -e "$E2E_TMP/unpacked/data" ] || fail "a data folder beside the unpacked vorrel28 folder"
[ ! -e "$E2E_TMP/elsewhere/data" ] && [ -z "$(ls -A "$E2E_TMP/elsewhere")" ] || fail "the game wrote into the folder it was started from"

start_wine_game
wait_menu 180 || die "the menu did not show on the second start"
press Down
deadline=$((SECONDS + 30))
while [ "$(arrow_top)" = "$top0" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
[ "$(arrow_top)" != "$top0" ] || die "the arrow did not move to \"continue\""
press Return  # "continue"
wait_pixel 50 15 150,150,240 60 "the Wave box after \"continue\"" || die "no board after \"continue\""
wait_region_is $tile_region "$tower_hash" 30 "the tower after \"continue\"" ||
    fail "the tower is not back on its tile after \"continue\""
# Logging off instead of a close: Windows sends the window its session-end messages, and the
# game saves (the save is gone first, so only this end can have written it) and ends with 0.
rm -f "$E2E_TMP/unpacked/vorrel28/data/saved_data.pckl"
x86_64-w64-mingw32-gcc-posix -O1 -o "$E2E_TMP/end_session.exe" "$ROOT/tests/windows/end_session.c" ||
    die "cannot build the session-end helper"
"$ROOT/scripts/wine_run.sh" "$E2E_TMP/end_session.exe" || fail "the session-end helper found no game window"
deadline=$((SECONDS + 60))
while [ ! -e "$GAME_DIR/rc" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
[ -e "$GAME_DIR/rc" ] || die "the game did not end with the session"
[ "$(cat "$GAME_DIR/rc")" = 0 ] || fail "the session's end ended the game with status $(cat "$GAME_DIR/rc")"
GAME_PID=""
[ -s "$E2E_TMP/unpacked/vorrel28/data/saved_data.pckl" ] || fail "no save at the session's end"

[ "$E2E_FAILED" = 0 ] || exit 1
echo "PASS: the Windows zip plays under wine: new, a tower, close, continue, the tower is back, the session's end saves"
