#!/bin/bash
# The converter refuses what it cannot store faithfully or cannot read, with a clear message,
# and writes no output then.
# Usage: check_converter.sh PYTHON xpm_icon.py
set -euo pipefail
python=$1
tool=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Writes a 1-row pixmap with one pixel per colour given ("None" for transparent).
pixmap() {
  local file=$1 row="" i=0 code
  shift
  local codes=abcdefghijklmnopqrstuvwxyz
  {
    echo '/* XPM */'
    echo 'static const char* const test_xpm[] = {'
    echo "\"$# 1 $# 1\","
    for colour in "$@"; do
      code=${codes:i:1}
      echo "\"$code c $colour\","
      row+=$code
      i=$((i + 1))
    done
    echo "\"$row\""
    echo '};'
  } >"$file"
}

colours() {  # N distinct grey-blue opaque colours, none of them black
  local i
  for ((i = 1; i <= $1; i++)); do printf '#1020%02X ' "$i"; done
}

# shellcheck disable=SC2046
pixmap "$work/seventeen.xpm" $(colours 17)
# shellcheck disable=SC2046
pixmap "$work/sixteen-none.xpm" $(colours 16) None
# shellcheck disable=SC2046
pixmap "$work/fifteen-none.xpm" $(colours 15) None
pixmap "$work/named.xpm" '#FFFFFF' red
printf '/* XPM */\nstatic const char* const x[] = {\n"2 2 1 1",\n"a c #000000",\n"aa",\n"a"\n};\n' \
  >"$work/short-row.xpm"
printf '/* XPM */\nstatic const char* const x[] = {\n"1 1 1 1",\n"a c #000000",\n"b"\n};\n' \
  >"$work/undefined.xpm"
printf 'static const char* const x[] = {\n"1 1 1 1",\n"a c #000000",\n"a"\n};\n' \
  >"$work/no-magic.xpm"

# file, bpp, words the refusal must contain ("-" for success)
cases=(
  "seventeen.xpm 4 17 opaque colours do not fit in 4 bits"
  "sixteen-none.xpm 4 no black entry for the transparent pixels"
  "fifteen-none.xpm 4 -"
  "seventeen.xpm 8 -"
  "named.xpm 8 is not #RRGGBB or None"
  "short-row.xpm 8 row 2 has 1 chars, expected 2"
  "undefined.xpm 8 undefined pixel code 'b'"
  "no-magic.xpm 8 does not start with /* XPM */"
  "missing.xpm 8 No such file"
)
for case in "${cases[@]}"; do
  read -r file bpp expected <<<"$case"
  out="$work/out-$file.ico"
  if message=$("$python" "$tool" ico "$out" --bpp "$bpp" "$work/$file" 2>&1); then
    if [ "$expected" != - ]; then
      echo "FAIL: $file at $bpp bpp was accepted" >&2; failures=$((failures + 1))
    elif ! icotool -l "$out" >/dev/null; then
      echo "FAIL: $file at $bpp bpp gave an icon icotool cannot read" >&2
      failures=$((failures + 1))
    fi
  elif [ "$expected" = - ]; then
    echo "FAIL: $file at $bpp bpp was refused: $message" >&2; failures=$((failures + 1))
  elif [[ "$message" != *"$expected"* ]]; then
    echo "FAIL: $file at $bpp bpp: message '$message' lacks '$expected'" >&2
    failures=$((failures + 1))
  elif [ -e "$out" ]; then
    echo "FAIL: $file at $bpp bpp was refused but left $out" >&2; failures=$((failures + 1))
  fi
done

# The PNG path reads through the same parser.
if "$python" "$tool" png "$work/out.png" "$work/short-row.xpm" 2>/dev/null; then
  echo "FAIL: png accepted a malformed pixmap" >&2; failures=$((failures + 1))
fi

[ "$failures" = 0 ] && echo "converter ok"
exit "$failures"
