#include "printcom/utilities/OfficeDocumentPrinter.h"

namespace Zelk::Quaddix {
namespace {

using namespace Office;

// The printer Word is told to print on.
constexpr std::string_view kPrinterName = "Zelk PDF";

// The running instance as the interface, or null when none runs or it lacks the interface.
template <typename Interface> std::shared_ptr<Interface> Attach(std::string_view progId, const Com::IID& iid)
{
    try {
        return QueryApplication<Interface>(GetActiveObject(progId), iid);
    } catch (const ComError&) {
        return nullptr;
    }
}

// The running instance, else a new one with the visibility given (only a new one gets it); null
// when neither can be had.
template <typename Interface>
std::shared_ptr<Interface> AttachOrCreate(std::string_view progId, const Com::IID& iid, int32_t newVisibility)
{
    if (std::shared_ptr<Interface> running = Attach<Interface>(progId, iid))
        return running;
    try {
        std::shared_ptr<Interface> made = QueryApplication<Interface>(CreateObject(progId), iid);
        made->SetVisible(newVisibility);
        return made;
    } catch (const ComError&) {
        return nullptr;
    }
}

// Closes the first item of the collection named name, then quits the application when nothing
// is left open in it or it is invisible.
template <typename Application, typename Collection, typename Close>
void CloseNamed(Application& application, Collection& collection, const std::string& name, Close close,
                const Arguments& quit)
{
    const int32_t count = collection.Count();
    for (int32_t index = 1; index <= count; ++index) {
        auto item = collection.Item(index);
        if (item && item->Name() == name) {
            close(*item);
            break;
        }
    }
    if (collection.Count() == 0 || application.Visible() == 0)
        application.Quit(quit);
}

} // namespace

void OfficeDocumentPrinter::CloseAll()
{
    const std::vector<std::string> names = std::move(m_opened);
    m_opened.clear();
    for (const std::string& name : names)
        CloseDocument(name);
}

bool WordPrinter::PrintDocument(const std::string& path)
{
    const auto word = AttachOrCreate<IWordApplication>(kWordProgId, IID_WordApplication, msoFalse);
    if (!word)
        return false;
    try {
        const auto documents = word->Documents();
        if (documents->Count() == 0)
            m_opened.push_back(documents->Open(WithMissing({path}, 15))->Name());
        const std::string previous = word->ActivePrinter();
        word->SetActivePrinter(std::string(kPrinterName));
        try {
            word->PrintOut(WithMissing({true, false, path}, 16));
        } catch (const ComError&) {
            word->SetActivePrinter(previous);
            throw;
        }
        word->SetActivePrinter(previous);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

void WordPrinter::CloseDocument(const std::string& name)
{
    try {
        const auto word = Attach<IWordApplication>(kWordProgId, IID_WordApplication);
        if (!word)
            return;
        CloseNamed(
            *word, *word->Documents(), name,
            [](IWordDocument& document) { document.Close(WithMissing({}, 3)); }, WithMissing({}, 3));
    } catch (const ComError&) {
    }
}

bool ExcelPrinter::PrintDocument(const std::string& path)
{
    const auto excel = AttachOrCreate<IExcelApplication>(kExcelProgId, IID_ExcelApplication, msoFalse);
    if (!excel)
        return false;
    try {
        const auto workbook = excel->Workbooks()->Open(WithMissing({path}, 14));
        m_opened.push_back(workbook->Name());
        if (Com::FAILED(m_settings.SetPDFPrinterAsDefault()))
            return false;
        workbook->PrintOut(WithMissing({}, 9));
        return true;
    } catch (const ComError&) {
        return false;
    }
}

void ExcelPrinter::CloseDocument(const std::string& name)
{
    const auto excel = Attach<IExcelApplication>(kExcelProgId, IID_ExcelApplication);
    if (!excel)
        return;
    CloseNamed(*excel, *excel->Workbooks(), name,
               [](IExcelWorkbook& workbook) { workbook.Close(WithMissing({}, 3)); }, {});
}

bool PowerPointPrinter::PrintDocument(const std::string& path)
{
    const auto powerPoint =
        AttachOrCreate<IPowerPointApplication>(kPowerPointProgId, IID_PowerPointApplication, msoTrue);
    if (!powerPoint)
        return false;
    try {
        const auto presentation = powerPoint->Presentations()->Open({path, msoTrue, msoFalse, msoTrue});
        m_opened.push_back(presentation->Name());
        const int32_t slides = presentation->Slides()->Count();
        presentation->PrintOut({int32_t{1}, slides, std::string(), int32_t{1}, msoFalse});
        return true;
    } catch (const ComError&) {
        return false;
    }
}

void PowerPointPrinter::CloseDocument(const std::string& name)
{
    const auto powerPoint = Attach<IPowerPointApplication>(kPowerPointProgId, IID_PowerPointApplication);
    if (!powerPoint)
        return;
    CloseNamed(*powerPoint, *powerPoint->Presentations(), name,
               [](IPowerPointPresentation& presentation) { presentation.Close(); }, {});
}

std::unique_ptr<OfficeDocumentPrinter> MakeDocumentPrinter(DocumentKind kind, Velmora::IPDFSettings& settings)
{
    switch (kind) {
    case DocumentKind::Word:
        return std::make_unique<WordPrinter>();
    case DocumentKind::Excel:
        return std::make_unique<ExcelPrinter>(settings);
    case DocumentKind::PowerPoint:
        return std::make_unique<PowerPointPrinter>();
    case DocumentKind::Shell:
        break;
    }
    return nullptr;
}

} // namespace Zelk::Quaddix
