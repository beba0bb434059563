// SizeNotice: what a terminal too small for the screen shows in its place.
#pragma once

#include <string>
#include <vector>

namespace quillmere {

// The lines that say which size the screen needs ("80 x 24" or "40 x 24"
// for `width`), worded and wrapped to fit `rows` x `columns`: the longest
// wording that fits, the size itself never broken, down to the size alone
// on 7 columns and 1 row. Narrower still, as much of the size as fits.
std::vector<std::string> SizeNotice(int width, int rows, int columns);

}  // namespace quillmere
