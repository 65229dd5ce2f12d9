/*
 * Lets Python read and write the engine's state blocks in place, as attributes of module objects.
 * Macros turn the list of blocks into a table of names, addresses, types and shapes, and
 * add_block_views() makes one object per block with an array over each member's storage. Reading a
 * member hands out that same array, while assigning to it copies values in, so Python and the
 * engine work on one memory. describe_blocks() prints the same table as text.
 */
#include "block_views.h"

#include <string>
#include <vector>

#include "conversions.h"
#include "state/blocks.h"

namespace vorel::module {

namespace {

struct Member {
  const char* name;
  void* data;
  int type;  // NPY_DOUBLE, NPY_INT32 or NPY_STRING
  int itemsize;
  int nd;
  npy_intp dims[3];
};

// Left undefined for other types, so a member with no numpy type assigned below fails to compile.
template <class T>
struct Element;
template <>
struct Element<Real> {
  static constexpr int type = NPY_DOUBLE, itemsize = 8;
};
template <>
struct Element<Int> {
  static constexpr int type = NPY_INT32, itemsize = 4;
};
template <int N>
struct Element<Text<N>> {
  static constexpr int type = NPY_STRING, itemsize = N;
};

template <class T>
Member member(const char* name, T& m) {
  return {name, &m, Element<T>::type, Element<T>::itemsize, 0, {0, 0, 0}};
}
template <class T, int Lo, int Hi>
Member member(const char* name, Vec<T, Lo, Hi>& m) {
  // Both bounds are inclusive: Lo 0 and Hi 5 give 6 items.
  return {name, m.data(), Element<T>::type, Element<T>::itemsize, 1, {Hi - Lo + 1, 0, 0}};
}
template <class T, int N1, int N2>
Member member(const char* name, Array2<T, N1, N2>& m) {
  return {name, m.data(), Element<T>::type, Element<T>::itemsize, 2, {N1, N2, 0}};
}
template <class T, int N1, int N2, int N3>
Member member(const char* name, Array3<T, N1, N2, N3>& m) {
  return {name, m.data(), Element<T>::type, Element<T>::itemsize, 3, {N1, N2, N3}};
}

struct Block {
  const char* name;
  std::vector<Member> members;
};

#define VOREL_MEMBER_VIEW(b, name) member(#name, b.name),
// Pasting the block's name selects that block's own member list, and #block becomes the name
// Python sees.
#define VOREL_BLOCK_VIEWS(Type, block) {#block, {VOREL_MEMBERS_##block(VOREL_MEMBER_VIEW, block)}},

// Built on first use and not changed afterwards, which matters because each BlockObject keeps a
// pointer to its entry.
const std::vector<Block>& block_table() {
  static const std::vector<Block> table = {VOREL_STATE_BLOCKS(VOREL_BLOCK_VIEWS)};
  return table;
}

#undef VOREL_BLOCK_VIEWS
#undef VOREL_MEMBER_VIEW

// One state block: its members' arrays, created once and returned on every read.
struct BlockObject {
  PyObject_HEAD
  const Block* block;
  PyObject* arrays;  // dict: member name -> array
};

PyObject* block_getattro(PyObject* self, PyObject* name) {
  BlockObject* b = reinterpret_cast<BlockObject*>(self);
  // Members are looked up before ordinary attributes such as __dir__. The dict returns a borrowed
  // reference, so the caller's is added below.
  PyObject* arr = PyDict_GetItemWithError(b->arrays, name);
  if (arr != nullptr) {
    Py_INCREF(arr);
    return arr;
  }
  if (PyErr_Occurred()) return nullptr;
  return PyObject_GenericGetAttr(self, name);
}

// Assigning a member converts the value to the member's type and copies it in.
int block_setattro(PyObject* self, PyObject* name, PyObject* value) {
  BlockObject* b = reinterpret_cast<BlockObject*>(self);
  PyObject* arr = PyDict_GetItemWithError(b->arrays, name);
  if (arr == nullptr) {
    if (PyErr_Occurred()) return -1;
    PyErr_Format(PyExc_AttributeError, "state block '%s' has no member '%U'", b->block->name, name);
    return -1;
  }
  // Python passes a null value for a del statement.
  if (value == nullptr) {
    PyErr_Format(PyExc_AttributeError, "member '%U' of state block '%s' cannot be deleted", name, b->block->name);
    return -1;
  }
  PyArrayObject* view = reinterpret_cast<PyArrayObject*>(arr);
  // Writes into the existing array, so arrays handed out earlier show the new values too. A single
  // number fills the whole member.
  if (PyArray_CopyObject(view, value) < 0) return -1;
  // numpy fills short strings up with NUL bytes, so text items get a further pass over their full
  // width.
  if (PyArray_TYPE(view) == NPY_STRING) {
    blank_pad_items(static_cast<char*>(PyArray_DATA(view)), PyArray_SIZE(view),
                    static_cast<int>(PyArray_ITEMSIZE(view)));
  }
  return 0;
}

void block_dealloc(PyObject* self) {
  BlockObject* b = reinterpret_cast<BlockObject*>(self);
  // Null when creating the dict failed. Dropping the arrays leaves the engine's storage alone, as
  // they do not own it.
  Py_XDECREF(b->arrays);
  PyObject_Free(self);
}

PyObject* block_dir(PyObject* self, PyObject*) {
  BlockObject* b = reinterpret_cast<BlockObject*>(self);
  PyObject* names = PyList_New(0);
  if (names == nullptr) return nullptr;
  for (const Member& m : b->block->members) {
    PyObject* s = PyUnicode_FromString(m.name);
    if (s == nullptr || PyList_Append(names, s) < 0) {
      Py_XDECREF(s);
      Py_DECREF(names);
      return nullptr;
    }
    Py_DECREF(s);
  }
  return names;
}

PyObject* block_repr(PyObject* self) {
  BlockObject* b = reinterpret_cast<BlockObject*>(self);
  return PyUnicode_FromFormat("<py_vorel state block '%s'>", b->block->name);
}

PyMethodDef block_methods[] = {
    {"__dir__", block_dir, METH_NOARGS, "The block's members, in storage order."},
    {nullptr, nullptr, 0, nullptr},
};

// No tp_new is set, so Python code cannot create a block itself; add_block_views() makes them.
PyTypeObject block_type = [] {
  PyTypeObject t{PyVarObject_HEAD_INIT(nullptr, 0)};
  t.tp_name = "py_vorel.state_block";
  t.tp_basicsize = sizeof(BlockObject);
  t.tp_flags = Py_TPFLAGS_DEFAULT;
  t.tp_doc = "A state block of the engine: one numpy array per member, viewing the engine's storage.";
  t.tp_getattro = block_getattro;
  t.tp_setattro = block_setattro;
  t.tp_repr = block_repr;
  t.tp_dealloc = block_dealloc;
  t.tp_methods = block_methods;
  return t;
}();

std::string dims_text(const Member& m) {
  if (m.nd == 0) return "";
  std::string s = "(";
  for (int d = 0; d < m.nd; ++d) {
    if (d > 0) s += ",";
    s += std::to_string(m.dims[d]);
  }
  // These two are shown by their index range from 0, which replaces the extent built above.
  if (std::string(m.name) == "prod" || std::string(m.name) == "omit") s = "(0:" + std::to_string(max_species);
  return s + ")";
}

PyObject* make_view(const Member& m) {
  // A new descriptor, because the item size is changed below and numpy's built-in one is shared.
  // PyArray_NewFromDescr takes the reference over.
  PyArray_Descr* descr = PyArray_DescrNewFromType(m.type);
  if (descr == nullptr) return nullptr;
  if (m.type == NPY_STRING) PyDataType_SET_ELSIZE(descr, m.itemsize);
  // The strides are left for numpy to derive from the column-major flag: in a 3 by 4 member, item
  // [1, 2] is element 1 + 2 * 3 = 7.
  npy_intp dims[3] = {m.dims[0], m.dims[1], m.dims[2]};
  // Column-major, writeable, viewing static storage that outlives every array.
  return PyArray_NewFromDescr(&PyArray_Type, descr, m.nd, dims, nullptr, m.data,
                              NPY_ARRAY_FARRAY | NPY_ARRAY_WRITEABLE, nullptr);
}

}  // namespace

std::string describe_blocks() {
  std::string text;
  for (const Block& b : block_table()) {
    std::string line = std::string("  ") + b.name + ":";
    for (std::size_t i = 0; i < b.members.size(); ++i) {
      std::string item = std::string(" ") + b.members[i].name + dims_text(b.members[i]);
      if (i + 1 < b.members.size()) item += ",";
      // Wraps at 78 characters, the comma included: a line of 70 still takes an item of 8, but one
      // of 9 starts a new line.
      if (line.size() + item.size() > 78) {
        text += line + "\n";
        line = "   ";
      }
      line += item;
    }
    text += line + "\n";
  }
  return text;
}

bool add_block_views(PyObject* module) {
  if (PyType_Ready(&block_type) < 0) return false;
  for (const Block& b : block_table()) {
    BlockObject* obj = PyObject_New(BlockObject, &block_type);
    if (obj == nullptr) return false;
    obj->block = &b;
    // PyObject_New leaves the fields unset, so arrays must be assigned, even if with null, before
    // a Py_DECREF can run block_dealloc().
    obj->arrays = PyDict_New();
    if (obj->arrays == nullptr) {
      Py_DECREF(obj);
      return false;
    }
    for (const Member& m : b.members) {
      PyObject* view = make_view(m);
      if (view == nullptr || PyDict_SetItemString(obj->arrays, m.name, view) < 0) {
        Py_XDECREF(view);
        Py_DECREF(obj);
        return false;
      }
      Py_DECREF(view);
    }
    // Takes the object over only on success, hence the release on failure.
    if (PyModule_AddObject(module, b.name, reinterpret_cast<PyObject*>(obj)) < 0) {
      Py_DECREF(obj);
      return false;
    }
  }
  return true;
}

}  // namespace vorel::module
