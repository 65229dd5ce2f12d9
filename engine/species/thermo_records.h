// The records of the species library "thermo.lib" and of the compiler's scratch file
// "temp.dat": a 54-byte header, then species records that share a 103-byte prefix
// (name, range count, date code, five formula pairs, phase code, temperatures,
// molecular weight) followed by 27, 9 or 1 reals, and 216-byte coefficient records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/record_file.h"
#include "state/arrays.h"
#include "state/species_library.h"

namespace vorel {

constexpr std::size_t library_header_bytes = 54;
constexpr std::size_t species_prefix_bytes = 103;
constexpr std::size_t gas_record_bytes = 319;          // prefix and three coefficient sets
constexpr std::size_t condensed_record_bytes = 175;    // prefix and one set
constexpr std::size_t reactant_record_bytes = 111;     // prefix and the value slot
constexpr std::size_t coefficient_record_bytes = 216;  // three sets, no prefix

bool write_header(io::RecordFile& file, const LibraryHeader& header);
bool write_species(io::RecordFile& file, const SpeciesRecord& record, SpeciesKind kind);

// Reads the next record, which must be of the stated kind and length; on any other
// outcome nothing is stored and the status says why.
io::RecordStatus read_header(io::RecordFile& file, LibraryHeader& header);
io::RecordStatus read_species(io::RecordFile& file, SpeciesRecord& record, SpeciesKind kind);

// The same from a record already taken from the file (of the kind's length).
void decode_header(std::span<const std::uint8_t> bytes, LibraryHeader& header);
void decode_species(std::span<const std::uint8_t> bytes, SpeciesRecord& record, SpeciesKind kind);
std::size_t record_bytes(SpeciesKind kind);

// A header whose counts cannot describe a library (negative, or G <= P <= N broken).
bool header_is_consistent(const LibraryHeader& header);

// Writes the report's message for a library that cannot be read, naming the file and
// the routine: " ERROR READING <file>: TRUNCATED RECORD (SEARCH)".
void report_library_error(const io::RecordFile& file, std::string_view what, std::string_view routine);

}  // namespace vorel
