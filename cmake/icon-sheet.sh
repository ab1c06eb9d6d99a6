#!/usr/bin/env bash
# icon-sheet.sh OUT PNG...: the contact sheet of the icon's sizes, to check each by eye. Every PNG
# as it is, under its size in pixels, on a light and on a dark ground; those up to 48 pixels also
# drawn four times as large, pixel for pixel. No dates go in, so the same PNGs make the same sheet.
set -euo pipefail
out=$1
shift
font=(-font DejaVu-Sans -pointsize 11)
row() {  # row GROUND INK ZOOM PNG...: the PNGs side by side, bottoms aligned, each with its label
  local ground=$1 ink=$2 zoom=$3 png size
  shift 3
  local height=0
  for png in "$@"; do
    size=$(identify -format %w "$png")
    [ $((size * zoom)) -gt $height ] && height=$((size * zoom))
  done
  args+=("(")
  for png in "$@"; do
    size=$(identify -format %w "$png")
    args+=("(" "$png" -filter point -resize "$((zoom * 100))%" -background "$ground"
      -gravity south -extent "$((size * zoom + 16))x$((height + 12))"
      "(" -background "$ground" -fill "$ink" "${font[@]}" -gravity center
      -size "$((size * zoom + 16))x18" "label:$size" ")" -append ")")
  done
  args+=(+append ")")
}
args=()
small=()
for png in "$@"; do
  [ "$(identify -format %w "$png")" -le 48 ] && small+=("$png")
done
row '#ffffff' '#333333' 1 "$@"
row '#2b2b2b' '#dddddd' 1 "$@"
row '#ffffff' '#333333' 4 "${small[@]}"
convert "${args[@]}" -background '#ffffff' -gravity west -append -strip \
  -define png:exclude-chunks=date,time "$out"
