// The extension module py_vorel: routines, state blocks and the module exception.
//
// The engine keeps one process-wide set of state blocks, so the module uses single-phase
// initialisation: one instance per process, shared by every caller.
#define VOREL_MODULE_INIT
#include "python_api.h"

#include <string>
#include <string_view>

#include "block_views.h"
#include "conversions.h"
#include "routines.h"
#include "io/console.h"
#include "state/workspace.h"

namespace {

constexpr const char* version = VOREL_VERSION;  // pyproject.toml's, by the build

// The engine's standard-output line goes to sys.stdout, where a Python caller sees it.
void write_sys_stdout(std::string_view line) {
  std::string text(line);
  text += '\n';
  PyObject* out = PySys_GetObject("stdout");  // borrowed
  if (out == nullptr || out == Py_None) {
    PySys_WriteStdout("%.900s", text.c_str());
    return;
  }
  PyObject* s = PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  if (s == nullptr) return;
  PyObject* r = PyObject_CallMethod(out, "write", "O", s);
  Py_DECREF(s);
  Py_XDECREF(r);
  if (r != nullptr) {
    PyObject* f = PyObject_CallMethod(out, "flush", nullptr);
    Py_XDECREF(f);
  }
}

std::string module_doc() {
  return "Vorel chemical-equilibrium engine.\n\n"
         "Store the lines of a keyword input file with setinpline, run them with py_vorel,\n"
         "then read the results from the state blocks (numpy arrays that view the engine's\n"
         "own storage). The engine holds one set of state blocks per process.\n\n"
         "Routines:\n" +
         vorel::module::describe_routines() + "\nState blocks (members, dimensions):\n" +
         vorel::module::describe_blocks();
}

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "py_vorel", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_py_vorel(void) {
  PyObject* m = PyModule_Create(&module_def);
  if (m == nullptr) return nullptr;
  if (_import_array() < 0) {
    PyErr_Print();
    PyErr_SetString(PyExc_ImportError, "numpy._core.multiarray failed to import");
    Py_DECREF(m);
    return nullptr;
  }
  if (PyErr_Occurred()) {
    PyErr_SetString(PyExc_ImportError, "can't initialize module py_vorel (failed to import numpy)");
    Py_DECREF(m);
    return nullptr;
  }

  std::string doc = module_doc();
  if (PyModule_AddStringConstant(m, "__version__", version) < 0 ||
      PyModule_AddStringConstant(m, "__numpy_build_version__", VOREL_NUMPY_BUILD_VERSION) < 0 ||
      PyModule_AddStringConstant(m, "__doc__", doc.c_str()) < 0) {
    Py_DECREF(m);
    return nullptr;
  }
  vorel::module::error = PyErr_NewException("py_vorel.error", nullptr, nullptr);
  if (vorel::module::error == nullptr) {
    Py_DECREF(m);
    return nullptr;
  }
  Py_INCREF(vorel::module::error);
  if (PyModule_AddObject(m, "_py_vorel_error", vorel::module::error) < 0 || !vorel::module::add_routines(m) ||
      !vorel::module::add_block_views(m)) {
    Py_DECREF(m);
    return nullptr;
  }
  vorel::reset_workspace();  // the engine's files closed, its working values as at load time
  vorel::set_console_sink(write_sys_stdout);
  return m;
}
