// vorel._iotest: thin access to the shared I/O layer (layouts, fixed-column reading,
// record files, text files) so that its tests can drive it from Python.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/fixed_columns.h"
#include "io/format.h"
#include "io/layout_cache.h"
#include "io/record_file.h"
#include "io/text_file.h"

namespace {

using vorel::io::Item;
using vorel::io::RecordFile;
using vorel::io::RecordStatus;
using vorel::io::Target;
using vorel::io::TextFile;

PyObject* to_str(std::string_view s) {
  // Bytes that are not valid UTF-8 become lone surrogates instead of raising. as_bytes refuses a
  // str holding such surrogates, so raw bytes have to be passed in as bytes.
  return PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
}

// The bytes of a str (UTF-8) or bytes object; false with an exception set otherwise.
bool as_bytes(PyObject* o, std::string_view& out) {
  if (PyUnicode_Check(o)) {
    Py_ssize_t n = 0;
    // The UTF-8 form is cached inside the str object, so the view is valid only while o is alive.
    // The same holds for the bytes branch below.
    const char* p = PyUnicode_AsUTF8AndSize(o, &n);
    if (!p) return false;
    out = std::string_view(p, static_cast<std::size_t>(n));
    return true;
  }
  if (PyBytes_Check(o)) {
    out = std::string_view(PyBytes_AS_STRING(o), static_cast<std::size_t>(PyBytes_GET_SIZE(o)));
    return true;
  }
  PyErr_SetString(PyExc_TypeError, "expected str or bytes");
  return false;
}

PyObject* lines_to_list(const std::vector<std::string>& lines) {
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(lines.size()));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PyObject* s = to_str(lines[i]);
    // Releasing a partly filled list is allowed: slots not yet set are null and are skipped.
    if (!s) {
      Py_DECREF(list);
      return nullptr;
    }
    // The list takes over the reference to s, so s is not released here.
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), s);
  }
  return list;
}

// format(layout, items) -> list of lines. bool is an L flag, int an integer, float a
// real, str a text.
PyObject* py_format(PyObject*, PyObject* args) {
  PyObject *layout_obj = nullptr, *items_obj = nullptr;
  if (!PyArg_ParseTuple(args, "OO", &layout_obj, &items_obj)) return nullptr;
  std::string_view layout;
  if (!as_bytes(layout_obj, layout)) return nullptr;
  // For a generator this builds a new list that may hold the only references to the items. It is
  // kept until format has run, because the text views were taken from those objects.
  PyObject* seq = PySequence_Fast(items_obj, "items must be a sequence");
  if (!seq) return nullptr;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
  std::vector<Item> items;
  items.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* o = PySequence_Fast_GET_ITEM(seq, i);
    // Python's bool is a subclass of int, so this test has to come before PyLong_Check or True
    // would be formatted as an integer.
    if (PyBool_Check(o)) {
      items.push_back(Item::logical(o == Py_True));
    } else if (PyLong_Check(o)) {
      long long v = PyLong_AsLongLong(o);
      // -1 is a legitimate value, so the pending error decides. An integer beyond 64 bits ends the
      // call with OverflowError.
      if (v == -1 && PyErr_Occurred()) {
        Py_DECREF(seq);
        return nullptr;
      }
      items.emplace_back(v);
    } else if (PyFloat_Check(o)) {
      items.emplace_back(PyFloat_AS_DOUBLE(o));
    } else {
      std::string_view t;
      if (!as_bytes(o, t)) {
        Py_DECREF(seq);
        return nullptr;
      }
      items.emplace_back(t);
    }
  }
  std::vector<std::string> lines = vorel::io::format(layout, items);
  Py_DECREF(seq);
  return lines_to_list(lines);
}

