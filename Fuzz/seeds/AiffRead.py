#!/usr/bin/python3
"""Writes a small seed corpus of AIFF layouts into the folder given."""
import struct

import seedwriter


def chunk(tag, body, pad=b"\xff"):
    out = tag + struct.pack(">I", len(body)) + body
    return out + (pad if len(body) % 2 else b"")


def form(*children, kind=b"AIFF", size=None):
    body = kind + b"".join(children)
    return b"FORM" + struct.pack(">I", len(body) if size is None else size) + body


# 44100 Hz as an 80-bit extended value.
RATE = bytes([0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0])


def comm(channels=2, frames=8, bits=16, rate=RATE):
    return chunk(b"COMM", struct.pack(">hIh", channels, frames, bits) + rate)


def ssnd(data, offset=0, block=0):
    return chunk(b"SSND", struct.pack(">II", offset, block) + data)


def pstring(text):
    out = bytes([len(text)]) + text
    return out + (b"\x00" if len(out) % 2 else b"")


def mark(markers):
    body = struct.pack(">H", len(markers))
    for ident, position, name in markers:
        body += struct.pack(">hI", ident, position) + pstring(name)
    return chunk(b"MARK", body)


def comt(comments):
    body = struct.pack(">H", len(comments))
    for stamp, marker, text in comments:
        body += struct.pack(">IhH", stamp, marker, len(text)) + text + (b"\x00" if len(text) % 2 else b"")
    return chunk(b"COMT", body)


def inst():
    return chunk(b"INST", struct.pack(">6b7h", 60, -10, 1, 127, 1, 127, 0, 1, 2, 3, 0, 0, 0))


def seeds():
    samples = bytes(range(32))
    yield "plain", form(comm(), ssnd(samples))
    yield "soxlike", form(comt([(0xE747D026, 0, b"Processed by SoX")]), comm(), ssnd(samples))
    yield "loop", form(comm(), ssnd(samples), mark([(1, 0, b"play start position"), (2, 3, b"loop start position"),
                                                    (3, 8, b"loop end position")]), inst(),
                       chunk(b"NAME", b"piano"))
    yield "appl", form(comm(channels=1, frames=16), chunk(b"APPL", b"QXmk" + bytes(9)), ssnd(samples, 4, 0))
    yield "dropped", form(chunk(b"MIDI", b"\x90\x3c\x40"), chunk(b"AESD", bytes(24)), comm(), ssnd(b""))
    yield "texts", form(chunk(b"AUTH", b"me"), chunk(b"(c) ", b"2001"), chunk(b"ANNO", b"a\x00b"), comm())
    yield "unknown", form(chunk(b"FVER", bytes(4)), comm(), chunk(b"ID3 ", bytes(5)), ssnd(samples), b"trail")
    yield "truncated", form(comm(), b"SSND" + struct.pack(">I", 900) + bytes(20), size=4 + 26 + 908)
    yield "shortcomm", form(chunk(b"COMM", bytes(10)), ssnd(samples))
    yield "shortssnd", form(comm(), chunk(b"SSND", bytes(4)))
    yield "badmarks", form(comm(), chunk(b"MARK", struct.pack(">H", 500) + bytes(8)))
    yield "aifc", form(comm(), kind=b"AIFC")


if __name__ == "__main__":
    seedwriter.write(seeds)
