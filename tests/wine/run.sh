#!/usr/bin/env bash
# End-to-end tests of zelk.exe under Wine, driven with key and mouse events as a user would, and
# of the terminal program zelkc.exe, run on the examples as from a console.
#
#   tests/wine/run.sh WIN_BUILD NATIVE_BUILD [SHOTS_DIR]
#
# WIN_BUILD holds zelk.exe, zelkc.exe, help.txt, zelk_probe.exe, zelk_drop_test.exe and
# zelkc_fatal.exe (the i686 cross-build); NATIVE_BUILD holds the terminal program zelk, whose
# tables, log and texts the Windows programs must equal byte for byte, and zelk-plot, which
# writes the large plots. The windows are read with zelk_probe.exe (texts, geometry, check
# marks); screenshots go to SHOTS_DIR when given.
# The plot converted is examples/quartz-corundum.ps, or the file ZELK_WINE_EXAMPLE names; the
# Options section adds a profile plot of GSAS's real ones when ZELK_GSAS_REAL names their folder.
#
# Runs its own Xvfb on a free display and a fresh Wine prefix whose programs share one Wine
# desktop of 1024 x 768 (the desktop draws window frames, so borders and caption buttons can
# be used). Exit status: 0 all passed, 1 a test failed, 77 a needed tool or file is missing
# (or this Wine cannot run the build's programs).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
win=$(cd "${1:?WIN_BUILD}" && pwd)
native=$(cd "${2:?NATIVE_BUILD}" && pwd)
shots=${3:-}