// read_fixed(layout, line, kinds, initial=None) -> (ok, field, text, values).
// kinds: "r" real, "i" integer, "aN" text of N bytes. Targets start from initial when
// given, else from 0.0, 0 and N '?' characters.
PyObject* py_read_fixed(PyObject*, PyObject* args) {
  PyObject *layout_obj = nullptr, *line_obj = nullptr, *kinds_obj = nullptr, *initial_obj = Py_None;
  if (!PyArg_ParseTuple(args, "OOO|O", &layout_obj, &line_obj, &kinds_obj, &initial_obj)) return nullptr;
  std::string_view layout, line;
  if (!as_bytes(layout_obj, layout) || !as_bytes(line_obj, line)) return nullptr;
  PyObject* kinds = PySequence_Fast(kinds_obj, "kinds must be a sequence");
  if (!kinds) return nullptr;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(kinds);
  PyObject* initial = nullptr;
  if (initial_obj != Py_None) {
    initial = PySequence_Fast(initial_obj, "initial must be a sequence");
    if (!initial || PySequence_Fast_GET_SIZE(initial) != n) {
      // When PySequence_Fast itself failed, its error is already pending and is left alone; only a
      // length mismatch needs a new one.
      if (initial) PyErr_SetString(PyExc_ValueError, "initial must match kinds");
      Py_XDECREF(initial);
      Py_DECREF(kinds);
      return nullptr;
    }
  }
  // Releases both sequences on an error exit. The Python error must already be set by the caller,
  // and fail may not be used once the sequences have been released further down.
  auto fail = [&]() -> PyObject* {
    Py_XDECREF(initial);
    Py_DECREF(kinds);
    return nullptr;
  };

  // One slot per kind in each vector, of which only the one matching the kind is used. The vectors
  // are sized here and not resized afterwards, so the storage handed to the targets stays where it
  // is until the results are read back.
  std::vector<char> kind(static_cast<std::size_t>(n));
  std::vector<double> reals(static_cast<std::size_t>(n), 0.0);
  std::vector<std::int32_t> ints(static_cast<std::size_t>(n), 0);
  std::vector<std::string> texts(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    std::string_view k;
    if (!as_bytes(PySequence_Fast_GET_ITEM(kinds, i), k)) return fail();
    PyObject* init = initial ? PySequence_Fast_GET_ITEM(initial, i) : nullptr;
    if (k == "r") {
      kind[i] = 'r';
      // The value is stored in reals[i] and tested in one expression; -1.0 counts as a failure
      // only with an error pending.
      if (init && (reals[i] = PyFloat_AsDouble(init)) == -1.0 && PyErr_Occurred()) return fail();
    } else if (k == "i") {
      kind[i] = 'i';
      if (init) {
        long v = PyLong_AsLong(init);
        if (v == -1 && PyErr_Occurred()) return fail();
        ints[i] = static_cast<std::int32_t>(v);
      }
    } else if (k.size() > 1 && k[0] == 'a') {
      kind[i] = 'a';
      int size = 0;
      for (char c : k.substr(1)) {
        // The limit is tested before each digit is appended, which keeps size well below int
        // overflow. For "a12" size goes 0, 1, 12.
        if (c < '0' || c > '9' || size > 100000) {
          PyErr_SetString(PyExc_ValueError, "bad text kind");
          return fail();
        }
        size = size * 10 + (c - '0');
      }
      // The '?' filling makes bytes that the read leaves alone visible in the returned text.
      texts[i].assign(static_cast<std::size_t>(size), '?');
      if (init) {
        std::string_view t;
        if (!as_bytes(init, t)) return fail();
        // The initial text is cut or blank-padded to the declared width: "CO2" becomes "CO2" plus
        // two blanks for a5 and "CO" for a2. The string's length therefore equals the target's
        // width either way.
        texts[i].assign(t.substr(0, static_cast<std::size_t>(size)));
        texts[i].resize(static_cast<std::size_t>(size), ' ');
      }
    } else {
      PyErr_SetString(PyExc_ValueError, "kinds are 'r', 'i' or 'aN'");
      return fail();
    }
  }

  // Built only after all the texts have their final size, since the text targets are given raw
  // pointers into those strings.
  std::vector<Target> targets;
  targets.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (kind[i] == 'r')
      targets.emplace_back(reals[i]);
    else if (kind[i] == 'i')
      targets.emplace_back(ints[i]);
    else
      targets.emplace_back(texts[i].data(), static_cast<int>(texts[i].size()));
  }
  vorel::io::ReadResult r = vorel::io::read_fixed(layout, line, std::span<const Target>(targets));

  PyObject* values = PyList_New(n);
  if (!values) return fail();
  for (Py_ssize_t i = 0; i < n; ++i) {
    // The values are returned whether or not the read succeeded, so a caller can see which targets
    // were changed before a failure.
    PyObject* v = kind[i] == 'r'   ? PyFloat_FromDouble(reals[i])
                  : kind[i] == 'i' ? PyLong_FromLong(ints[i])
                                   : to_str(texts[i]);
    if (!v) {
      Py_DECREF(values);
      return fail();
    }
    PyList_SET_ITEM(values, i, v);
  }
  // The kinds and initial values are no longer needed. From here on only values and text are
  // owned, so the error path below releases values directly.
  Py_XDECREF(initial);
  Py_DECREF(kinds);
  PyObject* text = to_str(r.text);
  if (!text) {
    Py_DECREF(values);
    return nullptr;
  }
  // O adds a reference to the shared True or False object, while N hands over text and values, so
  // neither is released afterwards.
  return Py_BuildValue("(OiNN)", r.ok ? Py_True : Py_False, r.field, text, values);
}

