// Fixed-size storage with the subscripts the engine is written in: 1-based (or 0-based
// where a member says so), first subscript fastest, and blank-padded text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(VOREL_CHECK_BOUNDS)
#include <cstdio>
#include <cstdlib>
#define VOREL_BOUNDS(ok)                                                                        \
  do {                                                                                          \
    if (!(ok)) {                                                                                \
      std::fprintf(stderr, "vorel: subscript out of range at %s:%d\n", __FILE__, __LINE__);     \
      std::abort();                                                                             \
    }                                                                                           \
  } while (0)
#else
#define VOREL_BOUNDS(ok) ((void)0)
#endif

namespace vorel {

using Real = double;
using Int = std::int32_t;
using Flag = std::int32_t;  // 1 true, 0 false; tested for non-zero

// Text of exactly N bytes, blank-padded on the right, no terminator.
template <int N>
struct Text {
  char c[N];

  static constexpr int size = N;

  std::string_view view() const { return {c, static_cast<std::size_t>(N)}; }
  // The text without its trailing blanks (and NULs of a never-assigned member).
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && (c[n - 1] == ' ' || c[n - 1] == '\0')) --n;
    return {c, n};
  }
  void assign(std::string_view s) {
    std::size_t n = s.size() < static_cast<std::size_t>(N) ? s.size() : static_cast<std::size_t>(N);
    std::memcpy(c, s.data(), n);
    std::memset(c + n, ' ', N - n);
  }
  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  template <int M>
  Text& operator=(const Text<M>& t) {
    assign(t.view());
    return *this;
  }
  void blank() { std::memset(c, ' ', N); }
  char& operator()(int i) {  // character i, 1-based
    VOREL_BOUNDS(i >= 1 && i <= N);
    return c[i - 1];
  }
  char operator()(int i) const {
    VOREL_BOUNDS(i >= 1 && i <= N);
    return c[i - 1];
  }
};

// Text comparison: the shorter operand counts as padded with blanks.
inline bool same_text(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  if (a.substr(0, n) != b.substr(0, n)) return false;
  std::string_view rest = a.size() > n ? a.substr(n) : b.substr(n);
  for (char ch : rest)
    if (ch != ' ') return false;
  return true;
}
template <int N>
bool operator==(const Text<N>& t, std::string_view s) {
  return same_text(t.view(), s);
}
template <int N, int M>
bool operator==(const Text<N>& a, const Text<M>& b) {
  return same_text(a.view(), b.view());
}

// One subscript running Lo..Hi.
template <class T, int Lo, int Hi>
struct Vec {
  T v[Hi - Lo + 1];

  static constexpr int lo = Lo, hi = Hi;
  T& operator()(int i) {
    VOREL_BOUNDS(i >= Lo && i <= Hi);
    return v[i - Lo];
  }
  const T& operator()(int i) const {
    VOREL_BOUNDS(i >= Lo && i <= Hi);
    return v[i - Lo];
  }
  T* data() { return v; }
};

template <class T, int N>
using Array = Vec<T, 1, N>;

// Two subscripts 1..N1, 1..N2, the first varying fastest.
template <class T, int N1, int N2>
struct Array2 {
  T v[N1 * N2];

  T& operator()(int i, int j) {
    VOREL_BOUNDS(i >= 1 && i <= N1 && j >= 1 && j <= N2);
    return v[(i - 1) + N1 * (j - 1)];
  }
  const T& operator()(int i, int j) const {
    VOREL_BOUNDS(i >= 1 && i <= N1 && j >= 1 && j <= N2);
    return v[(i - 1) + N1 * (j - 1)];
  }
  T* data() { return v; }
};

// Three subscripts 1..N1, 1..N2, 1..N3, the first varying fastest.
template <class T, int N1, int N2, int N3>
struct Array3 {
  T v[N1 * N2 * N3];

  T& operator()(int i, int j, int k) {
    VOREL_BOUNDS(i >= 1 && i <= N1 && j >= 1 && j <= N2 && k >= 1 && k <= N3);
    return v[(i - 1) + N1 * ((j - 1) + N2 * (k - 1))];
  }
  const T& operator()(int i, int j, int k) const {
    VOREL_BOUNDS(i >= 1 && i <= N1 && j >= 1 && j <= N2 && k >= 1 && k <= N3);
    return v[(i - 1) + N1 * ((j - 1) + N2 * (k - 1))];
  }
  T* data() { return v; }
};

}  // namespace vorel
