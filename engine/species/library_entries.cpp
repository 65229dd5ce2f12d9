/*
 * Walks the species library front to back. After open_library has rewound the file and checked the
 * header, read_entry must be called for i = 1, 2, 3 and so on: i only selects the record layout
 * and does not position the file. Callers then test names and copy the formula of the entry they
 * accept.
 */
#include "species/library_entries.h"

#include <cstring>

#include "state/blocks.h"

namespace vorel {

SpeciesKind entry_kind(const LibraryHeader& header, int i) {
  // The counts are cumulative: with g = 3 and p = 5, entries 4 and 5 are condensed and 6 is a
  // reactant.
  if (i <= header.g) return SpeciesKind::gas;
  if (i <= header.p) return SpeciesKind::condensed;
  return SpeciesKind::reactant;
}

bool open_library(io::RecordFile& file, LibraryHeader& header, std::string_view routine) {
  file.rewind();
  io::RecordStatus st = read_header(file, header);
  if (st != io::RecordStatus::ok) {
    report_library_error(file, io::describe(st), routine);
    return false;
  }
  if (!header_is_consistent(header)) {
    report_library_error(file, "INCONSISTENT RECORD COUNTS", routine);
    return false;
  }
  return true;
}

bool read_entry(io::RecordFile& file, const LibraryHeader& header, int i, SpeciesRecord& record,
                std::string_view routine) {
  const SpeciesKind kind = entry_kind(header, i);
  io::RecordStatus st = read_species(file, record, kind);
  // Skipping this second record would leave the file one record behind for entry i + 1.
  if (st == io::RecordStatus::ok && kind == SpeciesKind::reactant && record.ranges > 0)
    st = read_species(file, record, SpeciesKind::coefficients);
  if (st != io::RecordStatus::ok) {
    // A library that ends before its counts say is cut short, whatever the boundary.
    report_library_error(file, st == io::RecordStatus::end_of_file ? "MISSING RECORDS" : io::describe(st), routine);
    return false;
  }
  return true;
}

bool names_match(const Text<15>& library_name, const Text<15>& name) {
  if (library_name == name) return true;
  // Sixteen places hold the star and all 15 characters, so the last one is not cut off.
  char starred[16];
  starred[0] = '*';
  std::memcpy(starred + 1, name.c, 15);
  return same_text(library_name.view(), std::string_view(starred, 16));
}

void copy_formula(int n, const SpeciesRecord& r) {
  int p = 0;
  // Counts 2, 1, 0 give nfla = 2; later pairs keep their old values.
  while (p < 5 && r.count(p + 1) != 0.0) {
    ++p;
    cdata.ratom(n, p) = r.symbol(p);
    reactn.rnum(n, p) = r.count(p);
  }
  indx.nfla(n) = p;
}

}  // namespace vorel
