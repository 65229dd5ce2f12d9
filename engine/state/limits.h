// The engine's capacities and unit factors, each written once. The state blocks are
// declared with these names, and every bound in the engine is one of them (or an array's
// own bound), so a capacity is changed here and nowhere else.
#pragma once

namespace vorel {

// Species and elements of a case.
constexpr int max_species = 600;          // species of a case: comp, therm, cdata.prod (0..600)
constexpr int max_gases = 500;            // gases with coefficient sets (therm.coef)
constexpr int max_condensed_entries = 300;  // condensed ranges (therm.cft, therm.temp, indx.ifz)
constexpr int max_in_solution = 45;       // condensed species in the solution (indx.jcond)
constexpr int max_elements = 20;          // elements of a case (miscr.a, miscr.b0, cdata.elmt)
constexpr int max_equations = 50;         // order of the linear system (miscr.g, miscr.x)
constexpr int element_table_size = 101;   // the element table (cdata.symbol, inpt.atmwt)
constexpr int reactant_sides = 2;         // 1 oxidant, 2 fuel (inpt.b0p, inpt.hpp ...)
constexpr int coefficient_count = 9;      // coefficients of one temperature range
constexpr int gas_intervals = 3;          // temperature intervals of a gas (therm.coef, tg)

// Points of a page: the columns of prtout, rockt, trpts and comp.en.
constexpr int max_points = 8;

// Assigned values of a case.
constexpr int max_ratios = 52;              // oxidant-to-fuel ratios (inpt.oxf)
constexpr int max_pressures = 26;           // pressures or volumes (inpt.p, inpt.v)
constexpr int max_temperatures = 51;        // temperatures or estimates (inpt.t)
constexpr int max_pressure_ratios = 16;     // rocket Pc/P (rockt.pcp)
constexpr int max_subsonic_ratios = 13;     // subsonic area ratios (rockt.subar)
constexpr int max_supersonic_ratios = 8;    // supersonic area ratios (rockt.supar)
constexpr int cleared_subsonic_ratios = 8;  // a prob dataset clears only these of rockt.subar
constexpr int max_shock_points = 8;         // shock speeds or Mach numbers (shocks.u1, mach1)

// Rocket: computed columns of one chamber pressure, both passes, throat corrections and
// area iterations included; a sequence that has not ended by then is stopped.
constexpr int max_rocket_columns = 2000;

// Reactants.
constexpr int max_reactants = 24;      // reactants of a case (reactn, cdata.rname)
constexpr int max_formula_pairs = 12;  // element-count pairs of a reactant's formula

// Input.
constexpr int max_input_lines = 50;     // buffered input lines (kio_inp.inplines)
constexpr int input_line_length = 132;  // characters of an input line
constexpr int dataset_capacity = 600;   // entries of one dataset; values of one label
constexpr int token_capacity = 24;      // characters of a token kept for number conversion
constexpr int max_list_names = 600;     // names of an only or omit list
constexpr int max_inserts = 20;         // names of an insert list

// Report and plot file.
constexpr int max_plot_variables = 20;  // plot columns (cdata.pltvar)
constexpr int max_plot_rows = 500;      // plot rows of a case (prtout.pltout)
constexpr int row_format_pieces = 30;   // pieces of the property-row layout (cdata.fmt)

// Transport.
constexpr int max_transport_species = 30;  // species of the transport set (trnp)
constexpr int transport_name_length = 16;  // names of the transport library
constexpr int transport_ranges = 3;        // temperature ranges of one property
constexpr int transport_values = 6;        // lower T, upper T, A, B, C, D of one range
constexpr int transport_properties = 2;    // 1 viscosity, 2 conductivity
constexpr int max_listed_pairs = 40;       // binary interactions listed by readtr

// Text lengths.
constexpr int name_length = 15;       // species and reactant names
constexpr int symbol_length = 2;      // element symbols
constexpr int file_name_length = 200; // file names of a run
constexpr int prefix_length = 196;    // the driver's prefix

// n kept within lo..hi: a count read from the blocks, used as a loop bound.
constexpr int clamped(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }
constexpr int clamped(int n, int hi) { return clamped(n, 0, hi); }

// Unit factors.
constexpr double bar_per_atm = 1.01325;                    // 101325 Pa / 1e5 Pa
constexpr double atm_per_bar = 1.0 / bar_per_atm;            // 0.9869232667160128
constexpr double psia_per_atm = 14.696006;                 // lbf/in2 in 101325 Pa, as the input reads it
constexpr double mmhg_per_atm = 760.0;                     // torr in 101325 Pa
constexpr double joule_per_calorie = 4.184;                // thermochemical calorie
constexpr double rankine_per_kelvin = 1.8;                 // degrees R (or F) per kelvin
constexpr double celsius_zero = 273.15;                    // K at 0 C
constexpr double fahrenheit_zero_offset = 32.0;            // F at 0 C
constexpr double pascal_per_bar = 1.0e5;
constexpr double volume_unit = 1.0e5;                      // prtout.vlm and inpt.v per m3/kg

}  // namespace vorel