# The version is written once, in the project's CMakeLists.txt.
version=$(sed -n 's/^project(ZELK VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in $top/CMakeLists.txt"; exit 1; }
caption="ZELK  - ver. $version"
screen_w=1024
screen_h=768

skip() {
  echo "wine tests skipped: $*"
  exit 77
}
die() {
  echo "wine tests cannot start: $*"
  exit 1
}

for tool in wine wineboot wineserver Xvfb xdotool import; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
for f in "$win/zelk.exe" "$win/zelkc.exe" "$win/help.txt" "$win/zelk_probe.exe" \
  "$win/zelk_drop_test.exe" "$win/zelkc_fatal.exe" "$native/zelk"; do
  [ -e "$f" ] || skip "$f is missing (build it first)"
done
plotter=
for f in "$native/zelk-plot" "$native/tools/zelk-plot"; do
  [ -x "$f" ] && plotter=$f && break
done
[ -n "$plotter" ] || skip "zelk-plot is missing in $native"
example=${ZELK_WINE_EXAMPLE:-$top/examples/quartz-corundum.ps}
[ -e "$example" ] || skip "no example plot $example"

work=$(mktemp -d /tmp/zelk-wine-XXXXXX)
xvfb_pid=
zelk_pid=
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No Mono or Gecko installer prompts: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
  wineserver -k >/dev/null 2>&1 # ends the processes of this prefix only
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
pass() {
  passed=$((passed + 1))
  echo "ok - $*"
}
fail() {
  failed=$((failed + 1))
  echo "FAIL - $*"
}
check() { # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

# --- display, prefix, files ------------------------------------------------------------------

for n in $(seq 90 189); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
  Xvfb :$n -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    kill -0 $xvfb_pid 2>/dev/null || break
    sleep 0.1
  done
  kill -0 $xvfb_pid 2>/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1 && break
  xvfb_pid= # taken meanwhile: try the next one
done
[ -n "$xvfb_pid" ] || skip "no free X display for Xvfb"

wineboot -i >"$work/wineboot.log" 2>&1 || skip "wineboot failed: $(tail -n 3 "$work/wineboot.log")"
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d ${screen_w}x${screen_h} /f \
  >/dev/null 2>&1
fonts=$WINEPREFIX/drive_c/windows/Fonts
for f in /usr/share/wine/fonts/marlett.ttf /usr/share/fonts/truetype/wine/marlett.ttf; do
  [ -e "$f" ] && cp "$f" "$fonts/" 2>/dev/null && break # the caption buttons' glyphs
done
wineserver -k >/dev/null 2>&1 # the desktop setting takes effect from the next start
sleep 0.5
wine "$win/zelk_probe.exe" dump >/dev/null 2>&1 || skip "this Wine cannot run $win/zelk_probe.exe"

app=$work/app data=$work/data big=$work/big drop=$work/drop start=$work/start
mkdir -p "$app" "$data" "$big" "$drop/folder.ps" "$start" "$work/xyyy" "$work/xyxy"
cp "$win/zelk.exe" "$win/help.txt" "$app/"
# The drop test reads its settings beside itself, as zelk.exe does: a copy of its own, so that
# no ZELK.INI left in the build folder decides what it writes.
mkdir -p "$work/dropapp"
cp "$win/zelk_drop_test.exe" "$win/help.txt" "$work/dropapp/"
droptest=$work/dropapp/zelk_drop_test.exe
for name in run1 run2 run3; do cp "$example" "$data/$name.ps"; done
for name in a b; do cp "$example" "$drop/$name.ps"; done
cp "$example" "$drop/refused.ps"
# Four plots of a million points (about 9 million lines each): a batch that runs for some
# seconds under Wine, long enough to be aborted by a click while a file is in progress.
for i in 1 2 3 4; do
  "$plotter" --large 1000000 "$big/big$i.ps" || die "zelk-plot could not write a large plot"
done

# What the terminal program writes for the example, in both layouts.
cp "$example" "$work/xyyy/sample.ps"
cp "$example" "$work/xyxy/sample.ps"
"$native/zelk" -q -f xyyy "$work/xyyy/sample.ps" >/dev/null 2>&1
"$native/zelk" -q -f xyxy "$work/xyxy/sample.ps" >/dev/null 2>&1
[ -s "$work/xyyy/sample.txt" ] && [ -s "$work/xyxy/sample.txt" ] ||
  die "the terminal program wrote no table for $example"

# --- helpers ---------------------------------------------------------------------------------

winpath() { # the Windows form of a Linux path (Z: is the Linux root)
  local p=${1//\//\\}
  echo "Z:$p"
}
probe() { wine "$win/zelk_probe.exe" "$@"; }
shot() { # shot NAME X Y W H: a screenshot of that part of the screen, when asked for
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  import -window root -crop "${4}x${5}+${2}+${3}" +repage "$shots/win-$1.png"
}
rect_of() { # rect_of CLASS CAPTION CONTROL: sets the caller's x y w h (screen pixels)
  local r
  r=$(probe rect "$1" "$2" "$3" 2>/dev/null) || return 1
  read -r x y w h <<<"$r"
  [[ "$x $y $w $h" =~ ^-?[0-9]+\ -?[0-9]+\ [0-9]+\ [0-9]+$ ]]
}
shot_window() { # shot_window NAME CLASS CAPTION: the window with a margin of 12 pixels
  local x y w h
  rect_of "$2" "$3" 0 || return 0
  shot "$1" $((x - 12)) $((y - 12)) $((w + 24)) $((h + 24))
}
click_control() { # click_control CLASS CAPTION CONTROL: a left click in its middle
  local x y w h
  rect_of "$1" "$2" "$3" || return 1
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
focus_main() { # a click on an empty spot of the client area gives the window the keyboard
  local x y w h
  rect_of ZELK "$caption" 0 || return 1
  xdotool mousemove $((x + w - 25)) $((y + h - 12)) click 1
}
menu() { # menu LETTER ITEM_LETTER: Alt with the menu's letter, then the item's
  focus_main || return 1
  xdotool key "alt+$1"
  probe wait '#32768' '*' 0 5000 >/dev/null || return 1 # the popup menu is up
  xdotool key "$2"
}
start_zelk() { # start_zelk [APP_DIR]: zelk.exe of APP_DIR ($app when not given)
  (cd "$start" && exec wine "${1:-$app}/zelk.exe" >>"$work/zelk.log" 2>&1) &
  zelk_pid=$!
  probe wait ZELK "$caption" 0 30000
}
wait_exit() { # until zelk.exe has ended, at most 30 s
  for _ in $(seq 300); do
    kill -0 "$zelk_pid" 2>/dev/null || {
      wait "$zelk_pid" 2>/dev/null
      return 0
    }
    sleep 0.1
  done
  return 1
}
open_files() { # open_files TEXT: File, Open, TEXT typed into the name box, Enter
  menu f o || return 1
  probe wait '#32770' Open 1148 10000 || return 1
  xdotool type --delay 5 "$1"
  xdotool key Return
}
open_in() { # open_in DIR: File, Open, and the dialog moved to DIR, its list filled
  open_files "$(winpath "$1")\\" &&
    probe waittext '#32770' Open 1137 10000 "$(basename "$1")" && sleep 0.3
}
wait_log() { # wait_log COPY: until the batch shows its log; the shown text goes to COPY
  probe wait '#32770' ZELK 1138 "${2:-60000}" shown || return 1
  probe text '#32770' ZELK 1138 >"$1"
}
close_viewer() {
  xdotool key Escape
  probe wait '#32770' ZELK 1138 5000 gone
}
same_bytes() { cmp -s "$1" "$2" || { echo "  $1 and $2 differ" && return 1; }; }
has_line() { grep -qxF -- "$2"$'\r' "$1" || { echo "  no line '$2' in $1" && return 1; }; }
no_temporary_files() { # the curve files ("xy" and a number) are gone
  local left
  left=$(find "$WINEPREFIX/drive_c" "$work" -name 'xy*' -type f 2>/dev/null | head -n 3)
  [ -z "$left" ] || { echo "  left behind: $left" && return 1; }
}
same_size() { # same_size X Y W H: the main window's outer rectangle now
  local now
  now=$(probe rect ZELK "$caption" 0)
  [ "$now" = "$*" ] || { echo "  window now at $now" && return 1; }
}
lad_holds() { # lad_holds DIR [APP_DIR]: LAD.DAT is the 4-byte length and DIR with its zero byte
  local expected=$work/lad.expected
  local length=$((${#1} + 1))
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((length & 255)) $((length >> 8 & 255)) 0 0)" \
    >"$expected"
  printf '%s\0' "$1" >>"$expected"
  same_bytes "${2:-$app}/LAD.DAT" "$expected"
}
# Large plots in the batch that was aborted: each named in the log without its success line
# has no table, and so has each that the log does not name.
aborted_cleanly() { # aborted_cleanly LOG_COPY DIR
  local log=$1 dir=$2 f name
  has_line "$log" "The process has been aborted by the user." || return 1
  grep -q "Successfully Converted" "$log" && { echo "  a count line after an abort" && return 1; }
  for f in "$dir"/big*.ps; do
    name=$(basename "$f" .ps)
    if ! grep -q "^INPUT : $name.ps" "$log"; then
      [ ! -e "$dir/$name.txt" ] || { echo "  $name.txt written after the abort" && return 1; }
    elif ! awk -v n="INPUT : $name.ps" 'index($0, n) == 1 { s = 1; next }
           /^INPUT : / { s = 0 } s && /Conversion Success/ { ok = 1 } END { exit !ok }' "$log"; then
      [ ! -e "$dir/$name.txt" ] || { echo "  $name.txt left by the file in progress" && return 1; }
    fi
  done
  [ ! -e "$dir/big4.txt" ] || { echo "  the abort did not stop the batch" && return 1; }
}

# --- the tests -------------------------------------------------------------------------------

echo "== main window"
x0=$(((screen_w - 300) / 2)) y0=$(((screen_h - 200) / 2))
if start_zelk; then
  pass "the window \"$caption\" appears"
  check "it is 300 x 200 and centred" same_size $x0 $y0 300 200
  shot_window main ZELK "$caption"
  # The bottom right corner dragged outwards, the caption double-clicked, the maximise box
  # pressed, Size and Maximize from the system menu: none of them changes the size.
  xdotool mousemove $((x0 + 298)) $((y0 + 198)) mousedown 1 mousemove $((x0 + 340)) $((y0 + 240)) \
    sleep 0.2 mousemove $((x0 + 380)) $((y0 + 280)) mouseup 1
  sleep 0.3
  check "dragging the border leaves the size" same_size $x0 $y0 300 200
  xdotool mousemove $((x0 + 90)) $((y0 + 12)) click --repeat 2 --delay 80 1
  sleep 0.3
  check "double-clicking the caption leaves the size" same_size $x0 $y0 300 200
  xdotool mousemove $((x0 + 268)) $((y0 + 12)) click 1
  sleep 0.3
  check "the maximise box leaves the size" same_size $x0 $y0 300 200
  focus_main && xdotool key alt+space && probe wait '#32768' '*' 0 5000 && xdotool key x
  sleep 0.3
  check "Maximize from the system menu leaves the size" same_size $x0 $y0 300 200
else
  fail "the window \"$caption\" appears"
fi

echo "== abort during a batch of large plots"
if open_in "$big" &&
  xdotool type --delay 5 '"big1.ps" "big2.ps" "big3.ps" "big4.ps"' && xdotool key Return &&
  probe wait ZELK "$caption" 1025 20000 shown; then
  shot_window batch ZELK "$caption"
  # The menu items are grey while the batch runs: File, Open opens no dialog.
  menu f o
  check "File, Open is greyed during the batch" eval '! probe wait "#32770" Open 1148 1500 2>/dev/null'
  xdotool key Escape Escape
  click_control ZELK "$caption" 1025
  if wait_log "$work/abort.log" 120000; then
    check "the log ends with the abort line and no table of the file in progress" \
      aborted_cleanly "$work/abort.log" "$big"
    check "the shown log is log.txt" same_bytes "$work/abort.log" "$big/log.txt"
    close_viewer
  else
    fail "the aborted batch shows its log"
  fi
  check "no temporary curve file is left" no_temporary_files
else
  fail "a batch of four large plots starts from File, Open"
fi

echo "== File, Open converts a plot"
if open_files "$(winpath "$data/run1.ps")" && wait_log "$work/run1.log"; then
  shot_window log '#32770' ZELK
  check "the viewer shows log.txt of the plot's directory" same_bytes "$work/run1.log" "$data/log.txt"
  check "the log names the plot and its table" has_line "$work/run1.log" "OUTPUT: run1.txt"
  check "the table equals the terminal program's (X-Y-Y-Y)" same_bytes "$data/run1.txt" \
    "$work/xyyy/sample.txt"
  close_viewer
else
  fail "File, Open of run1.ps shows the batch log"
fi

echo "== the batch's log viewer takes the keyboard"
# The viewer of a batch's log is made by the worker thread. Started from the keyboard alone, the
# batch's viewer must come up in front with its Close button focused, so that a key closes it
# without a click on it first.
keys_close_viewer() { # keys_close_viewer KEY
  local keyboard
  open_files "$(winpath "$data/run1.ps")" && wait_log "$work/keys.log" || return 1
  for _ in $(seq 20); do # the dialog is shown a moment before it is brought to the front
    keyboard=$(probe keyboard "#32770" ZELK 1138)
    [ "$keyboard" = "foreground 1" ] && break
    sleep 0.1
  done
  [ "$keyboard" = "foreground 1" ] || echo "  the viewer opened with the keyboard at: $keyboard"
  xdotool key "$1"
  if ! probe wait '#32770' ZELK 1138 3000 gone 2>/dev/null; then
    echo "  $1 left the viewer open"
    click_control '#32770' ZELK 1 && probe wait '#32770' ZELK 1138 5000 gone
    return 1
  fi
  [ "$keyboard" = "foreground 1" ]
}
for key in Return Escape; do
  check "$key closes the batch's log viewer as it opens" keys_close_viewer "$key"
done

echo "== Options, Format"
format_dialog() {
  menu o f && probe wait '#32770' 'ZELK - Output Format' 1020 5000
}
checked() { [ "$(probe checked '#32770' 'ZELK - Output Format' "$1")" = 1 ]; }
if format_dialog; then
  shot_window format '#32770' 'ZELK - Output Format'
  check "X - Y - Y - Y is chosen at start" checked 1020
  click_control '#32770' 'ZELK - Output Format' 1021
  xdotool key Escape
  probe wait '#32770' 'ZELK - Output Format' 0 5000 gone
  format_dialog && check "Esc left X - Y - Y - Y" checked 1020
  click_control '#32770' 'ZELK - Output Format' 1021
  xdotool key Return # OK, the default button
  probe wait '#32770' 'ZELK - Output Format' 0 5000 gone
  format_dialog && check "OK made X - Y - X - Y the format" checked 1021
  click_control '#32770' 'ZELK - Output Format' 1020
  xdotool key Escape
  probe wait '#32770' 'ZELK - Output Format' 0 5000 gone
  if open_files "$(winpath "$data/run2.ps")" && wait_log "$work/run2.log"; then
    check "the next table is X-Y-X-Y, as the terminal program writes it" \
      same_bytes "$data/run2.txt" "$work/xyxy/sample.txt"
    close_viewer
  else
    fail "File, Open of run2.ps shows the batch log"
  fi
else
  fail "Options, Format opens the dialog"
fi

echo "== a choice too large for the dialog's buffer"
many=$work/many
mkdir -p "$many"
for i in $(seq 300); do : >"$many/a_rather_long_plot_file_name_number_$i.ps"; done
# A click in the list, Home, then Shift+End: all 300 names, some 12 kB of text.
if open_in "$many" && click_control '#32770' Open 1121 && xdotool key Home shift+End &&
  sleep 0.3 && xdotool key Return && probe wait '#32770' Sorry 65535 10000; then
  check "the \"Sorry\" box asks for a smaller choice" test "$(probe text '#32770' Sorry 65535)" = \
    "$(printf 'You have chosen too many files!\nPlease, reduce the size of selection.')"
  xdotool key Return
  check "then the dialog opens again" probe wait '#32770' Open 1148 10000
  xdotool key Escape
  probe wait '#32770' Open 0 5000 gone
  check "and no batch ran" test ! -e "$many/log.txt"
else
  fail "too many files give the \"Sorry\" box"
fi

echo "== Help and About"
if menu h h && wait_log "$work/help.shown" 10000; then
  check "Help shows help.txt" same_bytes "$work/help.shown" "$app/help.txt"
  close_viewer
else
  fail "Help opens the viewer"
fi
mv "$app/help.txt" "$work/help.away"
# Rich edit 1.0 may keep only 32767 characters unless told otherwise: a long text is shown whole.
for i in $(seq 4000); do printf 'Line %d of a help text longer than the viewer keeps by default\r\n' "$i"; done \
  >"$app/help.txt"
if menu h h && wait_log "$work/longhelp.shown" 10000; then
  check "a help text of $(wc -c <"$app/help.txt") bytes is shown whole" same_bytes \
    "$work/longhelp.shown" "$app/help.txt"
  close_viewer
else
  fail "Help with a long help.txt opens the viewer"
fi
rm "$app/help.txt"
if menu h h && wait_log "$work/nohelp.shown" 10000; then
  check "without help.txt the viewer shows the open-error text" test \
    "$(tr -d '\r' <"$work/nohelp.shown")" = "$(printf '\nError occured opening a file.\n\n Please, close this dialog by pressing OK button.')"
  close_viewer
else
  fail "Help without help.txt opens the viewer"
fi
mv "$work/help.away" "$app/help.txt"
if menu h a && probe wait '#32770' ZELK 65535 5000; then
  shot_window about '#32770' ZELK
  probe text '#32770' ZELK 65535 >"$work/about.txt"
  check "About shows version $version" grep -qxF "ver. $version" <(sed 's/^ *//' "$work/about.txt")
  check "About ends with the date 2002-06-05" grep -qE '^ {76}2002-06-05$' "$work/about.txt"
  xdotool key Return
  probe wait '#32770' ZELK 65535 5000 gone
else
  fail "About opens its box"
fi

echo "== Exit and the remembered directory"
if menu f x && wait_exit; then
  pass "Exit ends the program"
  check "LAD.DAT beside zelk.exe holds the last directory" lad_holds "$(winpath "$data")"
  if start_zelk && open_files run3.ps && wait_log "$work/run3.log"; then
    pass "the next start opens the dialog in that directory"
    check "a new start keeps the format chosen before (X-Y-X-Y)" same_bytes "$data/run3.txt" \
      "$work/xyxy/sample.txt"
    close_viewer
    # The tests below expect X-Y-Y-Y: chosen again in the dialog.
    format_dialog && click_control '#32770' 'ZELK - Output Format' 1020 && xdotool key Return &&
      probe wait '#32770' 'ZELK - Output Format' 0 5000 gone
  else
    fail "the next start opens the dialog in that directory"
  fi
else
  fail "Exit ends the program"
fi

echo "== the Open dialog's file types, and the viewer's first view"
# A folder of two plots, an encapsulated plot in capitals and a file that is no plot.
types=$work/types
mkdir -p "$types"
for name in run1.ps run2.ps PLOT.EPS; do cp "$example" "$types/$name"; done
echo "not a plot" >"$types/notes.dat"
view_of_viewer() { # sets the caller's first last count: the lines the viewer shows whole
  read -r first last count <<<"$(probe view '#32770' ZELK 1138)"
  [[ "$first $last $count" =~ ^[0-9]+\ [0-9]+\ [0-9]+$ ]]
}
viewer_at_end() { # the viewer shows the text's last line, scrolled down from its first
  local first last count
  view_of_viewer || return 1
  [ "$first" -gt 0 ] && [ "$last" = $((count - 1)) ] ||
    { echo "  the viewer shows lines $first to $last of $count" && return 1; }
}
viewer_at_top() { # the viewer shows the text's first line, and the text goes on below
  local first last count
  view_of_viewer || return 1
  [ "$first" = 0 ] && [ "$last" -lt $((count - 1)) ] ||
    { echo "  the viewer shows lines $first to $last of $count" && return 1; }
}
if open_in "$types"; then
  check "the file types are \"PostScript and EPS\", then \"All files\"" test \
    "$(probe items '#32770' Open 1136)" = "$(printf 'PostScript and EPS (*.ps;*.eps)\nAll files (*.*)')"
  check "the dialog opens on PostScript and EPS" test \
    "$(probe text '#32770' Open 1136)" = "PostScript and EPS (*.ps;*.eps)"
  # A click in the list, Home, then Shift+End: every file the list shows, chosen at once.
  if click_control '#32770' Open 1121 && xdotool key Home shift+End &&
    probe waittext '#32770' Open 1148 5000 '"PLOT.EPS" "run1.ps" "run2.ps" ' &&
    xdotool key Return && wait_log "$work/types.log"; then
    pass "the list shows the plots and the .EPS plot, and not the other file"
    check "the batch converts the .EPS plot with the others" test \
      "$(grep -o '^INPUT : [^'$'\r'']*' "$types/log.txt" | tr '\n' ' ')" = \
      "INPUT : PLOT.EPS INPUT : run1.ps INPUT : run2.ps "
    check "its table equals the terminal program's" same_bytes "$types/PLOT.txt" "$work/xyyy/sample.txt"
    check "the log of $(wc -l <"$types/log.txt") lines opens scrolled to its end" viewer_at_end
    shot_window log-end '#32770' ZELK
    close_viewer
  else
    fail "the list shows the plots and the .EPS plot, and not the other file"
    xdotool key Escape
  fi
else
  fail "File, Open opens the dialog in a folder"
fi
if menu h h && wait_log "$work/help.top" 10000; then
  check "Help opens at the first line of its $(wc -l <"$app/help.txt") lines" viewer_at_top
  close_viewer
else
  fail "Help opens the viewer"
fi

echo "== closing the window during a batch"
rm -f "$big"/*.txt "$big/log.txt"
if open_in "$big" &&
  xdotool type --delay 5 '"big1.ps" "big2.ps" "big3.ps" "big4.ps"' && xdotool key Return &&
  probe wait ZELK "$caption" 1025 20000 shown; then
  focus_main && xdotool key alt+F4
  if wait_exit; then
    pass "the window closes during a batch"
    check "the log ends with the abort line and no table of the file in progress" \
      aborted_cleanly "$big/log.txt" "$big"
    check "no temporary curve file is left" no_temporary_files
    check "LAD.DAT holds the batch's directory" lad_holds "$(winpath "$big")"
  else
    fail "the window closes during a batch"
  fi
else
  fail "a batch of four large plots starts again"
fi
wineserver -k >/dev/null 2>&1

echo "== Options: CSV, picture, JSON and CIF, kept between starts"
# zelk.exe in a folder of its own, so that it starts without a settings file. The plots are the
# example and, where GSAS's real plots are at hand (ZELK_GSAS_REAL), a profile plot, the kind
# that gives a CIF. Each batch's outputs are held to the terminal program's for the same options.
optapp=$work/optapp opts=$work/opts
mkdir -p "$optapp"
cp "$win/zelk.exe" "$win/help.txt" "$optapp/"
opt_plots=("$example")
profile=${ZELK_GSAS_REAL:+$ZELK_GSAS_REAL/powplot_GARNET_diff.PS}
if [ -n "$profile" ] && [ -e "$profile" ]; then
  opt_plots+=("$profile")
else
  echo "  (no ZELK_GSAS_REAL: no profile plot, so no CIF is compared)"
fi
# opt_batch NAME OPTIONS...: the plots copied into $opts/NAME for zelk.exe and into
# $opts/NAME.linux, where the terminal program converts them with OPTIONS (what it says on
# standard error in $opts/NAME.err); their names, quoted as the Open dialog takes several, in
# $opt_names.
opt_batch() {
  local dir=$opts/$1 f
  shift
  mkdir -p "$dir" "$dir.linux"
  opt_names=
  for f in "${opt_plots[@]}"; do
    cp "$f" "$dir/$(basename "${f,,}")" && cp "$f" "$dir.linux/$(basename "${f,,}")"
    opt_names+="\"$(basename "${f,,}")\" "
  done
  (cd "$dir.linux" && exec "$native/zelk" -q "$@" -- *.ps >/dev/null 2>"$dir.err")
}
same_outputs() { # same_outputs NAME: the files beside the plots are the terminal program's
  local dir=$opts/$1 f names
  names=$(cd "$dir" && ls | grep -v '^log.txt$')
  [ "$names" = "$(cd "$dir.linux" && ls | grep -v '^log.txt$')" ] ||
    { echo "  files:" $names && return 1; }
  for f in "$dir.linux"/*; do
    [ "$(basename "$f")" = log.txt ] || same_bytes "$dir/$(basename "$f")" "$f" || return 1
  done
}
# run_opt_batch NAME: File, Open of the plots of $opts/NAME; the box of notes on the files, which
# comes first (the example gives no CIF), is kept in $work/NAME.box and closed; then the log
# shows and is closed.
run_opt_batch() {
  open_in "$opts/$1" && xdotool type --delay 5 "$opt_names" && xdotool key Return &&
    probe wait '#32770' ZELK 65535 60000 && probe text '#32770' ZELK 65535 >"$work/$1.box" &&
    shot_window notes '#32770' ZELK && click_control '#32770' ZELK 1 && wait_log "$work/$1.log" && close_viewer
}
# notes_heading ERR: the box's first line for what the terminal program's standard error ERR says:
# of files left out of the batch, of files asked for and not written, of plots drawn scaled.
notes_heading() {
  local parts=() heading
  grep -q ': skipped: ' "$1" && parts+=("some files were left out of the batch")
  grep -v ': skipped: ' "$1" | grep -qv ': drawn scaled: ' &&
    parts+=("not every file asked for was written")
  grep -q ': drawn scaled: ' "$1" && parts+=("some plots were drawn scaled")
  case ${#parts[@]} in
    1) heading=${parts[0]} ;;
    2) heading="${parts[0]}, and ${parts[1]}" ;;
    *) heading="${parts[0]}, ${parts[1]}, and ${parts[2]}" ;;
  esac
  echo "${heading^}:"
}
# same_notes NAME [ORDER]: the box names the files and what is said of them as the terminal
# program's standard error does, without its "zelk: "; in the same order when ORDER is "ordered"
# (the terminal program was given the files in the batch's order), else in any order.
same_notes() {
  local expected said order=${2:-sorted}
  expected=$(sed 's/^zelk: //' "$opts/$1.err")
  said=$(tail -n +3 "$work/$1.box")
  if [ "$order" != ordered ]; then
    expected=$(sort <<<"$expected") said=$(sort <<<"$said")
  fi
  [ -n "$expected" ] && [ "$(head -n 1 "$work/$1.box")" = "$(notes_heading "$opts/$1.err")" ] &&
    [ -z "$(sed -n 2p "$work/$1.box")" ] && [ "$said" = "$expected" ] ||
    { echo "  the box says:" && sed 's/^/    /' "$work/$1.box" && return 1; }
}
# The Options menu's last four items, CSV, Picture (SVG), JSON and CIF, each by its letter. The
# check marks are read as the open menu shows them.
output_letters=(c p j i)
marks_are() { # marks_are MARKS: the menu opened, until its items show MARKS ("0101"), closed
  local read_marks status
  focus_main && xdotool key alt+o && probe wait '#32768' '*' 0 5000 >/dev/null || return 1
  read_marks=$(probe menumarks 5000 "$1")
  status=$?
  xdotool key Escape Escape
  probe wait '#32768' '*' 0 5000 gone
  [ $status = 0 ] || echo "  the menu's items show the marks $read_marks"
  return $status
}
toggle() { # toggle K MARKS: Options and the K-th output's letter, then the marks are MARKS
  menu o "${output_letters[$1]}" && probe wait '#32768' '*' 0 5000 gone && marks_are "$2"
}
only_program_files() { # nothing but the program, its help and the two files it keeps
  local names
  names=$(cd "$optapp" && LC_ALL=C ls | tr '\n' ' ')
  [ "$names" = "LAD.DAT ZELK.INI help.txt zelk.exe " ] || { echo "  beside zelk.exe: $names" && return 1; }
}
if start_zelk "$optapp"; then
  check "the first start checks no output" marks_are 0000
  check "Options, CSV checks CSV" toggle 0 1000
  check "Options, Picture (SVG) checks Picture" toggle 1 1100
  check "Options, JSON checks JSON" toggle 2 1110
  check "Options, CIF checks CIF" toggle 3 1111
  if [ -n "$shots" ] && rect_of ZELK "$caption" 0 && focus_main && xdotool key alt+o &&
    probe wait '#32768' '*' 0 5000 >/dev/null; then
    shot options $((x - 12)) $((y - 12)) $((w + 24)) $((h + 120)) # the menu drops below
    xdotool key Escape Escape
  fi
  format_dialog && click_control '#32770' 'ZELK - Output Format' 1021 && xdotool key Return &&
    probe wait '#32770' 'ZELK - Output Format' 0 5000 gone
  opt_batch all -f xyxy --csv --svg --json --cif
  if run_opt_batch all; then
    check "CSV, picture, JSON and CIF are the terminal program's (-f xyxy --csv --svg --json --cif)" \
      same_outputs all
    check "a box before the log names the plot that gives no CIF, as the terminal program does" \
      same_notes all
  else
    fail "a batch with every output checked shows its log"
  fi
  menu f x && wait_exit
  check "the settings file is beside zelk.exe, and no temporary file" only_program_files
  check "LAD.DAT keeps its format" lad_holds "$(winpath "$opts/all")" "$optapp"
else
  fail "zelk.exe starts in a folder of its own"
fi
if start_zelk "$optapp"; then
  check "the next start shows the four outputs checked" marks_are 1111
  format_dialog && check "and X-Y-X-Y chosen" checked 1021
  xdotool key Escape
  probe wait '#32770' 'ZELK - Output Format' 0 5000 gone
  check "Options, CSV unchecks CSV" toggle 0 0111
  check "Options, JSON unchecks JSON" toggle 2 0101
  menu f x && wait_exit
else
  fail "zelk.exe starts a second time"
fi
if start_zelk "$optapp"; then
  check "a third start shows CSV and JSON unchecked, Picture and CIF checked" marks_are 0101
  format_dialog && check "and X-Y-X-Y chosen" checked 1021
  xdotool key Escape
  probe wait '#32770' 'ZELK - Output Format' 0 5000 gone
  opt_batch some -f xyxy --svg --cif
  if run_opt_batch some; then
    check "the table, picture and CIF are the terminal program's (-f xyxy --svg --cif)" \
      same_outputs some
    check "and the box names the plot that gives no CIF" same_notes some
  else
    fail "a batch with Picture and CIF checked shows its log"
  fi
  menu f x && wait_exit
  check "LAD.DAT keeps its format" lad_holds "$(winpath "$opts/some")" "$optapp"
else
  fail "zelk.exe starts a third time"
fi
wineserver -k >/dev/null 2>&1

echo "== the box before the log: plots drawn scaled"
# GSAS's own plot drawn larger in four ranges where ZELK_GSAS_REAL_2 names the second folder of
# real plots, else one the plot writer draws larger in two. Around the example, with Picture and
# CIF still checked from the section above, the box must say what the terminal program says on
# standard error, line for line in the files' order: the scaled plots' ranges among the example's
# missing CIF.
scaled_plot=${ZELK_GSAS_REAL_2:+$ZELK_GSAS_REAL_2/powplot_PBSO4_4scales.PS}
if [ -z "$scaled_plot" ] || [ ! -e "$scaled_plot" ]; then
  scaled_plot=$work/written-scaled.ps
  "$plotter" --scaled "$scaled_plot" || fail "zelk-plot writes a plot drawn scaled"
fi
# An earlier table of the example is given too: the batch leaves it out, and the box names it.
scaled_names=(a-scaled.ps b-example.ps c-scaled.ps b-example.txt)
mkdir -p "$opts/scaled" "$opts/scaled.linux"
for d in "$opts/scaled" "$opts/scaled.linux"; do
  cp "$scaled_plot" "$d/a-scaled.ps" && cp "$example" "$d/b-example.ps" &&
    cp "$scaled_plot" "$d/c-scaled.ps" && printf 'an earlier table\r\n' >"$d/b-example.txt"
done
(cd "$opts/scaled.linux" &&
  exec "$native/zelk" -q -f xyxy --svg --cif -- "${scaled_names[@]}" >/dev/null 2>"$opts/scaled.err")
opt_names=$(printf '"%s" ' "${scaled_names[@]}")
if start_zelk "$optapp"; then
  if run_opt_batch scaled; then
    check "the box names the plots drawn scaled with their ranges, as the terminal program does" \
      grep -q '^a-scaled.ps: drawn scaled: x2 from 40, ' "$work/scaled.box"
    check "and the earlier table left out of the batch, by its name" \
      grep -q '^b-example.txt: skipped: it is the table of b-example.ps' "$work/scaled.box"
    check "and says of every file what the terminal program says, in the files' order" \
      same_notes scaled ordered
    check "the tables, pictures and CIFs are the terminal program's" same_outputs scaled
  else
    fail "a batch of plots drawn scaled shows a box, then its log"
  fi
  menu f x && wait_exit
else
  fail "zelk.exe starts a fourth time"
fi
wineserver -k >/dev/null 2>&1

echo "== the file in progress, each file held as it begins"
# The test build of the window holds the batch as each file begins, until it has read the
# label of the file in progress; then the file goes on.
five=$work/five
mkdir -p "$five"
five_paths=()
for i in 1 2 3 4 5; do
  cp "$example" "$five/run$i.ps"
  five_paths+=("$(winpath "$five/run$i.ps")")
done
if timeout 180 wine "$droptest" --labels "$(winpath "$work/labels.seen")" \
  "$(winpath "$work/five.shown")" "${five_paths[@]}" -- "$(winpath "$five/refused.ps")" \
  2>"$work/five.err"; then
  check "the batch window names each file as it begins (\"2 of 5: run2.ps\")" test \
    "$(head -n 5 "$work/labels.seen")" = "$(for i in 1 2 3 4 5; do echo "shown $i of 5: run$i.ps"; done)"
  check "the name is hidden with the bars before the log is shown" test \
    "$(tail -n +6 "$work/labels.seen")" = "log shown, label hidden"
else
  fail "a batch of five plots held at each file runs and shows its log"
  sed 's/^/  /' "$work/five.err"
fi

echo "== files dropped on the window"
if timeout 180 wine "$droptest" "$(winpath "$work/drop.shown")" "$(winpath "$drop/a.ps")" \
  "$(winpath "$drop/folder.ps")" "$(winpath "$drop/b.ps")" -- "$(winpath "$drop/refused.ps")" \
  2>"$work/drop.err"; then
  pass "a drop of three paths runs one batch and shows its log"
  check "the viewer showed log.txt" same_bytes "$work/drop.shown" "$drop/log.txt"
  check "the batch took the paths in the drop's order" \
    test "$(grep -o '^INPUT : [a-z.]*' "$drop/log.txt" | tr '\n' ' ')" = \
    "INPUT : a.ps INPUT : folder.ps INPUT : b.ps "
  check "the dropped plots' tables equal the terminal program's" \
    eval 'same_bytes "$drop/a.txt" "$work/xyyy/sample.txt" && same_bytes "$drop/b.txt" "$work/xyyy/sample.txt"'
  check "the folder failed and the batch went on" has_line "$drop/log.txt" \
    "2 out of 3 (66.6667%) Successfully Converted."
  check "a drop during the batch was refused" test ! -e "$drop/refused.txt"
else
  fail "a drop of three paths runs one batch and shows its log"
  sed 's/^/  /' "$work/drop.err"
fi

echo "== zelkc.exe, the terminal program, as from a console"
# The examples in a fresh directory each for zelkc.exe and the Linux build. The pattern reaches
# zelkc.exe quoted, as a Windows console hands it over: the program expands it itself. The
# examples' names have no capitals, so the Linux shell's order in the C locale is the order
# without case that zelkc.exe sorts its matches in. A directory whose name fits the pattern is
# no match.
console=$work/console linux=$work/console-linux
mkdir -p "$console/folder.ps" "$linux"
cp "$top"/examples/*.ps "$console/"
cp "$top"/examples/*.ps "$linux/"
(cd "$linux" && export LC_ALL=C && exec "$native/zelk" -j1 *.ps >"$work/linux.out" 2>"$work/linux.err")
linux_status=$?
"$native/zelk" --help >"$work/linux.help"
# Each program names itself in its synopsis and in the line that closes a usage error.
sed -i '1s/^usage: zelk /usage: zelkc /' "$work/linux.help"
"$native/zelk" -f bogus '*.ps' 2>"$work/linux.usage"
usage_status=$?
# What zelkc.exe must say is Linux's words under its own name.
sed -i -e 's/^zelk: /zelkc: /' -e 's/^usage: zelk /usage: zelkc /' \
  -e "s/^Try 'zelk --help'/Try 'zelkc --help'/" "$work/linux.err" "$work/linux.usage"
[ -s "$linux/log.txt" ] && [ "$linux_status" = 1 ] && [ "$usage_status" = 2 ] ||
  die "the Linux build did not convert the examples as expected (status $linux_status)"

zelkc() { # zelkc DIR ARGS...: zelkc.exe run in DIR; its output in $work/zelkc.out and .err
  local dir=$1
  shift
  (cd "$dir" && exec wine "$win/zelkc.exe" "$@" >"$work/zelkc.out" 2>"$work/zelkc.err")
}
lf_only() { tr -d '\r' <"$1"; }
same_text() { # same_text A B: the same bytes once A's CRs are dropped
  cmp -s <(lf_only "$1") "$2" || { echo "  $1 and $2 differ beyond CR LF" && return 1; }
}
crlf_lines() { # every line of the file ends in CR LF
  [ -s "$1" ] && ! grep -qv $'\r$' "$1" || { echo "  $1 has a line without CR" && return 1; }
}
same_tables() { # the tables of the console directory are those of the Linux build, all of them
  local f names
  names=$(cd "$console" && ls -- *.txt)
  [ "$names" = "$(cd "$linux" && ls -- *.txt)" ] || { echo "  tables:" $names && return 1; }
  for f in "$linux"/*.txt; do
    [ "$(basename "$f")" = log.txt ] || same_bytes "$console/$(basename "$f")" "$f" || return 1
  done
}
same_log() { # log.txt as the Linux build's but for the DIRECTORY line, which is in Windows form
  has_line "$console/log.txt" "DIRECTORY: $(winpath "$console")\\" &&
    has_line "$linux/log.txt" "DIRECTORY: $linux/" &&
    cmp -s <(tail -n +2 "$console/log.txt") <(tail -n +2 "$linux/log.txt") ||
    { echo "  $console/log.txt and $linux/log.txt differ below the DIRECTORY line" && return 1; }
}
batch_as_linux() { # batch_as_linux STATUS: what one run of zelkc.exe on '*.ps' left behind
  [ "$1" = 1 ] || { echo "  exit status $1" && return 1; }
  same_tables && same_log &&
    same_bytes "$work/zelkc.out" "$console/log.txt" && # the log, printed as written
    same_text "$work/zelkc.err" "$work/linux.err"
}
for jobs in 1 4; do
  rm -f "$console"/*.txt
  zelkc "$console" -j "$jobs" '*.ps'
  check "zelkc.exe -j $jobs '*.ps': exit 1, the tables, log, output and failure line of Linux" \
    batch_as_linux $?
done
check "the log names the examples in order, and not the directory folder.ps" test \
  "$(grep -o '^INPUT : [^'$'\r'']*' "$console/log.txt" | tr '\n' ' ')" = \
  "INPUT : not-a-plot.ps INPUT : quartz-corundum.ps INPUT : quartz.ps INPUT : silicon-tof.ps "
check "the failure line on standard error ends in CR LF (text mode)" crlf_lines "$work/zelkc.err"

# A pattern with a directory part in Windows form, in capitals, from another directory.
rm -f "$console"/*.txt
zelkc "$start" -q -j1 "$(winpath "$console")\\QUARTZ*.PS"
quartz_status=$?
check "a pattern with a Windows directory part matches without case" test \
  "$quartz_status $(grep -o '^INPUT : [^'$'\r'']*' "$console/log.txt" | tr '\n' ' ')" = \
  "0 INPUT : quartz-corundum.ps INPUT : quartz.ps "
check "its tables are Linux's" eval 'same_bytes "$console/quartz.txt" "$linux/quartz.txt" &&
  same_bytes "$console/quartz-corundum.txt" "$linux/quartz-corundum.txt"'

# What matches nothing, and what follows "--", is a file name as given.
zelkc "$console" -q '*.plot'
check "a pattern that matches nothing is named as a missing file" test \
  "$? $(lf_only "$work/zelkc.err")" = "1 zelkc: *.plot: No such file or directory"
zelkc "$console" -q -- 'quartz*.ps'
check "a pattern after -- is not expanded" test \
  "$? $(lf_only "$work/zelkc.err")" = "1 zelkc: quartz*.ps: No such file or directory"

zelkc "$console" --help
help_status=$?
check "--help equals Linux's but for its CR LF line ends (text mode), and exits with 0" eval \
  '[ $help_status = 0 ] && same_text "$work/zelkc.out" "$work/linux.help" && crlf_lines "$work/zelkc.out"'
zelkc "$console" -f bogus '*.ps'
usage_status=$?
check "a usage error exits with 2 and says what Linux says" eval \
  '[ $usage_status = 2 ] && same_text "$work/zelkc.err" "$work/linux.usage"'

echo "== zelkc.exe: the Windows rule of file names, and its own name"
# The Windows programs keep the file API's rule: a plain name, a path of at most 260 characters;
# what is refused fails with the log's line and, on standard error, the reason.
names=$work/names
mkdir -p "$names" && cp "$example" "$names/run@300K.ps" && cp "$example" "$names/plain.ps"
no_input_line() { ! grep -q '^INPUT : ' "$names/log.txt" || { echo "  an INPUT line in the log" && return 1; }; }
zelkc "$names" -q run@300K.ps
check "run@300K.ps is refused with the reason, as zelkc" test "$? $(lf_only "$work/zelkc.err")" = \
  "1 zelkc: run@300K.ps: Source File Name Error. (a name may hold only ASCII letters, digits, spaces and _ . - + ( ))"
check "the log holds the name error alone, byte for byte" eval \
  'has_line "$names/log.txt" "Source File Name Error." && no_input_line && test ! -e "$names/run@300K.txt"'
long=$(printf 'a%.0s' $(seq 270)).ps
zelkc "$names" -q plain.ps "$long"
check "a path past 260 characters is refused with the reason; the plain name converts" test \
  "$? $(lf_only "$work/zelkc.err")" = \
  "1 zelkc: $long: Source File Name Error. (a path may hold at most 260 characters)"
check "the plain name's table is Linux's" same_bytes "$names/plain.txt" "$work/xyyy/sample.txt"
zelkc "$names" -q '*.eps'
check "a pattern that matches nothing is a missing file" test "$? $(lf_only "$work/zelkc.err")" = \
  "1 zelkc: *.eps: No such file or directory"
check "its log block is the INPUT line alone" has_line "$names/log.txt" "INPUT : *.eps"

echo "== zelkc.exe: links under an output's name, a fatal error, a full standard output"
# Wine shows a Linux hard link as a file with two names and a symbolic link as the file it
# leads to, with that file's identity: so a link to a source is seen for what it is, and so is
# a hard link to any other file; a symbolic link to a file not converted is not (Wine gives no
# sign of it), so that case is left to the Linux tests.
links=$work/links
fresh_links() { # a.ps and b.ps in an empty directory, and a file nobody converts
  rm -rf "$links" && mkdir -p "$links" && cp "$example" "$links/a.ps" && cp "$example" "$links/b.ps" &&
    echo "notes of my own" >"$links/notes"
}
source_kept() { same_bytes "$links/a.ps" "$example"; }
log_refused() { # log_refused STATUS LOG: exit 1, the log named, the source and its table whole
  [ "$1" = 1 ] || { echo "  exit status $1" && return 1; }
  [ "$(lf_only "$work/zelkc.err")" = "zelkc: cannot write the batch log $(winpath "$2"): it is one of the files to convert" ] ||
    { echo "  said: $(lf_only "$work/zelkc.err")" && return 1; }
  source_kept && same_bytes "$links/a.txt" "$work/xyyy/sample.txt"
}
fresh_links && ln -s a.ps "$links/log.txt"
zelkc "$links" -q a.ps
check "log.txt, a symbolic link to the source: not written, the source kept" log_refused $? "$links/log.txt"
fresh_links && ln "$links/a.ps" "$links/log.txt"
zelkc "$links" -q a.ps
check "log.txt, a hard link to the source: not written, the source kept" log_refused $? "$links/log.txt"
fresh_links && mkdir "$links/logs" && ln "$links/a.ps" "$links/logs/batch.log"
zelkc "$links" -q --log "$(winpath "$links/logs/batch.log")" a.ps
check "--log, a hard link to the source: not written, the source kept" log_refused $? "$links/logs/batch.log"
fresh_links && ln "$links/notes" "$links/log.txt"
zelkc "$links" -q a.ps
links_status=$?
check "log.txt, a hard link to another file: replaced by the log, the file kept" eval \
  '[ $links_status = 0 ] && has_line "$links/log.txt" "1 out of 1 (100%) Successfully Converted." &&
   [ "$(cat "$links/notes")" = "notes of my own" ]'
fresh_links && ln -s a.ps "$links/b.txt"
zelkc "$links" -q a.ps b.ps
links_status=$?
check "a table's name, a symbolic link to another source: refused, the source kept" eval \
  '[ $links_status = 1 ] && [ "$(lf_only "$work/zelkc.err")" = "zelkc: b.ps: Error with output file. (its table would replace $(winpath "$links")\\a.ps, a file of this batch)" ] &&
   source_kept && [ -L "$links/b.txt" ]'

# A fatal error of the private heap, in the console program's test build (zelkc.exe linked
# with test points that make the heap raise once a file's passes begin); without a display,
# where a box could only block.
fresh_links
(cd "$links" && ZELK_TEST_HEAP_FAILURE=raise DISPLAY= exec timeout 60 wine "$win/zelkc_fatal.exe" \
  a.ps >"$work/zelkc.out" 2>"$work/zelkc.err")
fatal_status=$?
check "a fatal error of the console program: status 3, its text on standard error, no box, no table" eval \
  '[ $fatal_status = 3 ] && [ "$(lf_only "$work/zelkc.err")" = "ZELK: Exception in my_realloc
Program Terminates." ] && crlf_lines "$work/zelkc.err" && [ ! -e "$links/a.txt" ]'
objdump=$(command -v i686-w64-mingw32-objdump || command -v x86_64-w64-mingw32-objdump || true)
if [ -n "$objdump" ]; then
  console_imports=$("$objdump" -p "$win/zelkc.exe")
  desktop_imports=$("$objdump" -p "$win/zelk.exe")
  check "zelkc.exe cannot show a box: it imports no MessageBoxA, zelk.exe does" eval \
    '! grep -qw MessageBoxA <<<"$console_imports" && grep -qw MessageBoxA <<<"$desktop_imports"'
fi

# Wine hands a Linux /dev/full over as a file that takes no byte.
fresh_links
(cd "$links" && exec wine "$win/zelkc.exe" a.ps >/dev/full 2>"$work/zelkc.err")
full_status=$?
check "the log printed to a full device: named, status 1, the log and table written" eval \
  '[ $full_status = 1 ] && [ "$(lf_only "$work/zelkc.err")" = "zelkc: write error: No space left on device" ] &&
   has_line "$links/log.txt" "1 out of 1 (100%) Successfully Converted." &&
   same_bytes "$links/a.txt" "$work/xyyy/sample.txt"'
(cd "$links" && exec wine "$win/zelkc.exe" --help >/dev/full 2>"$work/zelkc.err")
full_status=$?
check "the help printed to a full device: named, status 1" eval \
  '[ $full_status = 1 ] && [ "$(lf_only "$work/zelkc.err")" = "zelkc: write error: No space left on device" ]'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
