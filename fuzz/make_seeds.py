"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ from the
examples, the test fixtures and a piece of the bundled library text. Run once; the
corpora are then grown and minimised by the fuzzer (see README.md)."""

import hashlib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))

from support import thermo_lib_writer as w  # noqa: E402

CORPUS = ROOT / "fuzz" / "corpus"

CASE_REAC = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
CASE_PROB = "prob tp p,bar=10 t,k=3000 o/f=6"


def put(target, data):
    if isinstance(data, str):
        data = data.encode()
    d = CORPUS / target
    d.mkdir(parents=True, exist_ok=True)
    (d / ("seed-" + hashlib.sha1(data).hexdigest()[:16])).write_bytes(data)


def test_lines(word):
    """Literal input lines of that keyword quoted in the tests."""
    found = set()
    for path in (ROOT / "tests").rglob("*.py"):
        for m in re.finditer(r'"(%s[^"%%{}\\]*)"' % word, path.read_text()):
            if len(m.group(1)) <= 132:
                found.add(m.group(1))
    return sorted(found)


def keyword_input():
    for path in sorted((ROOT / "examples").glob("*.inp")):
        put("fuzz_keyword_input", path.read_text())
    for line in test_lines("prob"):
        put("fuzz_keyword_input", "\n".join([line, CASE_REAC, "end"]) + "\n")
    for line in test_lines("reac"):
        put("fuzz_keyword_input", "\n".join([CASE_PROB, line, "end"]) + "\n")
    for word in ("outp", "only", "omit", "inse"):
        for line in test_lines(word):
            put("fuzz_keyword_input", "\n".join([CASE_PROB, CASE_REAC, line, "end"]) + "\n")
    # Two cases in one input, the second reusing the first's reactants.
    put("fuzz_keyword_input", "\n".join([CASE_PROB, CASE_REAC, "end",
                                         "prob hp p,bar=1,10 o/f=4,8", "end"]) + "\n")
    # A ther dataset with a one-entry library among buffered lines.
    lib = (ROOT / "tests" / "species" / "data" / "utherm_library.inp").read_text().split("\n")
    put("fuzz_keyword_input", "\n".join(["ther"] + lib[:9] + ["END PRODUCTS", "END REACTANTS",
                                                             CASE_PROB, CASE_REAC, "end"]) + "\n")


def entries(lines):
    """The entries of a library text (name line up to the next name line), and its end lines."""
    out, cur = [], []
    for line in lines[1:]:
        if line.startswith("END"):
            break
        if line and not line[0].isspace() and not line[0].isdigit() and not line[0] == "-" and cur:
            out.append(cur)
            cur = []
        cur.append(line)
    if cur:
        out.append(cur)
    return out


def library_text():
    fixture = (ROOT / "tests" / "species" / "data" / "utherm_library.inp").read_text()
    put("fuzz_library_text", fixture)
    lines = fixture.split("\n")
    head = lines[0]
    products_end = lines.index("END PRODUCTS")
    for entry in entries(lines[:products_end + 1]):
        put("fuzz_library_text", "\n".join([head] + entry + ["END PRODUCTS", "END REACTANTS", ""]))
    for entry in entries([head] + lines[products_end + 1:]):
        put("fuzz_library_text", "\n".join([head, "END PRODUCTS"] + entry + ["END REACTANTS", ""]))
    bundled = ROOT / "python" / "vorel" / "data" / "thermo.inp"
    if bundled.exists():
        blines = bundled.read_text().split("\n")
        es = entries(blines[:blines.index("END PRODUCTS") + 1])
        for k in range(0, min(len(es), 400), 40):
            body = [x for e in es[k:k + 3] for x in e]
            put("fuzz_library_text", "\n".join([blines[0]] + body + ["END PRODUCTS", "END REACTANTS", ""]))
        rstart = blines.index("END PRODUCTS") + 1
        res = entries([blines[0]] + blines[rstart:])
        body = [x for e in res[:3] for x in e]
        put("fuzz_library_text", "\n".join([blines[0], "END PRODUCTS"] + body + ["END REACTANTS", ""]))
    # The library followed by a case that uses it.
    put("fuzz_library_text", fixture + "\n".join([CASE_PROB, CASE_REAC, "end", ""]))


def thermo_lib():
    gases, condensed, reactants = w.standard_gases(), w.standard_condensed(), w.standard_reactants()
    put("fuzz_thermo_lib", w.library_bytes(gases, condensed, reactants))
    put("fuzz_thermo_lib", w.library_bytes(gases))
    put("fuzz_thermo_lib", w.library_bytes(gases[:6], condensed[:3]))
    put("fuzz_thermo_lib", w.library_bytes(gases[:6], (), reactants))
    for data, _ in w.broken_libraries().values():
        put("fuzz_thermo_lib", data)


if __name__ == "__main__":
    keyword_input()
    library_text()
    thermo_lib()
