/*
 * Finds a form template on disk and writes the assistant's answers onto the first page of an
 * opened one. Text goes in through the caret, a button is a form XObject with a JavaScript link
 * over it, the logo is a raster image, and the date is set through the AcroForm. Pictures go in at
 * index 0 of the page's elements, so each later one lies beneath those before it.
 * BuildFormFromAnswers runs the steps in order and clears the undo history last, which covers
 * whatever they recorded.
 */
#include "app/operations/core/FormTemplates.h"

#include <ctime>
#include <filesystem>
#include <memory>

#include "app/operations/core/TemplateButtonPictures.h"
#include "app/shell/core/ModulePath.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk::App {

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr char16_t kParagraphBreak = u'\r';

// The non-empty parts joined by ", ".
std::u16string Joined(std::initializer_list<const std::u16string*> parts)
{
    std::u16string line;
    for (const std::u16string* part : parts) {
        if (part->empty())
            continue;
        // The separator depends on what is already written, not on the part's position, so empty
        // parts leave no stray comma: an empty address, "Oslo" and an empty state give just
        // "Oslo".
        if (!line.empty())
            line += u", ";
        line += *part;
    }
    return line;
}

// A script as a PDF text string: ASCII as it is, anything else as UTF-16 with its byte order
// mark, so that an address in any script survives.
CAString ScriptBytes(std::u16string_view script)
{
    // A single unit at 0x80 or above switches the whole script to UTF-16, since a PDF text string
    // has one encoding throughout.
    bool ascii = true;
    for (const char16_t c : script)
        ascii = ascii && c < 0x80;
    std::string bytes;
    if (ascii) {
        for (const char16_t c : script)
            bytes += static_cast<char>(c);
    } else {
        bytes = "\xFE\xFF";
        for (const char16_t c : script) {
            // High byte first, as the FE FF mark announces: U+00E9 adds 00 E9. A surrogate pair
            // passes through as its two units.
            bytes += static_cast<char>(c >> 8);
            bytes += static_cast<char>(c & 0xFF);
        }
    }
    return CAString(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The picture's content as a form XObject whose box is the picture's.
std::shared_ptr<XObjectForm> LoadPicture(Document& document, const ButtonPicture& picture)
{
    Repository* repository = document.GetRepository();
    CPDF_File* file = repository ? repository->GetFile() : nullptr;
    if (!file)
        return nullptr;
    auto form = std::make_shared<XObjectForm>();
    // The arguments run left, top, right, bottom. The box has its lower left corner at the origin,
    // so AddButton's matrix need only translate it.
    form->SetBox(Rectangle::ConstructFromValues(0.0f, picture.height, picture.width, 0.0f));
    auto resources = std::make_shared<PageRepository>(repository);
    auto content = std::make_shared<PageElementSequence>();
    // The bytes are the program's own, never encrypted: they are decoded, not decrypted.
    PDFObjectStream compressed(
        std::string(reinterpret_cast<const char*>(picture.compressed.data()), picture.compressed.size()),
        FilterType::FlateDecode);
    compressed.SetDataState(StreamDataState::Decrypted);
    OperatorList operators;
    CPDF_Content_Stream::ReadStream(*file, compressed, operators);
    int32_t index = 0;
    content->LoadContent(operators, *resources, *file, index);
    form->SetResources(std::move(resources));
    form->SetContent(std::move(content));
    return form;
}

// Both buttons are made here. Without a first page or a catalog nothing is changed; when the
// picture cannot be loaded, the link is still added.
void AddButton(Document& document, const ButtonPicture& picture, float x, std::u16string_view script)
{
    Page* page = document.GetPageCount() > 0 ? document.GetPage(0) : nullptr;
    CPDF_Root* catalog = document.GetPDFDocument() ? document.GetPDFDocument()->GetRoot() : nullptr;
    if (!page || !catalog)
        return;
    if (std::shared_ptr<XObjectForm> form = LoadPicture(document, picture)) {
        // LoadPicture returns null when there is no repository, so a form in hand means this
        // dereference is valid.
        GraphicsState state(*document.GetRepository());
        state.ctm = Matrix(1.0f, 0.0f, 0.0f, 1.0f, x, kButtonY);
        // The name must be taken before the next line moves the form into the image element.
        const CAString name = page->GetResourceDictionary().GetName(form);
        page->GetElements().Insert(std::make_unique<RasterImage>(name, std::move(form), state), 0);
    }
    auto link = std::make_shared<LinkAnnotation>(document, *catalog);
    // Same corner and size as the picture, so the clickable area and the drawing coincide.
    link->SetRect(Rectangle::ConstructFromValues(x, kButtonY + picture.height, x + picture.width, kButtonY));
    link->SetBorderWidth(0.0f);
    link->GetActions()->AddJavaScriptAction(ScriptBytes(script));
    page->GetAnnotationsManager().AddLinkAnnotation(link);
    page->SetModified(true);
}

} // namespace

std::string_view GetFormTemplateName(int32_t commandId)
{
    // The names are string literals, so the view returned stays valid for the life of the program.
    for (const FormTemplateEntry& entry : kFormTemplates)
        if (entry.commandId == commandId)
            return entry.name;
    return {};
}

std::string GetFormTemplatePath(std::string_view name)
{
    const std::string folder = GetDataFolder();
    // An empty folder would make the path relative to the working directory, and an empty name
    // would look for a file called ".template".
    if (folder.empty() || name.empty())
        return {};
    const std::filesystem::path path =
        std::filesystem::path(folder) / "Templates" / (std::string(name) + ".template");
    // With an error_code the check answers false on a file system error instead of throwing, so
    // the caller gets an empty string.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path.string() : std::string();
}

int32_t GetTemplateCommandOfListPosition(int32_t position)
{
    // Four of the seven templates are reachable by position: 2 gives 8059, which kFormTemplates
    // names ExpenseAccount. The bound 4 below is this array's length and must change with it.
    constexpr int32_t kCommands[] = {8055, 8057, 8059, 8060};
    return position >= 0 && position < 4 ? kCommands[position] : -1;
}

std::u16string QuoteJavaScriptString(std::u16string_view text)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string quoted = u"'";
    for (const char16_t c : text) {
        switch (c) {
        case u'\\':
            quoted += u"\\\\";
            break;
        case u'\'':
            quoted += u"\\'";
            break;
        case u'"':
            quoted += u"\\\"";
            break;
        case u'\r':
            quoted += u"\\r";
            break;
        case u'\n':
            quoted += u"\\n";
            break;
        default:
            // U+2028 and U+2029 count as line terminators in JavaScript, and older engines end a
            // string literal at them.
            if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
                quoted += u"\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    quoted += kHex[(c >> shift) & 0xF];
            } else {
                quoted += c;
            }
        }
    }
    return quoted + u"'";
}

