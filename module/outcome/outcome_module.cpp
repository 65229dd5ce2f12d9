// vorel._outcome: the outcome record of the last run, read from py_vorel itself.
//
// The record lives in py_vorel's shared object. This module links no engine code (a copy
// of the engine here would have a record of its own that no run fills): it finds the
// exported reader in the py_vorel already loaded in the process and calls it.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <dlfcn.h>

namespace {

using Reader = PyObject* (*)();

Reader reader = nullptr;

// Finds vorel_run_outcome in the loaded py_vorel; false with an exception set otherwise.
bool find_reader() {
  if (reader != nullptr) return true;
  PyObject* module = PyImport_ImportModule("py_vorel");
  if (module == nullptr) return false;
  PyObject* file = PyObject_GetAttrString(module, "__file__");
  Py_DECREF(module);
  if (file == nullptr) return false;
  PyObject* bytes = nullptr;
  if (!PyUnicode_FSConverter(file, &bytes)) {
    Py_DECREF(file);
    return false;
  }
  Py_DECREF(file);
  // RTLD_NOLOAD: only the copy the interpreter has loaded, never a second one.
  void* handle = dlopen(PyBytes_AS_STRING(bytes), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) {
    PyErr_Format(PyExc_ImportError, "py_vorel is imported but its shared object %s is not loaded",
                 PyBytes_AS_STRING(bytes));
    Py_DECREF(bytes);
    return false;
  }
  void* symbol = dlsym(handle, "vorel_run_outcome");
  if (symbol == nullptr) {
    PyErr_Format(PyExc_ImportError, "%s has no run outcome (vorel_run_outcome): an older build of py_vorel?",
                 PyBytes_AS_STRING(bytes));
    dlclose(handle);
    Py_DECREF(bytes);
    return false;
  }
  Py_DECREF(bytes);
  // The handle stays open: py_vorel is never unloaded while the interpreter runs.
  reader = reinterpret_cast<Reader>(symbol);
  return true;
}

PyObject* py_last(PyObject*, PyObject*) {
  if (!find_reader()) return nullptr;
  return reader();
}

PyMethodDef methods[] = {
    {"last", py_last, METH_NOARGS,
     "last()\n\nThe outcome of the last run of py_vorel.py_vorel in this process, as a dict (see vorel.outcome)."},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_outcome", "The outcome record of py_vorel's last run.", -1,
                          methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__outcome(void) { return PyModule_Create(&module_def); }
