// vorel._batch: arrays of states in, arrays of results out. One call reads the case from
// its keyword lines once, solves every state of the arrays in the engine (no report, no
// keyword text per point) and returns the results as numpy arrays. The module links the
// engine's shared library, as py_vorel does: both work on the one set of state blocks.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

// Names numpy's C-API table for this module, so it must stand before arrayobject.h is included.
// _import_array in PyInit__batch fills that table, and no PyArray call works before then.
#define PY_ARRAY_UNIQUE_SYMBOL vorel_batch_ARRAY_API
#include <numpy/arrayobject.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "problems/assigned_batch.h"
#include "problems/batch_columns.h"
#include "problems/deton.h"
#include "problems/rocket_batch.h"
#include "problems/shock_batch.h"
#include "run/batch_case.h"
#include "run/setinpline.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/workspace.h"

namespace {

using vorel::BatchColumns;

// An owned reference, released at the end of its scope.
struct Ref {
  // May be null: an empty Ref stands for an argument given as None or for a call that failed, and
  // the destructor's Py_XDECREF accepts both.
  PyObject* o = nullptr;
  Ref() = default;
  explicit Ref(PyObject* p) : o(p) {}
  // A copy would hold the same pointer without a reference of its own, and the two destructors
  // would then release it twice.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(o); }
  // Hands the reference to the caller and empties this Ref, so the destructor does not drop what
  // is being returned. The functions that build a result end with it; their early error returns
  // leave the Ref full and so free the half-built object.
  PyObject* release() {
    PyObject* p = o;
    o = nullptr;
    return p;
  }
};

// The keyword lines into the engine's input buffer; false with an exception set.
bool store_lines(PyObject* lines) {
  // PySequence_Fast gives a list or tuple that seq keeps alive. The items fetched from it below
  // are borrowed references and need no release.
  Ref seq(PySequence_Fast(lines, "lines must be a sequence of str"));
  if (!seq.o) return false;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.o);
  if (n < 1 || n > vorel::max_input_lines) {
    PyErr_Format(PyExc_ValueError, "lines: 1 to %d keyword lines (got %zd)", vorel::max_input_lines, n);
    return false;
  }
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* item = PySequence_Fast_GET_ITEM(seq.o, i);
    Py_ssize_t size = 0;
    const char* s = PyUnicode_Check(item) ? PyUnicode_AsUTF8AndSize(item, &size) : nullptr;
    if (!s) {
      // An item that is no str leaves no exception behind, so one is set here. A str that cannot
      // be encoded as UTF-8 has already raised its own error, which is kept.
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "lines must be a sequence of str");
      return false;
    }
    // size counts UTF-8 bytes, so a non-ASCII character takes up two or more of the places of a
    // line.
    if (size > vorel::input_line_length) {
      PyErr_Format(PyExc_ValueError, "lines: at most %d characters a line (line %zd has %zd)",
                   vorel::input_line_length, i + 1, size);
      return false;
    }
    vorel::Text<vorel::input_line_length> line;
    line = std::string(s, static_cast<std::size_t>(size));
    // The engine numbers its input lines from 1, hence i + 1; the error text above counts the same
    // way.
    vorel::setinpline(static_cast<vorel::Int>(i + 1), line);
  }
  // Sets the count to exactly this call's lines, whatever it held before. The Closing guard of
  // within_case puts it back to 0 when the case ends.
  vorel::kio_comm.nlinesset = static_cast<vorel::Int>(n);
  return true;
}

// A one-dimensional float64 array of the object (None: nullptr, no error).
bool doubles(PyObject* obj, const char* name, Ref& out, npy_intp& n) {
  // None leaves both out and n alone, so data() later yields nullptr for the argument and it does
  // not take part in the length check.
  if (obj == Py_None) return true;
  // Converts where needed to an aligned, C-contiguous float64 array, so the engine can index the
  // data as a plain double pointer. The two 1s are the least and greatest number of dimensions: a
  // bare number or a table is refused with numpy's own error.
  out.o = PyArray_FROMANY(obj, NPY_DOUBLE, 1, 1, NPY_ARRAY_IN_ARRAY);
  if (!out.o) return false;
  const npy_intp size = PyArray_DIM(reinterpret_cast<PyArrayObject*>(out.o), 0);
  // n is -1 until a first array has set it; from then on the others must match it. With 100
  // states, an oxf of 99 values fails with "oxf: 99 values where the states are 100". An empty
  // first array sets n to 0, which the later ones must match too.
  if (n >= 0 && size != n) {
    PyErr_Format(PyExc_ValueError, "%s: %zd values where the states are %zd", name, static_cast<Py_ssize_t>(size),
                 static_cast<Py_ssize_t>(n));
    return false;
  }
  n = size;
  return true;
}

// The pointer is borrowed from the array, so the Ref must outlive every use of it. In the py_
// functions the Refs are locals that last until the solve has returned.
const double* data(const Ref& a) {
  return a.o ? static_cast<const double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(a.o))) : nullptr;
}

