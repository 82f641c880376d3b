#!/usr/bin/python3
"""Writes a small seed corpus of RIFF WAVE layouts into the folder given."""
import struct

import seedwriter


def chunk(tag, body, pad=b"\xff"):
    out = tag + struct.pack("<I", len(body)) + body
    return out + (pad if len(body) % 2 else b"")


def riff(*children, form=b"WAVE", size=None):
    body = form + b"".join(children)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


def fmt(tag=1, channels=2, rate=44100, bits=16, extra=b""):
    align = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits) + extra)


def smpl(loops, data=b""):
    body = struct.pack("<9I", 0, 0, 22675, 60, 0x80000000, 0, 0, len(loops), len(data))
    for loop in loops:
        body += struct.pack("<6I", *loop)
    return chunk(b"smpl", body + data)


def seeds():
    samples = bytes(range(32))
    yield "plain16", riff(fmt(), chunk(b"data", samples))
    yield "mono8", riff(fmt(channels=1, bits=8), chunk(b"data", samples[:7]))
    yield "float", riff(fmt(tag=3, bits=32, extra=struct.pack("<H", 0)), chunk(b"fact", struct.pack("<I", 4)),
                        chunk(b"data", samples))
    yield "sampler", riff(fmt(), chunk(b"data", samples), smpl([(0, 0, 3, 6, 0, 0), (1, 2, 1, 2, 7, 1)], b"xyz"))
    yield "extensible", riff(fmt(tag=0xFFFE, bits=24, extra=struct.pack("<HHI", 22, 24, 3) + bytes(16)),
                             chunk(b"data", samples[:24]))
    yield "unknown", riff(chunk(b"LIST", b"INFOISFT\x03\x00\x00\x00ab\x00\x00"), fmt(), chunk(b"cue ", b""),
                          chunk(b"data", samples), b"trailing")
    yield "sizezero", riff(fmt(), chunk(b"data", b""))
    yield "truncated", riff(fmt(), b"data" + struct.pack("<I", 1000) + samples, size=4 + 26 + 1008)
    yield "shortfmt", riff(chunk(b"fmt ", bytes(14)), chunk(b"data", samples))
    yield "badcount", riff(fmt(), chunk(b"smpl", struct.pack("<9I", 0, 0, 0, 0, 0, 0, 0, 1000, 0)))
    yield "rifx", b"RIFX" + riff(fmt())[4:]


if __name__ == "__main__":
    seedwriter.write(seeds)
