#!/usr/bin/python3
"""Expected results of the sample-value conversion rule for every ordered pair
of the seven integer and floating-point formats, computed independently with
numpy (arithmetic in the stated precision) and exact rational rounding.

Output, one line per case:  <code A> <code B> <input> <expected>
Integers are written in decimal, floating-point values as hexadecimal floats
(float.hex), "nan" for a NaN.
"""

from fractions import Fraction
import math
import sys

import numpy as np

INTEGER = {
    # code: (numpy type, max, mid)
    0x10008: (np.int8, 127, 0),
    -2147418104: (np.uint8, 255, 128),
    0x10010: (np.int16, 32767, 0),
    0x10018: (np.int32, 8388607, 0),
    0x10020: (np.int32, 2147483647, 0),
}
FLOAT = {
    0x20020: np.float32,
    0x20040: np.float64,
}
MIN = {0x10008: -128, -2147418104: 0, 0x10010: -32768, 0x10018: -8388608, 0x10020: -2147483648}


def integer_inputs(code):
    _, top, mid = INTEGER[code]
    low = MIN[code]
    values = {low, low + 1, low + 2, mid - 1, mid, mid + 1, top - 1, top,
              (low + mid) // 2, (mid + top) // 2, mid + (top - mid) // 3, mid - (top - mid) // 3,
              mid + 1 + (top - mid) // 256, mid - 129, mid + 129, mid + 130, mid - 130}
    return sorted(v for v in values if low <= v <= top)


def float_inputs(code):
    values = [-1e39, -1.5, -1.0, -0.999, -0.75, -0.5, -1.0 / 3.0, -0.5 / 32767, -0.5 / 127, -0.49 / 32767,
              -1e-300, 0.0, 1e-300, 0.49 / 32767, 0.5 / 32767, 0.5 / 127, 0.25, 1.0 / 3.0, 0.5,
              0.5000152587890625, 0.999, 1.0, 1.5, 1e39, math.inf, -math.inf, math.nan,
              0.5 / 8388607, -0.5 / 8388607, 0.5 / 2147483647, -0.5 / 2147483647, 1.0 - 2.0 ** -30]
    out = []
    for v in values:
        if code == 0x20020:
            with np.errstate(over='ignore'):
                v = float(np.float32(v))
        out.append(v)
    return out


def round_half_away(x):
    """Exact rounding of a double, half away from zero."""
    f = Fraction(x)
    if f >= 0:
        return math.floor(f + Fraction(1, 2))
    return math.ceil(f - Fraction(1, 2))


def to_float(code_a, x, code_b):
    ftype = FLOAT[code_b]
    _, top, mid = INTEGER[code_a]
    span = ftype(top - mid)
    return float((ftype(x) - ftype(mid)) / span)


def to_integer(y, code_b):
    _, top, mid = INTEGER[code_b]
    low = 2 * mid - top
    if math.isnan(y):
        return top
    scaled = float(np.float64(y) * np.float64(top - mid) + np.float64(mid))
    if math.isinf(scaled):
        return top if scaled > 0 else low
    r = round_half_away(scaled)
    return max(low, min(top, r))


def convert(code_a, x, code_b):
    if code_a in INTEGER and code_b in FLOAT:
        return to_float(code_a, x, code_b)
    if code_a in FLOAT and code_b in INTEGER:
        return to_integer(x, code_b)
    if code_a in INTEGER and code_b in INTEGER:
        return to_integer(to_float(code_a, x, 0x20040), code_b)
    # float to float
    if code_a == 0x20040 and code_b == 0x20020:
        limit = float(np.finfo(np.float32).max)
        if math.isnan(x) or x > limit:
            return limit
        if x < -limit:
            return -limit
        return float(np.float32(x))
    return float(x)


def text(code, v):
    if code in INTEGER:
        return str(int(v))
    if math.isnan(v):
        return "nan"
    return float(v).hex()


def main():
    codes = list(INTEGER) + list(FLOAT)
    lines = []
    for a in codes:
        inputs = integer_inputs(a) if a in INTEGER else float_inputs(a)
        for b in codes:
            for x in inputs:
                lines.append("%d %d %s %s" % (a, b, text(a, x), text(b, convert(a, x, b))))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
