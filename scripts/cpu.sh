#!/usr/bin/env bash
# CPU the game costs on an X server, counted as the game process plus the X server, against a
# reference program that fills and flips a 1000 x 800 window 60 times a second
# (bench/reference_frame.cpp), once presenting the way SDL chooses by default and once through
# X11 shared memory, the way the game chooses; the targets are judged against the second. Each
# program runs alone on a private Xvfb; the game is measured
# in the main menu, in play with no wave, in a running wave and on the credits screen waiting
# for its key (after the pause), with each way SDL can present
# the window (SDL_FRAMEBUFFER_ACCELERATION: "0" the X11 shared-memory path, "1" an OpenGL
# texture, unset what the program chooses). Prints per cent of one core and ratios.
#   bash scripts/cpu.sh [seconds per measurement, default 10]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing
SECONDS_EACH=${1:-10}
BENCH_BUILD=${VORREL_BENCH_BUILD_DIR:-$ROOT/build-bench}
cmake -S "$ROOT" -B "$BENCH_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORREL_BENCH=ON >/dev/null
cmake --build "$BENCH_BUILD" -j"$(nproc)" --target vorrel28 reference_frame >/dev/null

TMP=$(mktemp -d "${TMPDIR:-/tmp}/vorrel-cpu.XXXXXX")
XPID="" PPID_RUN=""
cleanup() {
  [ -n "$PPID_RUN" ] && kill -KILL "$PPID_RUN" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT

# The game in a folder of its own, so that its save lands there and not in the repository.
mkdir -p "$TMP/game"
cp "$BENCH_BUILD/vorrel28" "$TMP/game/vorrel28"
ln -s "$ROOT/assets" "$TMP/game/assets"
HZ=$(getconf CLK_TCK)

ticks() {  # user + system CPU ticks of a process so far
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

start_x() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$TMP/display" 2>/dev/null &
  XPID=$!
  for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
  DISPLAY=":$(tr -d "[:space:]" <"$TMP/display")"
  export DISPLAY
}

stop_all() {
  kill -KILL "$PPID_RUN" 2>/dev/null || true
  kill "$XPID" 2>/dev/null || true
  wait "$PPID_RUN" "$XPID" 2>/dev/null || true
  PPID_RUN="" XPID=""
  rm -f "$TMP/display"
}

window_of() {
  local win=""
  for _ in $(seq 100); do
    win=$(xdotool search --pid "$1" --onlyvisible 2>/dev/null | tail -n 1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  echo "$win"
}

# Per cent of one core used by the program and the X server together over the measurement.
measure() {
  sleep 2  # let the screen settle
  local p0 x0 p1 x1
  p0=$(ticks "$PPID_RUN"); x0=$(ticks "$XPID")
  sleep "$SECONDS_EACH"
  p1=$(ticks "$PPID_RUN"); x1=$(ticks "$XPID")
  awk -v d=$((p1 - p0 + x1 - x0)) -v hz="$HZ" -v s="$SECONDS_EACH" 'BEGIN { printf "%.2f", 100 * d / (hz * s) }'
}

run_reference() {  # "" for SDL's default, "shared-memory" for the game's way
  start_x
  env -u SDL_FRAMEBUFFER_ACCELERATION "$BENCH_BUILD/bench/reference_frame" $1 >/dev/null 2>&1 &
  PPID_RUN=$!
  [ -n "$(window_of "$PPID_RUN")" ] || { echo "the reference program showed no window" >&2; exit 1; }
  measure
  stop_all
}

# Prints "menu play wave credits" per cent for one presentation setting.
run_game() {  # accel setting ("" for the game's own choice)
  start_x
  (
    cd "$TMP/game"
    if [ -n "$1" ]; then export SDL_FRAMEBUFFER_ACCELERATION=$1; else unset SDL_FRAMEBUFFER_ACCELERATION; fi
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec ./vorrel28 >/dev/null 2>&1
  ) &
  PPID_RUN=$!
  local win menu play wave credits
  win=$(window_of "$PPID_RUN")
  [ -n "$win" ] || { echo "the game showed no window" >&2; exit 1; }
  sleep 1
  menu=$(measure)
  xdotool mousemove --window "$win" 500 5 key Return
  play=$(measure)
  xdotool mousemove --window "$win" 500 770 click 1  # "Start next wave!"
  wave=$(measure)
  xdotool key Escape
  sleep 0.5
  xdotool key Down Down Down Return  # "credits", then its 5 s pause
  sleep 5.5
  credits=$(measure)
  stop_all
  echo "$menu $play $wave $credits"
}

echo "measuring: ${SECONDS_EACH} s each, game or reference plus Xvfb, per cent of one core"
ref_default=$(run_reference "")
ref_shm=$(run_reference shared-memory)
read -r g_menu g_play g_wave g_credits <<<"$(run_game "")"
read -r s_menu s_play s_wave s_credits <<<"$(run_game 0)"
read -r t_menu t_play t_wave t_credits <<<"$(run_game 1)"

printf '\nreference (fill and flip, 60/s): SDL default %s %%, shared memory %s %%\n\n' "$ref_default" "$ref_shm"
printf '%-30s %9s %9s %9s %9s\n' "game, presented through" "menu" "play" "wave" "credits"
ratio() { awk -v a="$1" -v r="$2" 'BEGIN { printf "%.3f", a / r }'; }
row() {
  printf '%-30s %8s%% %8s%% %8s%% %8s%%\n' "$1" "$2" "$3" "$4" "$5"
  printf '%-30s %8sx %8sx %8sx %8sx\n' "  x reference, shared memory" \
    "$(ratio "$2" "$ref_shm")" "$(ratio "$3" "$ref_shm")" "$(ratio "$4" "$ref_shm")" "$(ratio "$5" "$ref_shm")"
  printf '%-30s %8sx %8sx %8sx %8sx\n' "  x reference, SDL default" \
    "$(ratio "$2" "$ref_default")" "$(ratio "$3" "$ref_default")" "$(ratio "$4" "$ref_default")" "$(ratio "$5" "$ref_default")"
}
row "its own choice" "$g_menu" "$g_play" "$g_wave" "$g_credits"
row "shared memory (=0)" "$s_menu" "$s_play" "$s_wave" "$s_credits"
row "OpenGL texture (=1)" "$t_menu" "$t_play" "$t_wave" "$t_credits"

# The targets, for the game's own choice against the shared-memory reference.
verdict() {  # name value limit
  awk -v n="$1" -v a="$2" -v r="$ref_shm" -v l="$3" \
    'BEGIN { x = a / r; printf "%-22s %6.3fx  <= %.2fx  %s\n", n, x, l, (x <= l ? "met" : "missed") }'
}
printf '\ntargets (its own choice against the shared-memory reference):\n'
verdict "main menu" "$g_menu" 0.03
verdict "play, no wave" "$g_play" 0.05
verdict "first wave of map 1" "$g_wave" 0.10
