#pragma once

// Tesseract (with Leptonica and OpenMP behind it), loaded when a picture is first recognised
// rather than when the program starts: the recogniser and what it pulls in cost every process
// about 8 MiB and its start-up time, and only text recognition needs them. The library stays
// loaded for the rest of the process once it was found.
#include <tesseract/capi.h>

#include "engine/objects/base/AString.h"

namespace Zelk {

struct RecognitionFunctions
{
    decltype(&TessBaseAPICreate) create;
    decltype(&TessBaseAPIDelete) destroy;
    decltype(&TessBaseAPIInit3) init;
    decltype(&TessBaseAPIEnd) end;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode;
    decltype(&TessBaseAPISetImage) setImage;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution;
    decltype(&TessBaseAPIRecognize) recognize;
    decltype(&TessBaseAPIClear) clear;
    decltype(&TessBaseAPIGetIterator) getIterator;
    decltype(&TessResultIteratorDelete) iteratorDelete;
    decltype(&TessResultIteratorNext) iteratorNext;
    decltype(&TessResultIteratorGetUTF8Text) iteratorText;
    decltype(&TessDeleteText) deleteText;
};

// The recogniser's functions; null when the library cannot be loaded or lacks one of them, and
// then the reason is in problem (when given).
const RecognitionFunctions* LoadRecognitionLibrary(CAString* problem = nullptr);

} // namespace Zelk
