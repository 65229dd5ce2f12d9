// Reading the entries of "thermo.lib" in their order: the gaseous products 1..G, the
// condensed product ranges G+1..P and the reactants P+1..N, each record read by the kind
// its position gives. Nothing past a record is read: a record that cannot be read as
// its kind is reported, naming the file and the routine, and ends the reading.
#pragma once

#include <string_view>

#include "io/record_file.h"
#include "species/thermo_records.h"
#include "state/arrays.h"

namespace vorel {

// Kind of entry i of the library (gas, condensed or reactant).
SpeciesKind entry_kind(const LibraryHeader& header, int i);

// Rewinds the library and reads its header. A header that cannot be read, or whose
// counts cannot describe a library, is reported for the routine: false.
bool open_library(io::RecordFile& file, LibraryHeader& header, std::string_view routine);

// Reads entry i, the entry after i - 1; a reactant with ranges brings its coefficient
// record along (its 27 numbers replace the value slot). A record that cannot be read is
// reported for the routine: false.
bool read_entry(io::RecordFile& file, const LibraryHeader& header, int i, SpeciesRecord& record,
                std::string_view routine);

// A library name stands for a name when it is the name or "*" followed by the name
// (the mark of species whose data reach the top of the third range).
bool names_match(const Text<15>& library_name, const Text<15>& name);

// Reactant n takes the entry's formula: its pairs while their atom count is not 0.
void copy_formula(int n, const SpeciesRecord& r);

}  // namespace vorel
