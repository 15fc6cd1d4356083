/*
 * Prints the active document of an Office application to the virtual PDF printer, with Convert
 * choosing the routine by the build's application. The four routines here share an order: fetch
 * the document, answer false when there is none, hand the output path to the settings object,
 * select the printer, print. Word and PowerPoint switch their own ActivePrinter and put it back
 * through PrinterRestore; for Excel and Publisher the settings object makes the PDF printer the
 * default. ConvertAndMail wraps Convert in the mail flag, set before the job and cleared when
 * nothing was printed.
 */
#include "office/addin/Conversion.h"

#include <functional>

#include "office/addin/Settings.h"
#include "office/addin/outlook/MailConversion.h"
#include "office/automation/Applications.h"
#include "platform/printers/PrinterNames.h"

namespace Zelk::Addin {
namespace {

using namespace Office;

// Puts a printer choice back when the conversion leaves its scope, also by a failure. On the
// normal way Restore puts it back and reports its own failure.
class PrinterRestore
{
public:
    using Put = std::function<HRESULT(std::u16string_view)>;
    PrinterRestore(Put put, std::u16string previous, const IID& iid)
        : m_put(std::move(put)), m_previous(std::move(previous)), m_iid(iid)
    {
    }
    ~PrinterRestore()
    {
        // The result is dropped because this may run while a ComError is already unwinding the
        // stack, and a second exception leaving a destructor would end the process.
        if (m_pending)
            m_put(m_previous);
    }
    PrinterRestore(const PrinterRestore&) = delete;
    PrinterRestore& operator=(const PrinterRestore&) = delete;

