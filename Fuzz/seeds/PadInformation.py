#!/usr/bin/python3
"""Writes a small seed corpus of pad-information files into the folder given.

Each seed's first byte chooses the card (0 QX-310, 1 QX-720: 23-byte records;
2 QX-310MK: 32-byte records); the rest is the file.
"""
import struct

import seedwriter


def record23(loop_start=0, loop_end=0, end=0, lofi=0, stereo=0, switch=0, flag1=0, flag2=0, level=127,
             tempo1=1020, selector=0, tempo2=1020):
    return struct.pack(">IIIBBBBBBHBH", loop_start, loop_end, end, lofi, stereo, switch, flag1, flag2, level,
                       tempo1, selector, tempo2)


def record32(start=512, end=512, loop_start=512, loop_end=512, level=127, lofi=0, flag1=0, switch=0, flag2=0,
             form=1, channels=1, selector=0, tempo1=1020, tempo2=1020):
    return struct.pack(">IIIIBBBBBBBBII", start, end, loop_start, loop_end, level, lofi, flag1, switch, flag2, form,
                       channels, selector, tempo1, tempo2)


def seeds():
    empty32 = [record32() for _ in range(120)]
    pads = list(empty32)
    pads[0] = record32(end=512 + 8000, loop_end=512 + 8000, switch=1, tempo1=1200, tempo2=1200)
    pads[1] = record32(end=512 + 176400, loop_start=600, loop_end=512 + 176400, form=0, channels=2)
    pads[2] = record32(channels=0, end=1000)
    pads[3] = record32(channels=3, end=2000, level=200)
    pads[4] = record32(start=0, end=0x7FFFFFF0, loop_start=0x80000000, loop_end=0xFFFFFFFE)
    yield "qx310mk-empty", bytes([2]) + b"".join(empty32)
    yield "qx310mk-pads", bytes([2]) + b"".join(pads)
    yield "qx310mk-long", bytes([2]) + b"".join(pads) + b"trailing bytes"
    yield "qx310mk-short", bytes([2]) + b"".join(pads)[:-1]
    invalid = list(empty32)
    invalid[7] = record32(tempo2=0xFFFFFFFF)
    yield "qx310mk-invalid", bytes([2]) + b"".join(invalid)
    qx310 = [record23() for _ in range(96)]
    qx310[0] = record23(end=4410, loop_end=4000, loop_start=100, level=100, switch=1)
    qx310[5] = record23(end=2000, loop_end=1990, lofi=1, stereo=7, tempo1=0xFFFE)
    yield "qx310", bytes([0]) + b"".join(qx310)
    yield "qx720", bytes([1]) + b"".join([record23(end=i * 100) for i in range(128)])
    yield "qx310-short", bytes([0]) + b"".join(qx310)[:23 * 95 + 5]
    yield "empty", bytes([2])


if __name__ == "__main__":
    seedwriter.write(seeds)
