// The values of a case that no problem can mean, noted in the run's outcome.
#pragma once

#include <string>
#include <string_view>

namespace vorel {

// "label=value" as a message names a value of the input; a label as the input gave it
// (without the blanks of its field).
std::string labelled(std::string_view label, double value);
std::string labelled_text(std::string_view label);

// Notes in the run's outcome (CaseOutcome::rejected), not in the report, every value of
// the case just read that no problem can mean: ratios, pressures, densities and
// temperatures that are not positive, exit ratios not above 1, a freezing point beyond
// the computed columns, a shock without speeds. The case runs as the engine always ran it.
void check_case_inputs();

// After the species are chosen: the temperatures of a detonation's or a shock's unburned
// gas above the highest temperature the species data reach.
void check_case_temperatures();

}  // namespace vorel
