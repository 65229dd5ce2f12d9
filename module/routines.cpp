// One wrapper per engine routine: convert the arguments (raising before the engine runs),
// call the routine, raise whatever Python error it left pending.
#include "routines.h"

#include <string>

#include "argument_message.h"
#include "conversions.h"
#include "equilibrium/cphs.h"
#include "equilibrium/eqlbrm.h"
#include "equilibrium/gauss.h"
#include "equilibrium/matrix.h"
#include "equilibrium/newof.h"
#include "equilibrium/seten.h"
#include "problems/deton.h"
#include "problems/frozen.h"
#include "problems/rocket.h"
#include "problems/shck.h"
#include "problems/thermp.h"
#include "report/number_formats.h"
#include "report/out.h"
#include "report/rktout.h"
#include "run/infree.h"
#include "run/input.h"
#include "run/py_vorel.h"
#include "run/setinpline.h"
#include "species/hcalc.h"
#include "species/react.h"
#include "species/search.h"
#include "species/utherm.h"
#include "state/blocks.h"
#include "transport/readtr.h"
#include "transport/tranin.h"
#include "transport/tranp.h"
#include "transport/utran.h"

namespace vorel::module {

namespace {

// Last step of each wrapper. An engine call can leave an exception pending, for example when the
// console sink's write to sys.stdout fails. Returning None with an exception set would make the
// interpreter raise SystemError, so nullptr is returned to let the original exception through.
PyObject* finish() {
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

PyObject* call_setinpline(PyObject*, PyObject* args, PyObject* kwds) {
  // These names are the accepted keywords, in positional order. The list ends with nullptr, and
  // arg numbers them from 1, so arg[1] is ninp and arg[2] is line in error texts.
  static const char* kwlist[] = {"ninp", "line", nullptr};
  const ArgumentList arg{"setinpline", kwlist};
  PyObject *ninp_obj = nullptr, *line_obj = nullptr;
  // "OO" makes both arguments required and gives borrowed references, so nothing here needs
  // releasing. The text after the colon is the function name that a TypeError shows.
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OO:py_vorel.setinpline", const_cast<char**>(kwlist), &ninp_obj,
                                   &line_obj)) {
    return nullptr;
  }
  Int ninp = 0;
  if (!int_from_pyobj(&ninp, ninp_obj, arg[1])) return nullptr;
  Text<input_line_length> line;
  if (!string_from_pyobj(line.c, input_line_length, line_obj, arg[2])) return nullptr;
  // The range check is the engine's own: false means ninp is outside 1..max_input_lines. It is
  // raised as the module's exception with the rejected number in the text.
  if (!setinpline(ninp, line)) {
    PyErr_Format(error, "%s must lie in 1..%d (the input-line buffer), got %d", argument_label(arg[1]).c_str(), max_input_lines,
                 static_cast<int>(ninp));
    return nullptr;
  }
  return finish();
}

// All four arguments are required, since the format has no optional part. The results are not
// returned: the caller gets None and reads them from the state blocks.
PyObject* call_py_vorel(PyObject*, PyObject* args, PyObject* kwds) {
  static const char* kwlist[] = {"prefix", "myfile", "make_out_files", "read_data", nullptr};
  const ArgumentList arg{"py_vorel", kwlist};
  PyObject *prefix_obj = nullptr, *myfile_obj = nullptr, *make_obj = nullptr, *read_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OOOO:py_vorel.py_vorel", const_cast<char**>(kwlist), &prefix_obj,
                                   &myfile_obj, &make_obj, &read_obj)) {
    return nullptr;
  }
  Text<prefix_length> prefix;
  Text<file_name_length> myfile;
  Int make_out_files = 0, read_data = 0;
  // The conversions run left to right and stop at the first failure, so a bad argument raises
  // before the run starts. The targets are locals, so the early return has nothing to release.
  if (!string_from_pyobj(prefix.c, prefix_length, prefix_obj, arg[1]) || !string_from_pyobj(myfile.c, file_name_length, myfile_obj, arg[2]) ||
      !int_from_pyobj(&make_out_files, make_obj, arg[3]) || !int_from_pyobj(&read_data, read_obj, arg[4])) {
    return nullptr;
  }
  py_vorel(prefix, myfile, make_out_files, read_data);
  return finish();
}

