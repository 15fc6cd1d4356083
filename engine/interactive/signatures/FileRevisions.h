#pragma once

// The revisions of a PDF file: the original and each incremental update appended to it. A
// revision ends at a "%%EOF" that follows "startxref N", where N is the offset of a
// cross-reference section the reader followed; a "%%EOF" of anything else (the first-page
// trailer of a linearized file, a hybrid file's stream section, stray text) ends no revision.
#include <cstdint>
#include <vector>

namespace Zelk {

class CPDF_File;

// The offsets just past each revision's "%%EOF", in file order; empty when none is found (or the
// file cannot be read).
std::vector<int64_t> FindRevisionEnds(CPDF_File& file);

} // namespace Zelk
