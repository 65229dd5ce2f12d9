// vorel._outcome: the outcome record of the last run. The module links the engine's
// shared library, as py_vorel does, so the record it reads is the one every run fills.
#include "outcome_dict.h"

namespace {

PyObject* py_last(PyObject*, PyObject*) { return run_outcome_dict(); }

PyMethodDef methods[] = {
    {"last", py_last, METH_NOARGS,
     "last()\n\nThe outcome of the last run of py_vorel.py_vorel in this process, as a dict (see vorel.outcome)."},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_outcome", "The outcome record of the engine's last run.", -1,
                          methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__outcome(void) { return PyModule_Create(&module_def); }
