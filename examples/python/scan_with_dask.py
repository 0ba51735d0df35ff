#!/usr/bin/env python3
"""A Monte-Carlo over the uncertainties of CO's spectroscopic constants, mapped with dask.

Each sample draws we, wexe and re of the ground state of 12C16O from their values and standard
uncertainties, builds the Morse curve of those constants and computes its levels v = 0..10
with rovib; the scan reports how far the uncertainties carry into G(v) and Bv.

    PYTHONPATH=build/python python3 examples/python/scan_with_dask.py [--samples N]

runs on a LocalCluster of this machine's processes. With --scheduler tcp://HOST:8786 the same
script sends the samples to a running dask scheduler instead, whose workers (each started with
`dask worker tcp://HOST:8786` on a machine where `import rovib` works) compute them.

Each task passes cancel=rovib.dask.cancel_flag(), so a task whose future is cancelled (or
dropped: Ctrl-C in this script closes the client and releases them all) stops within about 50 ms
and frees its worker for the next scan.
"""
import argparse

import numpy as np
import rovib
import rovib.dask
from dask.distributed import Client, LocalCluster

REDUCED_MASS = 6.856208638  # u, 12C16O
# Value and standard uncertainty of each constant: cm-1, cm-1, angstrom.
CONSTANTS = {"we": (2169.81358, 0.0013), "wexe": (13.28831, 0.0009), "re": (1.128323, 2e-6)}


def sample_levels(seed):
    """G(v) and B(v) of v = 0..10 for one draw of the constants."""
    rng = np.random.default_rng(seed)
    drawn = {name: rng.normal(value, sigma) for name, (value, sigma) in CONSTANTS.items()}
    curve = rovib.Morse.from_constants(drawn["we"], drawn["wexe"], drawn["re"], REDUCED_MASS)
    table = rovib.levels(curve, REDUCED_MASS, v=range(11), jobs=1,
                         cancel=rovib.dask.cancel_flag())
    return table["E"] - table["E"][0], table["Bv"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--samples", type=int, default=64)
    parser.add_argument("--scheduler", help="address of a running dask scheduler")
    parser.add_argument("--workers", type=int, default=2, help="local worker processes")
    args = parser.parse_args()

    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1,
                               dashboard_address=None)
        client = Client(cluster)
    with client:
        futures = client.map(sample_levels, range(args.samples))
        results = client.gather(futures)

    G = np.array([g for g, _ in results])
    B = np.array([b for _, b in results])
    print(f"{args.samples} samples of CO X's constants")
    print(" v     G(v) - G(0) (cm-1)       B(v) (cm-1)")
    for v in range(G.shape[1]):
        print(f"{v:2d}  {G[:, v].mean():12.4f} +- {G[:, v].std(ddof=1):7.4f}"
              f"   {B[:, v].mean():.8f} +- {B[:, v].std(ddof=1):.1e}")


if __name__ == "__main__":
    main()
