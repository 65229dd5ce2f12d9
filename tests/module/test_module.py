"""The module boundary: attributes, docstrings, argument conversion and its messages."""

import numpy as np
import pytest

import py_vorel
from support import run_python, store_lines

ROUTINES = ["setinpline", "py_vorel", "cphs", "allcon", "deton", "efmt", "eqlbrm", "frozen", "gauss", "hcalc", "infree",
            "input", "matrix", "newof", "out1", "out2", "out3", "out4", "react", "rktout", "rocket", "search", "readtr",
            "seten", "shck", "thermp", "tranin", "tranp", "utherm", "utran", "varfmt"]
BLOCKS = ["kio_comm", "kio_inp", "comp", "indx", "inpt", "misci", "miscl", "miscr",
          "cdata", "prtout", "reactn", "therm", "rockt", "shocks", "trnp", "trpts"]


def test_attributes_in_creation_order():
    names = list(vars(py_vorel))
    ours = ["__version__", "__numpy_build_version__", "_py_vorel_error"] + ROUTINES + BLOCKS
    positions = [names.index(n) for n in ours]
    assert positions == sorted(positions)
    callables = [n for n in names if callable(getattr(py_vorel, n)) and not n.startswith("_")]
    assert callables == ROUTINES


def test_versions_error_and_doc():
    # one release, written in pyproject.toml: the package's, the module's and the banner's
    from importlib import metadata

    import vorel

    assert py_vorel.__version__ == metadata.version("vorel") == vorel.__version__
    assert py_vorel.__numpy_build_version__.startswith("2.")
    err = py_vorel._py_vorel_error
    assert issubclass(err, Exception) and err.__module__ == "py_vorel" and err.__name__ == "error"
    doc = py_vorel.__doc__
    assert "py_vorel(prefix,myfile,make_out_files,read_data)" in doc
    assert "en(600,8)" in doc and "prod(0:600)" in doc and "trpts:" in doc


def test_routine_docstrings():
    lines = py_vorel.setinpline.__doc__.split("\n")
    assert lines[:3] == ["setinpline(ninp,line)", "", "Wrapper for ``setinpline``."]
    assert "Parameters" in lines and "ninp : input int" in lines
    assert "dpin : input rank-1 array('d') with bounds (600)" in py_vorel.infree.__doc__
    assert py_vorel.varfmt.__doc__.split("\n")[:3] == ["varfmt(vx)", "", "Wrapper for ``varfmt``."]
    assert "vx : input rank-1 array('d') with bounds (8)" in py_vorel.varfmt.__doc__
    assert py_vorel.search.__doc__.startswith("search()\n\nWrapper for ``search``.")
    with pytest.raises(TypeError, match=r"py_vorel\.search\(\)"):
        py_vorel.search(1)


def stored_line(i):
    return py_vorel.kio_inp.inplines[i - 1].tobytes()


@pytest.mark.parametrize("ninp", [2, 2.0, 2.9, True + 1, "2", complex(2, 0), [2, 7], (2.0,), np.int64(2)])
def test_int_conversion_accepts(ninp):
    store_lines([])
    py_vorel.setinpline(ninp, "abc")
    assert stored_line(2) == b"abc".ljust(132)


@pytest.mark.parametrize("ninp, error, message", [
    ("abc", ValueError, "py_vorel.setinpline() 1st argument (ninp) can't be converted to int"),
    (None, TypeError, "py_vorel.setinpline() 1st argument (ninp) can't be converted to int"),
    (object(), TypeError, "py_vorel.setinpline() 1st argument (ninp) can't be converted to int"),
    ([], IndexError, "py_vorel.setinpline() 1st argument (ninp) can't be converted to int"),
    (2 ** 31, OverflowError, "Python int too large to convert to C int"),
    (-2 ** 31 - 1, OverflowError, "Python int too large to convert to C int"),
])
def test_int_conversion_failures(ninp, error, message):
    store_lines(["keep"])
    with pytest.raises(error) as e:
        py_vorel.setinpline(ninp, "changed")
    assert str(e.value) == message
    assert stored_line(1) == b"keep".ljust(132) and py_vorel.kio_comm.nlinesset[()] == 1


@pytest.mark.parametrize("line, stored", [
    ("", b" " * 132),
    (None, b" " * 132),
    (b"bytes\x00 after nul", b"bytes".ljust(132)),
    ("trailing\x00\x00", b"trailing".ljust(132)),
    (12.5, b"12.5".ljust(132)),
    ("x" * 140, b"x" * 132),
    (np.frombuffer(b"from array", dtype="S1"), b"from array".ljust(132)),
    (bytearray(b"mutable"), b"mutable".ljust(132)),
])
def test_text_conversion(line, stored):
    py_vorel.setinpline(1, line)
    assert stored_line(1) == stored


