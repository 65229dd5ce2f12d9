// The records of the species library "thermo.lib" and of the compiler's scratch file
// "temp.dat": a 54-byte header, then species records that share a 103-byte prefix
// (name, range count, date code, five formula pairs, phase code, temperatures,
// molecular weight) followed by 27, 9 or 1 reals, and 216-byte coefficient records.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/record_file.h"
#include "state/arrays.h"

namespace vorel {

constexpr std::size_t library_header_bytes = 54;
constexpr std::size_t species_prefix_bytes = 103;
constexpr std::size_t gas_record_bytes = 319;          // prefix and three coefficient sets
constexpr std::size_t condensed_record_bytes = 175;    // prefix and one set
constexpr std::size_t reactant_record_bytes = 111;     // prefix and the value slot
constexpr std::size_t coefficient_record_bytes = 216;  // three sets, no prefix

struct LibraryHeader {
  Array<Real, 4> tg;  // boundaries of the three standard ranges, K
  Int g;              // gaseous products
  Int p;              // product entries (gases and condensed ranges)
  Int n;              // all entries, reactants included
  Text<10> date;      // library date text
};

struct SpeciesRecord {
  Text<15> name;
  Int ranges;                 // range count of the text entry
  Text<6> date;               // date code
  Array<Text<2>, 5> symbol;   // formula pairs
  Array<Real, 5> count;
  Int phase;                  // phase code (running range number for condensed ranges)
  Real tlow, thigh;           // temperatures of the range, K
  Real mw;                    // molecular weight, g/mol
  Array2<Real, 9, 3> coef;    // number 1..9 of set 1..3
};

enum class SpeciesKind {
  gas,           // prefix + 27 reals (also every "temp.dat" record)
  condensed,     // prefix + numbers 1..9 of set 1
  reactant,      // prefix + the value slot, number 1 of set 1
  coefficients,  // 27 reals, no prefix
};

bool write_header(io::RecordFile& file, const LibraryHeader& header);
bool write_species(io::RecordFile& file, const SpeciesRecord& record, SpeciesKind kind);

// Reads the next record, which must be of the stated kind and length; on any other
// outcome nothing is stored and the status says why.
io::RecordStatus read_header(io::RecordFile& file, LibraryHeader& header);
io::RecordStatus read_species(io::RecordFile& file, SpeciesRecord& record, SpeciesKind kind);

// A header whose counts cannot describe a library (negative, or G <= P <= N broken).
bool header_is_consistent(const LibraryHeader& header);

// Writes the report's message for a library that cannot be read, naming the file and
// the routine: " ERROR READING <file>: TRUNCATED RECORD (SEARCH)".
void report_library_error(const io::RecordFile& file, std::string_view what, std::string_view routine);

}  // namespace vorel
