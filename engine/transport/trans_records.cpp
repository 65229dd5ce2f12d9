/*
 * Converts library entries, case entries and the entry count to fixed-length byte records and
 * back. Each writer gathers its fields in a RecordWriter and passes them to the file in one write.
 * Each reader decodes them in the same order, so a field changed in one must change in the other
 * and in the size constant. A failed read returns its status before the caller's output is
 * touched.
 */
#include "transport/trans_records.h"

#include <array>
#include <cstdint>

namespace vorel {

namespace {

void put_block(io::RecordWriter& w, const CoefficientBlock& b) {
  // Array order is record order: element (1, 2, 1) is v[6], the seventh number written.
  for (Real x : b.v) w.put_real(x);
}

void get_block(io::RecordReader& rd, CoefficientBlock& b) {
  for (Real& x : b.v) x = rd.get_real();
}

}  // namespace

bool write_entry(io::RecordFile& file, const LibraryEntry& e) {
  io::RecordWriter w;
  w.put_text(e.first.view(), transport_name_length).put_text(e.second.view(), transport_name_length);
  put_block(w, e.block);
  return file.write(w.bytes());
}

io::RecordStatus read_entry(io::RecordFile& file, LibraryEntry& e) {
  // 320 bytes: two 16-character names, then 36 numbers of 8 bytes.
  std::array<std::uint8_t, library_entry_bytes> bytes;
  io::RecordStatus st = file.read_exact(bytes);
  if (st != io::RecordStatus::ok) return st;
  io::RecordReader rd(bytes);
  rd.get_text(e.first.c, transport_name_length);
  rd.get_text(e.second.c, transport_name_length);
  get_block(rd, e.block);
  return io::RecordStatus::ok;
}

bool write_entry(io::RecordFile& file, const CaseEntry& e) {
  io::RecordWriter w;
  w.put_int(e.first).put_int(e.second);
  put_block(w, e.block);
  return file.write(w.bytes());
}

io::RecordStatus read_entry(io::RecordFile& file, CaseEntry& e) {
  std::array<std::uint8_t, case_entry_bytes> bytes;
  io::RecordStatus st = file.read_exact(bytes);
  if (st != io::RecordStatus::ok) return st;
  io::RecordReader rd(bytes);
  e.first = rd.get_int();
  e.second = rd.get_int();
  get_block(rd, e.block);
  return io::RecordStatus::ok;
}

bool write_count(io::RecordFile& file, Int n) {
  io::RecordWriter w;
  w.put_int(n);
  return file.write(w.bytes());
}

io::RecordStatus read_count(io::RecordFile& file, Int& n) {
  // One integer takes 4 bytes, as case_entry_bytes also counts it.
  std::array<std::uint8_t, 4> bytes;
  io::RecordStatus st = file.read_exact(bytes);
  if (st != io::RecordStatus::ok) return st;
  io::RecordReader rd(bytes);
  n = rd.get_int();
  return io::RecordStatus::ok;
}

}  // namespace vorel
