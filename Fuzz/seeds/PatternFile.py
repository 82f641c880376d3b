#!/usr/bin/python3
"""Writes a small seed corpus of QX-310 pattern files into the folder given."""

import seedwriter


def event(code, page, rest=b"\x01\x02\x03\x04\x05\x06"):
    return bytes([code, page]) + rest


def seeds():
    closing = bytes([0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80])
    yield "closing-only", closing
    yield "every-kind", b"".join([event(47, 0), event(107, 0), event(71, 0xC1), event(118, 1), event(47, 1),
                                  event(46, 0x40), event(119, 2), event(60, 5)]) + closing
    yield "every-code", b"".join(event(code, page) for page in (0, 1, 2) for code in range(40, 125, 7)) + closing
    yield "twelve", closing + b"\x01\x02\x03\x04"
    yield "empty", b""


if __name__ == "__main__":
    seedwriter.write(seeds)
