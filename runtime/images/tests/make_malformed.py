#!/usr/bin/env python3
"""Writes the malformed/ inputs: each must be refused by every decoder without a fault.
Run from this folder; the outputs are committed, so the tests need no Python."""
import struct, zlib, os

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "malformed")
os.makedirs(out, exist_ok=True)

def bmp(width=4, height=4, bpp=24, header=40, planes=1, comp=0, colours=0, offset=None,
        pixels=None, size_field=None):
    stride = ((width * bpp + 31) // 32) * 4
    table = (colours or (1 << bpp if bpp <= 8 else 0)) * 4
    off = 14 + header + table if offset is None else offset
    data = pixels if pixels is not None else bytes(stride * abs(height))
    info = struct.pack("<IiiHHIIiiII", header, width, height, planes, bpp, comp, len(data), 0, 0, colours, 0)
    info = info[:header].ljust(header, b"\0")
    body = info + bytes(table) + data
    total = 14 + len(body)
    return b"BM" + struct.pack("<IHHI", size_field or total, 0, 0, off) + body

def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)

write("bmp_58_bytes.bmp", bmp(1, 1)[:58])
write("bmp_header_size_13.bmp", bmp(header=40)[:14] + struct.pack("<I", 13) + bmp()[18:])
write("bmp_header_past_end.bmp", bmp()[:14] + struct.pack("<I", 124) + bmp()[18:60])
write("bmp_planes_2.bmp", bmp(planes=2))
write("bmp_depth_7.bmp", bmp(bpp=7))
write("bmp_compression_jpeg.bmp", bmp(comp=4))
write("bmp_rle8_at_24_bits.bmp", bmp(comp=1))
write("bmp_colours_300.bmp", bmp(bpp=8, colours=300))
write("bmp_offset_past_end.bmp", bmp(offset=100000))
write("bmp_offset_in_header.bmp", bmp(offset=20))
write("bmp_truncated_rows.bmp", bmp(width=64, height=64)[:400])
write("bmp_width_zero.bmp", bmp(width=0))
write("bmp_height_min.bmp", bmp(height=-2**31, pixels=b"\0" * 64))
write("bmp_huge.bmp", bmp(width=40000, height=40000, pixels=b"\0" * 64))
write("bmp_area_over_limit.bmp", bmp(width=16384, height=16384, bpp=32, pixels=b"\0" * 64))
write("bmp_topdown_rle.bmp", bmp(bpp=8, comp=1, height=-4, pixels=b"\0\1"))
write("bmp_bitfields_no_masks.bmp", bmp(bpp=16, comp=3)[:70])

def pcx(version=5, encoding=1, bpp=8, planes=1, w=4, h=2, bpl=4, palette=1, body=b"", trailer=b""):
    hdr = struct.pack("<BBBBHHhhHH", 10, version, encoding, bpp, 0, 0, w - 1, h - 1, 72, 72)
    hdr += bytes(48) + bytes([0, planes]) + struct.pack("<HH", bpl, palette)
    hdr = hdr.ljust(128, b"\0")
    return hdr + body + trailer

write("pcx_version_3.pcx", pcx(version=3, body=bytes(8) + b"\x0c" + bytes(768)))
write("pcx_bad_palette_marker.pcx", pcx(body=bytes(8), trailer=b"\x0b" + bytes(768)))
write("pcx_short_rows.pcx", pcx(bpl=2, body=bytes(8) + b"\x0c" + bytes(768)))
write("pcx_runs_end_early.pcx", pcx(planes=3, body=b"\xc3\x01" * 3))
write("pcx_two_planes.pcx", pcx(planes=2, body=bytes(64)))
write("pcx_encoding_0.pcx", pcx(encoding=0, body=bytes(800)))
write("pcx_inverted_window.pcx", pcx(w=0, body=bytes(800)))

def gif(w=4, h=4, blocks=b"", trailer=b";", gct=True):
    packed = 0x81 if gct else 0
    head = b"GIF89a" + struct.pack("<HHBBB", w, h, packed, 0, 0)
    table = bytes([0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0]) if gct else b""
    return head + table[: 6 if gct else 0] + blocks + trailer