def test_text_conversion_failures():
    # an encoding error cannot carry the routine's message: py_vorel.error does, caused by it
    with pytest.raises(py_vorel._py_vorel_error) as e:
        py_vorel.setinpline(1, "caf\u00e9")
    assert str(e.value) == "string_from_pyobj failed in converting 2nd argument`line' of py_vorel.setinpline to C string"
    assert isinstance(e.value.__cause__, UnicodeEncodeError)
    with pytest.raises(ValueError, match=r"^array object is non-contiguous\.$"):
        py_vorel.setinpline(1, np.frombuffer(b"abcdef", dtype="S1")[::2])
    with pytest.raises(py_vorel._py_vorel_error, match="converting 1st argument`prefix' of py_vorel.py_vorel"):
        py_vorel.py_vorel("\u00e9", "x.inp", 1, 1)
    with pytest.raises(py_vorel._py_vorel_error, match="converting 2nd argument`myfile' of py_vorel.py_vorel"):
        py_vorel.py_vorel("", "\u00e9", 1, 1)


@pytest.mark.parametrize("args, error, message", [
    (("", "x.inp", "a", 1), ValueError, "py_vorel.py_vorel() 3rd argument (make_out_files) can't be converted to int"),
    (("", "x.inp", 1, None), TypeError, "py_vorel.py_vorel() 4th argument (read_data) can't be converted to int"),
])
def test_driver_argument_failures(args, error, message):
    with pytest.raises(error) as e:
        py_vorel.py_vorel(*args)
    assert str(e.value) == message


def test_ninp_outside_the_buffer_is_refused():
    store_lines(["first"])
    for ninp in (0, 51, -3):
        with pytest.raises(py_vorel._py_vorel_error, match=r"must lie in 1\.\.50"):
            py_vorel.setinpline(ninp, "x")
    assert py_vorel.kio_comm.nlinesset[()] == 1 and stored_line(1) == b"first".ljust(132)


def test_setinpline_raises_nlinesset_only_upwards():
    store_lines([])
    py_vorel.setinpline(5, "five")
    py_vorel.setinpline(2, "two")
    assert py_vorel.kio_comm.nlinesset[()] == 5


def test_wrong_arguments_raise_type_error_naming_the_routine():
    with pytest.raises(TypeError, match=r"py_vorel\.setinpline\(\)"):
        py_vorel.setinpline(1)
    with pytest.raises(TypeError, match=r"py_vorel\.py_vorel\(\)"):
        py_vorel.py_vorel("", "x", 1, 1, 5)
    with pytest.raises(TypeError, match=r"py_vorel\.infree\(\)"):
        py_vorel.infree(readok=1, cin=[], ncin=1, lcin=[], dpin=[], extra=1)
    py_vorel.setinpline(line="by keyword", ninp=1)
    assert stored_line(1) == b"by keyword".ljust(132)


@pytest.mark.parametrize("position, message", [
    (1, "py_vorel.py_vorel.infree: failed to create array from the 2nd argument `cin`"),
    (3, "py_vorel.py_vorel.infree: failed to create array from the 4th argument `lcin`"),
    (4, "py_vorel.py_vorel.infree: failed to create array from the 5th argument `dpin`"),
])
def test_array_conversion_failures(position, message, dataset):
    cin, lcin, dpin = dataset
    args = [True, cin, 1, lcin, dpin]
    args[position] = np.zeros(599)
    store_lines(["prob tp"])
    py_vorel.kio_comm.nline[()] = 0
    with pytest.raises(ValueError) as e:
        py_vorel.infree(*args)
    assert str(e.value) == message
    assert py_vorel.kio_comm.nline[()] == 0        # the engine did not run
    with pytest.raises(ValueError, match="3rd argument \\(ncin\\) can't be converted to int"):
        py_vorel.infree(True, cin, "x", lcin, dpin)


@pytest.mark.parametrize("call, message", [
    (lambda: py_vorel.efmt(b"\xff\xfe".decode("latin-1"), "x", np.zeros(50)),
     "string_from_pyobj failed in converting 1st argument`fone' of py_vorel.efmt to C string"),
    (lambda: py_vorel.efmt("9X, ", "\u00e9", np.zeros(50)),
     "string_from_pyobj failed in converting 2nd argument`aa' of py_vorel.efmt to C string"),
    (lambda: py_vorel.efmt("9X, ", "x", np.zeros(49)), "py_vorel.py_vorel.efmt: failed to create array from the 3rd argument `vx`"),
    (lambda: py_vorel.varfmt([1.0, 2.0]), "py_vorel.py_vorel.varfmt: failed to create array from the 1st argument `vx`"),
    (lambda: py_vorel.input(1, 1, ["a"] * 21), "py_vorel.py_vorel.input: failed to create array from the 3rd argument `ensert`"),
])
def test_conversion_messages_of_the_other_routines(call, message):
    with pytest.raises(Exception) as e:
        call()
    assert str(e.value) == message


