#pragma once

// PrintJob: one print job of a document after the dialog: begun on its sink with the dialog's
// settings, then the walk over the chosen pages (ranges in order or reversed, odd or even page
// numbers), each page drawn onto a sheet of the paper (or of the page's own size) as vectors
// where the sink offers them and the print is in colour, else as a picture at the job's resolution, the
// progress and the status told to a monitor, and the job ended, or aborted on a stop or a failing page. The
// document is reached through PrintPages, so that the walk runs over a fake in tests and over the engine in
// the program. Window-free; the walk runs on the printing worker.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/operations/core/PrintDialogModel.h"
#include "app/operations/core/PrintSink.h"
#include "engine/content/canvas/CairoHandles.h"

namespace Zelk {
class Document;
}

namespace Zelk::App {

struct PrintPageInfo
{
    // The page's box in points, unturned, and its /Rotate in degrees.
    double width = 0.0;
    double height = 0.0;
    int32_t rotation = 0;
};

// The document as the printing sees it.
class PrintPages
{
public:
    virtual ~PrintPages() = default;
    virtual bool IsLoaded() const = 0;
    // The label of a 1-based page, UTF-8; empty when the document has none.
    virtual std::string GetPageLabel(int32_t pageNumber) const = 0;
    // False without such a page.
    virtual bool GetPageInfo(int32_t index, PrintPageInfo& info) = 0;
    // The page drawn on white at the resolution, turned by its /Rotate and the extra rotation
    // (degrees), its top-left corner at the picture's, in greys when asked; null when it cannot be
    // drawn. A page whose picture would pass the engine's bounds on a picture (its side, its
    // bytes) is drawn at the highest resolution within them, which dpi then tells. A picture that
    // is mostly photograph carries its JPEG encoding (cairo's JPEG mime data), which a PDF sink
    // stores instead of its pixels. The engine's exceptions pass through.
    virtual CairoSurface DrawPage(int32_t index, double& dpi, int32_t extraRotation, bool grey) = 0;
    // The page drawn onto the sheet's surface as vectors, turned as DrawPage turns it, its top-left
    // corner at the sheet's, in greys when asked (the greys DrawPage gives); what the surface
    // cannot take as vectors is drawn as pictures at the resolution. False when the page cannot be
    // drawn so. The engine's exceptions pass through.
    virtual bool DrawPageOnto(int32_t index, const VectorSheet& sheet, double dpi, int32_t extraRotation,
                              bool grey) = 0;
};

// The pages of an engine document, drawn as for export (a page loaded for the drawing alone is
// given up again).
class EnginePrintPages final : public PrintPages
{
public:
    explicit EnginePrintPages(Document& document) : m_document(document) {}
    bool IsLoaded() const override;
    std::string GetPageLabel(int32_t pageNumber) const override;
    bool GetPageInfo(int32_t index, PrintPageInfo& info) override;
    CairoSurface DrawPage(int32_t index, double& dpi, int32_t extraRotation, bool grey) override;
    bool DrawPageOnto(int32_t index, const VectorSheet& sheet, double dpi, int32_t extraRotation,
                      bool grey) override;

private:
    Document& m_document;
};

// What the walk tells and asks while it runs (the progress dialog).
class PrintMonitor
{
public:
    virtual ~PrintMonitor() = default;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetStatus(const std::string& status) = 0;
    virtual void SetProgress(int32_t percent) = 0;
    virtual bool IsStopRequested() const = 0;
    // Whether printing at high quality is allowed, its refusal shown to the user when it is not.
    virtual bool AskHighQuality() = 0;
};

enum class PrintOutcome
{
    Ended,
    Stopped,
    Failed,
    NotLoaded,
};

class PrintJob
{
public:
    static constexpr double kDefaultResolution = 300.0;
    static constexpr double kLowResolution = 150.0;

    // resolution: the queue's (dots per inch), the default when it names none.
    PrintJob(PrintPages& pages, PrintSink& sink, PrintOptions options, PrintSettings settings,
             double resolution = kDefaultResolution);

    // Begins the job on the sink, at low quality when high-quality printing is not permitted; with
    // paper by page size on the first printed page's own paper.
    bool Begin(const std::string& title, bool highQualityPermitted);
    // The walk; the status reads "<label>" (<pageWord><n><ofWord><total>) with the page's
    // number for an empty label, n counting the pages walked.
    PrintOutcome Run(PrintMonitor& monitor, std::string_view pageWord = "Page ",
                     std::string_view ofWord = " of ");
    // One page onto one sheet; false, the job aborted, when the page cannot be printed.
    bool PrintPage(int32_t index);

    // The rotation added to the page's own: with auto-rotate its /Rotate, a quarter more on
    // landscape paper; none otherwise.
    static int32_t ExtraRotation(int32_t pageRotation, bool autoRotate, bool landscape);
    // Each pixel of the picture turned to its grey.
    static void TurnGrey(cairo_surface_t* image);
    // Whether the picture is mostly photograph: at least half of it (sampled) not white, in
    // many colours; flat drawings and text are not.
    static bool IsMostlyPhotograph(cairo_surface_t* image);

    double GetResolution() const { return m_resolution; }
    const PrintSettings& GetSettings() const { return m_settings; }
    int32_t GetTotal() const;
    // The pages of a vector job that went to the sink as pictures, as the vector drawing refused them.
    int32_t GetPicturePages() const { return m_picturePages; }

private:
    // The index of the first page the walk prints; -1 when it prints none.
    int32_t FirstPrintedPage() const;
    // The settings' paper becomes the page's own size.
    void UsePageAsPaper(const PrintPageInfo& info);

    PrintPages& m_pages;
    PrintSink& m_sink;
    PrintOptions m_options;
    PrintSettings m_settings;
    double m_resolution;
    bool m_landscape = false;
    int32_t m_picturePages = 0;
};

} // namespace Zelk::App
