/*
 * Turns headers and species records into fixed-length byte records and back, field by field, with
 * no kind tag stored in the bytes. The caller therefore has to know from the header counts or the
 * file order which kind comes next. Writers gather a whole record before one write; readers fetch
 * a whole record first and hand it to the decode functions, which also serve bytes already in
 * memory. Each writer and its decoder must list the same fields in the same order and widths.
 */
#include "species/thermo_records.h"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "io/report_sink.h"
#include "state/workspace.h"

namespace vorel {

namespace {

// The widths add up to species_prefix_bytes: 15 + 4 + 6 + 5 * (2 + 8) + 4 + 3 * 8 = 103. A field
// changed here must change in get_prefix and in the length constants too.
void put_prefix(io::RecordWriter& w, const SpeciesRecord& r) {
  w.put_text(r.name.view(), 15).put_int(r.ranges).put_text(r.date.view(), 6);
  for (int k = 1; k <= 5; ++k) w.put_text(r.symbol(k).view(), 2).put_real(r.count(k));
  w.put_int(r.phase).put_real(r.tlow).put_real(r.thigh).put_real(r.mw);
}

void get_prefix(io::RecordReader& rd, SpeciesRecord& r) {
  rd.get_text(r.name.c, 15);
  r.ranges = rd.get_int();
  rd.get_text(r.date.c, 6);
  for (int k = 1; k <= 5; ++k) {
    rd.get_text(r.symbol(k).c, 2);
    r.count(k) = rd.get_real();
  }
  r.phase = rd.get_int();
  r.tlow = rd.get_real();
  r.thigh = rd.get_real();
  r.mw = rd.get_real();
}

}  // namespace

std::size_t record_bytes(SpeciesKind kind) {
  switch (kind) {
    case SpeciesKind::gas: return gas_record_bytes;
    case SpeciesKind::condensed: return condensed_record_bytes;
    case SpeciesKind::reactant: return reactant_record_bytes;
    case SpeciesKind::coefficients: return coefficient_record_bytes;
  }
  return gas_record_bytes;
}

bool write_header(io::RecordFile& file, const LibraryHeader& h) {
  io::RecordWriter w;
  for (int i = 1; i <= 4; ++i) w.put_real(h.tg(i));
  w.put_int(h.g).put_int(h.p).put_int(h.n).put_text(h.date.view(), 10);
  return file.write(w.bytes());
}

bool write_species(io::RecordFile& file, const SpeciesRecord& r, SpeciesKind kind) {
  io::RecordWriter w;
  // A coefficients record carries no name of its own; the library compiler writes it straight
  // after the reactant it belongs to.
  if (kind != SpeciesKind::coefficients) put_prefix(w, r);
  switch (kind) {
    case SpeciesKind::gas:
    case SpeciesKind::coefficients:
      for (int set = 1; set <= 3; ++set)
        for (int n = 1; n <= 9; ++n) w.put_real(r.coef(n, set));
      break;
    case SpeciesKind::condensed:
      for (int n = 1; n <= 9; ++n) w.put_real(r.coef(n, 1));
      break;
    case SpeciesKind::reactant:
      w.put_real(r.coef(1, 1));
      break;
  }
  return file.write(w.bytes());
}

io::RecordStatus read_header(io::RecordFile& file, LibraryHeader& h) {
  std::array<std::uint8_t, library_header_bytes> bytes;
  io::RecordStatus st = file.read_exact(bytes);
  if (st != io::RecordStatus::ok) return st;
  // Decoding waits for a complete read, so a failed one leaves h as it was.
  decode_header(bytes, h);
  return io::RecordStatus::ok;
}

void decode_header(std::span<const std::uint8_t> bytes, LibraryHeader& h) {
  io::RecordReader rd(bytes);
  for (int i = 1; i <= 4; ++i) h.tg(i) = rd.get_real();
  h.g = rd.get_int();
  h.p = rd.get_int();
  h.n = rd.get_int();
  rd.get_text(h.date.c, 10);
}

io::RecordStatus read_species(io::RecordFile& file, SpeciesRecord& r, SpeciesKind kind) {
  std::array<std::uint8_t, gas_record_bytes> buffer;  // the longest kind
  // The span cuts the buffer to the kind's length, 175 of 319 bytes for a condensed record, so the
  // read asks for just that record.
  std::span<std::uint8_t> bytes(buffer.data(), record_bytes(kind));
  io::RecordStatus st = file.read_exact(bytes);
  if (st != io::RecordStatus::ok) return st;
  decode_species(bytes, r, kind);
  return io::RecordStatus::ok;
}

// Only the fields the kind stores are set; the rest of r keeps its earlier values. A coefficients
// record decoded into the r of its reactant thus keeps the prefix, but replaces coef(1, 1).
void decode_species(std::span<const std::uint8_t> bytes, SpeciesRecord& r, SpeciesKind kind) {
  io::RecordReader rd(bytes);
  if (kind != SpeciesKind::coefficients) get_prefix(rd, r);
  switch (kind) {
    case SpeciesKind::gas:
    case SpeciesKind::coefficients:
      for (int set = 1; set <= 3; ++set)
        for (int n = 1; n <= 9; ++n) r.coef(n, set) = rd.get_real();
      break;
    case SpeciesKind::condensed:
      for (int n = 1; n <= 9; ++n) r.coef(n, 1) = rd.get_real();
      break;
    case SpeciesKind::reactant:
      r.coef(1, 1) = rd.get_real();
      break;
  }
}

// Testing g alone for a negative value is enough, since p and n may not be smaller. Counts 3, 5, 9
// pass; 3, 2, 9 fail.
bool header_is_consistent(const LibraryHeader& h) { return h.g >= 0 && h.g <= h.p && h.p <= h.n; }

void report_library_error(const io::RecordFile& file, std::string_view what, std::string_view routine) {
  // A file with no path is reported under the library's usual name.
  std::string name = file.path().empty() ? std::string("thermo.lib") : file.path();
  report_failure(OutcomeKind::library, "(/' ERROR READING ',A,': ',A,' (',A,')')", {name, what, routine});
}

}  // namespace vorel
