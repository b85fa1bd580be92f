#!/usr/bin/env python3
"""Writes the hostile 7z archives of the archive tests into corpus/archive/
(they are the fuzz target's seeds too). Each is a real 7z, written byte by
byte here because no archiver writes such a thing:

  many-entries.7z      a 12 KB archive whose LZMA-packed header lists
                       20 million folders (2.5 MB of flags and 80 MB of names
                       once unpacked)
  zeros-before-map.7z  one solid LZMA block: just over 1 GiB of zeros, then SEWER.MAP
  solid-64k.7z         an ordinary solid 7z whose first file is 64 KiB long
  sewer.zip            an ordinary zip of a map, its text and a folder

  tests/fuzz/make_archive_seeds.py     (run from anywhere; about 10 s)
"""
import lzma
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "archive")
LZMA_PROPS = {"id": lzma.FILTER_LZMA1, "preset": 1, "dict_size": 1 << 20, "lc": 3, "lp": 0, "pb": 2}


def number(value):
    """7z's variable-length number: the first byte's leading ones count the
    little-endian bytes that follow; its other bits are the highest."""
    for extra in range(9):
        if extra == 8 or value < (1 << (7 * (extra + 1))):
            break
    low = value & ((1 << (8 * extra)) - 1)
    high = value >> (8 * extra)
    first = ((0xFF00 >> extra) & 0xFF) | high if extra < 8 else 0xFF
    return bytes([first]) + low.to_bytes(extra, "little")


def lzma_coder():
    props = bytes([(LZMA_PROPS["pb"] * 5 + LZMA_PROPS["lp"]) * 9 + LZMA_PROPS["lc"]])
    props += struct.pack("<I", LZMA_PROPS["dict_size"])
    # one simple coder with properties: id 03 01 01
    return bytes([0x23, 0x03, 0x01, 0x01, len(props)]) + props


def packer():
    return lzma.LZMACompressor(format=lzma.FORMAT_RAW, filters=[LZMA_PROPS])


def streams_info(packed_size, unpacked_size, substreams=b""):
    return (b"\x06" + number(0) + number(1) + b"\x09" + number(packed_size) + b"\x00"
            + b"\x07\x0b" + number(1) + b"\x00" + number(1) + lzma_coder()
            + b"\x0c" + number(unpacked_size) + b"\x00"
            + substreams + b"\x00")


def names(*entries):
    body = b"".join(e.encode("utf-16-le") + b"\0\0" for e in entries)
    return b"\x11" + number(len(body) + 1) + b"\x00" + body


def archive(packed, header):
    """The signature header, the packed streams, then the header."""
    tail = struct.pack("<QQI", len(packed), len(header), zlib.crc32(header))
    start = b"7z\xbc\xaf\x27\x1c\x00\x04" + struct.pack("<I", zlib.crc32(tail)) + tail
    return start + packed + header


def many_entries(count=20_000_000):
    flags = b"\x0e" + number((count + 7) // 8) + b"\xff" * ((count + 7) // 8)
    body = b"a\0\0\0" * count
    plain = (b"\x01\x05" + number(count) + flags
             + b"\x11" + number(len(body) + 1) + b"\x00" + body + b"\x00\x00")
    c = packer()
    packed = c.compress(plain) + c.flush()
    return archive(packed, b"\x17" + streams_info(len(packed), len(plain)))


def zeros_before_map(zeros=(1 << 30) + 4321):
    sewer = b"MAP!" * 256
    c = packer()
    chunk = bytes(1 << 24)
    parts = [c.compress(chunk) for _ in range(zeros // len(chunk))]
    parts += [c.compress(bytes(zeros % len(chunk))), c.compress(sewer), c.flush()]
    packed = b"".join(parts)
    substreams = b"\x08\x0d" + number(2) + b"\x09" + number(zeros) + b"\x00"
    header = (b"\x01\x04" + streams_info(len(packed), zeros + len(sewer), substreams)
              + b"\x05" + number(2) + names("ZEROS.DAT", "SEWER.MAP") + b"\x00\x00")
    return archive(packed, header)


def solid_64k():
    first = bytes((i * 7919 >> 5) & 0xFF for i in range(64 * 1024))
    sewer = b"MAP!" * 64
    c = packer()
    packed = c.compress(first + sewer) + c.flush()
    substreams = b"\x08\x0d" + number(2) + b"\x09" + number(len(first)) + b"\x00"
    header = (b"\x01\x04" + streams_info(len(packed), len(first) + len(sewer), substreams)
              + b"\x05" + number(2) + names("DATA.GRP", "SEWER.MAP") + b"\x00\x00")
    return archive(packed, header)


def sewer_zip():
    import io
    import zipfile
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("maps/", b"")
        z.writestr("maps/SEWER.MAP", b"MAP!" * 64)
        z.writestr("maps/SEWER.TXT", b"Title : Sewer\r\n")
    return out.getvalue()


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, make in (("many-entries.7z", many_entries), ("zeros-before-map.7z", zeros_before_map),
                       ("solid-64k.7z", solid_64k), ("sewer.zip", sewer_zip)):
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(make())
