// The species-library compiler. It reads the library text that follows the ther keyword
// line in the input (the file, or the buffered lines the run reads), places every range's
// coefficients by their exponents, builds the missing third range of gaseous products,
// keeps the entries in "temp.dat" in text order, and then writes "thermo.lib" sorted into
// gaseous products, condensed products and reactants.
#include "species/utherm.h"

#include <cstring>
#include <string>
#include <string_view>

#include "io/fixed_columns.h"
#include "io/report_sink.h"
#include "species/thermo_records.h"
#include "species/third_range.h"
#include "state/blocks.h"
#include "state/input_lines.h"
#include "state/workspace.h"

namespace vorel {

namespace {

constexpr double electron_mw = 5.48579903e-4;  // g/mol, in place of the value read
constexpr int pair_capacity = 8;                // exponent fields of a range line
constexpr int coefficient_capacity = 7;         // coefficients of lines D and E

// Line C: the range's temperatures and exponents.
struct RangeLine {
  Real tlow = 0.0;
  Real thigh = 0.0;
  Int n = 0;  // exponent/coefficient pairs used
  Array<Real, pair_capacity> exponent{};
  Real dh = 0.0;  // an enthalpy difference, read and not used
};

// Lines D and E: the coefficients and the two integration constants.
struct RangeCoefficients {
  Array<Real, coefficient_capacity> a{};
  Real b1 = 0.0;
  Real b2 = 0.0;
};

bool starts_end_marker(const Text<15>& name) {
  std::string_view first = name.view().substr(0, 3);
  return first == "END" || first == "end";
}

// An end marker that closes the product section (END PRODUCTS).
bool closes_products(const Text<15>& name) {
  std::string_view v = name.view();
  return v.find("ROD") != std::string_view::npos || v.find("rod") != std::string_view::npos;
}

void clear(SpeciesRecord& r) {
  r.name.blank();
  r.ranges = 0;
  r.date.blank();
  for (int k = 1; k <= 5; ++k) {
    r.symbol(k).blank();
    r.count(k) = 0.0;
  }
  r.phase = 0;
  r.tlow = r.thigh = 0.0;
  r.mw = 0.0;
  for (int set = 1; set <= 3; ++set)
    for (int n = 1; n <= 9; ++n) r.coef(n, set) = 0.0;
}

// Puts each used pair's coefficient at the number its exponent gives (exponent + 3),
// ignoring exponents outside -2..4; then b1 and b2.
void place(SpeciesRecord& r, int set, const RangeLine& c, const RangeCoefficients& d) {
  // Lines D and E hold seven coefficients: an eighth pair has none to place.
  for (int k = 1; k <= c.n && k <= coefficient_capacity; ++k) {
    for (int e = -2; e <= 4; ++e) {
      if (c.exponent(k) == e) r.coef(e + 3, set) = d.a(k);
    }
  }
  r.coef(8, set) = d.b1;
  r.coef(9, set) = d.b2;
}

enum class Step { next_entry, end_of_library, error };

class Compiler {
 public:
  // False after a processing error, which has been reported.
  bool run() {
    near_.blank();
    files.scratch.rewind();
    if (!read_header()) return processing_error();
    for (;;) {
      Step s = read_entry();
      if (s == Step::error) return processing_error();
      if (s == Step::end_of_library) break;
    }
    return write_library();
  }

 private:
  bool processing_error() {
    report_failure(OutcomeKind::library, "(/' ERROR IN PROCESSING thermo.inp AT OR NEAR ',A15,' (UTHERM)')",
                   {near_.view()});
    return false;
  }

  bool read_header() {
    std::string line;
    if (!next_input_line(line)) return false;
    if (!io::read_fixed("(4F10.3,A10)", line, {lib_.tg(1), lib_.tg(2), lib_.tg(3), lib_.tg(4), lib_.date}).ok)
      return false;
    cdata.thdate = lib_.date;
    lib_.g = lib_.p = lib_.n = 0;
    return true;
  }

  // Line C; a pair count above the eight exponent fields cannot be read.
  bool read_range_line(RangeLine& c) {
    std::string line;
    if (!next_input_line(line)) return false;
    auto& e = c.exponent;
    if (!io::read_fixed("(2F11.3,I1,8F5.1,2X,F15.3)", line,
                        {c.tlow, c.thigh, c.n, e(1), e(2), e(3), e(4), e(5), e(6), e(7), e(8), c.dh})
             .ok)
      return false;
    return c.n <= pair_capacity;
  }

  // Lines D and E.
  bool read_coefficients(RangeCoefficients& d) {
    std::string line;
    if (!next_input_line(line)) return false;
    if (!io::read_fixed("(5D16.8)", line, {d.a(1), d.a(2), d.a(3), d.a(4), d.a(5)}).ok) return false;
    if (!next_input_line(line)) return false;
    return io::read_fixed("(2D16.8,16X,2D16.8)", line, {d.a(6), d.a(7), d.b1, d.b2}).ok;
  }

  bool write_scratch(const SpeciesRecord& r) { return write_species(files.scratch, r, SpeciesKind::gas); }

