// One wrapper per engine routine: convert the arguments (raising before the engine runs),
// call the routine, raise whatever Python error it left pending.
#include "routines.h"

#include <string>

#include "conversions.h"
#include "run/infree.h"
#include "run/py_vorel.h"
#include "run/setinpline.h"
#include "state/blocks.h"

namespace vorel::module {

namespace {

PyObject* finish() {
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

PyObject* call_setinpline(PyObject*, PyObject* args, PyObject* kwds) {
  static const char* kwlist[] = {"ninp", "line", nullptr};
  PyObject *ninp_obj = nullptr, *line_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OO:py_vorel.setinpline", const_cast<char**>(kwlist), &ninp_obj,
                                   &line_obj)) {
    return nullptr;
  }
  Int ninp = 0;
  if (!int_from_pyobj(&ninp, ninp_obj, "py_vorel.setinpline() 1st argument (ninp) can't be converted to int")) {
    return nullptr;
  }
  Text<132> line;
  if (!string_from_pyobj(line.c, 132, line_obj,
                         "string_from_pyobj failed in converting 2nd argument`line' of py_vorel.setinpline to C string")) {
    return nullptr;
  }
  if (!setinpline(ninp, line)) {
    PyErr_Format(error, "py_vorel.setinpline() 1st argument (ninp) must lie in 1..50 (the input-line buffer), got %d",
                 static_cast<int>(ninp));
    return nullptr;
  }
  return finish();
}

PyObject* call_py_vorel(PyObject*, PyObject* args, PyObject* kwds) {
  static const char* kwlist[] = {"prefix", "myfile", "make_out_files", "read_data", nullptr};
  PyObject *prefix_obj = nullptr, *myfile_obj = nullptr, *make_obj = nullptr, *read_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OOOO:py_vorel.py_vorel", const_cast<char**>(kwlist), &prefix_obj,
                                   &myfile_obj, &make_obj, &read_obj)) {
    return nullptr;
  }
  Text<196> prefix;
  Text<200> myfile;
  Int make_out_files = 0, read_data = 0;
  if (!string_from_pyobj(prefix.c, 196, prefix_obj,
                         "string_from_pyobj failed in converting 1st argument`prefix' of py_vorel.py_vorel to C string") ||
      !string_from_pyobj(myfile.c, 200, myfile_obj,
                         "string_from_pyobj failed in converting 2nd argument`myfile' of py_vorel.py_vorel to C string") ||
      !int_from_pyobj(&make_out_files, make_obj,
                      "py_vorel.py_vorel() 3rd argument (make_out_files) can't be converted to int") ||
      !int_from_pyobj(&read_data, read_obj, "py_vorel.py_vorel() 4th argument (read_data) can't be converted to int")) {
    return nullptr;
  }
  py_vorel(prefix, myfile, make_out_files, read_data);
  return finish();
}

PyObject* call_infree(PyObject*, PyObject* args, PyObject* kwds) {
  static const char* kwlist[] = {"readok", "cin", "ncin", "lcin", "dpin", nullptr};
  PyObject *readok_obj = nullptr, *cin_obj = nullptr, *ncin_obj = nullptr, *lcin_obj = nullptr, *dpin_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OOOOO:py_vorel.infree", const_cast<char**>(kwlist), &readok_obj,
                                   &cin_obj, &ncin_obj, &lcin_obj, &dpin_obj)) {
    return nullptr;
  }
  Flag readok = 0;
  if (!flag_from_pyobj(&readok, readok_obj)) return nullptr;
  PyArrayObject* cin =
      array_from_pyobj(cin_obj, NPY_STRING, 15, 600, "py_vorel.py_vorel.infree: failed to create array from the 2nd argument `cin`");
  if (cin == nullptr) return nullptr;
  Int ncin = 0;
  if (!int_from_pyobj(&ncin, ncin_obj, "py_vorel.infree() 3rd argument (ncin) can't be converted to int")) {
    Py_DECREF(cin);
    return nullptr;
  }
  PyArrayObject* lcin =
      array_from_pyobj(lcin_obj, NPY_INT32, 4, 600, "py_vorel.py_vorel.infree: failed to create array from the 4th argument `lcin`");
  if (lcin == nullptr) {
    Py_DECREF(cin);
    return nullptr;
  }
  PyArrayObject* dpin =
      array_from_pyobj(dpin_obj, NPY_DOUBLE, 8, 600, "py_vorel.py_vorel.infree: failed to create array from the 5th argument `dpin`");
  if (dpin == nullptr) {
    Py_DECREF(cin);
    Py_DECREF(lcin);
    return nullptr;
  }
  blank_pad_items(static_cast<char*>(PyArray_DATA(cin)), 600, 15);
  infree(readok, *static_cast<DatasetTexts*>(PyArray_DATA(cin)), ncin, *static_cast<DatasetKinds*>(PyArray_DATA(lcin)),
         *static_cast<DatasetValues*>(PyArray_DATA(dpin)));
  Py_DECREF(cin);
  Py_DECREF(lcin);
  Py_DECREF(dpin);
  return finish();
}

struct Routine {
  PyMethodDef def;
  const char* call_form;
};

#define WRAPPER(f) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(f))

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
    {{"infree", WRAPPER(call_infree), METH_VARARGS | METH_KEYWORDS,
      "infree(readok,cin,ncin,lcin,dpin)\n\nWrapper for ``infree``.\n\n"
      "Parameters\n----------\nreadok : input int\ncin : input rank-1 array('S15') with bounds (600)\n"
      "ncin : input int\nlcin : input rank-1 array('i') with bounds (600)\n"
      "dpin : input rank-1 array('d') with bounds (600)\n"},
     "infree(readok,cin,ncin,lcin,dpin)"},
};

#undef WRAPPER

}  // namespace

bool add_routines(PyObject* module) {
  PyObject* module_name = PyModule_GetNameObject(module);
  if (module_name == nullptr) return false;
  for (Routine& r : routines) {
    PyObject* f = PyCFunction_NewEx(&r.def, nullptr, module_name);
    if (f == nullptr || PyModule_AddObject(module, r.def.ml_name, f) < 0) {
      Py_XDECREF(f);
      Py_DECREF(module_name);
      return false;
    }
  }
  Py_DECREF(module_name);
  return true;
}

std::string describe_routines() {
  std::string text;
  for (const Routine& r : routines) text += std::string("  ") + r.call_form + "\n";
  return text;
}

}  // namespace vorel::module
