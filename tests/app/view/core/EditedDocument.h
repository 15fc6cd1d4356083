#pragma once

// A document opened for the transformer tests as the application opens it for editing: with its
// header/footer manager, the edit record its editor keeps (the manager lends it to the
// transformers) and the application's document around it.
#include <filesystem>
#include <memory>

#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/commands/FakeServices.h"

namespace ZelkTest {

struct EditedDocument
{
    explicit EditedDocument(const std::filesystem::path& path)
    {
        auto owned = std::make_unique<Zelk::ZelkColontitleMng>(document);
        manager = owned.get();
        document.SetColontitleManager(std::move(owned));
        opened = document.Open(path);
        editing = std::make_unique<Zelk::DocumentEditing>(document);
        app.engineDocument = &document;
        app.colontitles = manager;
    }

    Zelk::UndoHistory& History() { return editing->GetUndoHistory(); }
    Zelk::Page& GetPage(int32_t index = 0) { return *document.GetPage(index); }

    CountingDocument document;
    Zelk::ZelkColontitleMng* manager = nullptr;
    std::unique_ptr<Zelk::DocumentEditing> editing;
    FakePDFDocument app;
    bool opened = false;
};

// What an edit recorded into a history of its own, as one action that undoes and redoes through
// that history: an edit the view records can go through ExpectUndoRoundTrips so.
class RecordedEdit final : public Zelk::RollableAction
{
public:
    explicit RecordedEdit(std::unique_ptr<Zelk::UndoHistory> history)
        : RollableAction(false, 0), m_history(std::move(history))
    {
    }
    void Do(Zelk::Document* document) override { m_history->Redo(document); }
    void Undo(Zelk::Document* document) override { m_history->Undo(document); }
    int32_t Count() const { return m_history->Count(); }

private:
    std::unique_ptr<Zelk::UndoHistory> m_history;
};

// Gives the manager a history of its own for the next edit; RecordedEdit takes it afterwards.
inline std::unique_ptr<Zelk::UndoHistory> FreshHistory(EditedDocument& edited)
{
    auto history = std::make_unique<Zelk::UndoHistory>();
    edited.manager->SetUndoHistory(history.get());
    return history;
}

// One empty US Letter page without annotations or form, written into the folder.
inline std::filesystem::path BlankLetterPage(const std::filesystem::path& folder)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>");
    const auto path = folder / "letter.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

} // namespace ZelkTest
