#pragma once

// What the main frame's tests share: the running application's frame, an event loop pumped until
// a condition holds, and documents of the first template opened and closed around a test.
#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/operations/PDFDocument.h"
#include "app/shell/Application.h"
#include "app/shell/MainFrameWindow.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/view/DocumentView.h"
#include "engine/objects/base/UString.h"
#include "tests/support/EventPump.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

inline const std::filesystem::path kCorpus = ZELK_CORPUS_DIR;
inline const std::filesystem::path kOutlineFile = kCorpus / "py-pdf_sample-files/pdflatex-outline.pdf";
inline const std::filesystem::path kFourPages = kCorpus / "pikepdf_pikepdf/fourpages.pdf";
inline const std::filesystem::path kAttachmentFile = kCorpus / "qpdf_qpdf/output.pdf";

inline Zelk::Gui::Application& TheApp()
{
    return *Zelk::Gui::GetGuiApplication();
}

inline Zelk::Gui::MainFrameWindow& Frame()
{
    return *TheApp().GetMainFrame();
}

// While it lives, any modal dialog fails the test (and is not shown).
class NoDialogs final : public wxTestingModalHook
{
public:
    NoDialogs() : wxTestingModalHook(__FILE__, __LINE__, "") {}

protected:
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// Closes every document of the first template without asking, as the close-all message does.
inline void CloseAllDocuments()
{
    Frame().OnCloseAllDocuments();
    Pump(std::chrono::milliseconds(50));
}

// A click of the pointer at the screen point, after a move there.
inline void ClickAt(const wxPoint& screen)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(screen);
    Pump(std::chrono::milliseconds(60));
    simulator.MouseClick();
    Pump(std::chrono::milliseconds(120));
}

// Opens a file in a new tab of the frame.
inline Zelk::Gui::PDFDocument* OpenFile(const std::filesystem::path& path)
{
    Zelk::Gui::PDFDocument* document = TheApp().GetEmptyTemplate()->OpenDocumentFile(path.string(), true);
    Pump(std::chrono::milliseconds(20));
    return document;
}

// A test that starts and ends with no document open.
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override { CloseAllDocuments(); }
    void TearDown() override { CloseAllDocuments(); }
};

} // namespace ZelkTest