// The arrays are handed to the engine as raw storage, so each must have the exact element type,
// item size and length the engine's fixed-size types expect. Conversion follows the argument
// order, so the first bad argument is the one reported.
PyObject* call_infree(PyObject*, PyObject* args, PyObject* kwds) {
  static const char* kwlist[] = {"readok", "cin", "ncin", "lcin", "dpin", nullptr};
  const ArgumentList arg{"infree", kwlist};
  PyObject *readok_obj = nullptr, *cin_obj = nullptr, *ncin_obj = nullptr, *lcin_obj = nullptr, *dpin_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OOOOO:py_vorel.infree", const_cast<char**>(kwlist), &readok_obj,
                                   &cin_obj, &ncin_obj, &lcin_obj, &dpin_obj)) {
    return nullptr;
  }
  Flag readok = 0;
  if (!flag_from_pyobj(&readok, readok_obj)) return nullptr;
  // Returns a reference this function must release. From here on, each failed conversion has to
  // drop the arrays obtained before it, or they leak.
  PyArrayObject* cin = array_from_pyobj(cin_obj, NPY_STRING, name_length, dataset_capacity, arg[2]);
  if (cin == nullptr) return nullptr;
  Int ncin = 0;
  if (!int_from_pyobj(&ncin, ncin_obj, arg[3])) {
    Py_DECREF(cin);
    return nullptr;
  }
  PyArrayObject* lcin = array_from_pyobj(lcin_obj, NPY_INT32, 4, dataset_capacity, arg[4]);
  if (lcin == nullptr) {
    Py_DECREF(cin);
    return nullptr;
  }
  // The last conversion; a failure here leaves two earlier arrays to release, cin and lcin.
  PyArrayObject* dpin = array_from_pyobj(dpin_obj, NPY_DOUBLE, 8, dataset_capacity, arg[5]);
  if (dpin == nullptr) {
    Py_DECREF(cin);
    Py_DECREF(lcin);
    return nullptr;
  }
  // numpy fills short byte strings with NULs, while the engine's fixed-width texts are filled with
  // blanks. In an 'S15' item "H2" is followed by 13 NULs, so the padding has to come before the
  // engine reads the items.
  blank_pad_items(static_cast<char*>(PyArray_DATA(cin)), dataset_capacity, name_length);
  // The casts view each array's data as a whole fixed-size table without copying. They hold only
  // because the lengths and item sizes were requested above: by the docstring's bounds, cin is 600
  // items of 15 bytes.
  infree(readok, *static_cast<DatasetTexts*>(PyArray_DATA(cin)), ncin, *static_cast<DatasetKinds*>(PyArray_DATA(lcin)),
         *static_cast<DatasetValues*>(PyArray_DATA(dpin)));
  // The engine works in the arrays' own storage, so they are released only after it returns.
  Py_DECREF(cin);
  Py_DECREF(lcin);
  Py_DECREF(dpin);
  return finish();
}

// Same pattern as call_infree with a single array.
PyObject* call_input(PyObject*, PyObject* args, PyObject* kwds) {
  static const char* kwlist[] = {"readok", "caseok", "ensert", nullptr};
  const ArgumentList arg{"input", kwlist};
  PyObject *readok_obj = nullptr, *caseok_obj = nullptr, *ensert_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OOO:py_vorel.input", const_cast<char**>(kwlist), &readok_obj,
                                   &caseok_obj, &ensert_obj)) {
    return nullptr;
  }
  Flag readok = 0, caseok = 0;
  // Both flags are converted before the array is obtained, so a failure here has no reference to
  // release.
  if (!flag_from_pyobj(&readok, readok_obj) || !flag_from_pyobj(&caseok, caseok_obj)) return nullptr;
  PyArrayObject* ensert = array_from_pyobj(ensert_obj, NPY_STRING, name_length, max_inserts, arg[3]);
  if (ensert == nullptr) return nullptr;
  // Blank-filled for the same reason as cin in call_infree, over max_inserts items.
  blank_pad_items(static_cast<char*>(PyArray_DATA(ensert)), max_inserts, name_length);
  input(readok, caseok, *static_cast<InsertList*>(PyArray_DATA(ensert)));
  Py_DECREF(ensert);
  return finish();
}

// A routine that takes only the readok flag.
template <void (*routine)(Flag&)>
PyObject* call_with_readok(PyObject*, PyObject* args, PyObject* kwds, const char* format) {
  // The single keyword is the same for each routine given to this template; only the format
  // differs, as it carries the routine's name for the TypeError text.
  static const char* kwlist[] = {"readok", nullptr};
  PyObject* readok_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, format, const_cast<char**>(kwlist), &readok_obj)) return nullptr;
  Flag readok = 0;
  if (!flag_from_pyobj(&readok, readok_obj)) return nullptr;
  // The routine takes the flag by reference, but it refers to this local. Whatever it stores there
  // is dropped, and the Python caller gets None.
  routine(readok);
  return finish();
}