  Step read_entry() {
    SpeciesRecord& r = entry_;
    clear(r);
    Array<Flag, 3> filled{};  // standard ranges that received coefficients
    Text<65> comment;
    Real enthalpy = 0.0;
    Int phase = 0;

    std::string line;
    if (!next_input_line(line)) return Step::end_of_library;
    if (!io::read_fixed("(A15,A65)", line, {r.name, comment}).ok) return Step::error;
    near_ = r.name;
    if (starts_end_marker(r.name)) {
      if (!closes_products(r.name)) return Step::end_of_library;
      lib_.p = lib_.n;
      return Step::next_entry;
    }

    if (!next_input_line(line)) return Step::error;
    if (!io::read_fixed("(I2,1X,A6,1X,5(A2,F6.2),I2,F13.5,F15.3)", line,
                        {r.ranges, r.date, r.symbol(1), r.count(1), r.symbol(2), r.count(2), r.symbol(3),
                         r.count(3), r.symbol(4), r.count(4), r.symbol(5), r.count(5), phase, r.mw, enthalpy})
             .ok)
      return Step::error;
    report("(' ',A15,2X,A6,E15.6,2X,A65)", {r.name.view(), r.date.view(), enthalpy, comment.view()});

    if (r.ranges == 0) {
      // Before any END PRODUCTS marker a range-less entry closes the library.
      if (lib_.p == 0) return Step::end_of_library;
      lib_.n += 1;
      RangeLine c;
      if (!read_range_line(c)) return Step::error;
      r.tlow = c.tlow;
      r.thigh = c.thigh;
      r.coef(1, 1) = enthalpy;
      r.phase = phase;
      return write_scratch(r) ? Step::next_entry : Step::error;
    }

    if (r.name == "Air") {
      r.symbol(1) = "N";
      r.count(1) = 1.56168;
      r.symbol(2) = "O";
      r.count(2) = 0.41959;
      r.symbol(3) = "AR";
      r.count(3) = 0.009365;
      r.symbol(4) = "C";
      r.count(4) = 0.000319;
    } else if (r.name == "e-") {
      r.mw = electron_mw;
    }

    const bool gas = phase <= 0;
    for (int i = 1; i <= r.ranges; ++i) {
      RangeLine c;
      RangeCoefficients d;
      if (!read_range_line(c) || !read_coefficients(d)) return Step::error;
      r.tlow = c.tlow;
      r.thigh = c.thigh;
      if (gas) {
        if (i > 3) return Step::error;  // there are only three standard ranges
        if (c.thigh > lib_.tg(4) - 0.01) {
          // Data that reach the top of range 3 are marked by a leading "*".
          char starred[15];
          starred[0] = '*';
          std::memcpy(starred + 1, r.name.c, 14);
          r.name = std::string_view(starred, 15);
          near_ = r.name;
          phase = -1;
        }
        if (c.tlow >= lib_.tg(i + 1)) continue;  // starts at or above its range's top
        filled(i) = 1;
        place(r, i, c, d);
      } else {
        if (i > 1) {
          for (int n = 1; n <= 7; ++n) r.coef(n, 1) = 0.0;
        }
        place(r, 1, c, d);
        lib_.n += 1;
        // Phases of one substance follow in rising order and number their ranges on
        // from the phase before; a new substance starts again.
        running_range_ = phase > previous_phase_ ? running_range_ + 1 : i;
        r.phase = running_range_;
        if (!write_scratch(r)) return Step::error;
      }
    }
    previous_phase_ = phase;
    if (!gas) return Step::next_entry;

    lib_.n += 1;
    running_range_ = 0;
    if (lib_.p == 0) {
      lib_.g += 1;
      if (!filled(3)) synthesize_third_range(r, r.thigh);
    }
    r.phase = phase;
    return write_scratch(r) ? Step::next_entry : Step::error;
  }

  // Reads the next scratch record; a failure names the record read last.
  bool read_scratch(SpeciesRecord& r) {
    if (read_species(files.scratch, r, SpeciesKind::gas) != io::RecordStatus::ok) return false;
    near_ = r.name;
    return true;
  }

  bool write_failed() {
    report_failure(OutcomeKind::library, "(/' ERROR WRITING thermo.lib (UTHERM)')");
    return false;
  }

  bool write_library() {
    if (lib_.p == 0) lib_.p = lib_.n;  // no END PRODUCTS marker: no reactants
    SpeciesRecord r;

    // Every scratch record is read back once before the library is touched, so that a
    // record that cannot be read leaves the former library in place.
    files.scratch.rewind();
    for (int k = 1; k <= lib_.n; ++k) {
      if (!read_scratch(r)) return processing_error();
    }

    files.scratch.rewind();
    files.thermo.rewind();
    if (!write_header(files.thermo, lib_)) return write_failed();

    if (lib_.g != 0 && lib_.p > 0) {
      for (int k = 1; k <= lib_.p; ++k) {
        if (!read_scratch(r)) return processing_error();
        if (r.phase <= 0 && !write_species(files.thermo, r, SpeciesKind::gas)) return write_failed();
      }
    }
    if (lib_.g != lib_.n) {
      files.scratch.rewind();
      for (int k = 1; k <= lib_.n; ++k) {
        if (!read_scratch(r)) return processing_error();
        if (k <= lib_.p) {
          if (r.phase > 0 && !write_species(files.thermo, r, SpeciesKind::condensed)) return write_failed();
        } else {
          if (!write_species(files.thermo, r, SpeciesKind::reactant)) return write_failed();
          if (r.ranges > 0 && !write_species(files.thermo, r, SpeciesKind::coefficients)) return write_failed();
        }
      }
    }
    return true;
  }

  LibraryHeader lib_{};  // boundaries, counts and date of the library being built
  SpeciesRecord entry_{};
  Text<15> near_{};      // the name the error message shows
  Int previous_phase_ = 0;
  Int running_range_ = 0;
};

}  // namespace

void utherm(Flag& readok) {
  if (kio_comm.read_d == 0) return;
  Compiler compiler;
  if (!compiler.run()) readok = 0;
}

}  // namespace vorel
