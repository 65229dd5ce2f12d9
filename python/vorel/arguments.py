"""The checks of the Python interface's arguments: each names the argument, its unit and
what is wrong, before the engine runs, and the numbers the keyword input gets from them.
"""

from __future__ import annotations

import math
import numbers
from typing import TYPE_CHECKING, Union

from vorel import kinds

if TYPE_CHECKING:
    from collections.abc import Sequence

# The argument types of the public functions: one number or a list of them (a numpy
# array too), species names.
Values = Union[float, "Sequence[float]", None]
Names = Union[str, "Sequence[str]", None]

# The unit each argument is given in, named in the messages: a point argument's is that of
# the column that holds it.
UNITS = {**{name: kinds.unit(column) for f in kinds.FUNCTIONS.values() for name, column in f.points.items()},
         "t_estimate": "K", "ma": "kg/(s m^2)", "amount": "", "temperature": "K", "enthalpy": "kJ/mol"}
# An equilibrium of ideal gases means nothing far beyond this; a larger number is most
# likely a pressure in pascals.
MAX_PRESSURE_BAR = 1.0e4
PRESSURES = ("p", "pc")


def is_number(v):
    """A real number (numpy's scalars included), not a truth value."""
    return isinstance(v, numbers.Real) and not isinstance(v, bool)


def of_unit(name):
    """' of bar' for an argument with a unit, '' for one without."""
    unit = UNITS.get(name, "")
    return f" of {unit}" if unit else ""


def listed(value):
    """value as a list: a list, tuple, range or one-dimensional array, else one item."""
    if isinstance(value, (list, tuple, range)) or getattr(value, "ndim", 0):
        return list(value)
    return [value]


def values(name, value, positive=True, allow_none=False, limit=None, above=None, signed=False):
    """value (a number or a list of numbers) as a list of floats; ValueError naming name,
    its unit and the value. above: the values must be greater than this; signed: any
    finite number (an enthalpy)."""
    if value is None:
        if allow_none:
            return []
        raise ValueError(f"{name} is missing")
    if isinstance(value, (str, bytes)):
        raise ValueError(f"{name} must be a number or a list of numbers (got {value!r})")
    items = listed(value)
    if not items:
        raise ValueError(f"{name} is empty")
    out = []
    for v in items:
        if not is_number(v):
            raise ValueError(f"{name} must be a number or a list of numbers (got {v!r})")
        f = float(v)
        if not math.isfinite(f) or (not signed and ((positive and f <= 0) or (not positive and f < 0))):
            what = "a finite number" if signed else "a positive number" if positive else "zero or a positive number"
            raise ValueError(f"{name} must be {what}{of_unit(name)} (got {v!r})")
        if above is not None and f <= above:
            raise ValueError(f"{name}: ratios must be greater than {above:g} (got {v!r})")
        if name in PRESSURES and f > MAX_PRESSURE_BAR:
            raise ValueError(f"{name} is in bar: {f:g} bar is beyond the {MAX_PRESSURE_BAR:g} bar up to which an "
                             f"equilibrium of ideal gases means anything (a pressure in pascals? 1 bar = 1e5 Pa)")
        out.append(f)
    if limit and len(out) > limit:
        raise ValueError(f"{name} holds at most {limit} values")
    return out


def one(name, value, positive=True, signed=False):
    """One number (not a list)."""
    if not is_number(value):
        raise ValueError(f"{name} must be one number{of_unit(name)} (got {value!r})")
    return values(name, value, positive=positive, signed=signed)[0]


def point_values(name, value, n, positive=True, signed=False):
    """value (one number, or one per point of n) as a float array, and the messages of
    the points whose value values() would refuse (point index to message); None for a
    value not given."""
    import numpy as np

    if value is None:
        return None, {}
    if isinstance(value, (str, bytes)) or not (is_number(value) or getattr(value, "ndim", None) == 1
                                              or isinstance(value, (list, tuple))):
        raise ValueError(f"{name} must be a number or one number per point (got {value!r})")
    if not is_number(value) and len(value) != n:
        raise ValueError(f"{name}: {len(value)} values for {n} points")
    if is_number(value):
        items, array = None, np.full(n, float(value))
    elif isinstance(value, np.ndarray) and value.dtype.kind in "iuf":
        items, array = value, value.astype(float)
    else:
        items = list(value)
        array = np.array([float(v) if is_number(v) else math.nan for v in items], dtype=float)
    ok = np.isfinite(array)
    if not signed:
        ok &= array > 0 if positive else array >= 0
    if name in PRESSURES:
        ok &= array <= MAX_PRESSURE_BAR
    bad = {}
    for i in np.flatnonzero(~ok):
        try:
            values(name, value if items is None else items[i], positive=positive, signed=signed)
        except ValueError as exc:
            bad[int(i)] = str(exc)
    return array, bad


def choice(name, value, allowed):
    """A text among allowed, compared without regard to case."""
    if not isinstance(value, str) or value.lower() not in allowed:
        raise ValueError(f"{name} must be one of {', '.join(allowed)} (got {value!r})")
    return value.lower()


def flag(name, value):
    if not isinstance(value, (bool, int)) or isinstance(value, int) and value not in (0, 1):
        raise ValueError(f"{name} must be True or False (got {value!r})")
    return bool(value)


def number(x):
    """A number as the keyword input gets it: every digit of the double kept."""
    return repr(float(x))
