#pragma once

// TEMPORARY, removed when the engines' and the start plan's units land (with
// engines_stub.cpp and the block in CMakeLists.txt that force-includes this
// header into the window units). Until then the DOSBox unit still holds its
// own Route, StartPlan and planStart under the same names, so the windows see
// the new ones under names of their own, and the two-argument Startaktion,
// which startaktion.h does not declare yet, is declared here.
#define Route RouteNext
#define StartPlan StartPlanNext
#define planStart planStartNext

#include "launch/startplan.h"

namespace launch {
[[nodiscard]] std::optional<QString> Startaktion(const StartRequest& request,
                                                 const StartPlan& plan);
} // namespace launch
