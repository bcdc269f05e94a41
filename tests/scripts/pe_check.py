#!/usr/bin/env python3
"""Checks that an executable is PE32 for i386, GUI subsystem, and imports only from
the operating system's own DLLs."""
import struct
import sys

ALLOWED = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "comctl32.dll",
    "comdlg32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll", "oledlg.dll",
    "winspool.drv", "msvcrt.dll", "ntdll.dll", "version.dll", "shlwapi.dll",
    "imm32.dll", "winmm.dll", "uxtheme.dll", "msimg32.dll", "usp10.dll",
}


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main(path):
    data = open(path, "rb").read()
    if data[:2] != b"MZ":
        fail("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("no PE signature")
    machine, nsections, _, _, _, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    if machine != 0x14C:
        fail(f"machine 0x{machine:x}, want i386 (0x14c)")
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    if magic != 0x10B:
        fail(f"optional header magic 0x{magic:x}, want PE32 (0x10b)")
    subsystem = struct.unpack_from("<H", data, opt + 68)[0]
    if subsystem != 2:
        fail(f"subsystem {subsystem}, want GUI (2)")
    import_rva = struct.unpack_from("<I", data, opt + 96 + 8)[0]
    sections = []
    for i in range(nsections):
        s = opt + opt_size + 40 * i
        vsize, va, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
        sections.append((va, max(vsize, rsize), raw))

    def offset(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return rva - va + raw
        fail(f"rva 0x{rva:x} outside every section")

    dlls = []
    pos = offset(import_rva)
    while True:
        name_rva = struct.unpack_from("<I", data, pos + 12)[0]
        if name_rva == 0:
            break
        n = offset(name_rva)
        dlls.append(data[n:data.index(b"\0", n)].decode("ascii").lower())
        pos += 20
    bad = [d for d in dlls if d not in ALLOWED and not d.startswith("api-ms-win-crt-")]
    print("imports:", ", ".join(dlls))
    if bad:
        fail("imports from non-system DLLs: " + ", ".join(bad))
    print("PE32 i386 GUI, system imports only")


if __name__ == "__main__":
    main(sys.argv[1])