// The format is passed in because the routine's name cannot be had from the template argument. Its
// name part must match the routine, or a TypeError would name the wrong one.
PyObject* call_utherm(PyObject* self, PyObject* args, PyObject* kwds) {
  return call_with_readok<utherm>(self, args, kwds, "O:py_vorel.utherm");
}

PyObject* call_utran(PyObject* self, PyObject* args, PyObject* kwds) {
  return call_with_readok<utran>(self, args, kwds, "O:py_vorel.utran");
}

// A routine without arguments; format is ":py_vorel.<routine>" for the TypeError text.
template <void (*routine)()>
PyObject* call_plain(PyObject* args, PyObject* kwds, const char* format) {
  // With an empty keyword list and no items in the format, a call with any argument raises
  // TypeError before the routine runs. These routines take their input from the engine's shared
  // state.
  static const char* kwlist[] = {nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwds, format, const_cast<char**>(kwlist))) return nullptr;
  routine();
  return finish();
}

// PLAIN(cphs) defines call_cphs, which runs cphs through call_plain with the format
// ":py_vorel.cphs". The name is both pasted and quoted, so it must be the engine function's exact
// name.
#define PLAIN(name)                                                       \
  PyObject* call_##name(PyObject*, PyObject* args, PyObject* kwds) {      \
    return call_plain<name>(args, kwds, ":py_vorel." #name);              \
  }
// A name added here is callable from Python only once the routines table below has an entry for
// it.
PLAIN(cphs)
PLAIN(allcon)
PLAIN(deton)
PLAIN(eqlbrm)
PLAIN(frozen)
PLAIN(gauss)
PLAIN(hcalc)
PLAIN(matrix)
PLAIN(newof)
PLAIN(out1)
PLAIN(out2)
PLAIN(out3)
PLAIN(out4)
PLAIN(readtr)
PLAIN(react)
PLAIN(rktout)
PLAIN(rocket)
PLAIN(search)
PLAIN(seten)
PLAIN(shck)
PLAIN(thermp)
PLAIN(tranin)
PLAIN(tranp)
#undef PLAIN

PyObject* call_efmt(PyObject*, PyObject* args, PyObject* kwds) {
  static const char* kwlist[] = {"fone", "aa", "vx", nullptr};
  const ArgumentList arg{"efmt", kwlist};
  PyObject *fone_obj = nullptr, *aa_obj = nullptr, *vx_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OOO:py_vorel.efmt", const_cast<char**>(kwlist), &fone_obj, &aa_obj,
                                   &vx_obj)) {
    return nullptr;
  }
  // Fixed-length texts with no terminator passed along; the lengths given to string_from_pyobj
  // must equal those of the Text types, as they bound what is written into each buffer.
  Text<4> fone;
  Text<name_length> aa;
  if (!string_from_pyobj(fone.c, 4, fone_obj, arg[1]) || !string_from_pyobj(aa.c, name_length, aa_obj, arg[2])) {
    return nullptr;
  }
  // efmt receives a bare pointer and no count, so the full max_equations length is required of the
  // array. How many values a row prints comes from shared state: the efmt test driver sets
  // indx.npt before each call.
  PyArrayObject* vx = array_from_pyobj(vx_obj, NPY_DOUBLE, 8, max_equations, arg[3]);
  if (vx == nullptr) return nullptr;
  efmt(fone, aa, static_cast<const Real*>(PyArray_DATA(vx)));
  Py_DECREF(vx);
  return finish();
}

// Like call_efmt, it passes a bare pointer, here to max_points values (8 by the docstring). The
// pointer is const, so the routine's effect is not seen in vx.
PyObject* call_varfmt(PyObject*, PyObject* args, PyObject* kwds) {
  static const char* kwlist[] = {"vx", nullptr};
  const ArgumentList arg{"varfmt", kwlist};
  PyObject* vx_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "O:py_vorel.varfmt", const_cast<char**>(kwlist), &vx_obj)) return nullptr;
  PyArrayObject* vx = array_from_pyobj(vx_obj, NPY_DOUBLE, 8, max_points, arg[1]);
  if (vx == nullptr) return nullptr;
  varfmt(static_cast<const Real*>(PyArray_DATA(vx)));
  Py_DECREF(vx);
  return finish();
}

// One exported routine: the definition Python needs, and the call form that describe_routines
// prints in the module's documentation.
struct Routine {
  PyMethodDef def;
  const char* call_form;
};