// Large result arrays on plain pages. numpy asks the kernel for huge pages on an array
// of 4 MB or more; where the kernel compacts memory to find them, the first touch of each
// page costs several times that of a plain page, and a batch writes its results once.
constexpr npy_intp huge_page_advice = npy_intp{1} << 22;

// numpy may ask for zero bytes, for which malloc may return null; that would look like a failure,
// so at least one byte is requested. The calloc and realloc versions guard against the same thing.
void* plain_malloc(void*, size_t size) { return std::malloc(size ? size : 1); }
void* plain_calloc(void*, size_t count, size_t size) { return std::calloc(count ? count : 1, size ? size : 1); }
void* plain_realloc(void*, void* data, size_t size) { return std::realloc(data, size ? size : 1); }
void plain_free(void*, void* data, size_t) { std::free(data); }

// The name, the handler version 1 and the allocator table in the layout numpy expects; the leading
// nullptr is the context passed as the first, unused argument of each function. Each array
// remembers the handler it was made with and frees its data through it, so this object has to last
// as long as those arrays.
PyDataMem_Handler plain_pages = {
    "vorel_plain_pages", 1, {nullptr, plain_malloc, plain_calloc, plain_realloc, plain_free}};
PyObject* plain_pages_capsule = nullptr;  // made at import, kept for the arrays that use it

// numpy's allocator for the arrays made in its scope: plain pages when large is true.
struct PlainPages {
  // The handler that was in force, as an owned reference. Null means that nothing was switched,
  // and the destructor then does nothing.
  PyObject* before = nullptr;
  explicit PlainPages(bool large) {
    if (!large || !plain_pages_capsule) return;
    before = PyDataMem_SetHandler(plain_pages_capsule);
    // Failing to switch costs speed and not correctness, so the exception is dropped and the call
    // goes on.
    if (!before) PyErr_Clear();  // numpy's own allocator then serves
  }
  PlainPages(const PlainPages&) = delete;
  PlainPages& operator=(const PlainPages&) = delete;
  ~PlainPages() {
    if (!before) return;
    // Putting the old handler back returns a reference to the one just replaced, which is released
    // here; the next line releases the reference held in before.
    Py_XDECREF(PyDataMem_SetHandler(before));
    Py_DECREF(before);
  }
};

// The result columns: a new array for each, the engine writing into it.
struct Outputs {
  // Borrowed here: solve_case owns the dict. Each array handed to the engine is kept alive by its
  // entry in this dict, so an entry must not be replaced while the pointers in columns are in use.
  PyObject* dict = nullptr;  // name -> array, owned by the caller
  BatchColumns columns;

  // The local reference ends on return and the dict's own keeps the array, so the pointer stays
  // valid as long as the entry does. The memory is not cleared, so the solver has to write every
  // element. Null means an exception is set.
  double* column(const char* name, npy_intp n) {
    Ref a(PyArray_SimpleNew(1, &n, NPY_DOUBLE));
    if (!a.o || PyDict_SetItemString(dict, name, a.o) < 0) return nullptr;
    return static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(a.o)));
  }
  int* ints(const char* name, npy_intp n) {
    Ref a(PyArray_SimpleNew(1, &n, NPY_INT32));
    if (!a.o || PyDict_SetItemString(dict, name, a.o) < 0) return nullptr;
    return static_cast<int*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(a.o)));
  }

  // Makes one array per result and stores its data pointer in the matching member of columns. The
  // transport arrays are made only for a case with transport, so without it those keys are absent
  // from the dict. Returns false with an exception set as soon as one array fails; the arrays made
  // so far go with the dict.
  bool make(npy_intp n, bool transport, npy_intp species) {
    BatchColumns& c = columns;
    struct Named {
      const char* name;
      double** to;
    } named[] = {{"oxf", &c.oxf}, {"t", &c.t},       {"p", &c.p},         {"rho", &c.rho},       {"h", &c.h},         {"u", &c.u},
                 {"g", &c.g},       {"s", &c.s},         {"m", &c.m},           {"mw", &c.mw},       {"cp", &c.cp},
                 {"gammas", &c.gammas}, {"son", &c.son}, {"dlvpt", &c.dlvpt},   {"dlvtp", &c.dlvtp}};
    for (const Named& x : named)
      if (!(*x.to = column(x.name, n))) return false;
    if (transport) {
      Named tr[] = {{"vis", &c.vis},     {"cpeql", &c.cpeql}, {"coneql", &c.coneql}, {"preql", &c.preql},
                    {"cpfro", &c.cpfro}, {"confro", &c.confro}, {"prfro", &c.prfro}};
      for (const Named& x : tr)
        if (!(*x.to = column(x.name, n))) return false;
    }
    // Compositions are stored a point to a row. With 50 species, species 3 of point 2, both
    // counted from 0, is element 2 * 50 + 3 = 103, which is why the engine is given the row length
    // in c.species.
    npy_intp dims[2] = {n, species};
    Ref x(PyArray_SimpleNew(2, dims, NPY_DOUBLE));
    if (!x.o || PyDict_SetItemString(dict, "x", x.o) < 0) return false;
    c.x = static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(x.o)));
    c.species = static_cast<std::size_t>(species);
    return (c.status = ints("status", n)) && (c.kind = ints("kind", n)) && (c.message = ints("message", n));
  }
};

