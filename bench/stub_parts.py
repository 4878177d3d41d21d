#!/usr/bin/env python3
"""The bytes of Windows programs by part, from the map files GNU ld wrote
while linking them (-Wl,-Map=...): what each library brings into the
sections the file holds, and the rest (headers, relocations, alignment) as
the difference to the file's size. One column per program:

    bench/stub_parts.py COLUMN PROGRAM.exe PROGRAM.exe.map [COLUMN ...]
"""
import os
import re
import sys

# Output sections that take room in the file (symbols and debug sections
# are stripped from our programs, .bss takes none).
FILE_SECTIONS = {".text", ".data", ".rdata", ".eh_frame", ".pdata", ".xdata", ".CRT", ".tls", ".rsrc", ".idata"}

PARTS = [  # (part, pattern of the input file's path), first match wins
    ("libjpeg", r"libjpeg\.a"),
    ("zstd", r"libzstd\.a"),
    ("zlib", r"libz\.a"),
    ("C++ runtime (libstdc++, exceptions)", r"libstdc\+\+\.a|libsupc\+\+\.a|libgcc_eh\.a"),
    ("C runtime (MinGW, libgcc, threads)", r"/crt\w*\.o|libgcc\.a|libmingw|libmsvcr|libucrt|libwinpthread|libpthread"),
    ("GUIDs (libuuid)", r"libuuid\.a"),
    ("import tables (system DLLs)", r"/lib(kernel|user|gdi|advapi|shell|ole|oleaut|comctl|comdlg|wininet|shlwapi|"
     r"version|windowscodecs|msimg|psapi|uxtheme|dwmapi|winspool)\d*\.a"),
    ("our code", r"CMakeFiles|ltrans|\.cpp\.obj|/lib(setup|mksetup)_\w+\.a"),
]
RESOURCES = "resources (icon, pictures, manifest)"
REST = "headers, relocations, alignment"
FILE = "the file"


def part_of(path):
    for part, pattern in PARTS:
        if re.search(pattern, path):
            return part
    return "other: " + os.path.basename(path.split("(")[0])


def parts(exe, map_file):
    sizes = {}
    lines = open(map_file, errors="replace").read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("Linker script and memory map"))
    section, pending = None, False
    for line in lines[start:]:
        if re.match(r"^\S", line):  # an output section (or a heading)
            section, pending = (line.split()[0] if line.strip() else section), False
            continue
        match = re.match(r"^ (\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if not match and pending:  # the input section's name stood on the line before
            match = re.match(r"^()\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        pending = False
        if not match:
            pending = re.match(r"^ \S+$", line) is not None
            continue
        source = match.group(3)
        if section not in FILE_SECTIONS or match.group(1) == "*fill*" or re.match(r"(LONG|SHORT|BYTE|QUAD) ", source):
            continue
        part = RESOURCES if section == ".rsrc" else part_of(source)
        sizes[part] = sizes.get(part, 0) + int(match.group(2), 16)
    total = os.path.getsize(exe)
    sizes[REST] = total - sum(sizes.values())
    sizes[FILE] = total
    return sizes


def main():
    args = sys.argv[1:]
    columns = [(args[i], parts(args[i + 1], args[i + 2])) for i in range(0, len(args) - 2, 3)]
    order = [p for p, _ in PARTS] + [RESOURCES]
    found = sorted({p for _, sizes in columns for p in sizes if p not in order + [REST, FILE]})
    rows = [p for p in order + found if any(p in sizes for _, sizes in columns)] + [REST, FILE]
    width = max(len(r) for r in rows)
    print("%-*s" % (width, "part (bytes)") + "".join("%16s" % name for name, _ in columns))
    for row in rows:
        print("%-*s" % (width, row) + "".join("%16s" % sizes.get(row, "-") for _, sizes in columns))


main()