// Open files are kept in tables and named by their index.
std::vector<std::unique_ptr<RecordFile>> record_files;
// Separate from the record files, so the same number can name an open file in both tables.
std::vector<std::unique_ptr<TextFile>> text_files;

// Returns a borrowed pointer, valid until the handle is closed, or null with ValueError set.
// Negative numbers, numbers past the end and emptied slots are all refused the same way.
template <class T>
T* lookup(std::vector<std::unique_ptr<T>>& table, long h) {
  if (h < 0 || static_cast<std::size_t>(h) >= table.size() || !table[h]) {
    PyErr_SetString(PyExc_ValueError, "no such open file");
    return nullptr;
  }
  return table[h].get();
}

// Takes the first emptied slot before growing the table: with 0, 1 and 2 used and 1 closed, the
// next file gets handle 1. A handle kept after closing may therefore come to name a different
// file.
template <class T>
long store(std::vector<std::unique_ptr<T>>& table, std::unique_ptr<T> f) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (!table[i]) {
      table[i] = std::move(f);
      return static_cast<long>(i);
    }
  table.push_back(std::move(f));
  return static_cast<long>(table.size() - 1);
}

const char* status_name(RecordStatus s) {
  switch (s) {
    case RecordStatus::ok: return "ok";
    case RecordStatus::end_of_file: return "end_of_file";
    case RecordStatus::truncated: return "truncated";
    case RecordStatus::bad_length: return "bad_length";
    case RecordStatus::io_error: return "io_error";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

// rf_open(path, mode) -> handle; mode "replace" or "update".
PyObject* py_rf_open(PyObject*, PyObject* args) {
  const char *path = nullptr, *mode = nullptr;
  if (!PyArg_ParseTuple(args, "ss", &path, &mode)) return nullptr;
  // The file enters the table only after a successful open; on the other paths the unique_ptr
  // destroys it.
  auto f = std::make_unique<RecordFile>();
  const std::string m = mode;
  bool ok = false;
  if (m == "replace")
    ok = f->open_replace(path);
  else if (m == "update")
    ok = f->open_update(path);
  else {
    PyErr_SetString(PyExc_ValueError, "mode is 'replace' or 'update'");
    return nullptr;
  }
  // The exception is built from errno, so nothing that could change errno may come between the
  // failed open and this line.
  if (!ok) return PyErr_SetFromErrnoWithFilename(PyExc_OSError, path);
  return PyLong_FromLong(store(record_files, std::move(f)));
}

PyObject* py_rf_close(PyObject*, PyObject* args) {
  long h = 0;
  if (!PyArg_ParseTuple(args, "l", &h)) return nullptr;
  // Checking first makes a second close of the same handle raise ValueError.
  if (!lookup(record_files, h)) return nullptr;
  // Destroys the file object but keeps its slot, so the other handles do not shift.
  record_files[h].reset();
  Py_RETURN_NONE;
}

PyObject* py_rf_rewind(PyObject*, PyObject* args) {
  long h = 0;
  if (!PyArg_ParseTuple(args, "l", &h)) return nullptr;
  RecordFile* f = lookup(record_files, h);
  if (!f) return nullptr;
  f->rewind();
  Py_RETURN_NONE;
}

PyObject* py_rf_write(PyObject*, PyObject* args) {
  long h = 0;
  Py_buffer buf;
  if (!PyArg_ParseTuple(args, "ly*", &h, &buf)) return nullptr;
  RecordFile* f = lookup(record_files, h);
  // With a bad handle the short circuit skips the write, and the buffer is still released below
  // before the function returns. A buffer acquired with y* stays locked until that release.
  bool ok = f && f->write(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(buf.buf),
                                                         static_cast<std::size_t>(buf.len)));
  PyBuffer_Release(&buf);
  if (!f) return nullptr;
  // A failed write is reported as False, not as an exception.
  return PyBool_FromLong(ok);
}

// Shapes a read's outcome for Python. A failed read is not an exception: the status name says what
// happened and the body is None. An empty record that was read correctly gives b"", which keeps it
// distinct from a failure.
PyObject* read_result(RecordStatus s, const std::uint8_t* data, std::size_t n) {
  PyObject* body = nullptr;
  if (s == RecordStatus::ok) {
    body = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(data), static_cast<Py_ssize_t>(n));
    if (!body) return nullptr;
  } else {
    Py_INCREF(Py_None);
    body = Py_None;
  }
  return Py_BuildValue("(ssN)", status_name(s), vorel::io::describe(s), body);
}

