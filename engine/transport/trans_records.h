// The records of the transport library "trans.lib" and of the case's transport data in
// "temp.dat": two species names (or two species numbers) and the coefficient block of 36
// numbers, (i, r, p) with i = lower T, upper T, A, B, C, D of range r of property p
// (1 viscosity, 2 conductivity), i fastest.
#pragma once

#include <cstddef>

#include "io/record_file.h"
#include "state/arrays.h"
#include "state/limits.h"

namespace vorel {

constexpr int coefficient_block_size = transport_values * transport_ranges * transport_properties;
constexpr std::size_t library_entry_bytes = 2 * transport_name_length + 8 * coefficient_block_size;  // 320
constexpr std::size_t case_entry_bytes = 2 * 4 + 8 * coefficient_block_size;                        // 296

struct CoefficientBlock {
  Real v[coefficient_block_size];

  Real& operator()(int i, int r, int p) {
    VOREL_BOUNDS(i >= 1 && i <= transport_values && r >= 1 && r <= transport_ranges && p >= 1 &&
                 p <= transport_properties);
    return v[(i - 1) + transport_values * ((r - 1) + transport_ranges * (p - 1))];
  }
  Real operator()(int i, int r, int p) const { return const_cast<CoefficientBlock&>(*this)(i, r, p); }
  void clear() {
    for (Real& x : v) x = 0.0;
  }
};

struct LibraryEntry {
  Text<transport_name_length> first;
  Text<transport_name_length> second;  // blank for a pure species
  CoefficientBlock block;
};

struct CaseEntry {
  Int first;   // species numbers; equal for a pure species
  Int second;
  CoefficientBlock block;
};

bool write_entry(io::RecordFile& file, const LibraryEntry& e);
io::RecordStatus read_entry(io::RecordFile& file, LibraryEntry& e);
bool write_entry(io::RecordFile& file, const CaseEntry& e);
io::RecordStatus read_entry(io::RecordFile& file, CaseEntry& e);

// Record 1 of the library: the number of entries.
bool write_count(io::RecordFile& file, Int n);
io::RecordStatus read_count(io::RecordFile& file, Int& n);

}  // namespace vorel
