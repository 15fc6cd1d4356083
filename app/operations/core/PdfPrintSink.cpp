/*
 * Turns a print job into one PDF document that cairo streams to a writer callback. Begin makes the
 * surface and its context; each sheet then goes through StartPage, a drawing and EndPage, where
 * the drawing is either DrawPage's picture or vectors put straight on the surface that
 * GetVectorSheet lends out. End finishes the stream, while Abort and the destructor drop it. Steps
 * that touch cairo finish in CheckStatus, which turns a failed write or a cairo error into the
 * job's error text.
 */
#include <cairo-pdf.h>

#include "app/operations/core/PrintSink.h"

namespace Zelk::App {

PdfPrintSink::PdfPrintSink(Writer writer, bool vector) : m_writer(std::move(writer)), m_vector(vector) {}

PdfPrintSink::~PdfPrintSink()
{
    // A job never ended writes nothing more.
    m_aborted = true;
    // Destroying the surface makes cairo finish the PDF through Write, so the abort flag has to be
    // set before these resets.
    m_context.reset();
    m_surface.reset();
}

bool PdfPrintSink::Fail(std::string error)
{
    // The first error is kept, since later ones are often only its consequences.
    if (m_error.empty())
        m_error = std::move(error);
    return false;
}

cairo_status_t PdfPrintSink::Write(void* closure, const unsigned char* data, unsigned int length)
{
    auto* sink = static_cast<PdfPrintSink*>(closure);
    // After an abort the bytes are dropped but reported as written, so cairo can close its surface
    // quietly; after a failed write the writer is not called again.
    if (sink->m_aborted || sink->m_writeFailed)
        return sink->m_aborted ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    if (!sink->m_writer(data, length)) {
        sink->m_writeFailed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

bool PdfPrintSink::CheckStatus()
{
    if (m_writeFailed)
        return Fail("the job's data could not be written");
    if (m_surface && cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS)
        return Fail(cairo_status_to_string(cairo_surface_status(m_surface.get())));
    if (m_context && cairo_status(m_context.get()) != CAIRO_STATUS_SUCCESS)
        return Fail(cairo_status_to_string(cairo_status(m_context.get())));
    return true;
}

bool PdfPrintSink::Begin(const std::string& title, const PrintSettings&)
{
    // The first sheet sets its own size; this one is never drawn on.
    m_surface.reset(cairo_pdf_surface_create_for_stream(&PdfPrintSink::Write, this, 612.0, 792.0));
    if (!title.empty())
        cairo_pdf_surface_set_metadata(m_surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(m_surface.get(), CAIRO_PDF_METADATA_CREATOR, "Zelk PDF");
    m_context.reset(cairo_create(m_surface.get()));
    return CheckStatus();
}

bool PdfPrintSink::StartPage(double width, double height)
{
    if (!m_surface)
        return Fail("no job");
    if (!(width > 0.0 && height > 0.0))
        return Fail("a sheet without a size");
    cairo_pdf_surface_set_size(m_surface.get(), width, height);
    return CheckStatus();
}

bool PdfPrintSink::DrawPage(const PagePicture& picture)
{
    if (!m_context || !picture.image || !(picture.dpi > 0.0))
        return Fail("no picture");
    cairo_t* cr = m_context.get();
    cairo_save(cr);
    // In points, whatever scale a vector page left on the surface.
    double scaleX = 1.0, scaleY = 1.0;
    // At 300 dpi the last scale is 72 / 300 = 0.24, so a picture 2550 pixels wide covers 612
    // points.
    cairo_surface_get_device_scale(m_surface.get(), &scaleX, &scaleY);
    cairo_identity_matrix(cr);
    cairo_scale(cr, 1.0 / scaleX, 1.0 / scaleY);
    cairo_translate(cr, picture.x, picture.y);
    cairo_scale(cr, 72.0 / picture.dpi, 72.0 / picture.dpi);
    cairo_set_source_surface(cr, picture.image, 0.0, 0.0);
    cairo_paint(cr);
    cairo_restore(cr);
    return CheckStatus();
}

std::optional<VectorSheet> PdfPrintSink::GetVectorSheet()
{
    if (!m_vector || !m_surface)
        return std::nullopt;
    if (!m_fonts)
        m_fonts = std::make_shared<VectorFonts>();
    return VectorSheet{m_surface.get(), m_fonts};
}

bool PdfPrintSink::EndPage()
{
    if (!m_context)
        return Fail("no job");
    cairo_show_page(m_context.get());
    return CheckStatus();
}

bool PdfPrintSink::End()
{
    if (!m_surface)
        return Fail("no job");
    m_context.reset();
    cairo_surface_finish(m_surface.get());
    // Finishing writes the end of the PDF, so the status is read after it and before the reset:
    // CheckStatus passes over a null surface.
    const bool written = CheckStatus();
    m_surface.reset();
    return written;
}

void PdfPrintSink::Abort()
{
    m_aborted = true;
    m_context.reset();
    m_surface.reset();
}

} // namespace Zelk::App