PyObject* text_list(const std::vector<std::string>& texts) {
  Ref list(PyList_New(static_cast<Py_ssize_t>(texts.size())));
  if (!list.o) return nullptr;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Latin-1 gives every byte a character, so no text from the engine can fail to decode; a null
    // here means memory ran out.
    PyObject* s = PyUnicode_DecodeLatin1(texts[i].data(), static_cast<Py_ssize_t>(texts[i].size()), "replace");
    if (!s) return nullptr;
    // The list takes over the reference to s. Slots not yet filled are null, which the list's
    // destructor accepts, so leaving the loop early frees the list properly.
    PyList_SET_ITEM(list.o, static_cast<Py_ssize_t>(i), s);
  }
  return list.release();
}

PyObject* product_names() {
  std::vector<std::string> names;
  // The clamp keeps the loop within the name table whatever the block holds; a negative count
  // gives an empty list.
  const int ngc = vorel::clamped(vorel::indx.ngc, 0, vorel::max_species);
  for (int j = 1; j <= ngc; ++j) names.emplace_back(vorel::cdata.prod(j).trimmed());
  return text_list(names);
}

// With is_detonation, is_rocket and is_shock this forms one order of precedence: rocket, assigned
// state, detonation, shock. At most one of them holds for a case: one with both tp and detn set
// counts as an assigned-state problem and is refused by detonation(). A change to one test has to
// be carried into the tests after it.
bool is_assigned_problem() {
  return !vorel::rockt.rkt && (vorel::miscl.tp || vorel::miscl.hp || vorel::miscl.sp);
}

// As the driver dispatches: an assigned-state problem comes before a detonation.
bool is_detonation() { return !vorel::rockt.rkt && !is_assigned_problem() && vorel::miscl.detn; }

// What every call takes: the libraries' directory, the keyword lines, the scratch
// directory, the mixture ratios; and the number of points.
struct Common {
  const char* directory = nullptr;
  const char* scratch = nullptr;
  PyObject* lines = nullptr;
  Ref oxf, phi;
  // -1 means that no array has given the number of points yet; doubles() relies on it.
  npy_intp n = -1;

  // Called last among the argument checks, because store_lines already writes into the engine's
  // shared input buffer. Earlier errors thus return before any engine state is changed.
  bool check() {
    // scratch is null both when it is left out and when it is passed as None.
    if (scratch == nullptr) scratch = directory;
    if (std::strlen(directory) > static_cast<std::size_t>(vorel::prefix_length) ||
        std::strlen(scratch) > static_cast<std::size_t>(vorel::prefix_length)) {
      PyErr_SetString(PyExc_ValueError, "directory: too long a path for the engine's file names");
      return false;
    }
    return store_lines(lines);
  }
};

// Opens the case, has body() solve it and return its results, closes the case; None when
// the case cannot be run (vorel._outcome.last() says why). Nothing the engine throws
// leaves the call.
template <class Body>
PyObject* within_case(Common& call, bool (*is_kind)(), const char* kind, Body body) {
  // Declared outside the try block, so it runs on every way out: results returned, case not
  // opened, wrong kind of problem, or an exception caught. The return value is built before it
  // runs, so the body must have copied what it needs out of the state blocks by then.
  struct Closing {
    ~Closing() {
      vorel::close_batch_case();
      vorel::kio_comm.nlinesset = 0;
    }
  } closing;
  try {
    // None tells the caller that the case itself was refused, with no Python exception; wrong
    // arguments raise instead.
    if (!vorel::open_batch_case(call.directory, call.scratch)) Py_RETURN_NONE;
    // The test must follow the opening, because the problem flags it looks at come from the
    // keyword lines.
    if (!is_kind()) {
      PyErr_Format(PyExc_ValueError, "lines: the case is no %s problem", kind);
      return nullptr;
    }
    return body();
  } catch (const std::bad_alloc&) {
    // Python's C code cannot pass a C++ exception on, so each one is turned into a Python error
    // here. The Refs in the body have released their objects while the stack unwound.
    return PyErr_NoMemory();
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "the engine failed on the batch");
    return nullptr;
  }
}

// The case solved by solve(), which fills the point arrays (and those of extra): the dict
// of results.
template <class Solve>
PyObject* solve_case(Common& call, bool (*is_kind)(), const char* kind, const char* const* extra, Solve solve) {
  return within_case(call, is_kind, kind, [&]() -> PyObject* {
    Ref dict(PyDict_New());
    if (!dict.o) return nullptr;
    Outputs out{dict.o, {}};
    // Read once the case is open, since the number of products depends on it. It fixes the width
    // of 'x' before any point is solved.
    const int products = vorel::clamped(vorel::indx.ngc, 0, vorel::max_species);
    std::vector<double*> columns;
    {
      // The size of the composition array decides for all the arrays of the call. With 50 products
      // a point takes 400 bytes, so plain pages start at 10486 points (4194400 bytes against a
      // limit of 4194304). max(..., 1) makes a case without products count as one column. The
      // block ends before the solve, so numpy's former allocator is back by then.
      PlainPages pages(call.n * std::max(products, 1) * npy_intp{sizeof(double)} >= huge_page_advice);
      if (!out.make(call.n, vorel::miscl.trnspt != 0, products)) return nullptr;
      for (const char* const* name = extra; *name; ++name) {
        double* c = out.column(*name, call.n);
        if (!c) return nullptr;
        // Kept in the order of extra, which is how solve() tells the columns apart.
        columns.push_back(c);
      }
    }
    solve(out.columns, columns);
    // Read after the solve and before within_case closes the case: the solver fills in the
    // messages, and the names come from the case's own blocks.
    Ref species(product_names());
    Ref messages(text_list(out.columns.messages));
    if (!species.o || !messages.o || PyDict_SetItemString(dict.o, "species", species.o) < 0 ||
        PyDict_SetItemString(dict.o, "messages", messages.o) < 0)
      return nullptr;
    return dict.release();
  });
}

