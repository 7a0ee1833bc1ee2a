#!/usr/bin/env python3
"""Writes the sample data files under examples/: a small MCS, RBT and .bit of our own."""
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

# The same bitstream as a Xilinx .bit file: the fixed 13-byte start, the
# design, part, date and time fields (a 2-byte length each, NUL-ended), then
# "e" with the 4-byte length of the bitstream, each byte sent MSB first.
def field(key, text):
    value = text.encode() + b"\0"
    return key + len(value).to_bytes(2, "big") + value


bitstream = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
bit_file = (bytes.fromhex("0009 0ff00ff00ff00ff000 0001".replace(" ", ""))
            + field(b"a", "blinky.ncd;UserID=0xFFFFFFFF") + field(b"b", "3020pc68")
            + field(b"c", "2026/12/22") + field(b"d", "12:00:00")
            + b"e" + len(bitstream).to_bytes(4, "big") + bitstream)
(root / "blinky.bit").write_bytes(bit_file)
