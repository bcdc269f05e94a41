#!/usr/bin/env python3
"""Independent reference for the decimal differential test.

Reads lines "OP A B" (OP one of + - * / cmp text) and prints one result per line,
computed with Python's integers and decimal module on values scaled by 10^32: sums and
products exact, then truncated to 32 fraction digits; a result of 10^32 or more is the
overflow value, printed as 0; the divisor is rounded half away from zero to 29 places.
"""
import sys
from decimal import Decimal, ROUND_DOWN, ROUND_HALF_UP, getcontext

getcontext().prec = 400
SCALE = 10 ** 32
LIMIT = 10 ** 64  # scaled value of 10^32


def scaled(text):
    """The text's value * 10^32, truncated toward zero, or None when out of range."""
    d = Decimal(text)
    q = (d * SCALE).to_integral_value(rounding=ROUND_DOWN)
    n = int(q)
    return None if abs(n) >= LIMIT else n


def show(n):
    if n is None or abs(n) >= LIMIT:
        return "0"
    sign = "-" if n < 0 else ""
    n = abs(n)
    whole, frac = divmod(n, SCALE)
    text = str(whole)
    frac_text = str(frac).rjust(32, "0").rstrip("0")
    if frac_text:
        text += "." + frac_text
    return "0" if n == 0 else sign + text


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def main():
    out = []
    for line in sys.stdin:
        op, a_text, b_text = line.split()
        if op == "text":
            n = scaled(a_text)
            out.append(show(n if n is not None else 0))
            continue
        a, b = scaled(a_text), scaled(b_text)
        if op == "+":
            out.append(show(a + b))
        elif op == "-":
            out.append(show(a - b))
        elif op == "*":
            out.append(show(trunc_div(a * b, SCALE)))
        elif op == "/":
            if a == b and a != 0:
                out.append("1")
            elif a == 0 or b == 0:
                out.append("0")
            else:
                rb = int((Decimal(b) / 1000).to_integral_value(rounding=ROUND_HALF_UP)) * 1000
                out.append("0" if rb == 0 else show(trunc_div(a * SCALE, rb)))
        elif op == "cmp":
            out.append(str((a > b) - (a < b)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