PyObject* py_assigned(PyObject*, PyObject* args, PyObject* kwds) {
  // The order must match both the format string and the list of pointers passed with it.
  // Everything after the | in the format is optional, and z accepts None for scratch.
  static const char* kwlist[] = {"directory", "lines", "state", "oxf", "phi", "t", "assigned", "scratch", nullptr};
  Common call;
  PyObject *state_obj = nullptr, *oxf_obj = Py_None, *phi_obj = Py_None, *t_obj = Py_None, *assigned_obj = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "sOO|OOOOz:assigned", const_cast<char**>(kwlist), &call.directory,
                                   &call.lines, &state_obj, &oxf_obj, &phi_obj, &t_obj, &assigned_obj, &call.scratch))
    return nullptr;
  Ref state, t, assigned;
  // state comes first, so its length becomes the number of points and the others are measured
  // against it.
  if (!doubles(state_obj, "state", state, call.n) || !doubles(oxf_obj, "oxf", call.oxf, call.n) ||
      !doubles(phi_obj, "phi", call.phi, call.n) || !doubles(t_obj, "t", t, call.n) ||
      !doubles(assigned_obj, "assigned", assigned, call.n))
    return nullptr;
  // doubles() accepts None, so the one required array needs a test of its own. Without it the
  // number of points would come from an optional array or stay at -1.
  if (!state.o) {
    PyErr_SetString(PyExc_ValueError, "state: the pressures or densities of the points");
    return nullptr;
  }
  if (!call.check()) return nullptr;
  // The struct borrows the arrays' data; an argument not given is a nullptr in it.
  vorel::AssignedStates states;
  states.n = static_cast<std::size_t>(call.n);
  states.state = data(state);
  states.oxf = data(call.oxf);
  states.phi = data(call.phi);
  states.t = data(t);
  states.assigned = data(assigned);
  static const char* const none[] = {nullptr};
  return solve_case(call, is_assigned_problem, "assigned-state (tp, hp, sp, tv, uv, sv)", none,
                    [&](BatchColumns& out, std::vector<double*>&) { vorel::assigned_batch(states, out); });
}

// The arguments of a call from initial states: directory, lines, p1, t1, oxf, phi,
// scratch. False with an exception set.
bool initial_states(PyObject* args, PyObject* kwds, const char* format, Common& call, Ref& p1, Ref& t1) {
  // One list serves detonation() and shock(), whose formats differ just in the function name after
  // the colon, which Python puts into its argument errors.
  static const char* kwlist[] = {"directory", "lines", "p1", "t1", "oxf", "phi", "scratch", nullptr};
  PyObject *p_obj = nullptr, *t_obj = Py_None, *oxf_obj = Py_None, *phi_obj = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, format, const_cast<char**>(kwlist), &call.directory, &call.lines, &p_obj,
                                   &t_obj, &oxf_obj, &phi_obj, &call.scratch))
    return false;
  if (!doubles(p_obj, "p1", p1, call.n) || !doubles(t_obj, "t1", t1, call.n) ||
      !doubles(oxf_obj, "oxf", call.oxf, call.n) || !doubles(phi_obj, "phi", call.phi, call.n))
    return false;
  // p1 may not be None even though doubles() lets it through, since it is the array that fixes the
  // number of points.
  if (!p1.o) {
    PyErr_SetString(PyExc_ValueError, "p1: the initial pressures of the points");
    return false;
  }
  return call.check();
}

PyObject* py_detonation(PyObject*, PyObject* args, PyObject* kwds) {
  Common call;
  Ref p1, t1;
  if (!initial_states(args, kwds, "sOO|OOOz:detonation", call, p1, t1)) return nullptr;
  vorel::DetonationStates states;
  states.n = static_cast<std::size_t>(call.n);
  states.p1 = data(p1);
  states.t1 = data(t1);
  states.oxf = data(call.oxf);
  states.phi = data(call.phi);
  // The order is tied to the DetonationColumns initialiser below, which takes the columns by
  // position: exchanging two names here would put one quantity under the other's key.
  static const char* const wave_columns[] = {"p_p1", "t_t1", "mach", "det_vel", nullptr};
  return solve_case(call, is_detonation, "detonation", wave_columns, [&](BatchColumns& out, std::vector<double*>& c) {
    vorel::DetonationColumns wave{c[0], c[1], c[2], c[3]};
    vorel::detonation_batch(states, out, wave);
  });
}

