#!/usr/bin/env python3
"""The comparison: scipy's pdist (squared Euclidean) and fastcluster's linkage of the same table.

Loads OUT.npy written by make_table.py (binary, so reading costs next to nothing) and prints the
seconds that pdist and linkage took on their own, reading excluded.

usage: scipy_cluster.py TABLE.npy METHOD   (single complete average weighted centroid median ward)
"""
import sys
import time

import fastcluster
import numpy
from scipy.spatial.distance import pdist


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    x = numpy.load(sys.argv[1]).astype(numpy.float64)
    start = time.perf_counter()
    d = pdist(x, "sqeuclidean")
    middle = time.perf_counter()
    z = fastcluster.linkage(d, method=sys.argv[2], preserve_input=False)
    end = time.perf_counter()
    print(f"pdist {middle - start:.3f} s linkage {end - middle:.3f} s total {end - start:.3f} s merges {len(z)}")


if __name__ == "__main__":
    main()