# Every argument that can fail to convert, with the message callers match on, exactly as
# the module has always written it (the doubled "py_vorel.py_vorel." and the missing blank
# before "`line'" included).
CONVERSION_FAILURES = [
    ("setinpline", "ninp", "py_vorel.setinpline() 1st argument (ninp) can't be converted to int"),
    ("setinpline", "line", "string_from_pyobj failed in converting 2nd argument`line' of py_vorel.setinpline to C string"),
    ("py_vorel", "prefix", "string_from_pyobj failed in converting 1st argument`prefix' of py_vorel.py_vorel to C string"),
    ("py_vorel", "myfile", "string_from_pyobj failed in converting 2nd argument`myfile' of py_vorel.py_vorel to C string"),
    ("py_vorel", "make_out_files", "py_vorel.py_vorel() 3rd argument (make_out_files) can't be converted to int"),
    ("py_vorel", "read_data", "py_vorel.py_vorel() 4th argument (read_data) can't be converted to int"),
    ("efmt", "fone", "string_from_pyobj failed in converting 1st argument`fone' of py_vorel.efmt to C string"),
    ("efmt", "aa", "string_from_pyobj failed in converting 2nd argument`aa' of py_vorel.efmt to C string"),
    ("efmt", "vx", "py_vorel.py_vorel.efmt: failed to create array from the 3rd argument `vx`"),
    ("infree", "cin", "py_vorel.py_vorel.infree: failed to create array from the 2nd argument `cin`"),
    ("infree", "ncin", "py_vorel.infree() 3rd argument (ncin) can't be converted to int"),
    ("infree", "lcin", "py_vorel.py_vorel.infree: failed to create array from the 4th argument `lcin`"),
    ("infree", "dpin", "py_vorel.py_vorel.infree: failed to create array from the 5th argument `dpin`"),
    ("input", "ensert", "py_vorel.py_vorel.input: failed to create array from the 3rd argument `ensert`"),
    ("varfmt", "vx", "py_vorel.py_vorel.varfmt: failed to create array from the 1st argument `vx`"),
]
FLAGS = [("infree", "readok"), ("input", "readok"), ("input", "caseok"), ("utherm", "readok"),
         ("utran", "readok")]


def parameters(routine):
    """The arguments of a routine as its docstring lists them: name and kind, in order."""
    doc = getattr(py_vorel, routine).__doc__
    if "Parameters" not in doc:
        return []
    rows = doc.split("----------\n", 1)[1].strip().split("\n")
    return [tuple(row.split(" : input ")) for row in rows]


def good_arguments(routine, dataset):
    cin, lcin, dpin = dataset
    return {"setinpline": [1, "x"], "py_vorel": ["", "x.inp", 0, 0], "efmt": ["9X, ", "x", np.zeros(50)],
            "infree": [True, cin, 1, lcin, dpin], "input": [True, True, np.full(20, b" ", dtype="S15")],
            "utherm": [True], "utran": [True], "varfmt": [np.zeros(8)]}[routine]


def test_every_argument_has_its_conversion_row():
    listed = {(r, name) for r in ROUTINES for name, _ in parameters(r)}
    assert listed == {(r, name) for r, name, _ in CONVERSION_FAILURES} | set(FLAGS)


@pytest.mark.parametrize("routine, name, message", CONVERSION_FAILURES)
def test_every_conversion_failure_names_its_routine_and_argument(routine, name, message, dataset):
    names, kinds = zip(*parameters(routine))
    position = names.index(name)
    kind = kinds[position]
    args = good_arguments(routine, dataset)
    if kind == "int":
        args[position], error, cause = "abc", ValueError, ValueError
    elif kind.startswith("string"):
        args[position], error, cause = "caf\u00e9", py_vorel._py_vorel_error, UnicodeEncodeError
    else:
        good = np.asarray(args[position])
        args[position], error, cause = good[:-1], ValueError, ValueError
    store_lines(["keep"])
    with pytest.raises(error) as e:
        getattr(py_vorel, routine)(*args)
    assert str(e.value) == message
    assert isinstance(e.value.__cause__, cause) and str(e.value.__cause__) != message
    assert stored_line(1) == b"keep".ljust(132) and py_vorel.kio_comm.nlinesset[()] == 1


class NoTruthValue:
    def __bool__(self):
        raise RuntimeError("no truth value here")


@pytest.mark.parametrize("routine, name", FLAGS)
def test_a_flag_without_a_truth_value_raises_its_own_error(routine, name, dataset):
    names = [n for n, _ in parameters(routine)]
    args = good_arguments(routine, dataset)
    args[names.index(name)] = NoTruthValue()
    with pytest.raises(RuntimeError, match="^no truth value here$"):
        getattr(py_vorel, routine)(*args)


def test_a_flag_takes_the_truth_value():
    py_vorel.utherm(readok=[])            # a false flag; outside a run nothing happens
    py_vorel.utherm(readok=np.array([1, 2]).size)


def test_import_fails_cleanly_without_numpy(tmp_path):
    fake = tmp_path / "numpy"
    fake.mkdir()
    (fake / "__init__.py").write_text("raise ImportError('no numpy here')\n")
    r = run_python(f"import sys; sys.path.insert(0, {str(tmp_path)!r})\n"
                   "try:\n    import py_vorel\nexcept ImportError as e:\n    print('IMPORT', e)\n")
    assert r.returncode == 0, r.stderr
    assert "IMPORT numpy._core.multiarray failed to import" in r.stdout
    assert "no numpy here" in r.stderr
