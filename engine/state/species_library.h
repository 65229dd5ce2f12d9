// The species library in memory: the header and every entry of "thermo.lib" decoded once,
// with an index of the entries by name and of their formulas by element, kept in the
// workspace and decoded again only when the file changes (species/library_memory.cpp).
// The record types are those of the file (species/thermo_records.h reads and writes them).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "io/record_file.h"
#include "state/arrays.h"

namespace vorel {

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

// Bit of the formula masks that stands for every symbol beyond the first 63: an entry
// carrying it is never ruled out by its mask alone.
constexpr int element_mask_overflow_bit = 63;

struct SpeciesLibrary {
  bool loaded = false;
  std::uint64_t decoding = 0;     // counts the decodings: names the contents decoded
  const void* source = nullptr;   // the file object decoded, its generation and stamp then
  std::uint64_t writes = 0;
  io::FileStamp stamp;
  std::uint64_t checked_opening = 0;  // the opening of the source since which it was checked
  std::vector<std::uint8_t> image;  // the bytes decoded, for the content check

  io::RecordStatus header_status = io::RecordStatus::io_error;
  LibraryHeader header{};
  // Entries 1..entries.size() in file order, each as a reader going through the file from
  // its start holds it; the entry after them cannot be read, for stop_status (ok when
  // all header.n entries are here).
  std::vector<SpeciesRecord> entries;
  io::RecordStatus stop_status = io::RecordStatus::ok;

  std::unordered_map<std::string, int> names;  // 15-character name -> its number (0-based)
  std::vector<int> name_of;                    // per entry (0-based): its name's number
  std::vector<std::vector<int>> entries_named; // per name: its entries (1-based), ascending
  std::vector<int> starred_of;                 // per name: the number of "*" + name, -1 when none
  std::vector<Text<2>> symbols;                // symbol of each mask bit
  std::vector<std::uint64_t> element_mask;     // per entry: bits of its formula's symbols
};

// Working lists of one species selection, kept for their storage: the only-list positions
// that each library name stands for, and the names an omit list rules out.
struct SelectionLists {
  std::vector<std::vector<int>> positions;  // per library name: only-list positions, ascending
  std::vector<int> touched;                 // names whose positions are not empty
  std::vector<char> omitted;                // per library name
  std::vector<std::array<int, 2>> names_at;  // per list position: the library names its text stands for

  // The entries the last selection without an only list looked at (the others it passed
  // over by their formula or the omit list), for the library decoding, elements and omit
  // list it had: a case with the same three looks at the same entries.
  std::uint64_t kept_decoding = 0;  // 0: nothing kept
  std::vector<Text<2>> kept_elements;
  std::vector<Text<15>> kept_omit;
  std::vector<int> kept_entries;
};

}  // namespace vorel
