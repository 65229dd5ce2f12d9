/*
 * Turns Python arguments into C integers, fixed-width text, flags and numpy arrays, reporting
 * failure through a pending Python exception. The integer, text and array converters build on the
 * Python and numpy conversion calls, and most of their failures pass through one helper that
 * rewords the pending error and chains the first one as its cause. Integers go through a recursive
 * inner step that tells an out-of-range value from an unconvertible object, because only the
 * second gets the routine's own message. References taken on the way are released before
 * returning, except for the array handed to the caller.
 */
#include "conversions.h"

#include <climits>
#include <cstring>
#include <string>

namespace vorel::module {

// Null until assigned. set_routine_error calls it as its fallback type, so it must hold an
// exception class before a conversion can fail.
PyObject* error = nullptr;

namespace {

// Puts the routine's own message on the pending error, keeping its type (py_vorel.error
// when none is pending, or when that type cannot carry a plain message) and keeping the
// original error as the cause.
void set_routine_error(const std::string& errmess) {
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  // Fetching clears the pending error, which has to happen before the exception type is called
  // below.
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  PyObject* exc = nullptr;
  if (type != nullptr) {
    // Some types refuse a single string: UnicodeEncodeError, raised for a non-ASCII str, wants
    // five arguments, so that case falls back to the module's error.
    exc = PyObject_CallFunction(type, "s", errmess.c_str());
    if (exc == nullptr) PyErr_Clear();
  }
  if (exc == nullptr) exc = PyObject_CallFunction(error, "s", errmess.c_str());
  if (exc == nullptr) {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
    return;  // the failure to build the exception is what stays pending
  }
  if (value != nullptr) {
    if (tb != nullptr) PyException_SetTraceback(value, tb);
    PyException_SetCause(exc, value);  // steals value
  }
  // The type is taken from exc itself, since the fallback may have made it differ from the fetched
  // type.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc)), exc);
  Py_DECREF(exc);
  Py_XDECREF(type);
  Py_XDECREF(tb);
}

enum class IntResult { converted, out_of_range, failed };

IntResult long_to_int(std::int32_t* value, PyObject* obj) {
  int overflow = 0;
  long v = PyLong_AsLongAndOverflow(obj, &overflow);
  // Where long has 64 bits, 2147483648 sets no overflow flag but still exceeds INT_MAX. Python
  // raises nothing on overflow here, so the error is set by hand.
  if (overflow != 0 || v > INT_MAX || v < INT_MIN) {
    PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
    return IntResult::out_of_range;
  }
  // -1 is also a valid value, so only a pending error makes it a failure.
  if (v == -1 && PyErr_Occurred()) return IntResult::out_of_range;
  *value = static_cast<std::int32_t>(v);
  return IntResult::converted;
}

// The integer rules; on failure the underlying error stays pending.
IntResult convert_int(std::int32_t* value, PyObject* obj) {
  if (PyLong_Check(obj)) return long_to_int(value, obj);

  // Truncates floats (2.7 gives 2) and parses numeric text ("12" gives 12).
  PyObject* tmp = PyNumber_Long(obj);
  if (tmp != nullptr) {
    IntResult result = long_to_int(value, tmp);
    Py_DECREF(tmp);
    return result;
  }

  // The failed attempt's error is cleared before trying a substitute: 2.7+1j goes on as 2.7 and
  // gives 2, and [5, 6] goes on as 5. An empty sequence leaves an IndexError pending.
  if (PyComplex_Check(obj)) {
    PyErr_Clear();
    tmp = PyObject_GetAttrString(obj, "real");
  } else if (PyBytes_Check(obj) || PyUnicode_Check(obj)) {
    // text is not a sequence of numbers
  } else if (PySequence_Check(obj)) {
    PyErr_Clear();
    tmp = PySequence_GetItem(obj, 0);
  }
  if (tmp == nullptr) return IntResult::failed;
  IntResult result = convert_int(value, tmp);
  Py_DECREF(tmp);
  return result;
}

}  // namespace

bool int_from_pyobj(std::int32_t* value, PyObject* obj, const Argument& argument) {
  switch (convert_int(value, obj)) {
    case IntResult::converted:
      return true;
    case IntResult::out_of_range:
      return false;  // an integer C cannot hold keeps its own message
    case IntResult::failed:
      break;
  }
  // An infinite float lands here too: int() itself raises OverflowError, which keeps its type but
  // gets the routine's message.
  set_routine_error(argument_message(ArgumentKind::integer, argument));
  return false;
}

bool string_from_pyobj(char* text, int n, PyObject* obj, const Argument& argument) {
  PyObject* bytes = nullptr;  // owned reference holding the characters
  const char* data = nullptr;
  Py_ssize_t size = 0;

  if (obj == Py_None) {
    std::memset(text, ' ', static_cast<std::size_t>(n));
    return true;
  }
  if (PyArray_Check(obj)) {
    PyArrayObject* arr = reinterpret_cast<PyArrayObject*>(obj);
    // Tested before the item type, so a non-contiguous array of any type is refused, with this
    // message and not the routine's.
    if (!PyArray_ISCONTIGUOUS(arr)) {
      PyErr_SetString(PyExc_ValueError, "array object is non-contiguous.");
      return false;
    }
    int type = PyArray_TYPE(arr);
    if (type == NPY_STRING || type == NPY_UINT8 || type == NPY_INT8 || type == NPY_BOOL) {
      // The extra reference lets every source share the single release at the end.
      Py_INCREF(obj);
      bytes = obj;
      data = static_cast<const char*>(PyArray_DATA(arr));
      size = static_cast<Py_ssize_t>(PyArray_NBYTES(arr));
    }
  }
  if (bytes == nullptr) {
    if (PyBytes_Check(obj)) {
      Py_INCREF(obj);
      bytes = obj;
    } else if (PyByteArray_Check(obj)) {
      bytes = PyBytes_FromObject(obj);
    } else if (PyUnicode_Check(obj)) {
      bytes = PyUnicode_AsASCIIString(obj);
    } else {
      PyObject* str = PyObject_Str(obj);
      if (str != nullptr) {
        bytes = PyUnicode_AsASCIIString(str);
        Py_DECREF(str);
      }
    }
    if (bytes == nullptr) {
      set_routine_error(argument_message(ArgumentKind::text, argument));
      return false;
    }
    data = PyBytes_AS_STRING(bytes);
    size = PyBytes_GET_SIZE(bytes);
  }

  // Text ends at the first NUL, even inside an array's data.
  const void* nul = std::memchr(data, '\0', static_cast<std::size_t>(size));
  if (nul != nullptr) size = static_cast<const char*>(nul) - data;
  // With n = 8, "CO2" keeps 3 bytes and gets 5 blanks, while a 10-byte text is cut to 8. No
  // terminator is written.
  Py_ssize_t keep = size < n ? size : n;
  std::memcpy(text, data, static_cast<std::size_t>(keep));
  std::memset(text + keep, ' ', static_cast<std::size_t>(n - keep));
  Py_DECREF(bytes);
  return true;
}

bool flag_from_pyobj(std::int32_t* value, PyObject* obj) {
  // An exception raised by the object's own truth test stays pending unchanged.
  int truth = PyObject_IsTrue(obj);
  if (truth < 0) return false;
  *value = truth;
  return true;
}

void blank_pad_items(char* data, npy_intp count, int itemsize) {
  for (npy_intp i = 0; i < count; ++i) {
    char* item = data + i * itemsize;
    // Scanning from the right stops at the first non-NUL byte, so NULs inside the text stay.
    for (int c = itemsize - 1; c >= 0 && item[c] == '\0'; --c) item[c] = ' ';
  }
}

PyArrayObject* array_from_pyobj(PyObject* obj, int type, int itemsize, npy_intp n, const Argument& argument) {
  if (PyArray_Check(obj)) {
    PyArrayObject* arr = reinterpret_cast<PyArrayObject*>(obj);
    // ISCARRAY also demands aligned, writeable memory, so a read-only array is copied instead of
    // shared.
    if (PyArray_NDIM(arr) == 1 && PyArray_DIM(arr, 0) == n && PyArray_TYPE(arr) == type &&
        (type != NPY_STRING || PyArray_ITEMSIZE(arr) == itemsize) && PyArray_ISCARRAY(arr) &&
        PyArray_ISNOTSWAPPED(arr)) {
      Py_INCREF(obj);
      return arr;
    }
  }

  PyArray_Descr* descr = PyArray_DescrNewFromType(type);
  // A fresh string descriptor has item size 0, so the width must be set before the conversion.
  if (descr != nullptr && type == NPY_STRING) PyDataType_SET_ELSIZE(descr, itemsize);
  PyArrayObject* arr = nullptr;
  if (descr != nullptr) {
    // PyArray_FromAny takes over descr even when it fails, so it is not released here. FORCECAST
    // permits lossy casts, such as 2.7 to 2 for an integer type.
    arr = reinterpret_cast<PyArrayObject*>(PyArray_FromAny(
        obj, descr, 0, 0, NPY_ARRAY_CARRAY | NPY_ARRAY_FORCECAST | NPY_ARRAY_ENSURECOPY, nullptr));
  }
  if (arr != nullptr && (PyArray_NDIM(arr) != 1 || PyArray_DIM(arr, 0) != n)) {
    // The reported size is the total item count, so a 2 by 3 array says 6. This ValueError then
    // becomes the cause of the routine's message.
    PyErr_Format(PyExc_ValueError, "0-th dimension must be fixed to %zd but got %zd", static_cast<Py_ssize_t>(n),
                 static_cast<Py_ssize_t>(PyArray_SIZE(arr)));
    Py_DECREF(arr);
    arr = nullptr;
  }
  if (arr == nullptr) {
    set_routine_error(argument_message(ArgumentKind::array, argument));
    return nullptr;
  }
  return arr;
}

}  // namespace vorel::module
