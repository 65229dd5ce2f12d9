"""Runs an input file through the engine and shows the report it wrote.

    python examples/first_run.py [CASE.inp]
"""

import os
import sys

import py_vorel

case = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "h2o2_tp.inp")
directory, name = os.path.split(os.path.abspath(case))

py_vorel.kio_comm.nlinesset = 0          # read the input file, not buffered lines
py_vorel.py_vorel(directory + "/", name, 1, 1)

report = os.path.join(directory, name.split(".")[0] + ".out")
with open(report) as f:
    print(f.read(), end="")
print(f"\nreport written to {report}")
