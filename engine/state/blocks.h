// The sixteen state blocks: all engine state, one instance each per process.
//
// Members lie in the listed order without gaps (every block keeps its reals ahead of its
// integers, so natural alignment adds no padding); subscripts start at 1 except
// cdata.prod and cdata.omit (0..600); the first subscript varies fastest. The Python
// module views this storage in place, member by member.
#pragma once

#include "state/arrays.h"

namespace vorel {

struct KioComm {
  Int makeio;     // non-zero: report file and every message, echo, warning
  Int read_d;     // 1: the run opens the species and transport libraries
  Int nlinesset;  // highest buffered input line stored; never reset by the engine
  Int nline;      // reader cursor: -1 file input; else buffered lines consumed
};

struct KioInp {
  Array<Text<132>, 50> inplines;  // buffered input line i
};

struct Comp {
  Array<Real, 600> deln;     // last Newton correction of species j
  Array2<Real, 600, 8> en;   // kg-mol of species j per kg at point k; 0 = absent gas
  Array<Real, 600> enln;     // ln moles of gas j
  Real enn;                  // total gas moles n, kg-mol/kg
  Real ennl;                 // ln n
  Real enlsav;               // saved reference ln n
  Real ensave;               // saved reference n
  Array<Real, 600> sln;      // saved reference composition
  Real sumn;                 // sum of moles of the gases present
};

struct Indx {
  Int ip;                // current assigned pressure (or volume)
  Int iplt;              // plot rows stored for the case (at most 500)
  Int it;                // current assigned temperature
  Array<Int, 45> jcond;  // condensed species in the solution, newest first
  Array<Int, 20> jx;     // component species of element i
  Int nc;                // condensed entries
  Int ng;                // gaseous species
  Int ngp1;              // ng + 1
  Int nlm;               // elements of the case
  Int nplt;              // plot variables requested
  Int nof;               // oxidant-to-fuel ratios
  Int nomit;             // names in the omit list
  Int nonly;             // names in the only list
  Int np;                // assigned pressures or volumes
  Int npr;               // condensed species in the solution
  Int npt;               // point (column) under way
  Int ngc;               // product species; 0 after a failed selection
  Int nsert;             // names in the insert list
  Int nspr;              // species count with the appended reactant species
  Int nspx;              // ngc plus the element entries
  Int nt;                // assigned temperatures (or estimates)
  Array<Int, 24> nfla;   // formula pairs of reactant n
  Array<Int, 300> ifz;   // running range number of condensed entry jj
};

struct Inpt {
  Array<Real, 2> am;        // molecular weight of side s (1 oxidant, 2 fuel)
  Array2<Real, 20, 2> b0p;  // kg-atoms of element i per kg of side s
  Real cpmix;               // Cp/R of the unreacted mixture
  Array<Real, 2> hpp;       // h/R (u/R) per kg of side s
  Array<Real, 2> vmin;      // negative valences of side s
  Array<Real, 2> vpls;      // positive valences of side s
  Real wmix;                // molecular weight of the reactant mixture
  Array<Real, 2> wp;        // total amount given for side s
  Array<Real, 101> atmwt;   // atomic weights of the element table
  Real bcheck;              // element-balance tolerance
  Array<Real, 52> oxf;      // oxidant-to-fuel mass ratios
  Array<Real, 26> p;        // assigned pressures, bar
  Array<Real, 2> rh;        // density of side s (0 = unavailable)
  Array<Real, 51> t;        // assigned temperatures, K
  Array<Real, 26> v;        // assigned specific volumes, 1e-5 m3/kg
  Array<Real, 101> valnce;  // valences of the element table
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
  Flag convg;               // the point has converged
  Array<Flag, 8> debug;     // debug printing for point k
  Flag detdbg;              // debug printing of the detonation iteration
  Flag detn;                // detonation problem
  Flag eql;                 // equilibrium results wanted
  Flag gonly;               // gases only so far
  Flag hp;                  // assigned enthalpy (or internal energy)
  Flag ions;                // ionized species considered
  Flag massf;               // mass fractions in the report
  Flag moles;               // reactant amounts in moles
  Flag newr;                // left for the caller
  Flag pderiv;              // pressure-derivative pass under way
  Flag shock;               // shock problem
  Flag short_bn;            // short report
  Flag siunit;              // SI units in the report
  Flag sp;                  // assigned entropy
  Flag tp;                  // assigned temperature
  Flag trnspt;              // transport properties wanted
  Flag vol;                 // state assigned by volume
};

struct Miscr {
  Array2<Real, 20, 600> a;  // atoms of element i in species j
  Array<Real, 20> atwt;     // atomic weight of element i
  Real avgdr;               // Avogadro's number, 1e23 per mole
  Real boltz;               // Boltzmann's constant, 1e-23 J/K
  Array<Real, 20> b0;       // kg-atoms of element i per kg of mixture
  Real eqrat;               // equivalence ratio
  Array2<Real, 50, 51> g;   // augmented matrix of the linear system
  Real hsub0;               // assigned h/R (u/R); 1e30 or more: not assigned
  Real oxfl;                // oxidant-to-fuel ratio of the mixture
  Real pi;                  // pi
  Real pp;                  // pressure of the point, bar
  Real r;                   // gas constant in report units
  Real rr;                  // universal gas constant, J/(kg-mol K)
  Real size_bn;             // size threshold; 0 = first mixture set-up
  Real s0;                  // assigned s/R
  Real tln;                 // ln tt
  Real tm;                  // ln(P/n)
  Real trace;               // trace threshold (0 = off)
  Real tt;                  // temperature of the point, K; 0 = failed
  Real viscns;              // viscosity constant
  Real vv;                  // specific volume of the point
  Array<Real, 50> x;        // solution vector; scratch
};

struct Cdata {
  Text<15> case_bn;                 // case name
  Array<Text<2>, 20> elmt;          // symbol of element i
  Array<Text<15>, 24> energy;       // enthalpy source of reactant n
  Array<Text<4>, 30> fmt;           // pieces of the property-row layout
  Array<Text<8>, 24> fox;           // designation of reactant n
  Vec<Text<15>, 0, 600> omit;       // omit list; below-trace list of the report
  Array<Text<15>, 20> pltvar;       // plot variable names
  Vec<Text<15>, 0, 600> prod;       // species names; the only list before selection
  Array2<Text<2>, 24, 12> ratom;    // element symbol of formula pair p of reactant n
  Array<Text<15>, 24> rname;        // name of reactant n
  Array<Text<2>, 101> symbol;       // symbols of the element table
  Text<10> thdate;                  // date text of the species library
  Text<200> pfile;                  // plot-file name
};

struct Prtout {
  Array<Real, 8> cpr;             // cp/R per unit mass
  Array<Real, 8> dlvpt;           // (dlnV/dlnP)T
  Array<Real, 8> dlvtp;           // (dlnV/dlnT)P
  Array<Real, 8> gammas;          // isentropic exponent
  Array<Real, 8> hsum;            // h/R per unit mass
  Array<Real, 8> ppp;             // pressure, bar
  Array<Real, 8> ssum;            // s/R per unit mass
  Array<Real, 8> totn;            // total moles per kg
  Array<Real, 8> ttt;             // temperature, K
  Array<Real, 8> vlm;             // specific volume, 1e-5 m3/kg
  Array<Real, 8> wm;              // molecular weight 1/n
  Array2<Real, 500, 20> pltout;   // plot row i, variable m
};

struct Reactn {
  Array<Real, 24> dens;          // density, g/cm3 (0 = not given)
  Array<Real, 24> enth;          // h/R of reactant n, K
  Array<Real, 24> pecwt;         // amount (negative = not given)
  Array<Real, 24> rmw;           // molecular weight
  Array2<Real, 24, 12> rnum;     // atom count of formula pair p
  Array<Real, 24> rtemp;         // temperature, K (0 = not given)
  Array<Int, 24> jray;           // species number for shock and detonation
  Int nreac;                     // number of reactants
};

struct Therm {
  Array2<Real, 300, 9> cft;         // coefficient set of condensed entry jj
  Array3<Real, 500, 9, 3> coef;     // coefficient sets of gas j, intervals 1..3
  Array<Real, 600> cp;              // Cp/R of species j
  Real cpsum;                       // sum of n_j Cp_j/R
  Array<Real, 600> h0;              // H/RT of species j
  Array<Real, 600> mu;              // chemical potential mu_j/RT
  Array<Real, 600> mw;              // molecular weight, g/mol
  Array<Real, 600> s;               // S/R at standard pressure
  Array2<Real, 2, 300> temp;        // temperature range of condensed entry jj
  Array<Real, 4> tg;                // boundaries of the gas intervals, K
};

struct Rockt {
  Real acat;               // contraction ratio Ac/At
  Array<Real, 8> aeat;     // area ratio A/At
  Array<Real, 8> app;      // Pinf/P
  Real awt;                // throat area per unit mass flow
  Real cstr;               // characteristic velocity
  Real ma;                 // mass flow per unit combustor area
  Array<Real, 16> pcp;     // assigned pressure ratios
  Array<Real, 8> sonvel;   // sonic velocity, m/s
  Array<Real, 8> spim;     // specific impulse
  Array<Real, 13> subar;   // subsonic area ratios
  Array<Real, 8> supar;    // supersonic area ratios
  Array<Real, 8> vmoc;     // Mach number
  Array<Real, 8> vaci;     // vacuum specific impulse
  Real tcest;              // estimated chamber temperature, K
  Flag area;               // the exit point is an area-ratio point
  Int iopt;                // 0 infinite area; 1 acat given; 2 ma given
  Flag debugf;             // debug printing of the rocket iterations
  Flag fac;                // finite-area combustor
  Flag froz;               // frozen performance wanted
  Int isup;                // current supersonic area ratio
  Int nfz;                 // freezing point (1 = chamber)
  Int npp;                 // pressure ratios; last pressure-assigned point
  Int nsub;                // subsonic area ratios
  Int nsup;                // supersonic area ratios
  Flag page1;              // first page of a chamber pressure
  Flag rkt;                // rocket problem
};

struct Shocks {
  Array<Real, 8> u1;      // incident shock speed, m/s
  Array<Real, 8> mach1;   // incident Mach number
  Real a1;                // sound speed of the unshocked gas, m/s
  Real gamma1;            // specific-heat ratio of the unshocked gas
  Flag incdeq;            // incident, equilibrium
  Flag incdfz;            // incident, frozen
  Flag refleq;            // reflected, equilibrium
  Flag reflfz;            // reflected, frozen
  Flag shkdbg;            // debug printing of the shock iteration
  Int nsk;                // shock points
};

struct Trnp {
  Array<Real, 30> cprr;          // Cp/R of transport species i
  Array<Real, 30> con;           // thermal conductivity
  Array2<Real, 30, 30> eta;      // viscosities and interaction viscosities
  Array<Real, 30> wmol;          // molecular weight
  Array<Real, 30> xs;            // mole fraction within the transport set
  Array2<Real, 30, 30> stc;      // coefficient of species i in reaction r
  Array<Int, 30> ind;            // species number of transport species i
  Array<Int, 20> jcm;            // component species of element i
  Int nm;                        // transport species at the point
  Int nr;                        // independent reactions
  Int ntape;                     // transport records on the scratch file
};

struct Trpts {
  Array<Real, 8> coneql;  // equilibrium thermal conductivity
  Array<Real, 8> confro;  // frozen thermal conductivity
  Array<Real, 8> cpeql;   // equilibrium heat capacity
  Array<Real, 8> cpfro;   // frozen heat capacity
  Array<Real, 8> preql;   // equilibrium Prandtl number
  Array<Real, 8> prfro;   // frozen Prandtl number
  Array<Real, 8> vis;     // viscosity, millipoise
};

extern KioComm kio_comm;
extern KioInp kio_inp;
extern Comp comp;
extern Indx indx;
extern Inpt inpt;
extern Misci misci;
extern Miscl miscl;
extern Miscr miscr;
extern Cdata cdata;
extern Prtout prtout;
extern Reactn reactn;
extern Therm therm;
extern Rockt rockt;
extern Shocks shocks;
extern Trnp trnp;
extern Trpts trpts;

}  // namespace vorel