// The wrappers take a third argument, kwds, which PyCFunction's type lacks. METH_KEYWORDS tells
// the interpreter to pass it, so each entry using this cast must carry that flag. The step through
// void (*)(void) keeps compilers from warning about mismatched function types.
#define WRAPPER(f) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(f))

// The order here is the order of registration and of the documentation. Function objects keep a
// pointer to their PyMethodDef, so the table must have static storage and stay in place for the
// life of the process. The sizes in the docstrings, such as len=132 or bounds (600), are plain
// text: a change to the matching constant needs a change here too.
Routine routines[] = {
    {{"setinpline", WRAPPER(call_setinpline), METH_VARARGS | METH_KEYWORDS,
      "setinpline(ninp,line)\n\nWrapper for ``setinpline``.\n\n"
      "Parameters\n----------\nninp : input int\nline : input string(len=132)\n"},
     "setinpline(ninp,line)"},
    {{"py_vorel", WRAPPER(call_py_vorel), METH_VARARGS | METH_KEYWORDS,
      "py_vorel(prefix,myfile,make_out_files,read_data)\n\nWrapper for ``py_vorel``.\n\n"
      "Parameters\n----------\nprefix : input string(len=196)\nmyfile : input string(len=200)\n"
      "make_out_files : input int\nread_data : input int\n"},
     "py_vorel(prefix,myfile,make_out_files,read_data)"},
    {{"cphs", WRAPPER(call_cphs), METH_VARARGS | METH_KEYWORDS, "cphs()\n\nWrapper for ``cphs``.\n"}, "cphs()"},
    {{"allcon", WRAPPER(call_allcon), METH_VARARGS | METH_KEYWORDS, "allcon()\n\nWrapper for ``allcon``.\n"}, "allcon()"},
    {{"deton", WRAPPER(call_deton), METH_VARARGS | METH_KEYWORDS, "deton()\n\nWrapper for ``deton``.\n"}, "deton()"},
    {{"efmt", WRAPPER(call_efmt), METH_VARARGS | METH_KEYWORDS,
      "efmt(fone,aa,vx)\n\nWrapper for ``efmt``.\n\n"
      "Parameters\n----------\nfone : input string(len=4)\naa : input string(len=15)\n"
      "vx : input rank-1 array('d') with bounds (50)\n"},
     "efmt(fone,aa,vx)"},
    {{"eqlbrm", WRAPPER(call_eqlbrm), METH_VARARGS | METH_KEYWORDS, "eqlbrm()\n\nWrapper for ``eqlbrm``.\n"}, "eqlbrm()"},
    {{"frozen", WRAPPER(call_frozen), METH_VARARGS | METH_KEYWORDS, "frozen()\n\nWrapper for ``frozen``.\n"}, "frozen()"},
    {{"gauss", WRAPPER(call_gauss), METH_VARARGS | METH_KEYWORDS, "gauss()\n\nWrapper for ``gauss``.\n"}, "gauss()"},
    {{"hcalc", WRAPPER(call_hcalc), METH_VARARGS | METH_KEYWORDS, "hcalc()\n\nWrapper for ``hcalc``.\n"}, "hcalc()"},
    {{"infree", WRAPPER(call_infree), METH_VARARGS | METH_KEYWORDS,
      "infree(readok,cin,ncin,lcin,dpin)\n\nWrapper for ``infree``.\n\n"
      "Parameters\n----------\nreadok : input int\ncin : input rank-1 array('S15') with bounds (600)\n"
      "ncin : input int\nlcin : input rank-1 array('i') with bounds (600)\n"
      "dpin : input rank-1 array('d') with bounds (600)\n"},
     "infree(readok,cin,ncin,lcin,dpin)"},
    {{"input", WRAPPER(call_input), METH_VARARGS | METH_KEYWORDS,
      "input(readok,caseok,ensert)\n\nWrapper for ``input``.\n\n"
      "Parameters\n----------\nreadok : input int\ncaseok : input int\n"
      "ensert : input rank-1 array('S15') with bounds (20)\n"},
     "input(readok,caseok,ensert)"},
    {{"matrix", WRAPPER(call_matrix), METH_VARARGS | METH_KEYWORDS, "matrix()\n\nWrapper for ``matrix``.\n"}, "matrix()"},
    {{"newof", WRAPPER(call_newof), METH_VARARGS | METH_KEYWORDS, "newof()\n\nWrapper for ``newof``.\n"}, "newof()"},
    {{"out1", WRAPPER(call_out1), METH_VARARGS | METH_KEYWORDS, "out1()\n\nWrapper for ``out1``.\n"}, "out1()"},
    {{"out2", WRAPPER(call_out2), METH_VARARGS | METH_KEYWORDS, "out2()\n\nWrapper for ``out2``.\n"}, "out2()"},
    {{"out3", WRAPPER(call_out3), METH_VARARGS | METH_KEYWORDS, "out3()\n\nWrapper for ``out3``.\n"}, "out3()"},
    {{"out4", WRAPPER(call_out4), METH_VARARGS | METH_KEYWORDS, "out4()\n\nWrapper for ``out4``.\n"}, "out4()"},
    {{"react", WRAPPER(call_react), METH_VARARGS | METH_KEYWORDS, "react()\n\nWrapper for ``react``.\n"}, "react()"},
    {{"rktout", WRAPPER(call_rktout), METH_VARARGS | METH_KEYWORDS, "rktout()\n\nWrapper for ``rktout``.\n"}, "rktout()"},
    {{"rocket", WRAPPER(call_rocket), METH_VARARGS | METH_KEYWORDS, "rocket()\n\nWrapper for ``rocket``.\n"}, "rocket()"},
    {{"search", WRAPPER(call_search), METH_VARARGS | METH_KEYWORDS, "search()\n\nWrapper for ``search``.\n"}, "search()"},
    {{"readtr", WRAPPER(call_readtr), METH_VARARGS | METH_KEYWORDS, "readtr()\n\nWrapper for ``readtr``.\n"}, "readtr()"},
    {{"seten", WRAPPER(call_seten), METH_VARARGS | METH_KEYWORDS, "seten()\n\nWrapper for ``seten``.\n"}, "seten()"},
    {{"shck", WRAPPER(call_shck), METH_VARARGS | METH_KEYWORDS, "shck()\n\nWrapper for ``shck``.\n"}, "shck()"},
    {{"thermp", WRAPPER(call_thermp), METH_VARARGS | METH_KEYWORDS, "thermp()\n\nWrapper for ``thermp``.\n"}, "thermp()"},
    {{"tranin", WRAPPER(call_tranin), METH_VARARGS | METH_KEYWORDS, "tranin()\n\nWrapper for ``tranin``.\n"}, "tranin()"},
    {{"tranp", WRAPPER(call_tranp), METH_VARARGS | METH_KEYWORDS, "tranp()\n\nWrapper for ``tranp``.\n"}, "tranp()"},
    {{"utherm", WRAPPER(call_utherm), METH_VARARGS | METH_KEYWORDS,
      "utherm(readok)\n\nWrapper for ``utherm``.\n\nParameters\n----------\nreadok : input int\n"},
     "utherm(readok)"},
    {{"utran", WRAPPER(call_utran), METH_VARARGS | METH_KEYWORDS,
      "utran(readok)\n\nWrapper for ``utran``.\n\nParameters\n----------\nreadok : input int\n"},
     "utran(readok)"},
    {{"varfmt", WRAPPER(call_varfmt), METH_VARARGS | METH_KEYWORDS,
      "varfmt(vx)\n\nWrapper for ``varfmt``.\n\nParameters\n----------\nvx : input rank-1 array('d') with bounds (8)\n"},
     "varfmt(vx)"},
};