bool is_rocket() { return vorel::rockt.rkt != 0; }

// As the driver dispatches: every other problem comes before a shock.
bool is_shock() { return !is_rocket() && !is_assigned_problem() && !vorel::miscl.detn && vorel::miscl.shock; }

// The members of a rocket page that its rows are read from: (block member, name).
struct PageMember {
  const char* name;
  // Points into a state block and not at a copy, so reading through it gives the values of the
  // page solved last.
  vorel::Array<vorel::Real, vorel::max_points>* member;
};

// The transport flag is read when this is called, so it must be called with the case open. The
// names become the keys of the result dict, and the members are copied in this same order.
std::vector<PageMember> page_members() {
  using namespace vorel;
  const bool transport = miscl.trnspt != 0;
  std::vector<PageMember> m = {
      {"ttt", &prtout.ttt},     {"ppp", &prtout.ppp},     {"hsum", &prtout.hsum},    {"ssum", &prtout.ssum},
      {"wm", &prtout.wm},       {"cpr", &prtout.cpr},     {"gammas", &prtout.gammas}, {"vlm", &prtout.vlm},
      {"totn", &prtout.totn},   {"dlvpt", &prtout.dlvpt}, {"dlvtp", &prtout.dlvtp},  {"app", &rockt.app},
      {"aeat", &rockt.aeat},    {"spim", &rockt.spim},    {"vaci", &rockt.vaci},     {"vmoc", &rockt.vmoc},
      {"sonvel", &rockt.sonvel}};
  if (transport) {
    m.insert(m.end(), {{"vis", &trpts.vis},
                       {"cpeql", &trpts.cpeql},
                       {"coneql", &trpts.coneql},
                       {"preql", &trpts.preql},
                       {"cpfro", &trpts.cpfro},
                       {"confro", &trpts.confro},
                       {"prfro", &trpts.prfro}});
  }
  return m;
}

std::vector<PageMember> shock_members() {
  std::vector<PageMember> m = page_members();
  m.push_back({"u1", &vorel::shocks.u1});
  m.push_back({"mach1", &vorel::shocks.mach1});
  return m;
}

// The points a chamber recorded, one entry each, and the chamber's own messages.
struct RecordedPoints {
  // Parallel arrays: entry k of each, and of oxf, describes the same recorded point. The page
  // function appends to all of them together, which keeps their lengths equal.
  std::vector<int> chamber, station, index, column, status, kind, message, frozen;
  std::vector<double> oxf;
  // One entry for each page that found an open case: the kind of its first message, or 0 for none,
  // and the index of its joined text.
  std::vector<int> case_kind, case_message;  // per chamber
  std::vector<std::string> messages;
  // From a text to its place in messages, so that a message repeated over thousands of points is
  // stored once.
  std::unordered_map<std::string, int> message_index;

  // Joins the messages into one text and returns its index. Messages "a" and "b" become "a; b";
  // the first time that text appears it is appended, and later it gets the same index back. An
  // empty list gives -1, which callers must not use as an index.
  int intern(const std::vector<vorel::OutcomeMessage>& list) {
    std::string text;
    for (const vorel::OutcomeMessage& m : list) text += (text.empty() ? "" : "; ") + m.text;
    if (text.empty()) return -1;
    auto [at, added] = message_index.try_emplace(text, static_cast<int>(messages.size()));
    if (added) messages.push_back(text);
    return at->second;
  }
};

PyObject* int_array(const std::vector<int>& v) {
  npy_intp n = static_cast<npy_intp>(v.size());
  PyObject* a = PyArray_SimpleNew(1, &n, NPY_INT32);
  // An empty vector may have a null data pointer, so the copy is skipped for it and the result is
  // an array of length 0.
  if (a && n) std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(a)), v.data(), v.size() * sizeof(int));
  return a;
}

PyObject* double_array(const std::vector<double>& v) {
  npy_intp n = static_cast<npy_intp>(v.size());
  PyObject* a = PyArray_SimpleNew(1, &n, NPY_DOUBLE);
  if (a && n) std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(a)), v.data(), v.size() * sizeof(double));
  return a;
}

// Takes over the reference to value, so an array or list can be built right in the call. A null
// value means that building it failed: the function returns false and that exception stands.
bool put(PyObject* dict, const char* key, PyObject* value) {
  Ref r(value);
  return r.o && PyDict_SetItemString(dict, key, r.o) == 0;
}

// The species rows a page's composition needs: the products, the element entries after
// them, and the reactants a shock's unshocked gas appends from the library (at its first
// point, so not yet when the rows are counted).
int composition_rows() {
  using namespace vorel;
  // Counts the reactants in advance, because the arrays are sized before the first point. With 10
  // products, 13 entries up to nspx and 2 reactants there are 15 rows, as long as max_species
  // allows it. A row that is not used in the end holds whatever the engine's composition block has
  // there.
  return clamped(std::max(indx.ngc, indx.nspx) + reactn.nreac, 0, max_species);
}

