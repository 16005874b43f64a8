#!/usr/bin/env python3
"""Writes the seed corpus of malformed and well-formed protocol messages."""
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "fuzz_vornnet_messages")
os.makedirs(out, exist_ok=True)


def env(t, body):
    return struct.pack("<IHHI", 0x31504E56, t, 0, len(body)) + body


def header(length, version=2, encoding=6, content=0):
    h = bytearray(128)
    h[0], h[1], h[2], h[33] = content, version, 1, encoding
    struct.pack_into("<I", h, 60, length)
    struct.pack_into("<Q", h, 72, 1)
    return bytes(h)


def frame(data, length=None, version=2, encoding=6):
    length = len(data) if length is None else length
    return env(0x30, b"\0\0\0\0" + header(length, version, encoding) + data)


def reply(kind, payload):
    return env(0x20, struct.pack("<II", kind, 0) + payload)


seeds = {
    "frame_ok": frame(bytes(20) + b"\x00\x00\x00\x01\x65" + bytes(100)),
    "frame_len_plus_one": frame(bytes(120), length=121),
    "frame_len_minus_one": frame(bytes(120), length=119),
    "frame_v5_last_byte_at_length": frame(bytes(39) + bytes([40]), version=5, encoding=1),
    "frame_v5_title_10": frame(bytes(20) + bytes(50) + b"TenBytes!!" + bytes([10]), version=5),
    "frame_type6_shorter_than_prefix": frame(bytes(10)),
    "frame_v3_title_too_big": frame(bytes(43), version=3, encoding=4),
    "content_count_plus_one": reply(4, struct.pack("<H", 4) + bytes(138) + bytes(3 * 132)),
    "content_ok": reply(4, struct.pack("<H", 3) + bytes(138) + bytes(3 * 132)),
    "stream_list_ok": reply(10, b"\x00\x02" + bytes(14) + bytes(40)),
    "resolution_short": reply(12, b"\x02" + bytes(7) + bytes(24)),
    "site_info_count_huge": reply(0x1002, bytes(464) + struct.pack("<I", 0xFFFFFFFF) + bytes(136)),
    "server_time_empty": reply(8, b""),
    "redirect_unterminated": env(0x21, struct.pack("<HHI", 0, 0, 0x11004) + b"A" * 132),
    "resumable": env(0x21, struct.pack("<I", 7)),
    "bad_magic": b"XXXX" + env(0x20, b"")[4:],
    "length_beyond_bound": struct.pack("<IHHI", 0x31504E56, 0x21, 0, 100000),
    "unknown_type": struct.pack("<IHHI", 0x31504E56, 0x77, 0, 0),
    "config_files": reply(0xE10F, struct.pack("<III", 2, 3, 2) + b"abcde"),
}
for name, data in seeds.items():
    kind = b"\x02" if name == "config_files" else b"\x00"
    with open(os.path.join(out, name), "wb") as f:
        f.write(kind + data)