#undef WRAPPER

}  // namespace

// Called once while the module is being initialised. On failure the routines added so far stay in
// the module, and the caller discards it whole.
bool add_routines(PyObject* module) {
  PyObject* module_name = PyModule_GetNameObject(module);
  if (module_name == nullptr) return false;
  for (Routine& r : routines) {
    // The module name becomes each function's __module__. There is no self object, so the wrappers
    // receive null as their first argument and do not use it.
    PyObject* f = PyCFunction_NewEx(&r.def, nullptr, module_name);
    // PyModule_AddObject takes over the reference to f only when it succeeds. After a failure f
    // still belongs to this function, or is null if its creation failed, hence Py_XDECREF.
    if (f == nullptr || PyModule_AddObject(module, r.def.ml_name, f) < 0) {
      Py_XDECREF(f);
      Py_DECREF(module_name);
      return false;
    }
  }
  // Each function object holds its own reference to the name, so this one can go.
  Py_DECREF(module_name);
  return true;
}

// Gives one line for each table entry, indented by two spaces, such as "  cphs()". It reads only
// the static table, so the module's documentation can be built before add_routines has run.
std::string describe_routines() {
  std::string text;
  for (const Routine& r : routines) text += std::string("  ") + r.call_form + "\n";
  return text;
}

}  // namespace vorel::module
