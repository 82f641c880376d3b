#!/usr/bin/python3
"""Writes a small seed corpus for the Vorc file harness into the folder given.

Each seed: width selector, channel selector, frame count (2 bytes), seek
frame + 16 (2 bytes), start offset selector, then the file bytes (a stereo
pair is split in two halves).
"""
import struct

import seedwriter

ZERO_8 = bytes([0xC0, 0x00, 0xE0, 0x00] + [0] * 12)
ZERO_4 = bytes([0xC0] + [0] * 7)
ALTERNATING_8 = bytes([0xE8, 0x07, 0xF8, 0x07, 0xF0, 0x0F, 0xF0, 0x0F,
                       0xE0, 0x1F, 0xE0, 0x1F, 0xC0, 0x3F, 0xC0, 0x3F])
RAMP_8 = bytes([0xE6, 0xD7, 0x6E, 0xA4, 0xF0, 0x0F, 0x0F, 0xFF,
                0xFE, 0x00, 0xC0, 0x0F, 0x38, 0x20, 0xFF, 0xC0])


def seed(width, channels, frames, seek, offset, body):
    return bytes([width, channels]) + struct.pack(">HH", frames, seek + 16) + bytes([offset]) + body


def seeds():
    yield seed(4, 0, 32, 0, 0, ZERO_8 * 2)
    yield seed(4, 0, 48, 20, 0, RAMP_8 + ALTERNATING_8 + RAMP_8)
    yield seed(4, 0, 40, 33, 0, RAMP_8 * 2)                  # frame count past the file
    yield seed(4, 1, 32, 17, 0, RAMP_8 * 2 + ALTERNATING_8 * 2)  # stereo
    yield seed(4, 1, 20, 5, 0, RAMP_8 * 2 + ZERO_8)          # stereo, short right file
    yield seed(0, 0, 64, 40, 0, ZERO_4 * 8)                  # width 4
    yield seed(3, 0, 30, 15, 3, bytes(3) + bytes(range(28)))  # width 7 with an offset
    yield seed(4, 0, 16, 0, 0, bytes([0xFD, 0x12, 0xF0, 0x34]) + bytes([0x77] * 12))
    yield seed(4, 0, 0, 0, 0, b"")
    yield seed(4, 0, 2000, 1000, 0, RAMP_8 * 5 + bytes(7))


if __name__ == "__main__":
    seedwriter.write(seeds)
