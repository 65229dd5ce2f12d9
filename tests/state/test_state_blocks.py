"""The state blocks as the module shows them: shapes, kinds, storage and initial values."""

import json

import numpy as np
import pytest

import py_vorel
from support import run_python

BLOCKS = ["kio_comm", "kio_inp", "comp", "indx", "inpt", "misci", "miscl", "miscr",
          "cdata", "prtout", "reactn", "therm", "rockt", "shocks", "trnp", "trpts"]


@pytest.mark.parametrize("block, member, dtype, shape", [
    ("kio_comm", "nline", "i4", ()),
    ("kio_inp", "inplines", "S132", (50,)),
    ("comp", "en", "f8", (600, 8)),
    ("comp", "enn", "f8", ()),
    ("indx", "npt", "i4", ()),
    ("indx", "ifz", "i4", (300,)),
    ("inpt", "b0p", "f8", (20, 2)),
    ("miscl", "debug", "i4", (8,)),
    ("miscr", "g", "f8", (50, 51)),
    ("cdata", "prod", "S15", (601,)),
    ("cdata", "omit", "S15", (601,)),
    ("cdata", "case_bn", "S15", ()),
    ("cdata", "ratom", "S2", (24, 12)),
    ("cdata", "pfile", "S200", ()),
    ("prtout", "pltout", "f8", (500, 20)),
    ("therm", "coef", "f8", (500, 9, 3)),
    ("therm", "temp", "f8", (2, 300)),
    ("rockt", "rkt", "i4", ()),
    ("trnp", "eta", "f8", (30, 30)),
])
def test_member_kind_and_shape(block, member, dtype, shape):
    arr = getattr(getattr(py_vorel, block), member)
    assert arr.dtype == np.dtype(dtype)
    assert arr.shape == shape
    if arr.ndim > 1:
        assert arr.flags.f_contiguous
    assert arr.flags.writeable


def test_members_lie_in_order_without_gaps():
    for name in BLOCKS:
        block = getattr(py_vorel, name)
        members = block.__dir__()          # storage order (dir() would sort)
        address = None
        for m in members:
            arr = getattr(block, m)
            start = arr.__array_interface__["data"][0]
            if address is not None:
                assert start == address, f"{name}.{m} does not follow its predecessor"
            address = start + arr.nbytes


def test_block_member_lists():
    assert py_vorel.kio_comm.__dir__() == ["makeio", "read_d", "nlinesset", "nline"]
    assert py_vorel.prtout.__dir__() == ["cpr", "dlvpt", "dlvtp", "gammas", "hsum", "ppp", "ssum",
                                    "totn", "ttt", "vlm", "wm", "pltout"]
    assert len(py_vorel.rockt.__dir__()) == 26 and py_vorel.rockt.__dir__()[-1] == "rkt"
    assert len(py_vorel.indx.__dir__()) == 23 and py_vorel.miscr.__dir__()[-1] == "x"


def test_same_array_object_and_writes_reach_the_engine(tmp_path):
    assert py_vorel.prtout.ttt is py_vorel.prtout.ttt
    view = py_vorel.kio_comm.nlinesset
    py_vorel.kio_comm.nlinesset = 0          # assigning copies into the storage
    assert view[()] == 0 and py_vorel.kio_comm.nlinesset is view
    py_vorel.setinpline(3, "x")              # the engine's write shows in the same view
    assert view[()] == 3


@pytest.mark.parametrize("member, value, expected", [
    ("ttt", 5, [5.0] * 8),
    ("ttt", [1, 2, 3, 4, 5, 6, 7, 8], list(range(1, 9))),
])
def test_assigning_a_real_member_converts(member, value, expected):
    setattr(py_vorel.prtout, member, value)
    assert list(getattr(py_vorel.prtout, member)) == expected


def test_assigning_converts_to_the_member_kind():
    py_vorel.indx.npt = 3.7
    assert py_vorel.indx.npt.dtype == np.int32 and py_vorel.indx.npt[()] == 3
    with pytest.raises(ValueError):
        py_vorel.prtout.ttt = [1.0, 2.0]      # no broadcasting of a wrong length
    with pytest.raises(AttributeError):
        py_vorel.prtout.nosuch = 1


def test_text_members_are_blank_padded_when_assigned():
    py_vorel.cdata.case_bn = "abc"
    assert py_vorel.cdata.case_bn.tobytes() == b"abc" + b" " * 12
    py_vorel.cdata.elmt = ["H", "O"] + [""] * 18
    assert py_vorel.cdata.elmt[:2].tobytes() == b"H O " and py_vorel.cdata.elmt[5:6].tobytes() == b"  "
    py_vorel.cdata.case_bn = "x" * 20       # cut to the member's length
    assert py_vorel.cdata.case_bn.tobytes() == b"x" * 15


def test_initial_values_in_a_fresh_process():
    code = r"""
import json, py_vorel as v
fmt = b"".join(x.tobytes() for x in v.cdata.fmt).decode()
print(json.dumps({
  "ttt": v.prtout.ttt.tolist(),
  "case": v.cdata.case_bn.tobytes().hex(),
  "prod0": v.cdata.prod[0:1].tobytes().hex(),
  "consts": [float(v.miscr.avgdr), float(v.miscr.boltz), float(v.miscr.pi), float(v.miscr.rr)],
  "fmt": fmt,
  "sym": [x.tobytes().decode() for x in v.cdata.symbol],
  "atmwt": v.inpt.atmwt.tolist(),
  "valnce": v.inpt.valnce.tolist(),
  "nline": int(v.kio_comm.nline), "siunit": int(v.miscl.siunit),
}))
"""
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    s = json.loads(r.stdout)
    assert s["ttt"] == [0.0] * 8
    assert s["case"] == "00" * 15 and s["prod0"] == "00" * 15
    assert s["consts"] == [6.0221367, 1.380658, 3.14159265, 8314.51]
    assert s["fmt"] == "(1X ,A15,   " + "F9. 0,  " * 12 + "F9. 0   )   "
    assert (s["sym"][0], s["sym"][1], s["sym"][8], s["sym"][17], s["sym"][99], s["sym"][100]) == \
        ("H ", "D ", "O ", "CL", "ES", "UA")
    assert s["atmwt"][1] == 2.014102 and s["atmwt"][100] == 17.03056 and s["atmwt"][92] == 238.02891
    assert s["valnce"][8] == -2 and s["valnce"][0] == 1 and s["valnce"][43] == 7 and s["valnce"][100] == 0
    assert s["nline"] == 0 and s["siunit"] == 0
