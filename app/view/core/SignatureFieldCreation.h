#pragma once

// The signature tool: a new signature field over a page rectangle (or at a point, in the widget's
// own size) that is signed at once by saving a signed copy of the document. The signer, name and
// reason come from the signing dialog, the copy's path from a save dialog; the document then goes
// on with the copy as its own file, unmodified. A failed save is reported and leaves no new field,
// widget or wrapper behind. The dialogs are the host's: the window shows them, tests answer them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/view/core/FieldCreation.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class DigitalId;
class Document;
} // namespace Zelk

namespace Zelk::App {
class PDFDocument;
} // namespace Zelk::App

namespace Zelk::Gui {

class InteractionHost;

// What the signing dialog gave: the digital ID to sign with, the name to sign as, the reason.
struct SignerChoice
{
    std::unique_ptr<DigitalId> id;
    CUString name;
    CUString reason;
};

class SignatureFieldHost
{
public:
    virtual ~SignatureFieldHost() = default;
    // The signing dialog for the document; nothing when it was cancelled or no ID was chosen.
    virtual std::optional<SignerChoice> AskSigner(Document& document) = 0;
    // The path of the signed copy (UTF-8, ".pdf" at its end); nothing when none was chosen.
    virtual std::optional<std::string> AskSignedCopyPath() = 0;
    // The document takes the copy's path as its own, as after Save As (its tab, the title, the
    // recent files), and counts as saved.
    virtual void TakeSignedCopyPath(const std::string& path) = 0;
    // Tells why the signed copy could not be saved: the save's UI text and the detail under it.
    virtual void ShowSaveFailure(uint32_t textId, std::string_view detail) = 0;
};

// The path a save dialog gave, with ".pdf" appended unless it already ends so (any case).
std::string WithPdfExtension(std::string_view chosen);

// Signs a new signature field over the rectangle of the loaded document's page, or whose top-left
// corner is the point. Whether the signed copy was saved; the requirements not met (no loaded
// document, catalog, form, page or default resources) or a dialog cancelled end it quietly.
bool CreateSignatureFieldInRect(InteractionHost& host, SignatureFieldHost& dialogs,
                                GUIWidgetAnnotationsManager& widgets, App::PDFDocument& document,
                                int32_t pageIndex, const Rectangle& rect);
bool CreateSignatureFieldAtPoint(InteractionHost& host, SignatureFieldHost& dialogs,
                                 GUIWidgetAnnotationsManager& widgets, App::PDFDocument& document,
                                 int32_t pageIndex, const Point& point);

} // namespace Zelk::Gui
