"""The bundled transport library: rebuilt from Cantera's parameters to the same fits, every
species of the four files written or left out with a reason, and the comment fields of
both bundled libraries free of literature notes."""

import math
import os
import re
import sys

import numpy as np
import pytest

ROOT = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
DATA = os.path.join(ROOT, "python", "vorel", "data")
TOOLS = os.path.join(ROOT, "tools")


def tool():
    sys.path.insert(0, TOOLS)
    try:
        import build_trans_inp
    finally:
        sys.path.remove(TOOLS)
    return build_trans_inp


def entries(path):
    """(first, second) -> {(kind, range): (tlow, thigh, a, b, c, d)} of a transport text."""
    lines = open(path, encoding="ascii").read().split("\n")
    out, k = {}, 0
    while lines[k][:16].strip() not in ("end", "LAST"):
        head = lines[k]
        n = int(head[35]) + int(head[37])
        fits, counts = {}, {"V": 0, "C": 0}
        for line in lines[k + 1:k + 1 + n]:
            kind = "C" if line[1] == "C" else "V"
            counts[kind] += 1
            fits[(kind, counts[kind])] = (float(line[2:11]), float(line[11:20])) + tuple(
                float(line[20 + 15 * i:35 + 15 * i]) for i in range(4))
        out[(head[:16].strip(), head[16:32].strip())] = fits
        k += 1 + n
    return out


def value(fit, t):
    a, b, c, d = fit[2:]
    return math.exp(a * math.log(t) + b / t + c / t ** 2 + d)


def test_rebuild_gives_the_same_fits(tmp_path):
    pytest.importorskip("cantera")
    tool().main(["--out", str(tmp_path), "--quiet"])
    bundled, rebuilt = entries(os.path.join(DATA, "trans.inp")), entries(tmp_path / "trans.inp")
    assert list(rebuilt) == list(bundled)
    for key, fits in bundled.items():
        assert rebuilt[key].keys() == fits.keys(), key
        for r, fit in fits.items():
            again = rebuilt[key][r]
            assert again[:2] == fit[:2]
            for t in (fit[0], math.sqrt(fit[0] * fit[1]), fit[1]):
                assert value(again, t) == pytest.approx(value(fit, t), rel=1e-4), (key, r, t)


def test_every_species_of_the_files_is_written_or_left_out_with_a_reason():
    ct = pytest.importorskip("cantera")
    report = open(os.path.join(DATA, "trans_build_report.txt"), encoding="ascii").read()
    written = {name for name, second in entries(os.path.join(DATA, "trans.inp")) if not second}
    b = tool()
    for f in b.SOURCES:
        for sp in ct.Species.list_from_file(f):
            if f == b.ION_FILE and sp.charge == 0:
                continue
            name = b.ENGINE_NAMES.get(sp.name, sp.name)
            assert name in written or re.search(rf"^  {re.escape(name)} +from \S+: \S", report, re.M), name
    for name in written:
        assert re.search(rf"^  {re.escape(name)} +from (air|h2o2|gri30|gri30_ion)\.yaml: worst \d", report, re.M)


# NH2's conductivity: the model's own values jump by 1 % at 1000 K between Cantera's
# fits of them over 200-1000 K and over 1000-6000 K, and three ranges of four numbers
# come within 0.73 % of both sides.
ABOVE_GOAL = {("NH2", "C"): 7.5e-3}


def fit_at(fits, kind, t):
    """A property's value at t as the engine takes it: the first range whose upper
    temperature is not below t, else the last."""
    ranges = [fits[(kind, r)] for r in (1, 2, 3) if (kind, r) in fits]
    return value(next((f for f in ranges if t <= f[1]), ranges[-1]), t)


def test_every_pure_species_fit_within_half_a_percent_of_the_model():
    """The bundled fits, 200 K to the top of their ranges, against Cantera's values with
    every parameter of the species files and the species library's heat capacities, at
    temperatures between those the fits were made on."""
    pytest.importorskip("cantera")
    b = tool()
    gases = b.thermo_gases()
    taken = b.transport_parameters()
    fitted = entries(os.path.join(DATA, "trans.inp"))
    checked = 0
    for (name, second), fits in fitted.items():
        if second:
            continue
        sp, source = taken[name]
        top = max(f[1] for f in fits.values())
        ts = np.geomspace(200.0, top, 47)[1:-1] * (1.0 + 1e-3 * np.sin(np.arange(45)))
        model = b.model_values((name, sp, gases[name]), ts)
        for column, kind in enumerate("VC"):
            got = np.array([fit_at(fits, kind, t) for t in ts])
            worst = np.max(np.abs(got / model[:, column] - 1.0))
            assert worst < ABOVE_GOAL.get((name, kind), 5e-3), (name, kind, worst)
        checked += 1
    assert checked > 50


def test_pairs_of_the_main_combustion_species():
    pairs = {k for k in entries(os.path.join(DATA, "trans.inp")) if k[1]}
    main = ["H2", "O2", "H2O", "OH", "H", "O", "N2", "NO", "CO", "CO2", "CH4", "Ar"]
    for i, a in enumerate(main):
        for b in main[i + 1:]:
            assert (a, b) in pairs or (b, a) in pairs, (a, b)


def test_comment_fields_keep_description_and_codes_only():
    # Every product entry of the species library: the description, then the database's
    # reference code and date code in brackets, and nothing after them.
    lines = open(os.path.join(DATA, "thermo.inp"), encoding="ascii").read().split("\n")
    i, checked = 1, 0
    while not lines[i].startswith("END"):
        nranges = int(lines[i + 1][0:2])
        assert re.fullmatch(r"\S+ +.*\[\S+ \S+\]", lines[i]), lines[i]
        assert "BURCAT" not in lines[i].upper()
        checked += 1
        i += 2 + 3 * nranges
    assert checked > 900
    # The transport text has names and numbers only.
    for line in open(os.path.join(DATA, "trans.inp"), encoding="ascii"):
        assert re.fullmatch(r"(\S+ *\S* +V\dC\d| [VC][ 0-9.E+-]+|end)\n", line), line


def test_vorel_run_compiles_the_transport_library_beside_the_species_library(tmp_path):
    import shutil
    import subprocess

    from vorel import _runner

    case = tmp_path / "h2o2_transport.inp"
    shutil.copy(os.path.join(ROOT, "examples", "h2o2_transport.inp"), case)

    def vorel(*args):
        return subprocess.run([sys.executable, "-m", "vorel", *args], capture_output=True, text=True, timeout=300)
    first = vorel("run", str(case))
    assert first.returncode == 0, first.stderr
    lib = tmp_path / "trans.lib"
    count = sum(1 for line in open(_runner.TRANSPORT_TEXT) if line[34:35] == "V")
    assert _runner.transport_entries(str(lib)) == count
    report = (tmp_path / "h2o2_transport.out").read_text()
    assert " TRANSPORT PROPERTIES (GASES ONLY)" in report and "ERROR" not in report

    # A transport library older than the bundled text is compiled again, and so is the
    # species library with it (one run compiles both).
    old = os.path.getmtime(_runner.TRANSPORT_TEXT) - 10
    os.utime(lib, (old, old))
    again = vorel("run", str(case))
    assert again.returncode == 0 and again.stdout.startswith("species library compiled: ")
    assert os.path.getmtime(lib) > old + 5
