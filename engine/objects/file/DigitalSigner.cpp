#include "engine/objects/file/DigitalSigner.h"

namespace Zelk {

bool DigitalSigner::Sign(const CUString& /*path*/, const PDFObjectHexSignature& /*contents*/,
                         const PDFObjectArraySignature& /*byteRange*/)
{
    return false;
}

} // namespace Zelk
