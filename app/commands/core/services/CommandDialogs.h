#pragma once

// The one factory of the modal dialogs that the commands run. Each call shows its dialog with the
// main frame as the parent and gives the user's answer; an empty optional (or false) means the
// dialog was cancelled. The GUI implements it; tests answer with fakes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/core/services/EngineTypes.h"
#include "app/commands/core/services/PageRange.h"

namespace Zelk::App {

class DocumentView;
class PDFDocument;

// The background chosen in the page background dialog: a colour.
struct PageBackgroundChoice
{
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
};

struct InsertPagesChoice
{
    int32_t position = 0;
    // The document the pages come from; null when none was chosen.
    std::shared_ptr<Zelk::Document> source;
    std::vector<PageRange> ranges;
};

struct RelocatePagesChoice
{
    std::vector<PageRange> ranges;
    int32_t target = 0;
};

struct RotatePagesChoice
{
    std::vector<PageRange> ranges;
    int32_t angle = 0;
};

struct PageBackgroundPagesChoice
{
    std::vector<PageRange> ranges;
    PageBackgroundChoice background;
};

class CommandDialogs
{
public:
    virtual ~CommandDialogs() = default;

    // The entered text on OK.
    virtual std::optional<std::u16string> AskPassword(std::u16string_view prompt) = 0;
    // The password dialogs edit the document's password settings; whether they ended with OK.
    virtual bool RunPasswordSecurity(Zelk::PendingSecuritySettings& settings, PDFDocument& document) = 0;
    virtual bool RunPermissionsPassword(Zelk::PendingSecuritySettings& settings, PDFDocument& document) = 0;
    // Read-only when editable is false.
    virtual void RunDocumentProperties(bool editable, PDFDocument& document) = 0;
    virtual void RunOptimizedSave(DocumentView& view) = 0;
    // The offer to make the program the user's PDF viewer (or to give the choice back); the dialog
    // does the work itself on Yes.
    virtual void RunAssociation() = 0;
    // Whether the image's resolution was lowered (the dialog ended with OK).
    virtual bool RunImageResolution(Zelk::GraphicsObject& image, DocumentView& view) = 0;
    // Recognises the text of a copy of the picture and shows the result.
    virtual void RunRecognize(const Zelk::Image& picture) = 0;
    virtual void RunCombineFiles() = 0;
    virtual void RunBatch() = 0;
    virtual std::optional<InsertPagesChoice> RunInsertPages(int32_t pageCount, int32_t currentPage) = 0;
    virtual std::optional<std::vector<PageRange>> RunDeletePages(int32_t pageCount, int32_t currentPage) = 0;
    virtual std::optional<RelocatePagesChoice> RunRelocatePages(int32_t pageCount, int32_t currentPage) = 0;
    virtual std::optional<RotatePagesChoice> RunRotatePages(int32_t pageCount, int32_t currentPage,
                                                            int32_t currentRotation) = 0;
    virtual std::optional<PageBackgroundPagesChoice> RunPageBackground(int32_t pageCount, int32_t currentPage,
                                                                       DocumentView& view) = 0;
};

// The dialogs the commands run: the GUI sets them at start-up (and clears them at exit); tests set
// fakes. Without them the commands that need a dialog do nothing. Borrowed.
void SetCommandDialogs(CommandDialogs* dialogs);
CommandDialogs* GetCommandDialogs();

} // namespace Zelk::App
