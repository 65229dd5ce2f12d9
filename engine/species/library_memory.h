// "thermo.lib" in memory: decoded once and kept in the workspace, taken again from the
// file only when the file changed since (another size or time of change, another file
// under the name, a write through the run's file, or a change too recent for the file's
// times to tell: then the bytes are compared). Readers get the entries the sequential
// reading would give them, and the same messages at the same entry when the file is
// short or damaged.
#pragma once

#include <string_view>
#include <vector>

#include "io/record_file.h"
#include "species/thermo_records.h"
#include "state/species_library.h"

namespace vorel {

// The library the open file holds; nullptr when the file cannot be taken whole (the
// reader then goes through it record by record).
const SpeciesLibrary* library_in_memory(io::RecordFile& file);

// As open_library: the header, or the message for the routine and false.
bool library_header(const SpeciesLibrary& library, const io::RecordFile& file, LibraryHeader& header,
                    std::string_view routine);

// Entry i (1..header.n) as read_entry gives it; nullptr after the message for the
// routine when the reading stops before it.
const SpeciesRecord* library_entry(const SpeciesLibrary& library, const io::RecordFile& file, int i,
                                   std::string_view routine);

// Number of the library name equal to text (15 characters), -1 when no entry has it.
int library_name(const SpeciesLibrary& library, std::string_view text);

// The entries whose name stands for name (names_match), ascending.
void entries_for(const SpeciesLibrary& library, const Text<15>& name, std::vector<int>& out);

// Number of the library name "*" + name, -1 when there is none (or name fills 15 places).
int starred_library_name(const SpeciesLibrary& library, const Text<15>& name);

}  // namespace vorel
