#!/usr/bin/env python3
"""Writes the sample data files under examples/: a small MCS and RBT of our own."""
import pathlib
import random

root = pathlib.Path(__file__).resolve().parent.parent / "examples"
rng = random.Random(1718)
data = bytes(rng.randrange(256) for _ in range(1024))


def record(address, rtype, payload):
    body = bytes([len(payload), address >> 8, address & 0xFF, rtype]) + payload
    return ":" + (body + bytes([(-sum(body)) & 0xFF])).hex().upper()


lines = [record(0, 0x02, b"\x00\x00")]
for offset in range(0, len(data), 16):
    lines.append(record(offset, 0x00, data[offset:offset + 16]))
lines.append(record(0, 0x01, b""))
(root / "blinky.mcs").write_bytes(("\r\n".join(lines) + "\r\n").encode())

bits = "".join(format(byte, "08b")[::-1] for byte in data)
header = [
    "Xilinx ASCII Bitstream",
    "Created by Tavrenk's example generator",
    "Design name: blinky",
    "Architecture: xc3000",
    "Part: 3020pc68",
    "Date: 2026-12-22",
    "Bits: %d" % len(bits),
]
rows = [bits[i:i + 64] for i in range(0, len(bits), 64)]
(root / "blinky.rbt").write_bytes(("\r\n".join(header + rows) + "\r\n").encode())
