# Sourced by the end-to-end scripts: waiting for a window's picture to stop changing
# instead of sleeping a fixed time (a fade, a scene still loading or a menu being built
# take longer on a busy machine).
#
#   settle [--limit L] [--seconds S] [--area X0 Y0 X1 Y1] [--from PICTURE]
#          PICTURE_DIFFERENCE WINDOW FILE
#
# Captures WINDOW (ImageMagick's `import`) into FILE every half second until two captures
# in a row differ by at most L (the mean difference of the colour channels, 0 to 255, over
# the area X0 Y0 – X1 Y1; default 0.3 over the whole picture); FILE then holds the last
# capture. A capture of one colour only (a window not drawn yet) never counts as settled,
# nor, with --from, one that differs from PICTURE by L or less over the area (the change
# that was asked for has not shown yet). Fails (status 1) when nothing settled within S
# seconds (default 30). Captures of different sizes count as changed.
settle() {
  local limit=0.3 seconds=30 area=(0 0 100000 100000) from=""
  while [ "${1:-}" != "${1#--}" ]; do
    case $1 in
      --limit) limit=$2; shift 2 ;;
      --seconds) seconds=$2; shift 2 ;;
      --area) area=("$2" "$3" "$4" "$5"); shift 5 ;;
      --from) from=$2; shift 2 ;;
      *) echo "settle: unknown option $1" >&2; return 2 ;;
    esac
  done
  local difference=$1 window=$2 file=$3
  local previous="$file.previous.png" changed="" deadline=$((SECONDS + seconds))
  below() { awk -v d="$1" -v l="$limit" 'BEGIN { exit !(d <= l) }'; }
  rm -f "$previous"
  while [ "$SECONDS" -lt "$deadline" ]; do
    if timeout 10 import -window "$window" "$file" 2>/dev/null; then
      if [ -s "$previous" ] && changed=$("$difference" "$previous" "$file" "${area[@]}") && below "$changed" &&
        [ "$(identify -format '%k' "$file")" -gt 1 ] &&
        { [ -z "$from" ] || ! below "$("$difference" "$from" "$file" "${area[@]}" || echo 255)"; }; then
        rm -f "$previous"
        return 0
      fi
      mv "$file" "$previous"
    fi
    sleep 0.5
  done
  echo "settle: the picture of window $window did not settle within $seconds s (last step ${changed:-?})" >&2
  return 1
}