PyObject* names_to(int rows) {
  std::vector<std::string> names;
  for (int j = 1; j <= rows; ++j) names.emplace_back(vorel::cdata.prod(j).trimmed());
  return text_list(names);
}

// A case solved page by page (a rocket's chamber conditions, a shock's unshocked states):
// run(page) calls page(i, first) after each; the dict of the pages' members, their
// scalars, the compositions and the points recorded.
template <class Run>
PyObject* solve_pages(Common& call, bool (*is_kind)(), const char* kind, std::vector<PageMember> (*members_of)(),
                      const std::vector<std::pair<const char*, const vorel::Real*>>& scalars, Run run) {
  using namespace vorel;
  return within_case(call, is_kind, kind, [&]() -> PyObject* {
    const std::vector<PageMember> members = members_of();  // the case read: transport or not
    Ref dict(PyDict_New());
    if (!dict.o) return nullptr;
    const npy_intp n = call.n;
    const npy_intp columns = max_points;
    std::vector<double*> pages;
    for (const PageMember& m : members) {
      npy_intp dims[2] = {n, columns};
      // Zeroed, unlike the arrays of Outputs, because a page may fill fewer than max_points
      // columns. The rest of a row stays 0, and 'npt' tells how many of its columns count.
      PyObject* a = PyArray_ZEROS(2, dims, NPY_DOUBLE, 0);
      if (!a || PyDict_SetItemString(dict.o, m.name, a) < 0) {
        Py_XDECREF(a);
        return nullptr;
      }
      pages.push_back(static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(a))));
      // The dict holds its own reference, so the data pointer just stored stays valid after this
      // one is dropped.
      Py_DECREF(a);
    }
    std::vector<double*> values;
    for (const auto& scalar : scalars) {
      npy_intp one[1] = {n};
      PyObject* a = PyArray_ZEROS(1, one, NPY_DOUBLE, 0);
      if (!a || PyDict_SetItemString(dict.o, scalar.first, a) < 0) {
        Py_XDECREF(a);
        return nullptr;
      }
      values.push_back(static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(a))));
      Py_DECREF(a);
    }
    // Fixed before the run and used for the array's shape, the index computation in page and the
    // list of row names, which must agree.
    const int species = composition_rows();
    npy_intp en_dims[3] = {n, columns, species};
    PyObject* en_array = PyArray_ZEROS(3, en_dims, NPY_DOUBLE, 0);
    if (!en_array || PyDict_SetItemString(dict.o, "en", en_array) < 0) {
      Py_XDECREF(en_array);
      return nullptr;
    }
    double* en = static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(en_array)));
    Py_DECREF(en_array);
    // Stays 0 for a condition whose page is never reported, which sets it apart from one that was
    // solved.
    std::vector<int> npt(static_cast<std::size_t>(n), 0);

    RecordedPoints rec;
    // Copies the engine's page for condition i (from 0) into the result arrays. It has to run
    // right after each page, since the next one overwrites the same blocks. Engine columns count
    // from 1: in rows of 8, point 3 of condition 2 goes to element 2 * 8 + 2 = 18.
    auto page = [&](std::size_t i, std::size_t first) {
      const int last = clamped(indx.npt, 0, max_points);
      npt[i] = last;
      // Scalars are one value per page, written even when the page holds no points.
      for (std::size_t v = 0; v < scalars.size(); ++v) values[v][i] = *scalars[v].second;
      for (std::size_t m = 0; m < members.size(); ++m)
        for (int k = 1; k <= last; ++k) pages[m][i * max_points + (k - 1)] = (*members[m].member)(k);
      for (int k = 1; k <= last; ++k)
        for (int j = 1; j <= species; ++j) en[(i * max_points + (k - 1)) * species + (j - 1)] = comp.en(j, k);
      // The outcome list grows over the whole case, and first is where this page's points begin in
      // it, so the loop takes each point once. i is stored with them because a page may record any
      // number of points.
      CaseOutcome* c = run_outcome.open_case();
      if (!c) return;
      for (std::size_t p = first; p < c->points.size(); ++p) {
        const PointOutcome& o = c->points[p];
        rec.chamber.push_back(static_cast<int>(i));
        rec.station.push_back(static_cast<int>(o.station.kind));
        rec.index.push_back(o.station.index);
        rec.column.push_back(o.column);
        rec.status.push_back(static_cast<int>(o.status));
        rec.kind.push_back(static_cast<int>(o.kind));
        rec.message.push_back(rec.intern(o.messages));
        rec.frozen.push_back(o.station.frozen ? 1 : 0);
        rec.oxf.push_back(o.oxf);
      }
      // The kind is that of the first message, while the text below joins all of them.
      rec.case_kind.push_back(c->messages.empty() ? 0 : static_cast<int>(c->messages.front().kind));
      rec.case_message.push_back(rec.intern(c->messages));
    };
    run(page);
    // Taken after the run, like the row names below: the engine may add a shock's reactants to the
    // species at its first point, and they would be missing earlier.
    std::vector<int> jray;
    std::vector<std::string> rname;
    for (int r = 1; r <= clamped(reactn.nreac, 0, max_reactants); ++r) {
      jray.push_back(reactn.jray(r));
      rname.emplace_back(cdata.rname(r).trimmed());
    }
    // The || chain stops at the first failure with its exception set, and the two Refs then free
    // everything built so far. Each array or list is built just before it is stored, so none is
    // left without an owner.
    Ref points(PyDict_New());
    if (!points.o || !put(points.o, "chamber", int_array(rec.chamber)) ||
        !put(points.o, "station", int_array(rec.station)) || !put(points.o, "index", int_array(rec.index)) ||
        !put(points.o, "column", int_array(rec.column)) || !put(points.o, "status", int_array(rec.status)) ||
        !put(points.o, "kind", int_array(rec.kind)) || !put(points.o, "message", int_array(rec.message)) ||
        !put(points.o, "frozen", int_array(rec.frozen)) || !put(points.o, "oxf", double_array(rec.oxf)) ||
        PyDict_SetItemString(dict.o, "points", points.o) < 0 || !put(dict.o, "npt", int_array(npt)) ||
        !put(dict.o, "case_kind", int_array(rec.case_kind)) || !put(dict.o, "case_message", int_array(rec.case_message)) ||
        !put(dict.o, "species", product_names()) || !put(dict.o, "rows", names_to(species)) ||
        !put(dict.o, "ngc", PyLong_FromLong(clamped(indx.ngc, 0, max_species))) || !put(dict.o, "jray", int_array(jray)) ||
        !put(dict.o, "rname", text_list(rname)) || !put(dict.o, "messages", text_list(rec.messages)))
      return nullptr;
    return dict.release();
  });
}

