// The engine workspace: every piece of engine state that lies outside the sixteen state
// blocks, in one place, with one reset. The blocks (state/blocks.h) hold what callers see;
// this holds what routines hand on to each other within a call, within a case, or from
// run to run, and the files of a run. Nothing else in the engine keeps state; the two
// output sinks are bindings, not state: the report sink (io/report_sink.h) is bound here to
// the report file, and the console (io/console.h) by whoever hosts the engine; so is the
// writer's cache of parsed layouts (io/layout_cache.h), bound here to the one held below.
#pragma once

#include <vector>

#include "io/layout_cache.h"
#include "state/arrays.h"
#include "state/limits.h"
#include "state/run_files.h"
#include "state/run_outcome.h"
#include "state/species_library.h"

namespace vorel {

// Working values of one equilibrium call, shared by the pieces of eqlbrm: the Newton
// loop, the condensed-species handling, the component basis, the charged species and the
// point results. Reset at every call of eqlbrm.
struct IterationState {
  double cutoff;        // a gas is present while ln(n_j/n) > -cutoff
  double trace_cutoff;  // the cutoff once trace tests begin
  double ion_cutoff;    // presence threshold of charged species
  double rise_limit;    // rate above which a negligible species limits the step
  int max_iterations;
  int max_settle_passes;
  int iteration_count;  // -1 after every change of the condensed set
  bool refresh_cpsum;   // therm.cpsum is recomputed before the next matrix
  double step_factor;
  int limiting_species;             // species that limited the step (0: n or T)
  double saved_potentials[max_elements + 1];  // element potentials of the last trace test

  int settle_passes;      // converged passes
  int last_inserted;      // condensed species inserted last
  int singular_removed;   // removed to cure a singular system: never re-inserted
  int last_switched;      // condensed species switched last to another phase
  int singular_count;     // singular systems met
  int singular_variable;  // the last singular variable
  bool reduced_set;       // a reduced component set is in use
  int first_eliminated;   // first eliminated element (0: none)
  bool components_changed;
  bool limit_met;         // the iteration limit was met once already
  bool gas_reseeded;      // a fresh gas phase was started beside the one condensed species
  int over_pressure_removed[max_in_solution + 1];  // left because their gas exceeded P

  double electron_potential;  // carried while the electron element is eliminated
  int entry_elements;         // indx.nlm at entry, restored at exit (the electron's index)
  int trace_elements;         // elements whose potentials the trace test compares

  bool header_due;        // the components changed since the last trace header
  bool pair_merged;       // a held solid-liquid pair runs the derivatives as one phase
  double solid_own_moles; // the held solid's moles before the merge

  Text<12> names[max_elements + 1];  // component names of the trace (at first the symbols)
};

// Values the property-report writers of one case hand on to each other: what out1
// computed for out2, the plot columns that out2 recognised, the points not copied to the
// plot rows, and the below-trace list of out3.
// Plot column (1..20) of each quantity that has one; 0 when it was not requested.
struct PlotColumns {
  Int dlvtp, dlvpt, pran, cond, phi, p, t, rho, h, u, gam, son, g, s, m, mw, cp, vis, oxfl, fuel, fa,
      eqrat;
};

struct ReportWorkingValues {
  Real fuel_percent;   // percent fuel, from out1
  Real phi;            // equivalence ratio phi, from out1
  PlotColumns column;  // found by out2
  Int skip;            // leading points of the page that are not copied to the plot rows
  Real trace_limit;    // compositions below it are listed by name only
  Int omitted;         // names in the below-trace list (cdata.omit)
  Int plot_names_run;   // the run and case whose plot names out2 has looked over for clashes
  Int plot_names_case;
};

// The factor tables of the last cphs, kept for allcon, which runs right after it at the
// same temperature: factor i multiplies coefficient i.
struct SpeciesFactors {
  Real cp[coefficient_count - 1];  // Cp factors
  Real h[coefficient_count - 1];   // H factors
  Real s[coefficient_count - 1];   // S factors
  Real inverse_t;                  // 1/T of the last cphs
};

// Kept by newof between calls: the enthalpy assigned to the case, captured at its first
// call, and the extreme element amounts of the last call.
struct MixtureValues {
  Real case_hsub0;
  Real smallest;
  Real largest;
};

// The estimate reference of seten, beside comp.sln, comp.ensave and comp.enlsav: the
// active element count and the temperature of the saved point. Persists from run to run.
struct EstimateReference {
  Int lsave;
  Real t;
};

// Scratch of the short mantissa-and-exponent form (efmt).
constexpr int short_form_values = 13;
struct NumberFormatScratch {
  Array<Real, short_form_values> mantissa;
  Array<Int, short_form_values> exponent;
};

// A dataset as infree returns it: cin(1) its keyword, cin(2..ncin) its tokens, lcin their
// kinds (labels negative, numbers the index of their label), dpin the converted numbers.
using DatasetTexts = Array<Text<name_length>, dataset_capacity>;
using DatasetKinds = Array<Int, dataset_capacity>;
using DatasetValues = Array<Real, dataset_capacity>;
struct KeywordDataset {
  DatasetTexts cin;
  DatasetKinds lcin;
  DatasetValues dpin;
  Int ncin;

