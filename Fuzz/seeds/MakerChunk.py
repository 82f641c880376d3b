#!/usr/bin/python3
"""Writes a small seed corpus of the maker's chunk layouts into the folder given."""
import struct

import seedwriter


def chunk(tag, body, pad=b"\xff"):
    out = tag + struct.pack("<I", len(body)) + body
    return out + (pad if len(body) % 2 else b"")


def container(tag, form, *children, size=None):
    body = form + b"".join(children)
    return tag + struct.pack("<I", len(body) if size is None else size) + body


def qzmc():
    body = b" " * 16 + bytes(28) + bytes(128) + bytes(4) + bytes([0, 60]) + struct.pack("<HBBH", 0, 4, 2, 12000)
    return chunk(b"qzmc", body)


def qzfs():
    return chunk(b"qzfs", bytes([0, 0, 127, 0]) + bytes(412))


FMT = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 2, 44100, 176400, 4, 16) + struct.pack("<H", 0))


def seeds():
    samples = bytes(range(16))
    ostl = container(b"OSTL", b"osif", qzmc(), chunk(b"qxpd", b"\x03\x00"), bytes(40))
    yield "conformed", container(b"RIFF", b"WAVE", FMT, ostl, chunk(b"data", samples))
    yield "records", container(b"RIFF", b"WAVE", FMT, container(b"OSTL", b"osif", qzfs(), qzmc()),
                               chunk(b"data", samples))
    yield "osff", container(b"OSFF", b"WAVE", FMT, container(b"OSTL", b"osif", qzfs()), chunk(b"data", samples))
    yield "ostl", container(b"OSTL", b"osif", qzmc(), qzfs())
    yield "emptyostl", container(b"OSTL", b"osif")
    yield "shortrecord", container(b"OSTL", b"osif", chunk(b"qzmc", bytes(100)))
    yield "longrecord", container(b"OSTL", b"osif", chunk(b"qzfs", bytes(420)))
    yield "nested", container(b"RIFF", b"WAVE", container(b"OSTL", b"osif", container(b"OSTL", b"osif", qzmc())))


if __name__ == "__main__":
    seedwriter.write(seeds)
