#pragma once

// The dialogs the view's link and signature tools ask through: the create-link dialog, the
// signing dialog and the save dialog of the signed copy, over the view's window. The document
// takes the signed copy's path as its own, as Save As gives it.
#include "app/view/core/LinkCreation.h"
#include "app/view/core/SignatureFieldCreation.h"

class wxWindow;

namespace Zelk::Gui {

class PDFDocument;

class ViewCreationDialogs final : public LinkDialogHost, public SignatureFieldHost
{
public:
    ViewCreationDialogs(wxWindow& parent, PDFDocument& document) : m_parent(parent), m_document(document) {}

    bool RunLinkDialog(LinkAnnotation& link, bool newLink) override;
    // Whether the last link dialog was accepted.
    bool WasLinkAccepted() const { return m_linkAccepted; }
    std::optional<SignerChoice> AskSigner(Document& document) override;
    // A save dialog of its own (no parent), overwrite prompt on, "PDF Files (*.pdf)|*.pdf".
    std::optional<std::string> AskSignedCopyPath() override;
    void TakeSignedCopyPath(const std::string& path) override;
    void ShowSaveFailure(uint32_t textId, std::string_view detail) override;

private:
    wxWindow& m_parent;
    PDFDocument& m_document;
    bool m_linkAccepted = false;
};

} // namespace Zelk::Gui
