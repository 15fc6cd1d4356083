// The document window's side of the signature field's context menu and of the annotation
// managers' context annotations: the signature widget a right press in the hand mode takes, the
// menu's entries run on it with their messages, dialogs and the new window of the signed version,
// and context annotations deleted as steps of the view's record.
#include <wx/msgdlg.h>

#include "app/commands/core/ActionStore.h"
#include "app/operations/PDFDocument.h"
#include "app/operations/VerifyDialog.h"
#include "app/shell/Application.h"
#include "app/shell/core/texts/Languages.h"
#include "app/view/DocumentView.h"
#include "app/view/DocumentViewPointer.h"
#include "app/view/core/AnnotationTransformer.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/signatures/SignatureValidator.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"

namespace Zelk::Gui {

namespace {

// The entries of the signature field's menu, refreshed when a right press takes a signature.
constexpr uint32_t kSignatureEntries[] = {2552, 2553, 2554, 2557, 2555};

void Tell(wxWindow* parent, const std::u16string& text, long icon)
{
    wxMessageBox(wxString::FromUTF8(Zelk::CUString(text).ToUtf8()), "Zelk PDF", wxOK | icon, parent);
}

void TellFault(wxWindow* parent, SignatureFault fault)
{
    Tell(parent, App::LoadLocalizedString(FaultTextId(fault)), wxICON_WARNING);
}

} // namespace

bool DocumentView::TakeContextSignature(const ClientPoint& point)
{
    m_contextSignature = {};
    Zelk::Document* engine = EngineDocument();
    const PagePlacement placement = m_core.GetManager().HitTest(point);
    Page* page = engine && placement.pageIndex >= 0 && placement.pageIndex < engine->GetPageCount()
                     ? engine->GetPage(placement.pageIndex)
                     : nullptr;
    if (page) {
        if (auto widget = FindSignatureWidget(*page, m_core.ClientPointToPage(placement, point)))
            m_contextSignature = {std::move(widget), placement.pageIndex};
    }
    // The entries show enabled or greyed as their signature is there or not.
    for (const uint32_t id : kSignatureEntries)
        App::ActionStore::Instance().Refresh(id);
    return m_contextSignature.widget != nullptr;
}

bool DocumentView::HasContextSignature() const
{
    Zelk::Document* engine = EngineDocument();
    return engine && m_contextSignature.IsPresentIn(*engine);
}

void DocumentView::RunSignatureCommand(App::SignatureCommand command)
{
    if (!HasContextSignature())
        return;
    // Held for the length of the entry: a dialog or a new window may change the context.
    const ContextSignature signature = m_contextSignature;
    Zelk::SignatureWidgetAnnotation& widget = *signature.widget;
    switch (command) {
    case App::SignatureCommand::Validate: {
        const SignatureStatusText status = DescribeSignatureStatus(widget);
        if (status.fault != SignatureFault::None)
            TellFault(this, status.fault);
        else
            Tell(this, status.text,
                 status.status == Zelk::SignatureValidator::kInvalid ? wxICON_ERROR : wxICON_INFORMATION);
        break;
    }
    case App::SignatureCommand::ViewSignedVersion: {
        const SignedVersionFile file = WriteSignedVersion(widget);
        if (file.fault != SignatureFault::None) {
            TellFault(this, file.fault);
            break;
        }
        Application* application = GetGuiApplication();
        if (!application || !application->GetOpenManager().Open(file.path))
            TellFault(this, SignatureFault::CannotOpen);
        break;
    }
    case App::SignatureCommand::CompareSignedVersion: {
        const SignedVersionChanges changes = CompareWithSignedVersion(m_document->Commands(), widget);
        Tell(this, DescribeChanges(changes),
             changes.fault != SignatureFault::None ? wxICON_WARNING : wxICON_INFORMATION);
        break;
    }
    case App::SignatureCommand::Delete:
        if (DeleteSignatureField(m_document->Commands(), signature, &m_history)) {
            m_contextSignature = {};
            m_document->Modify(true);
            InvalidateAnnotations(false);
            Refresh(false);
            App::ActionStore::Instance().RefreshAll();
        }
        break;
    case App::SignatureCommand::Properties:
        if (!SignedValidatorOf(widget))
            TellFault(this, SignatureFault::NotSigned);
        else
            ShowSignatureProperties(widget, this);
        break;
    }
}

bool DocumentView::DeleteAnnotationWrapper(GUIAnnotationsManager& manager, GUIAnnotation& wrapper)
{
    if (!EngineDocument() || !manager.DeleteAnnotation(&wrapper))
        return false;
    App::ActionStore::Instance().Refresh(kSaveCommand);
    return true;
}

} // namespace Zelk::Gui

namespace Zelk::Gui {

bool DocumentView::AnnotationHost::OpenDocumentFile(const std::string& path)
{
    Application* application = GetGuiApplication();
    return application && application->GetOpenManager().Open(path);
}

} // namespace Zelk::Gui
