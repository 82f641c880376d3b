#!/usr/bin/python3
"""Writes a small seed corpus for the Vorc block harness into the folder given.

Each seed: width selector, 4 predictor bytes (big-endian), 16 block bytes,
32 sample bytes (big-endian 16-bit samples).
"""
import math
import struct

import seedwriter

ZERO_8 = bytes([0xC0, 0x00, 0xE0, 0x00] + [0] * 12)
ZERO_4 = bytes([0xC0] + [0] * 7)
ALTERNATING_8 = bytes([0xE8, 0x07, 0xF8, 0x07, 0xF0, 0x0F, 0xF0, 0x0F,
                       0xE0, 0x1F, 0xE0, 0x1F, 0xC0, 0x3F, 0xC0, 0x3F])
RAMP_8 = bytes([0xE6, 0xD7, 0x6E, 0xA4, 0xF0, 0x0F, 0x0F, 0xFF,
                0xFE, 0x00, 0xC0, 0x0F, 0x38, 0x20, 0xFF, 0xC0])


def samples(values):
    return b"".join(struct.pack(">h", max(-32768, min(32767, v))) for v in values)


def seed(width, predictor, block, values):
    block = (block + bytes(16))[:16]
    return bytes([width]) + struct.pack(">i", predictor) + block + samples(values)


def seeds():
    ramp = [1000 * i for i in range(16)]
    sine = [int(20000 * math.sin(i * 0.7)) for i in range(16)]
    extremes = [32767 if i % 2 == 0 else -32768 for i in range(16)]
    yield seed(4, 0, ZERO_8, [0] * 16)            # width 8
    yield seed(0, 0, ZERO_4, [0] * 16)            # width 4
    yield seed(4, 0, ALTERNATING_8, extremes)
    yield seed(4, 0, RAMP_8, ramp)
    yield seed(1, 1234, RAMP_8, sine)             # width 5
    yield seed(3, -32768, ALTERNATING_8, sine)    # width 7
    yield seed(2, 32767, bytes([0xFF] * 16), [5, -5] * 8)
    for code in (0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0xEF, 0xEE, 0xFA, 0x00, 0x44):
        block = bytes([code & 0xF0, 0x55, (code & 0x0F) << 4, 0xAA]) + bytes([0x5A] * 12)
        yield seed(4, 0, block, [100 * i for i in range(16)])
        yield seed(0, 0, bytes([code & 0xF0, 0x55, 0x33, 0x11, (code & 0x0F) << 4]), sine)
    yield seed(0x83, 0, ZERO_8, [0] * 16)         # an unsupported width


if __name__ == "__main__":
    seedwriter.write(seeds)