PyObject* py_rocket(PyObject*, PyObject* args, PyObject* kwds) {
  static const char* kwlist[] = {"directory", "lines", "pc", "oxf", "phi", "scratch", nullptr};
  Common call;
  PyObject *pc_obj = nullptr, *oxf_obj = Py_None, *phi_obj = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "sOO|OOz:rocket", const_cast<char**>(kwlist), &call.directory,
                                   &call.lines, &pc_obj, &oxf_obj, &phi_obj, &call.scratch))
    return nullptr;
  Ref pc;
  if (!doubles(pc_obj, "pc", pc, call.n) || !doubles(oxf_obj, "oxf", call.oxf, call.n) ||
      !doubles(phi_obj, "phi", call.phi, call.n))
    return nullptr;
  // None gets past doubles(), so the required pressures are tested for here, before the case is
  // stored and opened.
  if (!pc.o) {
    PyErr_SetString(PyExc_ValueError, "pc: the chamber pressures of the points");
    return nullptr;
  }
  if (!call.check()) return nullptr;
  vorel::RocketStates states;
  states.n = static_cast<std::size_t>(call.n);
  states.pc = data(pc);
  states.oxf = data(call.oxf);
  states.phi = data(call.phi);
  // The scalar is passed by address and read after each page, so 'cstr' holds every chamber's own
  // value and not the last one's.
  return solve_pages(call, is_rocket, "rocket", page_members, {{"cstr", &vorel::rockt.cstr}},
                     [&](const std::function<void(std::size_t, std::size_t)>& page) { vorel::rocket_batch(states, page); });
}

PyObject* py_shock(PyObject*, PyObject* args, PyObject* kwds) {
  Common call;
  Ref p1, t1;
  if (!initial_states(args, kwds, "sOO|OOOz:shock", call, p1, t1)) return nullptr;
  vorel::ShockStates states;
  states.n = static_cast<std::size_t>(call.n);
  states.p1 = data(p1);
  states.t1 = data(t1);
  states.oxf = data(call.oxf);
  states.phi = data(call.phi);
  // a1 and gamma1 are single values per unshocked state and go in as scalars; u1 and mach1 vary
  // over the columns of a page and are added by shock_members.
  return solve_pages(call, is_shock, "shock", shock_members, {{"a1", &vorel::shocks.a1}, {"gamma1", &vorel::shocks.gamma1}},
                     [&](const std::function<void(std::size_t, std::size_t)>& page) { vorel::shock_batch(states, page); });
}

PyObject* names_of(std::string_view (*name)(int), int count) {
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) names.emplace_back(name(k));
  return text_list(names);
}

std::string_view kind_name(int k) { return vorel::outcome_kind_name(static_cast<vorel::OutcomeKind>(k)); }

