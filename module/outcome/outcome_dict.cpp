// The outcome of the last run as plain Python objects.
#include "outcome_dict.h"

#include <string_view>
#include <vector>

#include "state/run_outcome.h"
#include "state/workspace.h"

namespace {

using vorel::CaseOutcome;
using vorel::OutcomeMessage;
using vorel::PointOutcome;
using vorel::PointStatus;
using vorel::RunOutcome;

// Sets key to value in dict, taking the reference to value; false on any failure.
bool put(PyObject* dict, const char* key, PyObject* value) {
  // A null value means the constructor nested in the call already failed; its exception stays
  // pending, so callers can pass new objects in without checking them first.
  if (value == nullptr) return false;
  const int rc = PyDict_SetItemString(dict, key, value);
  // The dict holds its own reference after a successful insertion, so this one is released in both
  // cases; without it each entry would leak.
  Py_DECREF(value);
  return rc == 0;
}

// Latin-1 maps each byte to one character, so text that is not valid UTF-8 still decodes: byte
// 0xB0 becomes U+00B0.
PyObject* text(std::string_view s) {
  return PyUnicode_DecodeLatin1(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
}

// The kind none becomes Python None rather than a string. Both branches return a new reference,
// which put can then release.
PyObject* kind_name(vorel::OutcomeKind kind) {
  if (kind == vorel::OutcomeKind::none) Py_RETURN_NONE;
  return text(vorel::outcome_kind_name(kind));
}

// Builds a new list of {"kind", "text"} dicts in the vector's order. No messages gives an empty
// list, not None.
PyObject* message_list(const std::vector<OutcomeMessage>& messages) {
  PyObject* list = PyList_New(0);
  if (list == nullptr) return nullptr;
  for (const OutcomeMessage& m : messages) {
    PyObject* d = PyDict_New();
    // The chain stops at the first failure, so nothing more is built while an exception is
    // pending.
    bool ok = d != nullptr && put(d, "kind", kind_name(m.kind)) && put(d, "text", text(m.text)) &&
              PyList_Append(list, d) == 0;
    // The list took its own reference in PyList_Append, so d is released on success and failure
    // alike; it may be null here.
    Py_XDECREF(d);
    if (!ok) {
      // Dropping the list also frees the dicts already appended.
      Py_DECREF(list);
      return nullptr;
    }
  }
  return list;
}

// The views refer to string literals, so they outlive the call.
std::string_view status_name(PointStatus s) {
  switch (s) {
    case PointStatus::converged: return "converged";
    case PointStatus::failed: return "failed";
    case PointStatus::stopped: return "stopped";
    case PointStatus::unreliable: return "unreliable";
  }
  return "converged";
}

// The station's fields are laid flat among the point's own keys, so "index", "assigned" and
// "frozen" describe the station, while "number" and "status" describe the point.
PyObject* point_dict(const PointOutcome& p) {
  PyObject* d = PyDict_New();
  if (d == nullptr) return nullptr;
  bool ok = put(d, "number", PyLong_FromLong(p.number)) && put(d, "ratio", PyLong_FromLong(p.ratio)) &&
            put(d, "ip", PyLong_FromLong(p.ip)) && put(d, "it", PyLong_FromLong(p.it)) && put(d, "column", PyLong_FromLong(p.column)) &&
            put(d, "t", PyFloat_FromDouble(p.t)) && put(d, "p", PyFloat_FromDouble(p.p)) &&
            put(d, "oxf", PyFloat_FromDouble(p.oxf)) &&
            put(d, "station", text(vorel::station_kind_name(p.station.kind))) &&
            put(d, "index", PyLong_FromLong(p.station.index)) &&
            put(d, "assigned", PyFloat_FromDouble(p.station.assigned)) &&
            put(d, "frozen", PyBool_FromLong(p.station.frozen)) && put(d, "status", text(status_name(p.status))) &&
            put(d, "kind", kind_name(p.kind)) && put(d, "messages", message_list(p.messages)) &&
            put(d, "warnings", message_list(p.warnings));
  // Py_CLEAR also sets d to null, so the return below reports the failure and no half-filled dict
  // gets out.
  if (!ok) Py_CLEAR(d);
  return d;
}

// A list of what make(item) gives for each item; nullptr on any failure.
template <class Item, class Make>
PyObject* list_of(const std::vector<Item>& items, Make make) {
  PyObject* list = PyList_New(0);
  if (list == nullptr) return nullptr;
  for (const Item& item : items) {
    PyObject* o = make(item);
    const bool ok = o != nullptr && PyList_Append(list, o) == 0;
    // make returned a new reference and the append added another, so this one goes; o is null when
    // make failed.
    Py_XDECREF(o);
    if (!ok) {
      Py_DECREF(list);
      return nullptr;
    }
  }
  return list;
}

// A failure in a nested point or message comes back as a null list, which put turns into false, so
// the whole case is dropped.
PyObject* case_dict(const CaseOutcome& c) {
  PyObject* d = PyDict_New();
  if (d == nullptr) return nullptr;
  bool ok = put(d, "number", PyLong_FromLong(c.number)) && put(d, "name", text(c.name)) &&
            put(d, "problem", text(c.problem)) && put(d, "read", PyBool_FromLong(c.read)) &&
            put(d, "run", PyBool_FromLong(c.run)) && put(d, "points_assigned", PyLong_FromLong(c.points_assigned)) &&
            put(d, "points", list_of(c.points, point_dict)) && put(d, "messages", message_list(c.messages)) &&
            put(d, "warnings", message_list(c.warnings)) && put(d, "rejected", message_list(c.rejected));
  if (!ok) Py_CLEAR(d);
  return d;
}

}  // namespace

// Walks the engine's record from run to cases to points. Each value is built as a new Python
// object, so a dict already handed out does not change when a later run refills the record.
PyObject* run_outcome_dict() {
  const RunOutcome& r = vorel::run_outcome;
  PyObject* d = PyDict_New();
  if (d == nullptr) return nullptr;
  bool ok = put(d, "cases_read", PyLong_FromLong(r.cases_read)) &&
            put(d, "cases_run", PyLong_FromLong(r.cases_run)) && put(d, "fatal", message_list(r.fatal)) &&
            put(d, "warnings", message_list(r.warnings)) &&
            put(d, "cases", list_of(r.cases, case_dict)) &&
            put(d, "messages_dropped", PyLong_FromLong(r.messages_dropped));
  if (!ok) Py_CLEAR(d);
  return d;
}
