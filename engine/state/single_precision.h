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

// Rocket area-ratio points: tolerance of the area iteration (4e-5), the floor of the
// estimate ln(Pinf/P) and the ratio it stands for (1e-6, 1.000001).
constexpr double area_tolerance = 3.9999998989515007e-05;
constexpr double least_ln_pressure_ratio = 9.999999974752427e-07;
constexpr double least_pressure_ratio = 1.0000009536743164;
// Estimates of ln(Pinf/P) at an assigned area ratio from ln(Pinf/Pt): subsonic
// Lt / ((10.587 L**2 + 9.454) L + eps), times 0.9 below eps = 1.09, over eps above 10;
// supersonic below eps = 2: Lt + sqrt((3.294 L + 1.535) L); else gammas(throat) + 1.4 L.
constexpr double subsonic_a = 10.586999893188477;
constexpr double subsonic_b = 9.454000473022461;
constexpr double subsonic_near = 1.090000033378601;
constexpr double subsonic_near_factor = 0.8999999761581421;
constexpr double supersonic_a = 3.2939999103546143;
constexpr double supersonic_b = 1.534999966621399;
constexpr double supersonic_slope = 1.399999976158142;
// Finite-area combustor: the empirical ratio Pinf/Pinj of a contraction ratio a,
// (1.0257 - 1.2318 a) / (1 - 1.26505 a), and the tolerance of its momentum balance (2e-5).
constexpr double combustor_ratio_a = 1.0256999731063843;
constexpr double combustor_ratio_b = 1.2317999601364136;
constexpr double combustor_ratio_c = 1.2650500535964966;
constexpr double combustor_tolerance = 1.9999999494757503e-05;
// Performance units: standard gravity in m/s2 (9.80665) and in ft/s2 (32.174).
constexpr double standard_gravity = 9.806650161743164;
constexpr double gravity_ft = 32.17399978637695;
// Frozen expansion: the ln T correction that ends the iteration (5e-5), the least
// temperature as a fraction of the lowest data temperature (0.8), and the margin beyond a
// condensed species' range (50 K).
constexpr double frozen_tolerance = 4.999999873689376e-05;
constexpr double frozen_low_fraction = 0.800000011920929;
// Threshold of the frozen composition lines when no trace is given (5e-6).
constexpr double frozen_fraction_floor = 4.999999873689376e-06;
// Transport properties: the exponents of the viscosity estimate ln(50 W^4.6 / T^1.4), the
// ion-neutral collision integral exp(6.776 - 0.4 ln T), the 2/3 power of the Coulomb
// logarithm and the 1.1 of the diffusion factor of the reaction conductivity.
constexpr double viscosity_weight_exponent = 4.599999904632568;
constexpr double viscosity_t_exponent = 1.399999976158142;
constexpr double ion_neutral_constant = 6.776000022888184;
constexpr double ion_neutral_t_exponent = 0.4000000059604645;
constexpr double two_thirds = 0.6666666865348816;
constexpr double diffusion_factor = 1.100000023841858;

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
