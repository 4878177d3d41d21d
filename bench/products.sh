# Sourced by the benchmarks: the products they pack and load, made of real
# files of this machine, so that every benchmark measures the same bytes.
#
#   product_list small-files LIST   the 255 largest files of /usr/lib and
#                                   /usr/share of at most 512 KiB each
#   product_list large-files LIST   the largest files of any size, largest
#                                   first, each taken while the total stays
#                                   within 100 MiB, 255 files at most
#
# 255: the record holds 256 files, and mksetup adds our uninstaller to a
# product as its last. LIST receives one path a line, largest first (ties
# in path order); it is made once and kept (made again when it is longer,
# as lists made for 256 files were). Only paths of printable ASCII without
# quotes, which every packer's script (a description, an NSIS script)
# quotes simply.
product_list() {
  local name=$1 list=$2
  [ -s "$list" ] && [ "$(wc -l < "$list")" -le 255 ] && return
  mkdir -p "$(dirname "$list")"
  local all
  all=$(find /usr/lib /usr/share -xdev -type f -readable -printf '%s %p\n' 2>/dev/null |
    LC_ALL=C grep -v '^[0-9]* .*[^ -~]' | LC_ALL=C grep -v "^[0-9]* .*[\\'\"\`\$\\\\]" | LC_ALL=C sort -k1,1nr -k2,2)
  case $name in
    small-files) echo "$all" | awk 'n < 255 && $1 <= 512 * 1024 { n++; print }' ;;
    large-files) echo "$all" | awk -v limit=$((100 * 1024 * 1024)) 'n < 255 && total + $1 <= limit { total += $1; n++; print }' ;;
    *) echo "unknown product: $name" >&2; return 1 ;;
  esac | sed 's/^[0-9]* //' > "$list"
}
