#pragma once

// The form of the form properties tests, as a file's bytes.
#include <string>

#include "tests/support/PdfBuilder.h"

namespace ZelkTest {

// A page with a text field "person.name" (red border, white background, limit 10, a Calculate
// script), a combo box "pick" with the options a and b (b shown as "Bee") and a push button
// "go" with the caption "Go" and a URI action on its press.
inline std::string FormPropertiesBytes()
{
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 12 0 R 13 0 R] "
                     "/DA (/Helv 0 Tf 0 g) >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [11 0 R 12 0 R 13 0 R] >>");
    pdf.SetObject(10, "<< /T (person) /Kids [11 0 R] >>");
    pdf.SetObject(11, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Parent 10 0 R /V (Hello) "
                      "/MaxLen 10 /Rect [10 10 110 30] /P 3 0 R /DA (/Helv 12 Tf 0 g) "
                      "/MK << /BC [1 0 0] /BG [1 1 1] >> /AA << /C << /S /JavaScript /JS (1) >> >> >>");
    pdf.SetObject(12, "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (pick) /Opt [(a) [(b) (Bee)]] "
                      "/Rect [10 50 110 70] /P 3 0 R /DA (/Helv 12 Tf 0 g) >>");
    pdf.SetObject(13, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (go) /Rect [10 90 110 110] "
                      "/P 3 0 R /MK << /CA (Go) >> /A << /S /URI /URI (https://example.org/) >> >>");
    return pdf.Build("/Root 1 0 R");
}

} // namespace ZelkTest
