#!/usr/bin/env bash
# The save under file systems that fail where most do not, the faults put in by strace: no file
# locks at all, a save that cannot be looked at, a temporary file whose first removal fails.
# Each case runs the real game in its own layout, closes it in the menu and checks its exit
# status, its one line and every file beside the save.
# Usage: bash tests/save_faults_test.sh <game exe> <repo root>
set -uo pipefail

EXE=${1:?usage: save_faults_test.sh <game exe> <repo root>}
ROOT=${2:?usage: save_faults_test.sh <game exe> <repo root>}
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
ROOT=$(cd "$ROOT" && pwd)
. "$ROOT/tests/e2e/lib.sh"

command -v strace >/dev/null || die "strace is missing (scripts/setup.sh installs it)"
begin_session save-faults

CASE_NAME=""
case_fail() { fail "[$CASE_NAME] $*"; }

# A fresh layout whose game runs under the wrapper given on stdin (it starts ./vorrel28.real).
new_case() {  # name folder
    CASE_NAME=$1
    CASE=$E2E_TMP/$2
    make_layout "$CASE" "$EXE" "$ROOT/assets"
    mv "$CASE/game/vorrel28" "$CASE/game/vorrel28.real"
    cat >"$CASE/game/vorrel28"
    chmod +x "$CASE/game/vorrel28"
}

# Starts the case's game, waits for its menu and closes the window; checks the exit status and
# that stderr holds a line matching the pattern, or nothing about the save without one (and no
# sanitizer report).
close_in_menu() {  # status [line-pattern]
    start_game "$CASE"
    wait_menu 60 || { case_fail "no menu; stderr: $(cat "$CASE/stderr")"; return 1; }
    local status
    status=$(close_and_wait 60)
    [ "$status" = "$1" ] || case_fail "exit status $status, expected $1; stderr: $(cat "$CASE/stderr")"
    if [ -n "${2:-}" ]; then
        grep -qE "$2" "$CASE/stderr" || case_fail "no line matching /$2/; stderr: $(cat "$CASE/stderr")"
    elif grep -qE 'save|kept' "$CASE/stderr"; then
        case_fail "a line about the save: $(cat "$CASE/stderr")"
    fi
    check_no_sanitizer_report "$CASE/stderr"
}

# The save's files in the case's data folder (the save, its temporaries, what is kept aside),
# one a line, sorted; the settings and a log may stand beside them.
data_names() { (cd "$CASE/data" && ls -A | grep '^saved_data\.pckl' | sort); }

# ---- no file locks (some network and FAT file systems) ----
# Every flock fails. The save is written all the same, without a temporary left; of the leftovers
# no lock can vouch for, only the one left long ago by another process is removed: a fresh one
# may be another copy's write at work, and one under this process's own number is not a leftover
# of a dead copy.
new_case "no file locks" no-locks <<'SH'
#!/bin/sh
exec strace -qq -f -o /dev/null -e inject=flock:error=ENOLCK \
    sh -c 'echo $$ >../own-pid && touch -d "2 days ago" ../data/saved_data.pckl.tmp-$$ && exec ./vorrel28.real'
SH
: >"$CASE/data/saved_data.pckl.tmp-1"
touch -d "2 days ago" "$CASE/data/saved_data.pckl.tmp-2"
close_in_menu 0
[ "$(head -c 8 "$CASE/data/saved_data.pckl" 2>/dev/null)" = VRL28SAV ] || case_fail "no save written"
own=$(cat "$CASE/own-pid")
expected=$(printf '%s\n' saved_data.pckl saved_data.pckl.tmp-1 "saved_data.pckl.tmp-$own" | sort)
[ "$(data_names)" = "$expected" ] || case_fail "beside the save: $(data_names | tr '\n' ' '), expected $(echo $expected)"

# ---- a save that cannot be looked at ----
# Every stat of the save fails with EACCES: that says nothing of what is there (a campaign, here),
# so the quit leaves it as it is and says why, with the status of a save that cannot be written.
new_case "a save that cannot be looked at" no-look <<'SH'
#!/bin/sh
exec strace -qq -f -o /dev/null -P ../data/saved_data.pckl -e inject=newfstatat,statx:error=EACCES ./vorrel28.real
SH
cp "$ROOT/tests/support/saves/played.pckl" "$CASE/data/saved_data.pckl"
close_in_menu 2 '^vorrel 28: cannot save: cannot look at \.\./data/saved_data\.pckl: Permission denied$'
cmp -s "$ROOT/tests/support/saves/played.pckl" "$CASE/data/saved_data.pckl" || case_fail "the save was replaced"
[ "$(data_names)" = saved_data.pckl ] || case_fail "beside the save: $(data_names | tr '\n' ' ')"

# ---- a write that fails, then a removal that fails once ----
# No file may grow (as on a full disk), and the first removal of the temporary file fails: the
# save is refused with the write's reason and the temporary is still removed.
new_case "a failed write whose temporary resists once" failed-removal <<'SH'
#!/bin/bash
# stderr goes through a pipe, which the size limit does not stop.
exec 3> >(exec cat >&2)
copier=$!
ulimit -f 0
trap '' XFSZ
strace -qq -f -o /dev/null -e inject=unlink,unlinkat:error=EIO:when=1 ./vorrel28.real 2>&3
status=$?
exec 3>&-
wait "$copier"
exit "$status"
SH
close_in_menu 2 '^vorrel 28: cannot save: cannot write \.\./data/saved_data\.pckl: File too large$'
[ -z "$(data_names)" ] || case_fail "beside the save: $(data_names | tr '\n' ' ')"

if [ $E2E_FAILED -ne 0 ]; then
    echo "save faults: FAILED (KEEP=1 keeps every case's folder and output)" >&2
    exit 1
fi
echo "save faults: all cases passed"
