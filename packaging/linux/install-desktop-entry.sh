#!/bin/sh
# Puts vorrel 28 into your desktop's menu: a desktop entry that starts the game from this folder,
# wherever it was unpacked, and its icon. Run it again after moving the folder.
# "--remove" takes both away again.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
case $data in /*) ;; *) data=$HOME/.local/share ;; esac
entry=$data/applications/vorrel28.desktop
icon=$data/icons/hicolor/128x128/apps/vorrel28.png

if [ "${1:-}" = --remove ]; then
  rm -f "$entry" "$icon"
  echo "Removed $entry and $icon"
  exit 0
fi
case $here in
  *'
'*) echo "This folder's name holds a line break; a desktop entry cannot name it." >&2; exit 1 ;;
esac
# Exec takes the path in double quotes, with " ` $ \ escaped; the entry's own string escaping
# then doubles every backslash.
exec_path=$(printf '%s/vorrel28/vorrel28' "$here" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')
mkdir -p "$(dirname "$entry")" "$(dirname "$icon")"
cp "$here/vorrel28.png" "$icon"
sed -e "s|^Exec=.*|Exec=\"$(printf '%s' "$exec_path" | sed 's/[|&\\]/\\&/g')\"|" \
  "$here/vorrel28.desktop" >"$entry.part"
mv "$entry.part" "$entry"
echo "Installed $entry, starting $here/vorrel28/vorrel28"