// The method table holds pointers to functions of two arguments, while METH_KEYWORDS functions
// take three. The flags tell Python how to call them; going through void (*)() keeps the compiler
// from warning about the cast.
PyMethodDef methods[] = {
    {"assigned", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_assigned)),
     METH_VARARGS | METH_KEYWORDS,
     "assigned(directory, lines, state, oxf=None, phi=None, t=None, assigned=None, scratch=None)\n\n"
     "Solves the assigned-state case of the keyword lines (its libraries in directory) at every state:\n"
     "state[i] is the pressure in bar (the density in kg/m^3 for tv, uv, sv), oxf[i] the mixture ratio\n"
     "(or phi[i] the equivalence ratio),\n"
     "t[i] the temperature in K (the first estimate for hp, sp, uv, sv; NaN: carried), assigned[i] h/R,\n"
     "u/R or s/R (NaN: the reactants' own). Returns a dict of result arrays, the product names\n"
     "('species', the columns of 'x') and the messages ('message' holds indices into them), or None\n"
     "when the case cannot be run. scratch: the directory of the case's temp.dat (default: directory)."},
    {"detonation", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_detonation)),
     METH_VARARGS | METH_KEYWORDS,
     "detonation(directory, lines, p1, t1=None, oxf=None, phi=None, scratch=None)\n\n"
     "Solves the detonation case of the keyword lines at every unburned state (p1 in bar, t1 in K,\n"
     "the mixture ratio oxf or phi): the burned gas as assigned() returns it, with the wave's\n"
     "'p_p1', 't_t1', 'mach' and 'det_vel' (m/s). None when the case cannot be run."},
    {"rocket", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_rocket)), METH_VARARGS | METH_KEYWORDS,
     "rocket(directory, lines, pc, oxf=None, phi=None, scratch=None)\n\n"
     "Solves the rocket case of the keyword lines (its stations on one page) at every chamber\n"
     "condition (pc in bar, the mixture ratio oxf or phi): per chamber the page's block members as\n"
     "(n, 8) arrays ('ttt', 'ppp', ..., 'app', 'aeat', 'spim', ...), 'en' (n, 8, products), 'cstr',\n"
     "'npt', and 'points', the points recorded (their chamber, station, index, column, status, kind,\n"
     "message, frozen, oxf), with each chamber's own messages. None when the case cannot be run."},
    {"shock", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_shock)), METH_VARARGS | METH_KEYWORDS,
     "shock(directory, lines, p1, t1=None, oxf=None, phi=None, scratch=None)\n\n"
     "Solves the shock case of the keyword lines (its speeds and passes) from every unshocked state\n"
     "(p1 in bar, t1 in K, the mixture ratio oxf or phi): per state the page as rocket() returns\n"
     "it, with 'u1', 'mach1', 'a1' and 'gamma1'. None when the case cannot be run."},
    {nullptr, nullptr, 0, nullptr}};

// The -1 says that the module keeps its state in globals, here the capsule and the engine's
// blocks, so it cannot have a separate instance for each interpreter.
PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_batch", "Arrays of states solved by the engine in one call.", -1,
                          methods, nullptr, nullptr, nullptr, nullptr};

// Must follow the enum: the names are exported by position, so a kind added there needs a higher
// count here, or its code has no name in 'kinds'. The same holds for the stations below.
constexpr int kind_count = 27;     // OutcomeKind none .. no_convergence
constexpr int station_count = 12;  // StationKind point .. reflected

std::string_view station_name(int k) { return vorel::station_kind_name(static_cast<vorel::StationKind>(k)); }

}  // namespace

PyMODINIT_FUNC PyInit__batch(void) {
  // On failure the import has set the Python exception already, so null is all that has to be
  // returned.
  if (_import_array() < 0) return nullptr;
  // numpy looks the handler up under exactly this capsule name. The capsule has no destructor
  // because the handler it points to is a static object.
  plain_pages_capsule = PyCapsule_New(&plain_pages, "mem_handler", nullptr);
  if (!plain_pages_capsule) return nullptr;
  Ref m(PyModule_Create(&module_def));
  if (!m.o) return nullptr;
  PyObject* kinds = names_of(kind_name, kind_count);
  // PyModule_AddObject takes over the reference only when it succeeds, so a failure has to release
  // it here. The module itself is freed by its Ref. The three objects added below follow the same
  // pattern.
  if (!kinds || PyModule_AddObject(m.o, "kinds", kinds) < 0) {
    Py_XDECREF(kinds);
    return nullptr;
  }
  PyObject* stations = names_of(station_name, station_count);
  if (!stations || PyModule_AddObject(m.o, "stations", stations) < 0) {
    Py_XDECREF(stations);
    return nullptr;
  }
  // Position is meaning here: the 'status' arrays hold numbers, which a caller turns into words
  // through this tuple. Unlike the kinds and stations, the words are written out by hand, so their
  // order must be kept equal to that of the engine's status enum.
  PyObject* statuses = Py_BuildValue("(ssss)", "converged", "failed", "stopped", "unreliable");
  if (!statuses || PyModule_AddObject(m.o, "statuses", statuses) < 0) {
    Py_XDECREF(statuses);
    return nullptr;
  }
  // The engine's capacities that the interface checks its arguments against.
  PyObject* capacities = Py_BuildValue(
      "{sisisisisisisisisi}", "points", vorel::max_points, "pressure_ratios", vorel::max_pressure_ratios,
      "subsonic_ratios", vorel::max_subsonic_ratios, "supersonic_ratios", vorel::max_supersonic_ratios,
      "shock_points", vorel::max_shock_points, "input_lines", vorel::max_input_lines, "input_line_length",
      vorel::input_line_length, "file_name_length", vorel::file_name_length, "inserts", vorel::max_inserts);
  if (!capacities || PyModule_AddObject(m.o, "capacities", capacities) < 0) {
    Py_XDECREF(capacities);
    return nullptr;
  }
  return m.release();
}
