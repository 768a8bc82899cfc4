#pragma once

#include <QString>

// A number written by a display pattern of the grids and reports:
//   "0"  a digit that is always written,
//   "#"  a digit written only when the number has it,
//   "."  the decimal point (written as a point),
//   any other character is written as it stands: a space between the digit places of
//   the whole part groups the digits ("# ### ##0" gives "1 234 567"); a separator is
//   left out where no digit stands to its left, so 5 gives "5", not "   5".
// The fraction is rounded to the number of its digit places (half away from zero);
// its "#" places drop trailing zeros. A whole part longer than the pattern keeps all its
// digits before the first group. A pattern of "#" places only writes nothing for zero.
// Text after the last digit place ("р.") follows the number, text before the first
// one precedes it; a minus sign precedes everything.
QString FormatFloat(const QString &pattern, double value);
