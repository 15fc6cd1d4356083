#pragma once

// The signing of a document in one call: an empty signature field (or a new one) gets the
// signer's name, the reason, the location and the time, the document is saved to the target
// with the field's placeholders and signed in place by a PKCS#7 signer holding the digital ID's
// key, and the field then holds the signature made. A document that already holds signatures
// is saved as an update appended to its file, so that they stay valid.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class DigitalId;
class Document;

struct SigningRequest
{
    // The full name of the signature field to sign; empty to make a new field and widget.
    CAString fieldName;
    // A new field: the 0-based page and the widget's rectangle in the page's space (x0 y0 x1 y1).
    int32_t pageIndex = -1;
    std::array<float, 4> rect{};
    // The signer's name written (empty: the digital ID's display name), the reason, the location.
    CUString name;
    CUString reason;
    CUString location;
};

struct SigningResult
{
    bool isSigned = false;
    // Why the signing failed, for people ("no signature field NAME", "the field NAME is already
    // signed", "no page N", the signer's or the save's reason).
    std::string error;
    // The save's result code (Document::Save) when the document was saved, signed or not; -1 when
    // the signing ended before the save.
    int32_t saveResult = -1;
    // The signed field's full name as shown and the byte range its signature covers.
    CUString fieldName;
    std::vector<int64_t> byteRange;
};

// Signs the document with the ID and saves it to the target (beside it, then renamed: a failure
// leaves the target as it was). The document's file gets a signer for this save only. After a
// failure the field holds what it held before.
SigningResult SignDocument(Document& document, const DigitalId& id, const SigningRequest& request,
                           const CUString& target);

} // namespace Zelk
