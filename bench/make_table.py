#!/usr/bin/env python3
"""Writes a generated table of N objects by M descriptors for the scaling runs.

The objects lie around ten centres with normal noise, as measured data tends to, and the values
are written with four decimals. Two files: OUT.tab in the program's table format (tab
separated, a tab after every label and value, CR LF line ends) and OUT.npy with the same values
as 32-bit floats, for comparisons that should not pay for reading text.

usage: make_table.py N M OUT [SEED]
"""
import random
import struct
import sys


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    n, m, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 4242)
    centres = [[rng.uniform(0.0, 10.0) for _ in range(m)] for _ in range(10)]
    rows = []
    for _ in range(n):
        c = centres[rng.randrange(10)]
        rows.append([round(c[j] + rng.gauss(0.0, 1.0), 4) for j in range(m)])
    with open(out + ".tab", "w", newline="") as f:
        f.write(f"{n}\t{m}\r\n\r\n\t")
        f.write("".join(f"D{j + 1}\t" for j in range(m)) + "\r\n")
        for i, r in enumerate(rows):
            f.write(f"O{i + 1}\t" + "".join(f"{v:.4f}\t" for v in r) + "\r\n")
    # A minimal .npy (version 1.0) so that this script needs nothing beyond the standard library.
    header = "{'descr': '<f4', 'fortran_order': False, 'shape': (%d, %d), }" % (n, m)
    header += " " * (63 - (len(header) + 10) % 64) + "\n"
    with open(out + ".npy", "wb") as f:
        f.write(b"\x93NUMPY\x01\x00" + struct.pack("<H", len(header)) + header.encode("latin1"))
        for r in rows:
            f.write(struct.pack("<%df" % m, *r))


if __name__ == "__main__":
    main()
