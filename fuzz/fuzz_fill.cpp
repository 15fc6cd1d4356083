// Feeds arbitrary bytes to form filling: the first byte chooses how the rest is read, as an FDF
// file (even) or as URL-encoded pairs (odd: "name=value&...", with %XX and + decoded), whose
// values are then set into a small form made here (a one-line text field with a maximum length,
// a multi-line one, a combo box and a check box) as `zelktool fill` sets them: each widget lays
// the value out again. The filled document is saved. A value whose layout costs far more than
// its length shows as a libFuzzer timeout. Engine errors are the expected outcome of bad input
// and are ignored.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/forms/FdfDocument.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/ButtonFormField.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/startup/PDFZelk.h"

using namespace Zelk;

namespace {

// The form: one page, four fields, each with one widget on the page.
std::string FixtureForm()
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] "
        "/DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /MaxLen 20 /Rect [10 250 200 270] /P 3 0 R "
        "/DA (/Helv 10 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T (notes) /Rect [10 150 200 240] /P 3 0 R "
        "/DA (/Helv 0 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 393216 /T (choice) /Opt [(one) [(2) (two)]] "
        "/Rect [10 120 200 140] /P 3 0 R /DA (/Helv 10 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (check) /Rect [10 90 30 110] /P 3 0 R /AS /Off "
        "/AP << /N << /Yes 9 0 R /Off 9 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream",
    };
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t table = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    for (const size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        out += std::string(10 - number.size(), '0') + number + " 00000 n\r\n";
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Decoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Sets the value as `zelktool fill` does for the field's kind.
void Fill(AcroForm& form, const CUString& name, const CUString& value)
{
    const std::shared_ptr<FormField> field = form.FindShownField(name);
    if (!field)
        return;
    if (field->GetKind() == FormField::kButton) {
        if (auto* button = dynamic_cast<ButtonFormField*>(field.get()))
            button->SetValueByStateName(value);
        return;
    }
    if (field->GetKind() == FormField::kText || field->GetKind() == FormField::kChoice)
        field->SetValueFrom(value, nullptr);
}

void FillForm(const std::string& formPath, const std::string& outPath, std::string_view input)
{
    Document document;
    if (!document.Load(CUString::FromUtf8(formPath), DocumentInfoDefaults{}) || document.GetPageCount() < 1)
        return;
    document.GetPage(0);
    AcroForm* form = document.GetAcroForm();
    if (!form || input.empty())
        return;
    if (input.front() % 2 == 0) {
        const std::unique_ptr<FdfDocument> fdf = FdfDocument::Parse(input.substr(1));
        if (!fdf)
            return;
        form->ImportFdf(*fdf);
    } else {
        std::string_view pairs = input.substr(1);
        while (!pairs.empty()) {
            const size_t end = pairs.find('&');
            const std::string_view pair = pairs.substr(0, end);
            const size_t equals = pair.find('=');
            if (equals != std::string_view::npos)
                Fill(*form, CUString::FromUtf8(Decoded(pair.substr(0, equals))),
                     CUString::FromUtf8(Decoded(pair.substr(equals + 1))));
            pairs = end == std::string_view::npos ? std::string_view() : pairs.substr(end + 1);
        }
    }
    document.Save(CUString::FromUtf8(outPath), DocumentInfoDefaults{});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string formPath = "/tmp/zelk-fuzz-fill-" + std::to_string(::getpid()) + ".pdf";
    static const std::string outPath = "/tmp/zelk-fuzz-fill-" + std::to_string(::getpid()) + "-out.pdf";
    static bool started = false;
    if (!started) {
        SetMaxDecodedSize(size_t{4} << 20);
        PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF"));
        const std::string form = FixtureForm();
        CDisk_File out;
        if (!out.Create(CUString::FromUtf8(formPath)) ||
            !out.Write(form.data(), static_cast<int64_t>(form.size())) || !out.Close())
            __builtin_trap();
        started = true;
    }
    try {
        FillForm(formPath, outPath, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const CZelk_Exception&) {
    } catch (...) {
        // Nothing filling raises for bad data may end the run, whatever its type.
    }
    ::unlink(outPath.c_str());
    return 0;
}
