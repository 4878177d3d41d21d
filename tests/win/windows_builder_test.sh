#!/usr/bin/env bash
# The Windows builder (mksetup.exe, run under Wine) writes byte for byte
# the installer that the Linux builder writes from the same description
# and stub: for the demo, and for a product of a few hundred files (folders
# and names in Chinese, Source paths with backslashes, identical files, an
# empty file), with zlib and with zstd, on one thread and on every core.
# The zstd product carries a vendor's brand (a licence text, a picture and
# an icon, named with backslashes). Its --inspect prints the same
# description, and --version the same compressor versions.
#
#   windows_builder_test.sh MKSETUP_EXE LINUX_MKSETUP STUB DEMO_TOML DEMO_PROGRAMS WORK_DIR
set -euo pipefail
exe=$1 linux=$2 stub=$3 demo=$4 demo_programs=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
assets=$(cd "$here/../../assets" && pwd)
rm -rf "$work"
mkdir -p "$work/brand"
cd "$work"
cp "$assets/finished.bmp" "$assets/setup.ico" brand/
printf '许可协议\n第二行\n' > "brand/许可.txt"

# The product: 250 files (a table holds at most 256) of text-like bytes (so that both compressors have
# work), 0 to 96 KiB, in six folders; every 40th a copy of an earlier one.
python3 - <<'PY'
import os, random
random.seed(23)
words = ["setup", "安装", "product", "文件", "folder", "zlib", "zstd", "数据", "0123456789", "\n"]
folders = ["data", "data/子目录 一", "文档", "文档/说明", "bin", "bin/plugins"]
entries = []
for i in range(250):
    folder = folders[i % len(folders)]
    name = ("文件%03d.txt" if i % 3 == 0 else "file%03d.bin") % i
    path = folder + "/" + name
    os.makedirs("product/" + folder, exist_ok=True)
    if i % 40 == 39:
        data = open("product/" + entries[i // 2], "rb").read()
    elif i == 7:
        data = b""
    else:
        data = " ".join(random.choice(words) for _ in range(random.randrange(0, 14000))).encode()
    open("product/" + path, "wb").write(data)
    entries.append(path)
for compression in ("zlib", "zstd"):
    with open("product-%s.toml" % compression, "w", encoding="utf-8") as toml:
        toml.write('VendorName = "构建测试"\nProductName = "Builder Test 产品"\nFolderName = "BuilderTest"\n')
        toml.write('Compression = "%s"\n' % compression)
        if compression == "zstd":
            toml.write('PresenterLine = "构建测试出品"\n'
                       "LicenseFile = 'brand\\许可.txt'\nFinishedPicture = 'brand\\finished.bmp'\n"
                       "Icon = 'brand\\setup.ico'\n")
        for path in entries:
            windows = path.replace("/", "\\")
            toml.write("\n[[Files]]\nRelPath = '\\%s'\nSource = 'product\\%s'\n" % (windows, windows))
PY
# The demo, in both compressions: its own description, and the same with
# Compression = "zstd" put first.
cp "$demo" demo-zlib.toml
{ echo 'Compression = "zstd"'; cat "$demo"; } > demo-zstd.toml
cp -r "$(dirname "$demo")/files" files

windows() { echo "Z:$(realpath "$1" | tr / '\\')"; }
cases=()
for product in demo-zlib demo-zstd product-zlib product-zstd; do
  "$linux" --stub "$stub" --search-dir "$demo_programs" --out "linux-$product.exe" "$product.toml"
  "$linux" --inspect "linux-$product.exe" > "linux-$product.txt"
  cases+=("$product")
done
"$linux" --version > linux-version.txt
grep -q '^PresenterLine = "构建测试出品"' linux-product-zstd.txt || { echo "the zstd product carries no brand"; exit 1; }

# One Wine session runs every Windows command (a batch file of ASCII lines).
# Each command's status is looked at on a line of its own: Wine's cmd runs
# what follows "||" even after a command that succeeded.
checked() { echo "$1"; echo 'if errorlevel 1 exit /b 1'; }
{
  echo '@echo off'
  echo "cd /d \"$(windows .)\""
  checked "\"$(windows "$exe")\" --version > windows-version.txt"
  for product in "${cases[@]}"; do
    for threads in 1 all; do
      option=; [ "$threads" = all ] || option="--threads $threads"
      checked "\"$(windows "$exe")\" --stub \"$(windows "$stub")\" --search-dir \"$(windows "$demo_programs")\" $option --out windows-$product-$threads.exe $product.toml"
    done
    checked "\"$(windows "$exe")\" --inspect linux-$product.exe > windows-$product.txt"
  done
  echo 'exit /b 0'
} | sed 's/$/\r/' > run.bat
"$here/../../scripts/wine-run.sh" cmd /c "$(windows run.bat)"

failed=0
for product in "${cases[@]}"; do
  for threads in 1 all; do
    if cmp -s "linux-$product.exe" "windows-$product-$threads.exe"; then
      echo "same bytes: $product, threads $threads ($(stat -c %s "linux-$product.exe") bytes)"
    else
      echo "DIFFERENT: $product, threads $threads"; cmp "linux-$product.exe" "windows-$product-$threads.exe" || true; failed=1
    fi
  done
  if ! cmp -s "linux-$product.txt" "windows-$product.txt"; then
    echo "DIFFERENT --inspect: $product"; diff "linux-$product.txt" "windows-$product.txt" | head -20; failed=1
  fi
done
# mksetup's version and the compressors' must agree.
if ! cmp -s linux-version.txt windows-version.txt; then
  echo "DIFFERENT --version"; diff linux-version.txt windows-version.txt; failed=1
fi
cat windows-version.txt
exit $failed
