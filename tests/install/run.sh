#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, packs it with cpack, and runs what was
# installed and packed as a user would.
#
#   tests/install/run.sh BUILD [NATIVE_BUILD]
#
# BUILD is a built tree: a native one (its terminal program, manual page and documents, and
# the .deb) or the mingw-w64 cross-build (zelk.exe, zelkc.exe and help.txt, and the .zip; the
# packed terminal program is run under Wine when Wine is installed, and its table compared
# with that of NATIVE_BUILD's zelk when that is given). Exit status: 0 all passed, 1 a check
# failed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:?BUILD}" && pwd)
native_build=
[ -n "${2:-}" ] && native_build=$(cd "$2" && pwd)

version=$(sed -n 's/^project(ZELK VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in $top/CMakeLists.txt" && exit 1; }
windows=0
grep -qs 'set(CMAKE_SYSTEM_NAME "Windows")' "$build"/CMakeFiles/*/CMakeSystem.cmake && windows=1

work=$(mktemp -d /tmp/zelk-install-XXXXXX)
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 # this prefix's processes only
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
check() { # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok - $name"
  else
    failed=$((failed + 1))
    echo "FAIL - $name"
  fi
}
same_bytes() { cmp -s "$1" "$2" || { echo "  $1 and $2 differ" && return 1; }; }
says() { # says EXPECTED COMMAND...: the command's standard output is EXPECTED
  local got
  got=$("${@:2}" 2>&1)
  [ "$got" = "$1" ] || { printf '  %s printed:\n%s\n' "${*:2}" "$got" && return 1; }
}
holds_exactly() { # holds_exactly LISTING FILE...: the listing names those files, no more
  local expected
  expected=$(printf '%s\n' "${@:2}" | sort)
  [ "$(sort "$1")" = "$expected" ] || {
    echo "  holds:" && sed 's/^/    /' "$1"
    echo "  expected:" && printf '    %s\n' "${@:2}"
    return 1
  }
}
crlf_only() { ! grep -q $'[^\r]$\|^$' "$1" || { echo "  a line of $1 lacks its CR" && return 1; }; }
files_below() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }
install_tree() { # install_tree PREFIX
  cmake --install "$build" --prefix "$1" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" && return 1; }
}
pack() { # pack GENERATOR: cpack's package of the tree (DEB or ZIP); prints the package's path
  local kind=${1,,} made
  cpack --config "$build/CPackConfig.cmake" -G "$1" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2 && return 1; }
  made=$(ls "$work/package"/*."$kind" 2>/dev/null | head -n 1)
  [ -n "$made" ] || { echo "  cpack made no .$kind" >&2 && return 1; }
  echo "$made"
}

# The example plots are converted in copies, so that the source tree stays clean.
examples() { # examples DIR: a copy of the examples in DIR
  mkdir -p "$1" && cp "$top"/examples/*.ps "$1/"
}

# --- Linux: install, run, read the manual page, pack a .deb -----------------------------------

native() {
  local prefix=$work/prefix doc=share/doc/zelk
  echo "== cmake --install into a temporary prefix"
  install_tree "$prefix" || return 1
  local pictures=()
  for f in "$top"/docs/*.png "$top"/docs/*.svg; do
    [ -e "$f" ] && pictures+=("$doc/docs/$(basename "$f")")
  done
  files_below "$prefix" >"$work/installed"
  check "the prefix holds the program, its manual page, the README and help.txt" \
    holds_exactly "$work/installed" bin/zelk share/man/man1/zelk.1 "$doc/README.md" \
    "$doc/help.txt" "${pictures[@]}"
  check "the installed README and help.txt are the project's" eval \
    'same_bytes "$prefix/$doc/README.md" "$top/README.md" &&
     same_bytes "$prefix/$doc/help.txt" "$top/ui/help.txt"'

  local zelk=$prefix/bin/zelk
  check "the installed zelk says its version" says "zelk $version" "$zelk" --version
  check "its --help is the build's" says "$("$build/zelk" --help)" "$zelk" --help
  examples "$work/by-build"
  examples "$work/by-install"
  "$build/zelk" -q "$work/by-build"/*.ps >/dev/null 2>&1
  (cd "$work/by-install" && "$zelk" -q ./*.ps >/dev/null 2>&1)
  check "it converts the examples in one batch, one of them not a plot (exit status 1)" \
    test $? -eq 1
  local name
  for f in "$work/by-build"/*.txt; do
    name=$(basename "$f")
    [ "$name" = log.txt ] && continue
    check "its $name equals the build's" same_bytes "$work/by-install/$name" "$f"
  done

  local page=$prefix/share/man/man1/zelk.1
  if command -v groff >/dev/null; then
    # -ww: every warning; -z: nothing but the warnings is printed.
    check "the manual page sets without a warning" says "" groff -man -Tutf8 -ww -z "$page"
    # Set wide, so that no line of the synopsis is broken.
    groff -man -Tutf8 -rLL=200n -P-cbou "$page" 2>/dev/null >"$work/page.txt"
    check "it names the version in its footer" grep -q "ZELK $version" "$work/page.txt"
    check "its synopsis is the usage line" grep -qxF \
      "       $(sed -n '1s/^usage: //p' <("$zelk" --help))" "$work/page.txt"
  else
    echo "skip - the manual page is not set: groff is not installed"
  fi
  if command -v man >/dev/null; then
    check "man finds the page through the prefix" eval \
      'MANPATH="$prefix/share/man" man -P cat zelk 2>/dev/null | grep -q "^NAME"'
  fi

  echo "== cpack: the .deb"
  local deb
  deb=$(pack DEB) || return 1
  dpkg-deb --info "$deb" >"$work/deb.info"
  check "the package is zelk $version" eval \
    'grep -qx " Package: zelk" "$work/deb.info" && grep -qx " Version: $version" "$work/deb.info"'
  check "it depends on the C and C++ run-time libraries" grep -qE '^ Depends: .*libc6.*libstdc\+\+6' \
    "$work/deb.info"
  dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' \
    >"$work/deb.contents"
  check "it holds what cmake --install put under the prefix" \
    same_bytes "$work/deb.contents" "$work/installed"
  dpkg-deb -x "$deb" "$work/unpacked"
  check "the packed zelk runs and says its version" says "zelk $version" \
    "$work/unpacked/usr/bin/zelk" --version
}

# --- Windows: install, pack a .zip, run what it holds under Wine --------------------------------

cross() {
  local prefix=$work/prefix
  echo "== cmake --install of the Windows build"
  install_tree "$prefix" || return 1
  files_below "$prefix" >"$work/installed"
  check "the prefix holds zelk.exe, zelkc.exe and help.txt side by side" \
    holds_exactly "$work/installed" help.txt zelk.exe zelkc.exe
  check "help.txt ends its lines with CR LF" crlf_only "$prefix/help.txt"

  echo "== cpack: the .zip"
  local zip folder
  zip=$(pack ZIP) || return 1
  folder=$(basename "$zip" .zip)
  check "the archive is $folder.zip, for version $version" eval '[[ "$folder" == zelk-"$version"-win* ]]'
  mkdir -p "$work/unzipped"
  (cd "$work/unzipped" && cmake -E tar xf "$zip")
  files_below "$work/unzipped" >"$work/zip.contents"
  check "it holds zelk.exe, zelkc.exe and help.txt in one folder" holds_exactly \
    "$work/zip.contents" "$folder/help.txt" "$folder/zelk.exe" "$folder/zelkc.exe"
  check "its help.txt is the installed one" same_bytes "$work/unzipped/$folder/help.txt" \
    "$prefix/help.txt"

  if ! command -v wine >/dev/null || ! command -v wineboot >/dev/null; then
    echo "skip - the packed programs are not run: Wine is not installed"
    return 0
  fi
  export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >"$work/wineboot.log" 2>&1
  local zelkc=$work/unzipped/$folder/zelkc.exe
  check "the packed zelkc.exe says its version" says "zelk $version" \
    eval 'wine "$zelkc" --version | tr -d "\r"'
  examples "$work/by-zip"
  (cd "$work/by-zip" && wine "$zelkc" -q quartz.ps >/dev/null 2>&1)
  check "it converts an example (exit status 0)" test $? -eq 0
  if [ -n "$native_build" ]; then
    examples "$work/by-build"
    "$native_build/zelk" -q "$work/by-build/quartz.ps" >/dev/null 2>&1
    check "its table equals the Linux program's" same_bytes "$work/by-zip/quartz.txt" \
      "$work/by-build/quartz.txt"
  fi
}

if [ "$windows" = 1 ]; then
  cross || failed=$((failed + 1))
else
  native || failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
