#pragma once

// GUISignatureWidgetAnnotation: the wrapper of a signature field's widget. Besides the events every
// widget fires, it names and writes the revision of the document that the signature covers, the
// file "View Signed Version" opens: "<title>(Revision n of m).pdf" in the engine's temporary
// folder, read-only, written beside its final name and renamed over it. Signing itself and the
// signature dialog are the view's.
#include <cstdint>
#include <string>

#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"

namespace Zelk {
class SignatureValidator;
class SignatureWidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class GUISignatureWidgetAnnotation final : public GUIWidgetAnnotation
{
public:
    GUISignatureWidgetAnnotation(std::shared_ptr<SignatureWidgetAnnotation> widget, BasePage* page,
                                 WrapperHost* view);

    SignatureWidgetAnnotation& GetSignatureWidget() const;
    // The validator of the field's signature; null while the field is not signed.
    SignatureValidator* GetSignatureValidator() const;

    // "a of b": the signed revision among the document's revisions.
    static std::u16string FormatRevisionOf(int32_t revision, int32_t revisions);
    // The name of the signed revision's file in the folder: the title (each "/" made "_", so that
    // no title leads out of the folder), then "(Revision n of m).pdf".
    static std::u16string SignedRevisionPath(const std::u16string& folder, const std::u16string& title,
                                             int32_t revision, int32_t revisions);
    // That name for this signature in the engine's temporary folder, the title being the open
    // document's file name without its extension; empty without a signature or an open document.
    std::u16string GetSignedRevisionPath() const;
    // Writes the signed revision there (replacing a file of that name), read-only; with open, the
    // view opens it as a new document. Its path, or empty when it could not be written or opened.
    std::u16string SaveSignedRevision(bool open);
};

} // namespace Zelk::Gui
