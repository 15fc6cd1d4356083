#pragma once

// The path budgets (kBudgetPathPoints and kBudgetPathSubpaths, or what a test lowered them to
// with SetPathBudgets) and how a path's construction operators count against them. The content
// loader drops a path past either budget whole; the content reader, which holds every operator
// of a stream before the loader sees them, keeps no construction operator of a path already past
// them, since the loader would drop it all the same.
#include <cstddef>

#include "engine/content/operators/PDFOperator.h"

namespace Zelk {

size_t PathPointBudget();
size_t PathSubpathBudget();

// Adds what an operator of the type names to the points and subpaths of the open path: m one
// subpath and point, re one subpath and five points, l one point, c, v and y three; any other
// operator nothing.
void CountPathStep(EPOP type, size_t& points, size_t& subpaths);

} // namespace Zelk
