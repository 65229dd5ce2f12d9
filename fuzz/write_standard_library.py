"""Writes the standard species library of the tests (tests/support/thermo_lib_writer.py)
to the path given, for the fuzz targets to put beside their inputs."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))

from support import thermo_lib_writer  # noqa: E402

thermo_lib_writer.write_standard(sys.argv[1])
