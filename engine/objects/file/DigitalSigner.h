#pragma once

// DigitalSigner: the signing step that a file runs on itself right after a save that wrote
// signature placeholders. Every open file holds one. The writer hands it the path of the file
// just written (closed) and the two placeholders, which know where they landed in it; the
// signer fills them in place. This base holds no signing key and so signs nothing: the signing
// layer provides the signer that does.
#include "engine/objects/base/UString.h"

namespace Zelk {

class PDFObjectArraySignature;
class PDFObjectHexSignature;

class DigitalSigner
{
public:
    DigitalSigner() = default;
    virtual ~DigitalSigner() = default;
    DigitalSigner(const DigitalSigner&) = delete;
    DigitalSigner& operator=(const DigitalSigner&) = delete;

    // Signs the file at the path in place: writes the byte range into the ByteRange placeholder
    // (written at byteRange.ArraySignaturePosition()) and the signature over every byte outside
    // the Contents placeholder (written at contents.HexSignaturePosition()) into that
    // placeholder. True only when every step succeeded; false leaves the file unsigned. This
    // base has no key to sign with and returns false.
    virtual bool Sign(const CUString& path, const PDFObjectHexSignature& contents,
                      const PDFObjectArraySignature& byteRange);
};

} // namespace Zelk
