#pragma once

// What the commands use of the application's document over an engine document: its modified flag,
// its first view, saving, closing, mailing, printing, exporting, headers and footers and the
// password settings applied at the next save. Commands touch a document only while IsLoaded.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/commands/core/services/EngineTypes.h"
#include "engine/editing/text/TextIterator.h"

namespace Zelk::App {

class DocumentView;

// The image formats of ExportImages.
enum ImageExportFormat : int32_t
{
    kExportBmp = 3,
    kExportJpeg = 4,
    kExportGif = 5,
    kExportPng = 6,
};

// A range of text positions, from the smaller to the larger, as the caret's selection gives it.
using PageTextRange = std::pair<Zelk::TextIterator, Zelk::TextIterator>;

class PDFDocument
{
public:
    virtual ~PDFDocument() = default;

    virtual bool IsLoaded() const = 0;
    // The engine document; null while not loaded.
    virtual Zelk::Document* GetEngineDocument() const = 0;
    virtual bool IsModified() const = 0;
    // The file the document was opened from or last saved to (UTF-8); empty for a new document.
    virtual std::string GetPathName() const = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
    virtual DocumentView* GetFirstView() const = 0;
    // Saves under the current path, or asks for one; whether it was saved.
    virtual bool DoFileSave() = 0;
    // Destroys the frames and the document without asking to save.
    virtual void OnCloseDocument() = 0;
    // Closes the document and its frames when the save-changes prompt lets it.
    virtual void Close() = 0;
    virtual void OnFileSaveAs() = 0;
    // Recipients are lists separated by ";".
    virtual void SendMail(std::u16string_view to, std::u16string_view cc, std::u16string_view bcc,
                          std::u16string_view subject, std::u16string_view text) = 0;
    virtual void Print(DocumentView& view) = 0;
    // Whether mailing (printing) is built for the document: its command stays disabled without.
    virtual bool CanSendMail() const { return true; }
    virtual bool CanPrint() const { return true; }
    // path and title: UTF-8. Whether the images were written.
    virtual bool ExportImages(std::string_view path, std::string_view title, int32_t format) = 0;
    virtual void ExportToWord(std::string_view path) = 0;
    virtual Zelk::ZelkColontitleMng* GetColontitleMng() const = 0;
    // Turns the header or footer that the elements belong to into a header/footer block; whether
    // one was found.
    virtual bool RetainAsHeader(int32_t pageIndex, std::span<Zelk::PageElement* const> elements,
                                std::span<const PageTextRange> ranges) = 0;
    // The passwords and permissions applied at the next save.
    virtual Zelk::PendingSecuritySettings& GetPasswordSettings() = 0;
};

} // namespace Zelk::App