    void Restore()
    {
        // Cleared before the call, so that a failing put, which raises out of Check, is not tried
        // again by the destructor.
        m_pending = false;
        Check(m_put(m_previous), m_iid);
    }

private:
    Put m_put;
    std::u16string m_previous;
    IID m_iid;
    bool m_pending = true;
};

const std::u16string kPdfPrinter(Platform::kVirtualPrinterName);

bool ConvertWord(const AddinBuild& build, IDispatch* application, Velmora::IPDFSettings& settings)
{
    const auto word = Query<IWordApplication>(application, IID_IWordApplication);
    ComPtr<IWordDocument> document;
    Check(word->get_ActiveDocument(document.Put()), IID_IWordApplication);
    if (!document)
        return false;
    std::u16string path;
    std::u16string name;
    // Both branches fill path and name. In the 2003 branch the active document can disappear
    // between two requests, so each new pointer gets its own null check and ends the conversion
    // with false, before any setting or printer was changed.
    if (build.generation == Generation::Office2003) {
        // The older build asks for the active document again for each of its names.
        ComPtr<IWordDocument> forPath;
        Check(word->get_ActiveDocument(forPath.Put()), IID_IWordApplication);
        if (!forPath)
            return false;
        Check(forPath->get_Path(&path), IID_IWordDocument);
        ComPtr<IWordDocument> forName;
        Check(word->get_ActiveDocument(forName.Put()), IID_IWordApplication);
        if (!forName)
            return false;
        Check(forName->get_Name(&name), IID_IWordDocument);
    } else {
        Check(document->get_Path(&path), IID_IWordDocument);
        Check(document->get_Name(&name), IID_IWordDocument);
    }
    // Sent before the printer is touched: a failure here leaves Word's printer choice as it was.
    CheckSettings(settings.put_OutputFile(OutputPathFor(path, name)));
    std::u16string previous;
    Check(word->get_ActivePrinter(&previous), IID_IWordApplication);
    Check(word->put_ActivePrinter(kPdfPrinter), IID_IWordApplication);
    // Built only after the switch succeeded, since before that there is nothing to put back. The
    // lambda holds word by reference, which works because word is declared earlier in this
    // function and so is destroyed later than the guard.
    PrinterRestore restore([&word](std::u16string_view printer) { return word->put_ActivePrinter(printer); },
                           previous, IID_IWordApplication);
    const std::vector<Variant> omitted = MissingArguments(kWordPrintOutArguments);
    Check(word->PrintOut(omitted), IID_IWordApplication);
    restore.Restore();
    return true;
}

bool ConvertPowerPoint(IDispatch* application, Velmora::IPDFSettings& settings)
{
    const auto powerPoint = Query<IPowerPointApplication>(application, IID_IPowerPointApplication);
    ComPtr<IPresentation> presentation;
    Check(powerPoint->get_ActivePresentation(presentation.Put()), IID_IPowerPointApplication);
    if (!presentation)
        return false;
    std::u16string path;
    std::u16string name;
    Check(presentation->get_Path(&path), IID_IPresentation);
    Check(presentation->get_Name(&name), IID_IPresentation);
    CheckSettings(settings.put_OutputFile(OutputPathFor(path, name)));
    // PowerPoint keeps its printer choice in the presentation's print options, not in the
    // application object, so both the switch and the guard work on options.
    const auto options = Property(*presentation, &IPresentation::get_PrintOptions, IID_IPresentation);
    std::u16string previous;
    Check(options->get_ActivePrinter(&previous), IID_IPrintOptions);
    Check(options->put_ActivePrinter(kPdfPrinter), IID_IPrintOptions);
    PrinterRestore restore(
        [&options](std::u16string_view printer) { return options->put_ActivePrinter(printer); }, previous,
        IID_IPrintOptions);
    const auto slides = Property(*presentation, &IPresentation::get_Slides, IID_IPresentation);
    int32_t count = 0;
    Check(slides->get_Count(&count), IID_IItemCount);
    // The range is given as first and last slide, counted from 1: with 12 slides the call is
    // PrintOut(1, 12, ...), one copy, not collated.
    Check(presentation->PrintOut(1, count, u"", 1, msoFalse), IID_IPresentation);
    restore.Restore();
    return true;
}

bool ConvertExcel(const AddinBuild& build, IDispatch* application, Velmora::IPDFSettings& settings)
{
    const auto excel = Query<IExcelApplication>(application, IID_IExcelApplication);
    ComPtr<IExcelWorkbook> workbook;
    Check(excel->get_ActiveWorkbook(workbook.Put()), IID_IExcelApplication);
    if (!workbook)
        return false;
    std::u16string path;
    std::u16string name;
    Check(workbook->get_Path(0, &path), IID_IExcelWorkbook);
    Check(workbook->get_Name(&name), IID_IExcelWorkbook);
    CheckSettings(settings.put_OutputFile(OutputPathFor(path, name)));
    // No printer is named in the PrintOut call below, so the choice has to be made beforehand,
    // here through the settings object and not through an Excel property.
    CheckSettings(settings.SetPDFPrinterAsDefault());
    // The number of arguments PrintOut is given depends on the build's generation. The 2007 build
    // also fetches the active workbook again after the settings calls, so it can still answer
    // false at that point, with the output file already set.
    size_t arguments = kExcel2003PrintOutArguments;
    if (build.generation == Generation::Office2007) {
        arguments = kExcel2007PrintOutArguments;
        Check(excel->get_ActiveWorkbook(workbook.Put()), IID_IExcelApplication);
        if (!workbook)
            return false;
    }
    const std::vector<Variant> omitted = MissingArguments(arguments);
    Check(workbook->PrintOut(omitted, 0), IID_IExcelWorkbook);
    return true;
}

bool ConvertPublisher(IDispatch* application, Velmora::IPDFSettings& settings)
{
    const auto publisher = Query<IPublisherApplication>(application, IID_IPublisherApplication);
    ComPtr<IPublisherDocument> document;
    Check(publisher->get_ActiveDocument(document.Put()), IID_IPublisherApplication);
    if (!document)
        return false;
    std::u16string path;
    std::u16string name;
    Check(document->get_Path(&path), IID_IPublisherDocument);
    Check(document->get_Name(&name), IID_IPublisherDocument);
    CheckSettings(settings.put_OutputFile(OutputPathFor(path, name)));
    CheckSettings(settings.SetPDFPrinterAsDefault());
    const auto pages = Property(*document, &IPublisherDocument::get_Pages, IID_IPublisherDocument);
    int32_t count = 0;
    Check(pages->get_Count(&count), IID_IItemCount);
    // Prints pages 1 to count, one copy; a publication of 4 pages gives PrintOut(1, 4, ...).
    Check(document->PrintOut(1, count, u"", 1, 0), IID_IPublisherDocument);
    return true;
}

} // namespace

bool Convert(const AddinBuild& build, IDispatch* application, Velmora::IPDFSettings& settings)
{
    switch (build.application) {
    case Application::Word:
        return ConvertWord(build, application, settings);
    case Application::PowerPoint:
        return ConvertPowerPoint(application, settings);
    case Application::Excel:
        return ConvertExcel(build, application, settings);
    case Application::Publisher:
        return ConvertPublisher(application, settings);
    case Application::Outlook:
        return ConvertMail(application, settings);
    }
    // Reached only when the value matches none of the enumerators; it then counts as nothing
    // printed, just like a missing document.
    return false;
}

bool ConvertAndMail(const AddinBuild& build, IDispatch* application, Velmora::IPDFSettings& settings)
{
    // Has to precede Convert, because the job is handed over inside it. If this call fails, the
    // error leaves before anything is printed.
    CheckSettings(settings.put_SendMail(1));
    bool printed = false;
    try {
        printed = Convert(build, application, settings);
    } catch (const ComError&) {
        // The result is left unchecked so that the caller gets the conversion's own error and not
        // one from this call.
        settings.put_SendMail(0);
        throw;
    }
    if (!printed)
        CheckSettings(settings.put_SendMail(0));
    return printed;
}

} // namespace Zelk::Addin
