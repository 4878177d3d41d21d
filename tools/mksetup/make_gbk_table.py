#!/usr/bin/env python3
"""Writes gbk_table.inc: code page 936 as glibc's iconv has it ("CP936":
GBK, and the euro sign at 0x80), so that mksetup converts texts to the same
bytes on every host without iconv. The native tests compare the table with
iconv character by character.

    tools/mksetup/make_gbk_table.py > tools/mksetup/gbk_table.inc
"""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)] * 2


def character(decoder, code):
    """The character of a two-byte code, or None."""
    libc.iconv(decoder, None, None, None, None)
    source = ctypes.create_string_buffer(code, len(code))
    target = ctypes.create_string_buffer(16)
    inp, inleft = ctypes.c_char_p(ctypes.addressof(source)), ctypes.c_size_t(len(code))
    outp, outleft = ctypes.c_char_p(ctypes.addressof(target)), ctypes.c_size_t(16)
    failed = libc.iconv(decoder, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
    if failed == ctypes.c_size_t(-1).value or inleft.value:
        return None
    text = target.raw[:16 - outleft.value].decode("utf-32-le")
    assert len(text) == 1 and ord(text) < 0x10000 and text != "\uffff", (code, text)
    return text


def literal(text):
    return "".join(c if c.isprintable() and c not in '"\\' and ord(c) >= 0x80 else "\\u%04X" % ord(c) for c in text)


def main():
    decoder = libc.iconv_open(b"UTF-32LE", b"CP936")
    trails = [t for t in range(0x40, 0xFF) if t != 0x7F]
    out = sys.stdout
    out.write("// Written by make_gbk_table.py from glibc's iconv (CP936); do not edit.\n")
    out.write("// One row per lead byte 0x81..0xFE: the characters of its trail bytes\n")
    out.write("// 0x40..0xFE without 0x7F, \\uFFFF where the pair is no character.\n")
    for lead in range(0x81, 0xFF):
        row = "".join(character(decoder, bytes([lead, t])) or "\uffff" for t in trails)
        out.write('/* %02X */ u"%s"\n           u"%s",\n' % (lead, literal(row[:63]), literal(row[63:])))


main()
