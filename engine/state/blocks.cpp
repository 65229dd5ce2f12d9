// Storage and initial values of the state blocks.
#include "state/blocks.h"

namespace vorel {

#define VOREL_DEFINE_BLOCK(Type, block) Type block;
VOREL_STATE_BLOCKS(VOREL_DEFINE_BLOCK)
#undef VOREL_DEFINE_BLOCK

// Each block's member list covers the whole block: the members' sizes add up to the
// block's size, short of at most the block's trailing padding (a member left out of the
// list breaks the sum).
#define VOREL_MEMBER_SIZE(b, member) +sizeof(b.member)
#define VOREL_CHECK_BLOCK(Type, block)                                                 \
  static_assert(sizeof(Type) - (0 VOREL_MEMBERS_##block(VOREL_MEMBER_SIZE, block)) < alignof(Type), \
                #block ": member list incomplete");
VOREL_STATE_BLOCKS(VOREL_CHECK_BLOCK)
#undef VOREL_CHECK_BLOCK
#undef VOREL_MEMBER_SIZE

namespace {

struct Element {
  const char* symbol;
  double atomic_weight;
  double valence;
};

// The element table: symbols, atomic weights and valences.
constexpr Element element_table[element_table_size] = {
    {"H", 1.00794, 1},
    {"D", 2.014102, 1},
    {"HE", 4.002602, 0},
    {"LI", 6.941, 1},
    {"BE", 9.012182, 2},
    {"B", 10.811, 3},
    {"C", 12.0107, 4},
    {"N", 14.0067, 0},
    {"O", 15.9994, -2},
    {"F", 18.9984032, -1},
    {"NE", 20.1797, 0},
    {"NA", 22.98977, 1},
    {"MG", 24.305, 2},
    {"AL", 26.981538, 3},
    {"SI", 28.0855, 4},
    {"P", 30.973761, 5},
    {"S", 32.065, 4},
    {"CL", 35.453, -1},
    {"AR", 39.948, 0},
    {"K", 39.0983, 1},
    {"CA", 40.078, 2},
    {"SC", 44.95591, 3},
    {"TI", 47.867, 4},
    {"V", 50.9415, 5},
    {"CR", 51.9961, 3},
    {"MN", 54.938049, 2},
    {"FE", 55.845, 3},
    {"CO", 58.9332, 2},
    {"NI", 58.6934, 2},
    {"CU", 63.546, 2},
    {"ZN", 65.39, 2},
    {"GA", 69.723, 3},
    {"GE", 72.64, 4},
    {"AS", 74.9216, 3},
    {"SE", 78.96, 4},
    {"BR", 79.904, -1},
    {"KR", 83.8, 0},
    {"RB", 85.4678, 1},
    {"SR", 87.62, 2},
    {"Y", 88.90585, 3},
    {"ZR", 91.224, 4},
    {"NB", 92.90638, 5},
    {"MO", 95.94, 6},
    {"TC", 97.9072, 7},
    {"RU", 101.07, 3},
    {"RH", 102.9055, 3},
    {"PD", 106.42, 2},
    {"AG", 107.8682, 1},
    {"CD", 112.411, 2},
    {"IN", 114.818, 3},
    {"SN", 118.71, 4},
    {"SB", 121.76, 3},
    {"TE", 127.6, 4},
    {"I", 126.90447, -1},
    {"XE", 131.293, 0},
    {"CS", 132.90545, 1},
    {"BA", 137.327, 2},
    {"LA", 138.9055, 3},
    {"CE", 140.116, 3},
    {"PR", 140.90765, 3},
    {"ND", 144.9127, 3},
    {"PM", 145.0, 3},
    {"SM", 150.36, 3},
    {"EU", 151.964, 3},
    {"GD", 157.25, 3},
    {"TB", 158.92534, 3},
    {"DY", 162.5, 3},
    {"HO", 164.93032, 3},
    {"ER", 167.259, 3},
    {"TM", 168.93421, 3},
    {"YB", 173.04, 3},
    {"LU", 174.967, 3},
    {"HF", 178.49, 4},
    {"TA", 180.9479, 5},
    {"W", 183.84, 6},
    {"RE", 186.207, 7},
    {"OS", 190.23, 4},
    {"IR", 192.217, 4},
    {"PT", 195.078, 4},
    {"AU", 196.96655, 3},
    {"HG", 200.59, 2},
    {"TL", 204.3833, 1},
    {"PB", 207.2, 2},
    {"BI", 208.98038, 3},
    {"PO", 208.9824, 2},
    {"AT", 209.9871, -1},
    {"RN", 222.0176, 0},
    {"FR", 223.0197, 1},
    {"RA", 226.0254, 2},
    {"AC", 227.0278, 3},
    {"TH", 232.0381, 4},
    {"PA", 231.03588, 5},
    {"U", 238.02891, 6},
    {"NP", 237.0482, 5},
    {"PU", 244.0642, 4},
    {"AM", 243.0614, 3},
    {"CM", 247.0703, 3},
    {"BK", 247.0703, 3},
    {"CF", 251.0587, 3},
    {"ES", 252.083, 3},
    {"UA", 17.03056, 0},
};

// Everything else starts as zero bytes, text members as NUL characters.
void set_initial_values() {
  miscr.avgdr = 6.0221367;
  miscr.boltz = 1.380658;
  miscr.pi = 3.14159265;
  miscr.rr = 8314.51;

  // Row layout 1X, A15, 13 x F9.0; the decimals pieces are rewritten per point.
  cdata.fmt(1) = "(1X ";
  cdata.fmt(2) = ",A15";
  cdata.fmt(3) = ",   ";
  for (int k = 1; k <= 13; ++k) {
    cdata.fmt(2 + 2 * k) = "F9. ";
    cdata.fmt(3 + 2 * k) = k < 13 ? "0,  " : "0   ";
  }
  cdata.fmt(30) = ")   ";

  for (int i = 1; i <= element_table_size; ++i) {
    const Element& e = element_table[i - 1];
    cdata.symbol(i) = e.symbol;
    inpt.atmwt(i) = e.atomic_weight;
    inpt.valnce(i) = e.valence;
  }
}

// The blocks hold their initial values from the moment the engine is loaded.
const bool initialised = (set_initial_values(), true);

}  // namespace

}  // namespace vorel