  bool is_label(int k) const { return k >= 2 && k <= ncin && lcin(k) < 0; }
  bool is_number(int k) const { return k >= 2 && k <= ncin && lcin(k) > 0; }
  bool number_of(int k, int label) const { return k >= 2 && k <= ncin && lcin(k) == label; }
  std::string_view text(int k) const { return cin(k).view(); }
};

// Species selection: the date code of each kept species, for the species list.
struct SelectionValues {
  Array<Text<6>, max_species> date;
  SelectionLists lists;
};

// Reactant lookup: the library entries of the name looked up, kept for their storage.
struct ReactantValues {
  std::vector<int> candidates;
};

// What rocket hands on to frozen, which may also be called on its own after a rocket
// call: whether column rockt.nfz holds an accepted equilibrium composition. Cleared at
// every call of rocket and at every chamber pressure.
struct FrozenComposition {
  Flag saved;
};

// Transport properties: the species set kept for frozen points, and what one point's set-up
// hands on to the next (tranin), plus the points of the page that had no transport species
// (tranp for out4).
struct TransportSet {
  Int nm;
  Array<Int, max_transport_species> ind;
  Array<Real, max_transport_species> xs;
  Array<Real, max_transport_species> wmol;
};

struct TransportValues {
  TransportSet saved;       // the set of the freezing point rockt.nfz
  bool frozen_set;          // frozen points are using the saved set
  Real electron_moles;      // of the last equilibrium selection
  Real total_moles;         // W of the last selection
  Real collision_coulomb;   // Coulomb cross-section factor (ionized gas)
  Real log_lambda;          // ln of the Coulomb logarithm's argument
  Array<Flag, max_points> no_species;  // point had no transport species: no values
};

// Reactant enthalpy (hcalc): how many standard ranges of each reactant hold data (3 for a
// gaseous product, whose third range is built when its data stop short of it; a reactant
// record's highest filled range), and the top temperature of its data, kept from its
// identification at the first point of a case for the later points; and the first
// reactant of the last call evaluated above its data, with the temperature (0: none).
struct ReactantGasValues {
  Array<Int, max_reactants> ranges;
  Array<double, max_reactants> top;
  int beyond = 0;
  double beyond_t = 0.0;
};

struct Workspace {
  RunFiles files;                 // the files of a run (the driver's)
  IterationState iteration;       // eqlbrm, per call
  ReportWorkingValues report;     // out1, out2, out3, per page
  SpeciesFactors factors;         // cphs for allcon
  MixtureValues mixture;          // newof, per case
  EstimateReference estimate;     // seten, run to run
  NumberFormatScratch formats;    // efmt
  KeywordDataset dataset;         // input, the dataset under way
  SelectionValues selection;      // search
  FrozenComposition frozen;       // rocket for frozen, per call of rocket
  RunOutcome outcome;             // what happened in the last run
  TransportValues transport;      // tranin and tranp, per case
  ReactantGasValues reactant_gas;  // hcalc, per case
  SpeciesLibrary library;         // "thermo.lib" decoded, from run to run
  ReactantValues reactants;       // react
  // The report layouts parsed so far: a memo of what each layout text means, the same for
  // every run, so a reset keeps it.
  io::LayoutCache layouts;
};

extern Workspace workspace;

// Closes the files of a run and returns every other value to its state at load time
// (zero), the parsed layouts aside; binds the report sink to the report file and
// kio_comm.makeio, and the writer to the parsed layouts.
void reset_workspace();

// The run's files and the run's outcome, by their usual names.
inline RunFiles& files = workspace.files;
inline RunOutcome& run_outcome = workspace.outcome;

}  // namespace vorel
