/*
 * Prints Office files by automating their applications and closes afterwards what it opened.
 * PrintDocument takes a running instance or makes one, records the name of each document it opens
 * in m_opened and prints. CloseAll later passes those names to CloseDocument, which attaches again
 * and lets CloseNamed close the document and decide whether the application quits. No application
 * pointer is kept in between, so the recorded names are all that links the two phases. Failed
 * calls travel as ComError up to the method that handles them.
 */
#include "printcom/utilities/OfficeDocumentPrinter.h"

#include "platform/codepage/CodePage.h"

namespace Zelk::Quaddix {
namespace {

using namespace Office;
using Platform::AnsiToWide;

// The printer Word is told to print on.
constexpr std::u16string_view kPrinterName = u"Zelk PDF";

// The running instance as the interface, or empty when none runs or it lacks the interface.
template <typename Interface> ComPtr<Interface> Attach(std::string_view progId, const IID& iid)
{
    try {
        return Query<Interface>(GetActiveObject(progId).Get(), iid);
    } catch (const ComError&) {
        return {};
    }
}

// The running instance, else a new one with the visibility given (only a new one gets it); empty
// when neither can be had.
template <typename Interface>
ComPtr<Interface> AttachOrCreate(std::string_view progId, const IID& iid, int32_t newVisibility)
{
    // A running instance keeps its visibility, since it may be the user's own and CloseNamed later
    // judges by visibility whether to quit it.
    if (ComPtr<Interface> running = Attach<Interface>(progId, iid))
        return running;
    try {
        ComPtr<Interface> made = Query<Interface>(CreateObject(progId).Get(), iid);
        // If this fails, the new instance is released and the caller gets an empty pointer, as if
        // the application could not be started.
        Check(made->put_Visible(newVisibility), iid);
        return made;
    } catch (const ComError&) {
        return {};
    }
}

// The name of a document, workbook or presentation.
template <typename Document> std::string NameOf(Document& document, const IID& iid)
{
    std::u16string name;
    Check(document.get_Name(&name), iid);
    return Platform::WideToAnsi(name);
}

// A document an Open gave out, or ComError(E_POINTER) when it gave none.
template <typename Document>
ComPtr<Document> Opened(HRESULT result, ComPtr<Document> document, const IID& iid)
{
    // The result is checked before the pointer, so a failed Open keeps its own code and E_POINTER
    // is left for a success without a document.
    Check(result, iid);
    if (!document)
        throw ComError(Com::E_POINTER, iid);
    return document;
}

// The identities a closing reports its failures with.
struct Identities
{
    IID application;
    IID collection;
    IID item;
};

// Closes the first item of the collection named name, then quits the application when nothing
// is left open in it or it is invisible.
template <typename Item, typename Application, typename Collection, typename Close, typename Quit>
void CloseNamed(Application& application, Collection& collection, const Identities& iids,
                const std::string& name, Close close, Quit quit)
{
    // Office collections count from 1. The loop must end after a close, because the later items
    // move down and count is out of date.
    int32_t count = 0;
    Check(collection.get_Count(&count), iids.collection);
    for (int32_t index = 1; index <= count; ++index) {
        ComPtr<Item> item;
        Check(collection.get_Item(Variant::Int(index), item.Put()), iids.collection);
        if (item && NameOf(*item, iids.item) == name) {
            Check(close(*item), iids.item);
            break;
        }
    }
    // Counted again because the close changed the number. With two documents open and one closed,
    // count is 1: a visible application stays and an invisible one quits. When the name was not
    // found, the same test still runs.
    Check(collection.get_Count(&count), iids.collection);
    // Visibility is asked only while something is open; with count 0 the application quits either
    // way.
    int32_t visible = msoTrue;
    if (count != 0)
        Check(application.get_Visible(&visible), iids.application);
    if (count == 0 || visible == 0)
        Check(quit(application), iids.application);
}

} // namespace

void OfficeDocumentPrinter::CloseAll()
{
    // The names move to a local first, so m_opened is already empty if a CloseDocument throws.
    // That ends the loop, and the remaining names are not tried.
    const std::vector<std::string> names = std::move(m_opened);
    m_opened.clear();
    for (const std::string& name : names)
        CloseDocument(name);
}

bool WordPrinter::PrintDocument(const std::string& path)
{
    const auto word = AttachOrCreate<IWordApplication>(kWordProgId, IID_IWordApplication, msoFalse);
    if (!word)
        return false;
    try {
        const auto documents = Property(*word, &IWordApplication::get_Documents, IID_IWordApplication);
        int32_t count = 0;
        Check(documents->get_Count(&count), IID_IWordDocuments);
        // Only a document opened here is recorded. When Word already has documents open, this call
        // adds no name, so CloseAll will not close any of them on its account.
        if (count == 0) {
            ComPtr<IWordDocument> document;
            const HRESULT opened = documents->Open(
                LeadingArguments({Variant::Text(AnsiToWide(path))}, kWordOpenArguments), document.Put());
            m_opened.push_back(NameOf(*Opened(opened, document, IID_IWordDocuments), IID_IWordDocument));
        }
        std::u16string previous;
        Check(word->get_ActivePrinter(&previous), IID_IWordApplication);
        Check(word->put_ActivePrinter(kPrinterName), IID_IWordApplication);
        // The result is kept rather than checked at once, so that the previous printer is put back
        // even when PrintOut fails; only then does the failure lead to false.
        const HRESULT printed = word->PrintOut(LeadingArguments(
            {Variant::Boolean(true), Variant::Boolean(false), Variant::Text(AnsiToWide(path))},
            kWordPrintOutArguments));
        Check(word->put_ActivePrinter(previous), IID_IWordApplication);
        Check(printed, IID_IWordApplication);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

void WordPrinter::CloseDocument(const std::string& name)
{
    try {
        const auto word = Attach<IWordApplication>(kWordProgId, IID_IWordApplication);
        if (!word)
            return;
        const auto documents = Property(*word, &IWordApplication::get_Documents, IID_IWordApplication);
        CloseNamed<IWordDocument>(
            *word, *documents, {IID_IWordApplication, IID_IWordDocuments, IID_IWordDocument}, name,
            [](IWordDocument& document) {
                return document.Close(Variant::Missing(), Variant::Missing(), Variant::Missing());
            },
            [](IWordApplication& application) {
                return application.Quit(Variant::Missing(), Variant::Missing(), Variant::Missing());
            });
    } catch (const ComError&) {
    }
}

bool ExcelPrinter::PrintDocument(const std::string& path)
{
    const auto excel = AttachOrCreate<IExcelApplication>(kExcelProgId, IID_IExcelApplication, msoFalse);
    if (!excel)
        return false;
    try {
        const auto workbooks = Property(*excel, &IExcelApplication::get_Workbooks, IID_IExcelApplication);
        ComPtr<IExcelWorkbook> workbook;
        const HRESULT opened = workbooks->Open(
            LeadingArguments({Variant::Text(AnsiToWide(path))}, kExcelOpenArguments), workbook.Put());
        // Recorded before printing, so CloseAll also closes a workbook whose printing failed.
        m_opened.push_back(NameOf(*Opened(opened, workbook, IID_IExcelWorkbooks), IID_IExcelWorkbook));
        // PrintOut below gets only missing arguments and so names no printer; the virtual printer
        // has to be the default before it runs.
        if (Com::FAILED(m_settings.SetPDFPrinterAsDefault()))
            return false;
        Check(workbook->PrintOut(MissingArguments(kExcel2007PrintOutArguments), 0), IID_IExcelWorkbook);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

void ExcelPrinter::CloseDocument(const std::string& name)
{
    const auto excel = Attach<IExcelApplication>(kExcelProgId, IID_IExcelApplication);
    if (!excel)
        return;
    // Nothing is caught from here on, so a ComError passes through CloseAll to its caller.
    const auto workbooks = Property(*excel, &IExcelApplication::get_Workbooks, IID_IExcelApplication);
    CloseNamed<IExcelWorkbook>(
        *excel, *workbooks, {IID_IExcelApplication, IID_IExcelWorkbooks, IID_IExcelWorkbook}, name,
        [](IExcelWorkbook& workbook) {
            return workbook.Close(Variant::Missing(), Variant::Missing(), Variant::Missing());
        },
        [](IExcelApplication& application) { return application.Quit(); });
}

bool PowerPointPrinter::PrintDocument(const std::string& path)
{
    // Unlike Word and Excel, a new PowerPoint is made visible, as PowerPoint does not allow its
    // window to be hidden. CloseNamed therefore quits it only once no presentation is left.
    const auto powerPoint =
        AttachOrCreate<IPowerPointApplication>(kPowerPointProgId, IID_IPowerPointApplication, msoTrue);
    if (!powerPoint)
        return false;
    try {
        const auto presentations =
            Property(*powerPoint, &IPowerPointApplication::get_Presentations, IID_IPowerPointApplication);
        ComPtr<IPresentation> presentation;
        // Opens read-only, not as an untitled copy, and with a window. An untitled copy would lose
        // the file's name, by which CloseDocument finds the presentation.
        const HRESULT opened =
            presentations->Open(AnsiToWide(path), msoTrue, msoFalse, msoTrue, presentation.Put());
        // Called for its checks alone; it works on a copy of the pointer, so presentation stays
        // usable below.
        Opened(opened, presentation, IID_IPresentations);
        m_opened.push_back(NameOf(*presentation, IID_IPresentation));
        const auto slides = Property(*presentation, &IPresentation::get_Slides, IID_IPresentation);
        int32_t count = 0;
        Check(slides->get_Count(&count), IID_IItemCount);
        // The range is given explicitly as slide 1 to the last: 12 slides print as 1 to 12, in one
        // copy.
        Check(presentation->PrintOut(1, count, u"", 1, msoFalse), IID_IPresentation);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

void PowerPointPrinter::CloseDocument(const std::string& name)
{
    const auto powerPoint = Attach<IPowerPointApplication>(kPowerPointProgId, IID_IPowerPointApplication);
    if (!powerPoint)
        return;
    const auto presentations =
        Property(*powerPoint, &IPowerPointApplication::get_Presentations, IID_IPowerPointApplication);
    CloseNamed<IPresentation>(
        *powerPoint, *presentations, {IID_IPowerPointApplication, IID_IPresentations, IID_IPresentation},
        name, [](IPresentation& presentation) { return presentation.Close(); },
        [](IPowerPointApplication& application) { return application.Quit(); });
}

// The Excel driver keeps a reference to settings, which must outlive it. Callers must expect null
// for Shell.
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