// rf_read(h, max_length=1<<24) -> (status, description, bytes or None)
PyObject* py_rf_read(PyObject*, PyObject* args) {
  long h = 0;
  // The default limit is 16777216 bytes.
  unsigned long long max_length = 1u << 24;
  if (!PyArg_ParseTuple(args, "l|K", &h, &max_length)) return nullptr;
  RecordFile* f = lookup(record_files, h);
  if (!f) return nullptr;
  std::vector<std::uint8_t> rec;
  RecordStatus s = f->read(rec, static_cast<std::size_t>(max_length));
  return read_result(s, rec.data(), rec.size());
}

// rf_read_exact(h, size, fill=0) -> (status, description, bytes); the buffer starts as
// `size` bytes of `fill`, and is returned whatever the status, to show it was not touched.
PyObject* py_rf_read_exact(PyObject*, PyObject* args) {
  long h = 0;
  Py_ssize_t size = 0;
  int fill = 0;
  if (!PyArg_ParseTuple(args, "ln|i", &h, &size, &fill)) return nullptr;
  RecordFile* f = lookup(record_files, h);
  if (!f) return nullptr;
  // Checked before the allocation, because a negative size would turn into a huge unsigned one.
  // The upper bound is 67108864 bytes.
  if (size < 0 || size > (1 << 26)) {
    PyErr_SetString(PyExc_ValueError, "bad size");
    return nullptr;
  }
  // Only the low eight bits of fill are used, so -1 fills with 255 and 256 with 0.
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(size), static_cast<std::uint8_t>(fill));
  RecordStatus s = f->read_exact(rec);
  // The body's length comes from the request and not from the record found in the file.
  PyObject* body = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(rec.data()), size);
  if (!body) return nullptr;
  return Py_BuildValue("(ssN)", status_name(s), vorel::io::describe(s), body);
}

