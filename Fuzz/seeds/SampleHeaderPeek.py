#!/usr/bin/python3
"""Writes a small seed corpus of card sample files into the folder given: the
card's conformed WAV and AIFF files with their 512-byte headers, the
converter's provisional headers, plain files and broken ones."""
import struct

import seedwriter

SAMPLES = bytes(range(64))


def chunk_le(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\x00" if len(body) % 2 else b"")


def chunk_be(tag, body):
    return tag + struct.pack(">I", len(body)) + body + (b"\x00" if len(body) % 2 else b"")


def fmt(channels=1, rate=44100, bits=16, tag=1, extra=b"\x00\x00"):
    align = channels * bits // 8
    return chunk_le(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits) + extra)


def conformed_wav(channels=1, index=0):
    container = b"osif" + b"qxmk" + struct.pack("<II", 4, index) + bytes(442)
    body = b"WAVE" + fmt(channels) + chunk_le(b"OSTL", container) + b"data" + struct.pack("<I", len(SAMPLES))
    return b"RIFF" + struct.pack("<I", len(body) + len(SAMPLES)) + body + SAMPLES


# 44100 as an 80-bit extended float.
RATE80 = bytes([0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0])


def comm(channels=1, frames=32, bits=16, rate=RATE80):
    return chunk_be(b"COMM", struct.pack(">hIh", channels, frames, bits) + rate)


def conformed_aiff(channels=1, index=119):
    application = b"OSTL" + b"osif" + b"qxmk" + struct.pack(">II", 4, index) + bytes(430)
    body = b"AIFF" + comm(channels, len(SAMPLES) // (2 * channels)) + chunk_be(b"APPL", application)
    body += b"SSND" + struct.pack(">III", len(SAMPLES) + 8, 0, 0)
    return b"FORM" + struct.pack(">I", len(body) + len(SAMPLES)) + body + SAMPLES


def seeds():
    yield "conformed-wav", conformed_wav()
    yield "conformed-wav-stereo", conformed_wav(2, 77)
    yield "conformed-aiff", conformed_aiff()
    yield "conformed-aiff-stereo", conformed_aiff(2, 3)
    provisional = b"RIFF" + struct.pack("<I", 38 + 466 + len(SAMPLES)) + b"WAVE" + fmt(2)
    provisional += b"data" + struct.pack("<I", len(SAMPLES)) + bytes(466) + SAMPLES
    yield "provisional-wav", provisional
    yield "plain-wav-24", b"RIFF" + struct.pack("<I", 4 + 26 + 8 + 48) + b"WAVE" + fmt(2, 48000, 24) + \
        chunk_le(b"data", SAMPLES[:48])
    yield "float-wav", b"RIFF" + struct.pack("<I", 4 + 26 + 8 + 32) + b"WAVE" + fmt(1, 22050, 32, 3) + \
        chunk_le(b"data", SAMPLES[:32])
    yield "plain-aiff-8", b"FORM" + struct.pack(">I", 4 + 26 + 16 + 16) + b"AIFF" + comm(3, 16, 8) + \
        b"SSND" + struct.pack(">III", 24, 0, 0) + SAMPLES[:16]
    yield "truncated-wav", conformed_wav()[:300]
    yield "truncated-aiff", conformed_aiff()[:100]
    yield "no-data", b"RIFF" + struct.pack("<I", 30) + b"WAVE" + fmt()
    yield "text", b"not a sound file\n"


if __name__ == "__main__":
    seedwriter.write(seeds)
