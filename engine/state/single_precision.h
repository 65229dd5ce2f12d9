// Constants that the engine defines as single-precision values, with their exact double
// values: the results depend on these bits, not on the decimal text.
#pragma once

namespace vorel {

// Starting ln n of a case: ln 0.1 in single precision (-2.3025851), not the exact ln 0.1.
constexpr double ln_one_tenth = -2.3025851249694824;

// Atom totals that separate the high-temperature Cp/R limits of a synthesized third range
// (monatomic up to 1.9, diatomic up to 2.1): 1.9 and 2.1 in single precision.
constexpr double monatomic_atom_limit = 1.899999976158142;
constexpr double diatomic_atom_limit = 2.0999999046325684;

// Pivot limit of the linear solver (1e25 in single precision): a row ratio that reaches
// it marks a row with no usable pivot.
constexpr double pivot_limit = 9.999999562023526e+24;

// Decimal logarithm below which the short mantissa-and-exponent form takes the next lower
// power of ten (-2.181e-6 in single precision), so that values just under 1 keep e = 0.
constexpr double short_form_log_limit = -2.1809998997923685e-6;

// Equilibrium iteration (single-precision literals of the iteration and its tests).
// 0.1: the restarted gas-phase estimate and the trace cutoff's lower step.
constexpr double one_tenth = 0.10000000149011612;
// 0.5e-5: the limit on the total-moles correction relative to all moles.
constexpr double total_moles_tolerance = 4.999999873689376e-06;
// 1e-6: elements present in the balance test, component coefficients and determinants,
// and the moles given to absent gases after a singular system; -13.815510749816895 is
// the logarithm those gases get.
constexpr double single_1e_6 = 9.999999974752427e-07;
constexpr double ln_single_1e_6 = -13.815510749816895;
// 1e-4: gas moles below which a lone condensed species is dropped at the iteration
// limit, the gas fraction of the low-gas warning, and the charge-balance step limit.
constexpr double single_1e_4 = 9.999999747378752e-05;
// 1e-5: coefficients of the component basis smaller than this are set to zero.
constexpr double single_1e_5 = 9.999999747378752e-06;
// 0.001: relative change of the element potentials in the trace test.
constexpr double potential_tolerance = 0.0010000000474974513;
// 0.0005: the entropy mismatch accepted at an assigned-entropy point.
constexpr double entropy_tolerance = 0.0005000000237487257;

}  // namespace vorel

namespace vorel {

// Reactant enthalpy: an H/RT strictly between -0.01 and 0.01 (single precision) is taken
// as exactly 0, so that elements in their reference state carry no enthalpy.
constexpr double negligible_enthalpy = 0.009999999776482582;

}  // namespace vorel

namespace vorel {

// Shock and detonation iterations on the conservation equations.
// 5e-5: the largest correction of ln(P2/P1) and ln(T2/T1) at convergence.
constexpr double conservation_tolerance = 4.999999873689376e-05;
// 0.4054652 (about ln 1.5): the largest correction a detonation pass takes.
constexpr double detonation_step_limit = 0.40546518564224243;
// The step limits of a shock by iteration count: ln 1.5, ln 1.25, ln 1.1, ln 1.05.
constexpr double ln_1_5 = 0.40546509623527527;
constexpr double ln_1_25 = 0.2231435477733612;
constexpr double ln_1_1 = 0.09531018137931824;
constexpr double ln_1_05 = 0.04879016429185867;
// 1.05: the margin above the highest data temperature of the shocked-gas estimate.
constexpr double shock_temperature_margin = 1.0499999523162842;
// 5e-9: the trace threshold of a shock case that sets none.
constexpr double shock_trace = 4.999999969612645e-09;

}  // namespace vorel
