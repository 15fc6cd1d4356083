#pragma once

// Small documents for the header/footer tests: pages of the content given, sharing two fonts
// (Helvetica as F1, Times-Roman as F2) and three 2 x 2 pictures (Im1 and Im2 separate objects of
// the same pixels, Im3 one pixel different) and a graphics state Half of fill opacity 0.5, and a
// helper that finds elements on loaded pages (RunsOf, of DocumentFixtures, gives their runs).
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/pages/Page.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

inline std::filesystem::path HeaderPagesPdf(const std::filesystem::path& path,
                                            const std::vector<std::string>& contents)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.SetObject(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    const std::string image = "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8";
    const std::string pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x80\x80\x80", 12);
    std::string other = pixels;
    other[11] = '\x81';
    pdf.SetStream(5, image, pixels);
    pdf.SetStream(6, image, pixels);
    pdf.SetStream(7, image, other);
    std::string kids;
    for (size_t i = 0; i < contents.size(); ++i) {
        const int page = 10 + 2 * static_cast<int>(i);
        pdf.SetObject(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                                std::to_string(page + 1) +
                                " 0 R /Resources << /Font << /F1 3 0 R /F2 4 0 R >> "
                                "/XObject << /Im1 5 0 R /Im2 6 0 R /Im3 7 0 R >> "
                                "/ExtGState << /Half << /ca 0.5 >> >> >> >>");
        pdf.SetStream(page + 1, "", contents[i]);
        kids += std::to_string(page) + " 0 R ";
    }
    pdf.SetObject(2,
                  "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// The page's top-level elements of the kind, in content order.
template <typename Element> std::vector<Element*> ElementsOf(Zelk::Page& page, int32_t kind)
{
    std::vector<Element*> found;
    page.GetElements().ForEachLeaf([&](Zelk::PageElement& element) {
        if (element.GetKind() == kind)
            found.push_back(static_cast<Element*>(&element));
    });
    return found;
}

inline std::vector<Zelk::TextObject*> TextObjectsOf(Zelk::Page& page)
{
    return ElementsOf<Zelk::TextObject>(page, Zelk::kElementTextObject);
}

} // namespace ZelkTest
