#pragma once

// PrintSink: where a print job's sheets go. A job begins once, then each sheet is started at its
// size in points, receives its page (drawn onto the sheet as vectors where the sink offers a
// vector sheet, else as a picture), and is ended; the job ends or is aborted.
// PdfPrintSink writes the sheets as a PDF through a writer; the CUPS sink streams that PDF to a
// print queue, the file sink to a file. Calls come from one thread at a time (the printing
// worker after the dialog began the job). Window-free.
#include <cairo.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/operations/core/PrintSettings.h"
#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/VectorFonts.h"

namespace Zelk::App {

// A picture placed on the sheet: its top-left corner at (x, y) points from the sheet's top-left,
// each pixel 72/dpi points wide and high. The surface is borrowed for the call.
struct PagePicture
{
    cairo_surface_t* image = nullptr;
    double x = 0.0;
    double y = 0.0;
    double dpi = 300.0;
};

// The started sheet as a surface to draw on: points, origin at its top-left; valid until the
// sheet ends. The fonts are shared by every sheet of the job, so that each is embedded once.
struct VectorSheet
{
    cairo_surface_t* surface = nullptr;
    std::shared_ptr<VectorFonts> fonts;
};

class PrintSink
{
public:
    virtual ~PrintSink() = default;
    // Starts the job; false (with GetError) when it cannot be.
    virtual bool Begin(const std::string& title, const PrintSettings& settings) = 0;
    virtual bool StartPage(double width, double height) = 0;
    virtual bool DrawPage(const PagePicture& picture) = 0;
    // The started sheet to draw on as vectors; none when the sink takes pictures only.
    virtual std::optional<VectorSheet> GetVectorSheet() = 0;
    virtual bool EndPage() = 0;
    // Hands the whole job over; false when that failed.
    virtual bool End() = 0;
    // Gives the job up: nothing of it is printed or kept.
    virtual void Abort() = 0;
    // Why the last call failed; empty when none did.
    virtual std::string GetError() const = 0;
};

// The sheets as a PDF, one page per sheet at its own size, pictures compressed; the bytes go to
// the writer as the surface makes them (false from the writer fails the job). A vector sink
// offers each sheet for drawing as vectors, with text in the fonts' own programs.
class PdfPrintSink : public PrintSink
{
public:
    using Writer = std::function<bool(const unsigned char* data, size_t length)>;

    explicit PdfPrintSink(Writer writer, bool vector = false);
    ~PdfPrintSink() override;

    bool Begin(const std::string& title, const PrintSettings& settings) override;
    bool StartPage(double width, double height) override;
    bool DrawPage(const PagePicture& picture) override;
    std::optional<VectorSheet> GetVectorSheet() override;
    bool EndPage() override;
    bool End() override;
    void Abort() override;
    std::string GetError() const override { return m_error; }

protected:
    bool Fail(std::string error);

private:
    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
    bool CheckStatus();

    Writer m_writer;
    bool m_vector;
    // Declared before the surface, so that it outlives the fonts the surface holds.
    std::shared_ptr<VectorFonts> m_fonts;
    CairoSurface m_surface;
    CairoContext m_context;
    bool m_writeFailed = false;
    bool m_aborted = false;
    std::string m_error;
};

// The job's PDF into a file: written beside it under a temporary name and put in its place when
// the job ends; an aborted or failed job leaves no file.
// vector: the pages drawn as paths, text and pictures (a page the vector drawing refuses still
// goes as one picture); false sends every page as a picture.
std::unique_ptr<PrintSink> MakeFilePrintSink(std::string path, bool vector = true);
// The job's PDF to the print queue of the settings' printer, on the scheduler CUPS_SERVER names
// (else the default one), with the settings as the job's options.
std::unique_ptr<PrintSink> MakeCupsPrintSink(bool vector = true);

} // namespace Zelk::App