// rec_pack([("i", 3), ("r", 1.5), ("a", "CO2", 8)]) -> bytes, through RecordWriter.
PyObject* py_rec_pack(PyObject*, PyObject* args) {
  PyObject* fields_obj = nullptr;
  if (!PyArg_ParseTuple(args, "O", &fields_obj)) return nullptr;
  PyObject* fields = PySequence_Fast(fields_obj, "fields must be a sequence");
  if (!fields) return nullptr;
  vorel::io::RecordWriter w;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fields); ++i) {
    PyObject* fo = PySequence_Fast_GET_ITEM(fields, i);
    const char* k = nullptr;
    PyObject* v = nullptr;
    Py_ssize_t width = 0;
    // The width is optional for every kind but used only for text, where leaving it out means 0. k
    // and v are borrowed from the tuple, which fields keeps alive.
    if (!PyArg_ParseTuple(fo, "sO|n", &k, &v, &width)) {
      Py_DECREF(fields);
      return nullptr;
    }
    const std::string kind = k;
    // Each branch records failure here, so the release of fields is written once below.
    bool bad = false;
    if (kind == "i") {
      long x = PyLong_AsLong(v);
      bad = x == -1 && PyErr_Occurred();
      if (!bad) w.put_int(static_cast<std::int32_t>(x));
    } else if (kind == "r") {
      double x = PyFloat_AsDouble(v);
      bad = x == -1.0 && PyErr_Occurred();
      if (!bad) w.put_real(x);
    } else if (kind == "a") {
      std::string_view t;
      // as_bytes sets its own error, but a negative width sets none, which is why a pending error
      // is checked before "bad field" is raised.
      bad = !as_bytes(v, t) || width < 0;
      if (!bad) w.put_text(t, static_cast<std::size_t>(width));
    } else {
      bad = true;
      PyErr_SetString(PyExc_ValueError, "field kinds are 'i', 'r' or 'a'");
    }
    if (bad) {
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "bad field");
      Py_DECREF(fields);
      return nullptr;
    }
  }
  Py_DECREF(fields);
  auto b = w.bytes();
  // Copies the packed bytes into a Python object before the writer goes out of scope.
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(b.data()), static_cast<Py_ssize_t>(b.size()));
}

// rec_unpack(data, kinds) -> (ok, values, remaining), through RecordReader; kinds "i",
// "r" or "aN".
PyObject* py_rec_unpack(PyObject*, PyObject* args) {
  Py_buffer buf;
  PyObject* kinds_obj = nullptr;
  if (!PyArg_ParseTuple(args, "y*O", &buf, &kinds_obj)) return nullptr;
  PyObject* kinds = PySequence_Fast(kinds_obj, "kinds must be a sequence");
  if (!kinds) {
    PyBuffer_Release(&buf);
    return nullptr;
  }
  // The reader works directly on the caller's buffer, so the buffer is released only after the
  // last field has been read.
  vorel::io::RecordReader r(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(buf.buf),
                                                          static_cast<std::size_t>(buf.len)));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(kinds);
  PyObject* values = PyList_New(n);
  PyObject* result = nullptr;
  // If the list could not be created, the loop is skipped and the cleanup returns null with the
  // error pending.
  for (Py_ssize_t i = 0; values && i < n; ++i) {
    std::string_view k;
    if (!as_bytes(PySequence_Fast_GET_ITEM(kinds, i), k)) goto done;
    PyObject* v = nullptr;
    if (k == "i") {
      // Fields are taken in the order of kinds, each read continuing after the one before. The
      // reader's state is not examined here but once at the end, so a short record still yields a
      // full list, with ok telling whether to believe it.
      v = PyLong_FromLong(r.get_int());
    } else if (k == "r") {
      v = PyFloat_FromDouble(r.get_real());
    } else if (k.size() > 1 && k[0] == 'a') {
      std::size_t width = 0;
      for (char c : k.substr(1)) width = width * 10 + static_cast<std::size_t>(c - '0');
      if (width > 100000) width = 100000;
      // The '#' filling shows which bytes get_text did not write.
      std::string t(width, '#');
      r.get_text(t.data(), width);
      v = to_str(t);
    } else {
      PyErr_SetString(PyExc_ValueError, "kinds are 'i', 'r' or 'aN'");
      goto done;
    }
    if (!v) goto done;
    PyList_SET_ITEM(values, i, v);
  }
  // O makes the tuple take its own reference to values, so the function's reference still has to
  // be dropped below. With N that release would be one too many.
  if (values) result = Py_BuildValue("(OOn)", r.ok() ? Py_True : Py_False, values, static_cast<Py_ssize_t>(r.remaining()));