std::u16string MakeEmailButtonScript(std::u16string_view address)
{
    // The address abc gives this.mailDoc(true, 'abc'); and the quotes come from
    // QuoteJavaScriptString, so none are added here.
    return u"this.mailDoc(true, " + QuoteJavaScriptString(address) + u");";
}

std::vector<std::u16string> GetCompanyBlockLines(const FormTemplateAnswers& answers)
{
    std::vector<std::u16string> lines;
    // Elements of an initializer list are const, so each line is taken as a copy that push_back
    // can then move from.
    for (std::u16string line :
         {answers.companyName, Joined({&answers.address, &answers.city, &answers.state}),
          Joined({&answers.country, &answers.zip}), Joined({&answers.phone, &answers.fax}), answers.website})
        if (!line.empty())
            lines.push_back(std::move(line));
    return lines;
}

std::u16string GetTodayForDateField()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[128] = {};
    // Either call failing gives an empty string, which FillDateField then passes to the field as
    // its value. The format pads month and day to two digits and keeps two digits of the year.
    if (!::localtime_r(&now, &local) || std::strftime(text, sizeof text, "%m/%d/%y", &local) == 0)
        return {};
    return CUString::FromUtf8(text).Str();
}

void AddCompanyBlock(Document& document, CCaret& caret, const FormTemplateAnswers& answers)
{
    Page* page = document.GetPageCount() > 0 ? document.GetPage(0) : nullptr;
    if (!page)
        return;
    // The document's first font; a template without any gets the standard Helvetica.
    CAString font("Helvetica");
    const auto fonts = document.GetFontResources();
    // First means first in the map's own order, not first used on the page. A null font or an
    // empty display name also keeps Helvetica.
    if (!fonts.empty() && fonts.begin()->second && !fonts.begin()->second->GetDisplayName().IsEmpty())
        font = fonts.begin()->second->GetDisplayName();
    const TextAttributes attributes = TextAttributes::FromFont(font, 0, kCompanyBlockSize, kOpaqueBlack);
    // The block has to exist before its width and text can be set, so a failure here ends the step
    // with no text typed.
    if (!caret.CreateTextBlock(document.GetPageList(), 0, Point{kCompanyBlockX, kCompanyBlockY}, attributes))
        return;
    TextBlockVector& blocks = GetTextBlocks(*page);
    // Relies on the block just created being the last in the page's list.
    if (blocks.Count() > 0)
        blocks.At(blocks.Count() - 1).SetWidth(kCompanyBlockWidth);
    const std::vector<std::u16string> lines = GetCompanyBlockLines(answers);
    for (size_t i = 0; i < lines.size(); ++i) {
        caret.InsertText(CUString(lines[i]));
        // Breaks go between lines: three lines take two, so no empty paragraph closes the block.
        if (i + 1 < lines.size())
            caret.OnChar(kParagraphBreak);
    }
    caret.Reset();
}

