"""Vorel: a chemical-equilibrium engine.

The engine itself is the extension module ``py_vorel``; this package holds the
pure-Python tools around it.
"""

__version__ = "2.2.4"