done:
  // Success and failure both pass through here; values may be null, but kinds and the buffer are
  // held by now in either case.
  Py_XDECREF(values);
  Py_DECREF(kinds);
  PyBuffer_Release(&buf);
  return result;
}

// tf_open(path, mode) -> handle; mode "r" or "w".
PyObject* py_tf_open(PyObject*, PyObject* args) {
  const char *path = nullptr, *mode = nullptr;
  if (!PyArg_ParseTuple(args, "ss", &path, &mode)) return nullptr;
  auto f = std::make_unique<TextFile>();
  // As with record files, a text file is stored only once it is open, and a failed open is raised
  // from errno.
  const std::string m = mode;
  bool ok = false;
  if (m == "r")
    ok = f->open_read(path);
  else if (m == "w")
    ok = f->open_write(path);
  else {
    PyErr_SetString(PyExc_ValueError, "mode is 'r' or 'w'");
    return nullptr;
  }
  if (!ok) return PyErr_SetFromErrnoWithFilename(PyExc_OSError, path);
  return PyLong_FromLong(store(text_files, std::move(f)));
}

// Argument handling for the functions that take nothing but a text file handle. Null means that an
// exception is already set, either for a bad argument or for a handle that is not open.
TextFile* text_arg(PyObject* args) {
  long h = 0;
  if (!PyArg_ParseTuple(args, "l", &h)) return nullptr;
  return lookup(text_files, h);
}

PyObject* py_tf_close(PyObject*, PyObject* args) {
  long h = 0;
  // Parses the handle itself instead of using text_arg, because emptying the slot needs the index
  // and not just the pointer.
  if (!PyArg_ParseTuple(args, "l", &h)) return nullptr;
  if (!lookup(text_files, h)) return nullptr;
  text_files[h].reset();
  Py_RETURN_NONE;
}

// tf_read_line(h) -> bytes, or None at the end of the file.
PyObject* py_tf_read_line(PyObject*, PyObject* args) {
  TextFile* f = text_arg(args);
  if (!f) return nullptr;
  std::string line;
  // An empty line that was read comes back as b"", which is false in Python too, so callers must
  // compare with None to detect the end.
  if (!f->read_line(line)) Py_RETURN_NONE;
  return PyBytes_FromStringAndSize(line.data(), static_cast<Py_ssize_t>(line.size()));
}

PyObject* py_tf_step_back(PyObject*, PyObject* args) {
  TextFile* f = text_arg(args);
  if (!f) return nullptr;
  f->step_back();
  Py_RETURN_NONE;
}

PyObject* py_tf_rewind(PyObject*, PyObject* args) {
  TextFile* f = text_arg(args);
  if (!f) return nullptr;
  f->rewind();
  Py_RETURN_NONE;
}

PyObject* py_tf_flush(PyObject*, PyObject* args) {
  TextFile* f = text_arg(args);
  if (!f) return nullptr;
  f->flush();
  Py_RETURN_NONE;
}

PyObject* py_tf_write_line(PyObject*, PyObject* args) {
  long h = 0;
  PyObject* line_obj = nullptr;
  if (!PyArg_ParseTuple(args, "lO", &h, &line_obj)) return nullptr;
  TextFile* f = lookup(text_files, h);
  if (!f) return nullptr;
  std::string_view line;
  // Converted before anything is written, so an object of the wrong type leaves the file
  // unchanged.
  if (!as_bytes(line_obj, line)) return nullptr;
  f->write_line(line);
  Py_RETURN_NONE;
}

