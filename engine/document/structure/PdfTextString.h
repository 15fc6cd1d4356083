#pragma once

// Wide text made into the bytes of a PDF text string for the document structures that store
// text as bytes (name-tree keys, document information): PDFDocEncoding when every character
// has a code there, UTF-16BE after the bytes FE FF otherwise, so that no text is ever lost.
#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

// The shortest text-string bytes that read back as the text; "" for an empty text.
CAString EncodePdfTextString(const CUString& text);

} // namespace Zelk