void AddEmailButton(Document& document, std::u16string_view address)
{
    AddButton(document, GetEmailButtonPicture(), kEmailButtonX, MakeEmailButtonScript(address));
}

void AddPrintButton(Document& document)
{
    AddButton(document, GetPrintButtonPicture(), kPrintButtonX, kPrintButtonScript);
}

bool AddCompanyLogo(Document& document, std::u16string_view path)
{
    Page* page = document.GetPageCount() > 0 ? document.GetPage(0) : nullptr;
    if (!page)
        return false;
    std::unique_ptr<RasterImage> image = page->InsertImageFile(CUString(std::u16string(path)));
    if (!image)
        return false;
    // The picture's unit square becomes the logo's square whatever its proportions.
    Matrix& ctm = image->GetState().ctm;
    // This is a reference into the image's own state, so it must be set before the image is moved
    // into the page below. From an identity matrix the logo covers x 43 to 101 and y 702 to 760,
    // its top level with kCompanyBlockY.
    ctm = Matrix(kLogoSize, 0.0f, 0.0f, kLogoSize, kLogoX, kLogoY) * ctm;
    page->GetElements().Insert(std::move(image), 0);
    page->SetModified(true);
    return true;
}

void FillDateField(Document& document)
{
    AcroForm* form = document.GetAcroForm();
    // A template without an AcroForm, or without a field of exactly this name, is left as it is.
    const std::shared_ptr<FormField> field = form ? form->FindField(CAString("date")) : nullptr;
    if (field)
        field->SetValueFrom(CUString(GetTodayForDateField()), nullptr);
}

void BuildFormFromAnswers(Document& document, CCaret& caret, UndoHistory* history,
                          const FormTemplateAnswers& answers)
{
    AddCompanyBlock(document, caret, answers);
    if (answers.addEmailButton)
        AddEmailButton(document, answers.returnEmail);
    if (answers.addPrintButton)
        AddPrintButton(document);
    // The result is dropped on purpose of flow: an unreadable logo file leaves the form without a
    // logo, and the date is still filled in.
    if (!answers.logoPath.empty())
        AddCompanyLogo(document, answers.logoPath);
    FillDateField(document);
    if (history)
        history->Clear();
}

} // namespace Zelk::App