def frame(l=0, t=0, w=4, h=4, codesize=2, data=b"\x02\x4c\x01\x00", packed=0):
    return b"," + struct.pack("<HHHHB", l, t, w, h, packed) + bytes([codesize]) + data

write("gif_no_trailer.gif", gif(blocks=frame(), trailer=b""))
write("gif_no_frame.gif", gif())
write("gif_frame_outside.gif", gif(blocks=frame(l=2, w=4)))
write("gif_code_size_1.gif", gif(blocks=frame(codesize=1)))
write("gif_code_size_12.gif", gif(blocks=frame(codesize=12)))
write("gif_unknown_block.gif", gif(blocks=b"\x42" + frame()))
write("gif_no_colour_table.gif", gif(blocks=frame(), gct=False))
write("gif_pixels_missing.gif", gif(blocks=frame(data=b"\x01\x04\x00")))
write("gif_local_table_truncated.gif", gif(blocks=b"," + struct.pack("<HHHHB", 0, 0, 4, 4, 0x87) + bytes(20)))
write("gif_huge_screen.gif", gif(w=65535, h=65535, blocks=frame()))

write("jpeg_bad_header.jpg", b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(5) + b"\xff\xc0\x00\x02" + bytes(40))
write("jpeg_zero_size.jpg", b"\xff\xd8\xff\xc0\x00\x0b\x08\x00\x00\x00\x00\x01\x01\x11\x00\xff\xd9" + bytes(40))
write("jpeg_only_soi.jpg", b"\xff\xd8" + bytes(60))

def chunk(kind, data):
    c = kind + data
    return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xffffffff)

sig = b"\x89PNG\r\n\x1a\n"
ihdr = chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0))
idat = chunk(b"IDAT", zlib.compress(bytes(8 * 25)))
write("png_bad_crc.png", sig + ihdr[:-1] + b"\0" + idat + chunk(b"IEND", b""))
write("png_truncated.png", (sig + ihdr + idat)[:70])
write("png_huge.png", sig + chunk(b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)) + idat + chunk(b"IEND", b""))
write("png_bad_depth.png", sig + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 3, 2, 0, 0, 0)) + idat + chunk(b"IEND", b""))
write("png_short_idat.png", sig + ihdr + chunk(b"IDAT", zlib.compress(bytes(20))) + chunk(b"IEND", b""))
write("png_text_length_past_end.png", sig + ihdr + struct.pack(">I", 0x6a6a6a25) + b"tEXtdate:modify\0" + b"2026" * 8 + chunk(b"IEND", b""))

def emf(itype=1, size=108, sig=0x464D4520, bounds=(0, 0, 9, 9), nbytes=200):
    hdr = struct.pack("<II4i4iIIIIHHIII", itype, size, *bounds, 0, 0, 100, 100, sig, 0x10000, nbytes, 1, 1, 0, 0, 0, 0)
    return hdr.ljust(200, b"\0")

write("emf_bad_signature.emf", emf(sig=0x12345678))
write("emf_size_past_end.emf", emf(nbytes=100000))
write("emf_inverted_bounds.emf", emf(bounds=(10, 10, 0, 0)))
write("emf_not_header.emf", emf(itype=2))

def wmf(inch=1440, box=(0, 0, 1440, 720), words=9):
    hdr = struct.pack("<IH4hHIH", 0x9AC6CDD7, 0, *box, inch, 0, 0)
    meta = struct.pack("<HHHIHIH", 1, 9, 0x300, words, 0, 3, 0)
    return hdr + meta + b"\x03\x00\x00\x00\x00\x00"

write("wmf_zero_inch.wmf", wmf(inch=0))
write("wmf_words_past_end.wmf", wmf(words=100000))
write("wmf_empty_box.wmf", wmf(box=(10, 10, 10, 20)))

def ico(count=1, offset=22, nbytes=40, kind=1):
    return struct.pack("<HHH", 0, kind, count) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, nbytes, offset) + bytes(40)

write("ico_offset_past_end.ico", ico(offset=5000))
write("ico_size_past_end.ico", ico(nbytes=5000))
write("ico_count_past_end.ico", ico(count=40))
write("ico_type_3.ico", ico(kind=3))
