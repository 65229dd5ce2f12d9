"""Sweeps."""


def sweep(func, grid):
    raise NotImplementedError
