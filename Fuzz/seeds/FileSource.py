#!/usr/bin/python3
"""Writes a seed corpus of whole WAV and AIFF files into the folder given: the
WAV and AIFF layouts of the chunk seeds, and files of every sample format the
file factories read."""
import importlib.util
import os
import struct

import seedwriter

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, name + ".py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def chunk(tag, body, big=False, pad=b"\xff"):
    out = tag + struct.pack(">I" if big else "<I", len(body)) + body
    return out + (pad if len(body) % 2 else b"")


def wav(tag, channels, bits, data):
    align = channels * bits // 8
    fmt = chunk(b"fmt ", struct.pack("<HHIIHHH", tag, channels, 8000, 8000 * align, align, bits, 0))
    body = b"WAVE" + fmt + chunk(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def aiff(channels, bits, data):
    rate = b"\x40\x0b\xfa" + bytes(7)  # 8000 Hz
    comm = chunk(b"COMM", struct.pack(">hIh", channels, len(data) // max(1, channels * bits // 8), bits) + rate, True)
    body = b"AIFF" + comm + chunk(b"SSND", struct.pack(">II", 0, 0) + data, True)
    return b"FORM" + struct.pack(">I", len(body)) + body


def seeds():
    for prefix, module in (("wav-", load("WavRead")), ("aiff-", load("AiffRead"))):
        for name, data in module.seeds():
            yield prefix + name, data
    samples = bytes(range(48))
    for bits in (8, 16, 24, 32):
        yield "pcm%d" % bits, wav(1, 2, bits, samples)
        yield "aiff%d" % bits, aiff(1, bits, samples)
    yield "float32", wav(3, 1, 32, samples)
    yield "float64", wav(3, 2, 64, samples)
    yield "odd", wav(1, 1, 16, samples[:7])
    yield "cut", wav(1, 2, 16, samples)[:-5]


if __name__ == "__main__":
    seedwriter.write(seeds)
