"""Writes a harness's seeds into the folder named on the command line.

Each seed script's seeds() yields (name, bytes) pairs, or bare bytes that are
numbered seed000, seed001, ... in the order they come.
"""
import os
import sys


def write(seeds):
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for index, seed in enumerate(seeds()):
        name, data = seed if isinstance(seed, tuple) else ("seed%03d" % index, seed)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
