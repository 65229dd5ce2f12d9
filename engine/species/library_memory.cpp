#include "species/library_memory.h"

#include <algorithm>
#include <string>

#include "species/library_entries.h"
#include "state/workspace.h"

namespace vorel {

namespace {

int symbol_bit(SpeciesLibrary& lib, const Text<2>& symbol) {
  for (std::size_t b = 0; b < lib.symbols.size(); ++b)
    if (lib.symbols[b] == symbol) return static_cast<int>(b);
  if (lib.symbols.size() >= static_cast<std::size_t>(element_mask_overflow_bit)) return element_mask_overflow_bit;
  lib.symbols.push_back(symbol);
  return static_cast<int>(lib.symbols.size()) - 1;
}

// The symbols a species selection compares: pairs in order while their atom count is not 0.
std::uint64_t formula_mask(SpeciesLibrary& lib, const SpeciesRecord& r) {
  std::uint64_t mask = 0;
  if (r.count(1) == 0.0) return mask;
  for (int p = 1; p <= 5 && r.count(p) != 0.0; ++p) mask |= std::uint64_t{1} << symbol_bit(lib, r.symbol(p));
  return mask;
}

void index_entry(SpeciesLibrary& lib, const SpeciesRecord& r) {
  std::string key(r.name.c, 15);
  auto [at, added] = lib.names.try_emplace(key, static_cast<int>(lib.entries_named.size()));
  if (added) lib.entries_named.emplace_back();
  lib.name_of.push_back(at->second);
  lib.entries_named[static_cast<std::size_t>(at->second)].push_back(static_cast<int>(lib.entries.size()) + 1);
  lib.element_mask.push_back(formula_mask(lib, r));
}

int starred_name(const SpeciesLibrary& lib, std::string_view name);

// The starred form of every name ("*" + name, when the library has it).
void name_stars(SpeciesLibrary& lib) {
  lib.starred_of.assign(lib.entries_named.size(), -1);
  for (const auto& [key, id] : lib.names) lib.starred_of[static_cast<std::size_t>(id)] = starred_name(lib, key);
}

// Decodes the image as the sequential reader would go through it: the header, then the
// entries in order, each read by the kind its position gives, one record object carried
// from entry to entry, up to the first record that cannot be read.
void decode(SpeciesLibrary& lib) {
  std::vector<std::uint8_t> image;
  image.swap(lib.image);
  const void* source = lib.source;
  const std::uint64_t decoding = lib.decoding + 1;
  const std::uint64_t writes = lib.writes;
  const io::FileStamp stamp = lib.stamp;
  lib = {};
  lib.image.swap(image);
  lib.source = source;
  lib.decoding = decoding;
  lib.writes = writes;
  lib.stamp = stamp;
  lib.loaded = true;

  std::span<const std::uint8_t> all(lib.image);
  std::size_t at = 0;
  std::span<const std::uint8_t> body;
  lib.header_status = io::next_record(all, at, library_header_bytes, body);
  if (lib.header_status != io::RecordStatus::ok) return;
  decode_header(body, lib.header);
  if (!header_is_consistent(lib.header)) return;

  SpeciesRecord r{};
  for (int i = 1; i <= lib.header.n; ++i) {
    const SpeciesKind kind = entry_kind(lib.header, i);
    io::RecordStatus st = io::next_record(all, at, static_cast<long long>(record_bytes(kind)), body);
    if (st == io::RecordStatus::ok) {
      decode_species(body, r, kind);
      if (kind == SpeciesKind::reactant && r.ranges > 0) {
        st = io::next_record(all, at, static_cast<long long>(coefficient_record_bytes), body);
        if (st == io::RecordStatus::ok) decode_species(body, r, SpeciesKind::coefficients);
      }
    }
    if (st != io::RecordStatus::ok) {
      lib.stop_status = st;
      name_stars(lib);
      return;
    }
    index_entry(lib, r);
    lib.entries.push_back(r);
  }
  name_stars(lib);
}

}  // namespace

const SpeciesLibrary* library_in_memory(io::RecordFile& file) {
  SpeciesLibrary& lib = workspace.library;
  if (!file.is_open()) return nullptr;
  const bool same_source = lib.loaded && lib.source == &file && lib.writes == file.writes();
  // Checked already since the file was opened, and not written since: a run looks the
  // library up once per reactant and once for the products, and the file is opened anew
  // by every run and every batch call.
  if (same_source && lib.checked_opening == file.opening()) return &lib;
  const io::FileStamp now = file.stamp();
  if (now.size < 0) return nullptr;
  if (same_source && lib.stamp.settled && lib.stamp.same_file(now) && lib.stamp.same_change(now)) {
    lib.checked_opening = file.opening();
    return &lib;
  }

  // In doubt: the bytes decide.
  std::vector<std::uint8_t> image;
  if (!file.read_image(image)) return nullptr;
  const bool same_bytes = lib.loaded && image == lib.image;
  lib.source = &file;
  lib.writes = file.writes();
  lib.stamp = file.stamp();
  lib.checked_opening = file.opening();
  if (same_bytes) return &lib;
  lib.image = std::move(image);
  decode(lib);
  return &lib;
}

bool library_header(const SpeciesLibrary& lib, const io::RecordFile& file, LibraryHeader& header,
                    std::string_view routine) {
  if (lib.header_status != io::RecordStatus::ok) {
    report_library_error(file, io::describe(lib.header_status), routine);
    return false;
  }
  if (!header_is_consistent(lib.header)) {
    report_library_error(file, "INCONSISTENT RECORD COUNTS", routine);
    return false;
  }
  header = lib.header;
  return true;
}

const SpeciesRecord* library_entry(const SpeciesLibrary& lib, const io::RecordFile& file, int i,
                                   std::string_view routine) {
  if (i >= 1 && static_cast<std::size_t>(i) <= lib.entries.size()) return &lib.entries[static_cast<std::size_t>(i - 1)];
  // A library that ends before its counts say is cut short, whatever the boundary.
  const io::RecordStatus st = lib.stop_status;
  report_library_error(file, st == io::RecordStatus::end_of_file ? "MISSING RECORDS" : io::describe(st), routine);
  return nullptr;
}

int library_name(const SpeciesLibrary& lib, std::string_view text) {
  auto at = lib.names.find(std::string(text));
  return at == lib.names.end() ? -1 : at->second;
}

namespace {

int starred_name(const SpeciesLibrary& lib, std::string_view name) {
  // "*" + name compared over 15 places: name's last place must be blank.
  if (name.size() != 15 || name[14] != ' ') return -1;
  std::string starred(15, ' ');
  starred[0] = '*';
  starred.replace(1, 14, name.data(), 14);
  return library_name(lib, starred);
}

}  // namespace

int starred_library_name(const SpeciesLibrary& lib, const Text<15>& name) { return starred_name(lib, name.view()); }

void entries_for(const SpeciesLibrary& lib, const Text<15>& name, std::vector<int>& out) {
  out.clear();
  const int exact = library_name(lib, name.view());
  const int starred = starred_library_name(lib, name);
  if (exact >= 0) out = lib.entries_named[static_cast<std::size_t>(exact)];
  if (starred < 0) return;
  const std::vector<int>& b = lib.entries_named[static_cast<std::size_t>(starred)];
  const std::size_t mid = out.size();
  out.insert(out.end(), b.begin(), b.end());
  std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(mid), out.end());
}

}  // namespace vorel