PyObject* py_file_exists(PyObject*, PyObject* args) {
  const char* path = nullptr;
  // The s format accepts only a str without embedded NULs; anything else raises instead of
  // returning False.
  if (!PyArg_ParseTuple(args, "s", &path)) return nullptr;
  return PyBool_FromLong(vorel::io::file_exists(path));
}

// The layouts are parsed through a cache of the module's own, as the engine's are.
vorel::io::LayoutCache layouts;

PyObject* py_use_layout_cache(PyObject*, PyObject* args) {
  int on = 1;
  // The p format takes the truth value of any object, so the argument need not be a bool.
  if (!PyArg_ParseTuple(args, "p", &on)) return nullptr;
  vorel::io::bind_layout_cache(on ? &layouts : nullptr);
  // Counted after the switch and from this module's own cache, whichever way the switch was set.
  return PyLong_FromSize_t(layouts.size());
}

// With METH_VARARGS alone the functions take positional arguments only, so initial, max_length and
// fill cannot be given by keyword. The null entry at the end stops Python's scan of the table.
PyMethodDef methods[] = {
    {"use_layout_cache", py_use_layout_cache, METH_VARARGS,
     "use_layout_cache(on) -> layouts held: parse through the cache, or afresh every time"},
    {"format", py_format, METH_VARARGS, "format(layout, items) -> list of lines"},
    {"read_fixed", py_read_fixed, METH_VARARGS, "read_fixed(layout, line, kinds, initial=None) -> (ok, field, text, values)"},
    {"rf_open", py_rf_open, METH_VARARGS, "rf_open(path, 'replace'|'update') -> handle"},
    {"rf_close", py_rf_close, METH_VARARGS, "rf_close(handle)"},
    {"rf_rewind", py_rf_rewind, METH_VARARGS, "rf_rewind(handle)"},
    {"rf_write", py_rf_write, METH_VARARGS, "rf_write(handle, bytes) -> bool"},
    {"rf_read", py_rf_read, METH_VARARGS, "rf_read(handle, max_length=1<<24) -> (status, description, bytes or None)"},
    {"rf_read_exact", py_rf_read_exact, METH_VARARGS, "rf_read_exact(handle, size, fill=0) -> (status, description, bytes)"},
    {"rec_pack", py_rec_pack, METH_VARARGS, "rec_pack(fields) -> bytes"},
    {"rec_unpack", py_rec_unpack, METH_VARARGS, "rec_unpack(data, kinds) -> (ok, values, remaining)"},
    {"tf_open", py_tf_open, METH_VARARGS, "tf_open(path, 'r'|'w') -> handle"},
    {"tf_close", py_tf_close, METH_VARARGS, "tf_close(handle)"},
    {"tf_read_line", py_tf_read_line, METH_VARARGS, "tf_read_line(handle) -> bytes or None"},
    {"tf_step_back", py_tf_step_back, METH_VARARGS, "tf_step_back(handle)"},
    {"tf_rewind", py_tf_rewind, METH_VARARGS, "tf_rewind(handle)"},
    {"tf_flush", py_tf_flush, METH_VARARGS, "tf_flush(handle)"},
    {"tf_write_line", py_tf_write_line, METH_VARARGS, "tf_write_line(handle, line)"},
    {"file_exists", py_file_exists, METH_VARARGS, "file_exists(path) -> bool"},
    {nullptr, nullptr, 0, nullptr},
};

// The -1 declares that state lives in globals, here the two file tables and the layout cache, so
// the module does not support separate copies per subinterpreter.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "vorel._iotest", "Test access to the shared I/O layer.", -1, methods,
    nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

// The name after PyInit_ must match the last part of the module's name for the import to find it.
// The cache is bound before the module exists, so it is already in use at the first call from
// Python.
PyMODINIT_FUNC PyInit__iotest() {
  vorel::io::bind_layout_cache(&layouts);
  return PyModule_Create(&module_def);
}
