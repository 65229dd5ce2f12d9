// The sixteen state blocks: the engine state that callers see, one instance each per
// process. What the routines keep besides (working values, the run's files) lives in the
// engine workspace (state/workspace.h).
//
// Members lie in the listed order without gaps (every block keeps its reals ahead of its
// integers, so natural alignment adds no padding); subscripts start at 1 except
// cdata.prod and cdata.omit (0..600); the first subscript varies fastest. The Python
// module views this storage in place, member by member.
#pragma once

#include "state/arrays.h"
#include "state/block_list.h"
#include "state/limits.h"

namespace vorel {

struct KioComm {
  Int makeio;     // non-zero: report file and every message, echo, warning
  Int read_d;     // 1: the run opens the species and transport libraries
  Int nlinesset;  // highest buffered input line stored; never reset by the engine
  Int nline;      // reader cursor: -1 file input; else buffered lines consumed
};

struct KioInp {
  Array<Text<input_line_length>, max_input_lines> inplines;  // buffered input line i
};

struct Comp {
  Array<Real, max_species> deln;             // last Newton correction of species j
  Array2<Real, max_species, max_points> en;  // kg-mol of species j per kg at point k; 0 = absent gas
  Array<Real, max_species> enln;             // ln moles of gas j
  Real enn;                                  // total gas moles n, kg-mol/kg
  Real ennl;                                 // ln n
  Real enlsav;                               // saved reference ln n
  Real ensave;                               // saved reference n
  Array<Real, max_species> sln;              // saved reference composition
  Real sumn;                                 // sum of moles of the gases present
};

struct Indx {
  Int ip;                                 // current assigned pressure (or volume)
  Int iplt;                               // plot rows stored for the case (at most 500)
  Int it;                                 // current assigned temperature
  Array<Int, max_in_solution> jcond;      // condensed species in the solution, newest first
  Array<Int, max_elements> jx;            // component species of element i
  Int nc;                                 // condensed entries
  Int ng;                                 // gaseous species
  Int ngp1;                               // ng + 1
  Int nlm;                                // elements of the case
  Int nplt;                               // plot variables requested
  Int nof;                                // oxidant-to-fuel ratios
  Int nomit;                              // names in the omit list
  Int nonly;                              // names in the only list
  Int np;                                 // assigned pressures or volumes
  Int npr;                                // condensed species in the solution
  Int npt;                                // point (column) under way
  Int ngc;                                // product species; 0 after a failed selection
  Int nsert;                              // names in the insert list
  Int nspr;                               // species count with the appended reactant species
  Int nspx;                               // ngc plus the element entries
  Int nt;                                 // assigned temperatures (or estimates)
  Array<Int, max_reactants> nfla;         // formula pairs of reactant n
  Array<Int, max_condensed_entries> ifz;  // running range number of condensed entry jj
};

struct Inpt {
  Array<Real, reactant_sides> am;                  // molecular weight of side s (1 oxidant, 2 fuel)
  Array2<Real, max_elements, reactant_sides> b0p;  // kg-atoms of element i per kg of side s
  Real cpmix;                                      // Cp/R of the unreacted mixture
  Array<Real, reactant_sides> hpp;                 // h/R (u/R) per kg of side s
  Array<Real, reactant_sides> vmin;                // negative valences of side s
  Array<Real, reactant_sides> vpls;                // positive valences of side s
  Real wmix;                                       // molecular weight of the reactant mixture
  Array<Real, reactant_sides> wp;                  // total amount given for side s
  Array<Real, element_table_size> atmwt;           // atomic weights of the element table
  Real bcheck;                                     // element-balance tolerance
  Array<Real, max_ratios> oxf;                     // oxidant-to-fuel mass ratios
  Array<Real, max_pressures> p;                    // assigned pressures, bar
  Array<Real, reactant_sides> rh;                  // density of side s (0 = unavailable)
  Array<Real, max_temperatures> t;                 // assigned temperatures, K
  Array<Real, max_pressures> v;                    // assigned specific volumes, 1e-5 m3/kg
  Array<Real, element_table_size> valnce;          // valences of the element table
};

struct Misci {
  Int imat;   // order of the linear system
  Int iq1;    // total-moles row and column
  Int isv;    // estimate selector
  Int jliq;   // liquid of a solid-liquid pair held at its melting point
  Int jsol;   // solid of that pair
  Int lsave;  // active elements when the last equilibrium call ended
  Int msing;  // 0, or the elimination step that found the system singular
};

struct Miscl {
  Flag convg;                     // the point has converged
  Array<Flag, max_points> debug;  // debug printing for point k
  Flag detdbg;                    // debug printing of the detonation iteration
  Flag detn;                      // detonation problem
  Flag eql;                       // equilibrium results wanted
  Flag gonly;                     // gases only so far
  Flag hp;                        // assigned enthalpy (or internal energy)
  Flag ions;                      // ionized species considered
  Flag massf;                     // mass fractions in the report
  Flag moles;                     // reactant amounts in moles
  Flag newr;                      // left for the caller
  Flag pderiv;                    // pressure-derivative pass under way
  Flag shock;                     // shock problem
  Flag short_bn;                  // short report
  Flag siunit;                    // SI units in the report
  Flag sp;                        // assigned entropy
  Flag tp;                        // assigned temperature
  Flag trnspt;                    // transport properties wanted
  Flag vol;                       // state assigned by volume
};

struct Miscr {
  Array2<Real, max_elements, max_species> a;         // atoms of element i in species j
  Array<Real, max_elements> atwt;                    // atomic weight of element i
  Real avgdr;                                        // Avogadro's number, 1e23 per mole
  Real boltz;                                        // Boltzmann's constant, 1e-23 J/K
  Array<Real, max_elements> b0;                      // kg-atoms of element i per kg of mixture
  Real eqrat;                                        // equivalence ratio
  Array2<Real, max_equations, max_equations + 1> g;  // augmented matrix of the linear system
  Real hsub0;                                        // assigned h/R (u/R); 1e30 or more: not assigned
  Real oxfl;                                         // oxidant-to-fuel ratio of the mixture
  Real pi;                                           // pi
  Real pp;                                           // pressure of the point, bar
  Real r;                                            // gas constant in report units
  Real rr;                                           // universal gas constant, J/(kg-mol K)
  Real size_bn;                                      // size threshold; 0 = first mixture set-up
  Real s0;                                           // assigned s/R
  Real tln;                                          // ln tt
  Real tm;                                           // ln(P/n)
  Real trace;                                        // trace threshold (0 = off)
  Real tt;                                           // temperature of the point, K; 0 = failed
  Real viscns;                                       // viscosity constant
  Real vv;                                           // specific volume of the point
  Array<Real, max_equations> x;                      // solution vector; scratch
};

struct Cdata {
  Text<name_length> case_bn;                                            // case name
  Array<Text<symbol_length>, max_elements> elmt;                        // symbol of element i
  Array<Text<name_length>, max_reactants> energy;                       // enthalpy source of reactant n
  Array<Text<4>, row_format_pieces> fmt;                                // pieces of the property-row layout
  Array<Text<8>, max_reactants> fox;                                    // designation of reactant n
  Vec<Text<name_length>, 0, max_species> omit;                          // omit list; below-trace list of the report
  Array<Text<name_length>, max_plot_variables> pltvar;                  // plot variable names
  Vec<Text<name_length>, 0, max_species> prod;                          // species names; the only list before selection
  Array2<Text<symbol_length>, max_reactants, max_formula_pairs> ratom;  // element symbol of formula pair p of reactant n
  Array<Text<name_length>, max_reactants> rname;                        // name of reactant n
  Array<Text<symbol_length>, element_table_size> symbol;                // symbols of the element table
  Text<10> thdate;                                                      // date text of the species library
  Text<file_name_length> pfile;                                         // plot-file name
};

struct Prtout {
  Array<Real, max_points> cpr;                             // cp/R per unit mass
  Array<Real, max_points> dlvpt;                           // (dlnV/dlnP)T
  Array<Real, max_points> dlvtp;                           // (dlnV/dlnT)P
  Array<Real, max_points> gammas;                          // isentropic exponent
  Array<Real, max_points> hsum;                            // h/R per unit mass
  Array<Real, max_points> ppp;                             // pressure, bar
  Array<Real, max_points> ssum;                            // s/R per unit mass
  Array<Real, max_points> totn;                            // total moles per kg
  Array<Real, max_points> ttt;                             // temperature, K
  Array<Real, max_points> vlm;                             // specific volume, 1e-5 m3/kg
  Array<Real, max_points> wm;                              // molecular weight 1/n
  Array2<Real, max_plot_rows, max_plot_variables> pltout;  // plot row i, variable m
};

struct Reactn {
  Array<Real, max_reactants> dens;                      // density, g/cm3 (0 = not given)
  Array<Real, max_reactants> enth;                      // h/R of reactant n, K
  Array<Real, max_reactants> pecwt;                     // amount (negative = not given)
  Array<Real, max_reactants> rmw;                       // molecular weight
  Array2<Real, max_reactants, max_formula_pairs> rnum;  // atom count of formula pair p
  Array<Real, max_reactants> rtemp;                     // temperature, K (0 = not given)
  Array<Int, max_reactants> jray;                       // species number for shock and detonation
  Int nreac;                                            // number of reactants
};

struct Therm {
  Array2<Real, max_condensed_entries, coefficient_count> cft;      // coefficient set of condensed entry jj
  Array3<Real, max_gases, coefficient_count, gas_intervals> coef;  // coefficient sets of gas j, intervals 1..3
  Array<Real, max_species> cp;                                     // Cp/R of species j
  Real cpsum;                                                      // sum of n_j Cp_j/R
  Array<Real, max_species> h0;                                     // H/RT of species j
  Array<Real, max_species> mu;                                     // chemical potential mu_j/RT
  Array<Real, max_species> mw;                                     // molecular weight, g/mol
  Array<Real, max_species> s;                                      // S/R at standard pressure
  Array2<Real, 2, max_condensed_entries> temp;                     // temperature range of condensed entry jj
  Array<Real, gas_intervals + 1> tg;                               // boundaries of the gas intervals, K
};

struct Rockt {
  Real acat;                                 // contraction ratio Ac/At
  Array<Real, max_points> aeat;              // area ratio A/At
  Array<Real, max_points> app;               // Pinf/P
  Real awt;                                  // throat area per unit mass flow
  Real cstr;                                 // characteristic velocity
  Real ma;                                   // mass flow per unit combustor area
  Array<Real, max_pressure_ratios> pcp;      // assigned pressure ratios
  Array<Real, max_points> sonvel;            // sonic velocity, m/s
  Array<Real, max_points> spim;              // specific impulse
  Array<Real, max_subsonic_ratios> subar;    // subsonic area ratios
  Array<Real, max_supersonic_ratios> supar;  // supersonic area ratios
  Array<Real, max_points> vmoc;              // Mach number
  Array<Real, max_points> vaci;              // vacuum specific impulse
  Real tcest;                                // estimated chamber temperature, K
  Flag area;                                 // the exit point is an area-ratio point
  Int iopt;                                  // 0 infinite area; 1 acat given; 2 ma given
  Flag debugf;                               // debug printing of the rocket iterations
  Flag fac;                                  // finite-area combustor
  Flag froz;                                 // frozen performance wanted
  Int isup;                                  // current supersonic area ratio
  Int nfz;                                   // freezing point (1 = chamber)
  Int npp;                                   // pressure ratios; last pressure-assigned point
  Int nsub;                                  // subsonic area ratios
  Int nsup;                                  // supersonic area ratios
  Flag page1;                                // first page of a chamber pressure
  Flag rkt;                                  // rocket problem
};

struct Shocks {
  Array<Real, max_shock_points> u1;     // incident shock speed, m/s
  Array<Real, max_shock_points> mach1;  // incident Mach number
  Real a1;                              // sound speed of the unshocked gas, m/s
  Real gamma1;                          // specific-heat ratio of the unshocked gas
  Flag incdeq;                          // incident, equilibrium
  Flag incdfz;                          // incident, frozen
  Flag refleq;                          // reflected, equilibrium
  Flag reflfz;                          // reflected, frozen
  Flag shkdbg;                          // debug printing of the shock iteration
  Int nsk;                              // shock points
};

struct Trnp {
  Array<Real, max_transport_species> cprr;                         // Cp/R of transport species i
  Array<Real, max_transport_species> con;                          // thermal conductivity
  Array2<Real, max_transport_species, max_transport_species> eta;  // viscosities and interaction viscosities
  Array<Real, max_transport_species> wmol;                         // molecular weight
  Array<Real, max_transport_species> xs;                           // mole fraction within the transport set
  Array2<Real, max_transport_species, max_transport_species> stc;  // coefficient of species i in reaction r
  Array<Int, max_transport_species> ind;                           // species number of transport species i
  Array<Int, max_elements> jcm;                                    // component species of element i
  Int nm;                                                          // transport species at the point
  Int nr;                                                          // independent reactions
  Int ntape;                                                       // transport records on the scratch file
};

struct Trpts {
  Array<Real, max_points> coneql;  // equilibrium thermal conductivity
  Array<Real, max_points> confro;  // frozen thermal conductivity
  Array<Real, max_points> cpeql;   // equilibrium heat capacity
  Array<Real, max_points> cpfro;   // frozen heat capacity
  Array<Real, max_points> preql;   // equilibrium Prandtl number
  Array<Real, max_points> prfro;   // frozen Prandtl number
  Array<Real, max_points> vis;     // viscosity, millipoise
};

#define VOREL_DECLARE_BLOCK(Type, block) extern Type block;
VOREL_STATE_BLOCKS(VOREL_DECLARE_BLOCK)
#undef VOREL_DECLARE_BLOCK

}  // namespace vorel
