#pragma once

// The export of a document's pages as image files: every page drawn at 96 dots per inch and
// written as PNG, JPEG, GIF or BMP into a new folder named after the chosen file, each file named
// after its page's label (or its 0-based index without labels). The plan, the drawing and the
// writing are window-free; the window runs the writing on a worker under its progress dialog.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Zelk {
class Document;
class Image;
} // namespace Zelk

namespace Zelk::App {

class Spawner;

// Where the images of one export go: folder/base_label.extension.
struct ImageExportPlan
{
    std::string folder;
    std::string extension; // "png", "jpeg" or "jpg", "gif", "bmp"
    std::string prefix;    // folder + '/' + base name + '_'
};

// The plan for the chosen path (UTF-8), its file name part and the Save As type (3 to 6). The
// extension of the path's last component names the folder's end: "pdf" (any case), none, or one
// without a writer gives the type's extension. Nothing for another type.
std::optional<ImageExportPlan> PlanImageExport(std::string_view path, std::string_view fileName,
                                               int32_t typeIndex);

// A page label fit for a file name: without \ / : * ? " < > | and control characters (NUL among
// them).
std::string CleanPageLabel(std::string_view label);

// The longest file name the file systems take, in bytes, and the room kept for a "_n" suffix.
inline constexpr size_t kMaxFileNameBytes = 255;
inline constexpr size_t kUniqueSuffixBytes = 11;

// Gives each page its file's path: prefix + the cleaned label (the 0-based index when there is
// no label, or the cut leaves nothing of it) + '.' + extension, the label cut on a character boundary
// so that the name fits kMaxFileNameBytes; a name already given gets "_2", "_3", ... before the
// extension.
class PageFileNamer
{
public:
    explicit PageFileNamer(const ImageExportPlan& plan) : m_plan(plan) {}
    std::string NameFor(std::string_view label, int32_t index);

private:
    const ImageExportPlan& m_plan;
    std::set<std::string> m_given;
};

// Writes the picture to the path in the extension's format (PNG; JPEG at quality 90; GIF through
// the library's quantizer; BMP of 32-bit rows). Whether the whole file was written; a failed
// write leaves no file behind.
bool WritePageImage(const std::shared_ptr<Image>& image, const std::string& path, std::string_view extension);

// What the worker reports while it writes.
class ImageExportProgress
{
public:
    virtual ~ImageExportProgress() = default;
    // After each page: the percentage reached.
    virtual void PageDone(float percentage) = 0;
    virtual bool IsStopRequested() const = 0;
};

struct ImageExportResult
{
    int32_t pages = 0;   // pages of the document
    int32_t written = 0; // image files written
    bool stopped = false;
};

// Draws and writes every page by the plan; stops after the page being written once a stop is
// requested. The folder must exist.
ImageExportResult WritePageImages(Document& document, const ImageExportPlan& plan,
                                  ImageExportProgress& progress);

// The window side of one export.
class ImageExportHost
{
public:
    virtual ~ImageExportHost() = default;
    // Runs the writing (WritePageImages) on a worker under the progress dialog until it ended;
    // the window's stop ends it after the current page.
    virtual ImageExportResult RunExport(const ImageExportPlan& plan) = 0;
    virtual void ShowMessage(uint32_t textId) = 0;
};

// The whole export: the plan, the new folder (an existing one: false, nothing written), the
// pages, then the folder opened in the file manager (xdg-open). A document without pages leaves
// the empty folder and answers true; when no page could be written the user is told (504) and
// the folder stays closed. Whether the folder was made.
bool ExportPageImages(Document& document, std::string_view path, std::string_view fileName, int32_t typeIndex,
                      ImageExportHost& host, Spawner& spawner);

} // namespace Zelk::App
