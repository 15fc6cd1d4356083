#pragma once

// The Office applications as the suite calls them: each application's own interface, which the
// add-in asks the application object of OnConnection for and a print driver asks the object
// reached by ProgID for (office/automation/Activation.h), its documents and their collections.
// Optional arguments are Variants (MissingArguments leaves them out); locale arguments are 0.
// Visible answers and takes msoTrue or msoFalse for every application.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "office/automation/Automation.h"
#include "office/automation/CommandBars.h"

namespace Zelk::Office {

inline constexpr IID IID_IWordApplication = Com::MakeGuid("{F09020EA-F3D2-4C7B-8681-2EA0E707B92E}");
inline constexpr IID IID_IWordDocuments = Com::MakeGuid("{393BB2B6-C7FA-41AA-990D-53E7DA573EDE}");
inline constexpr IID IID_IWordDocument = Com::MakeGuid("{1B5F8C42-6E81-4E8F-9F3D-10FEFB87B8CF}");
inline constexpr IID IID_IExcelApplication = Com::MakeGuid("{7FEF9821-4A4A-4224-B166-929867AAC766}");
inline constexpr IID IID_IExcelWorkbooks = Com::MakeGuid("{2591E7CE-F634-468D-B4BF-CEBA01B28291}");
inline constexpr IID IID_IExcelWorkbook = Com::MakeGuid("{9030129B-A711-4AE0-AF13-FA8012CE3E6B}");
inline constexpr IID IID_IPowerPointApplication = Com::MakeGuid("{20195344-0A58-42EC-BB26-4D42BF8FCD05}");
inline constexpr IID IID_IPresentations = Com::MakeGuid("{F04F6809-CE43-4736-A983-645EE1B5BDA7}");
inline constexpr IID IID_IPresentation = Com::MakeGuid("{736591CB-0248-4EA4-9E4B-F14A9AF24B20}");
inline constexpr IID IID_IPrintOptions = Com::MakeGuid("{47BE94D3-5CD2-4B88-8B08-84F426FC901A}");
inline constexpr IID IID_IPublisherApplication = Com::MakeGuid("{5E9BBDAA-5796-4C6A-9724-C20A776A1E6D}");
inline constexpr IID IID_IPublisherDocument = Com::MakeGuid("{48A4D19B-8D91-4720-8FA2-107FC84F7B2E}");
inline constexpr IID IID_IItemCount = Com::MakeGuid("{2D8BC9D4-2D56-4DC2-A091-6C484D0615D7}");
inline constexpr IID IID_IOutlookApplication = Com::MakeGuid("{13A2577F-DD6C-46FF-9F68-50E51744F260}");
inline constexpr IID IID_IInspector = Com::MakeGuid("{1E981613-E49E-445E-9D70-96312756F7CF}");
inline constexpr IID IID_IMailItem = Com::MakeGuid("{91710066-9CF8-42D1-AE82-F1714AE0EBE7}");
inline constexpr IID IID_IInspectors = Com::MakeGuid("{227C08FF-C720-49CC-B1F0-8A46EE66D5D4}");
inline constexpr IID IID_IInspectorsEvents = Com::MakeGuid("{B9BFA5A0-C4ED-489C-B58C-6E80CA35CF91}");
inline constexpr IID IID_IInspectorEvents = Com::MakeGuid("{7847AE3F-C93E-47B6-B271-F200564AC0A9}");

// How many arguments the PrintOut and Open members take.
inline constexpr size_t kWordPrintOutArguments = 19;
inline constexpr size_t kWordOpenArguments = 16;
inline constexpr size_t kExcelOpenArguments = 15;
inline constexpr size_t kExcel2003PrintOutArguments = 8;
inline constexpr size_t kExcel2007PrintOutArguments = 9;

class IWordDocument;
class IWordDocuments;
class IExcelWorkbook;
class IExcelWorkbooks;
class IPresentations;
class IPresentation;
class IPublisherDocument;

// A count of items: a presentation's slides, a publication's pages.
class IItemCount : public IDispatch
{
public:
    virtual HRESULT get_Count(int32_t* value) = 0;
};

class IWordApplication : public IDispatch
{
public:
    virtual HRESULT get_Version(std::u16string* value) = 0;
    virtual HRESULT Quit(const Variant& saveChanges, const Variant& originalFormat,
                         const Variant& routeDocument) = 0;
    virtual HRESULT get_CommandBars(ICommandBars** value) = 0;
    virtual HRESULT get_Visible(int32_t* value) = 0;
    virtual HRESULT put_Visible(int32_t value) = 0;
    virtual HRESULT get_Documents(IWordDocuments** value) = 0;
    // Null when no document is open.
    virtual HRESULT get_ActiveDocument(IWordDocument** value) = 0;
    virtual HRESULT get_ActivePrinter(std::u16string* value) = 0;
    virtual HRESULT put_ActivePrinter(std::u16string_view value) = 0;
    // Prints on the printer ActivePrinter names: Background, Append, FileName (the active document
    // when omitted) and the rest, kWordPrintOutArguments in all.
    virtual HRESULT PrintOut(std::span<const Variant> arguments) = 0;
};

class IWordDocument : public IDispatch
{
public:
    // The folder; empty for a document never saved.
    virtual HRESULT get_Path(std::u16string* value) = 0;
    virtual HRESULT get_Name(std::u16string* value) = 0;
    virtual HRESULT Close(const Variant& saveChanges, const Variant& originalFormat,
                          const Variant& routeDocument) = 0;
};

class IWordDocuments : public IDispatch
{
public:
    virtual HRESULT get_Count(int32_t* value) = 0;
    // 1-based.
    virtual HRESULT get_Item(const Variant& index, IWordDocument** value) = 0;
    // FileName first, kWordOpenArguments in all.
    virtual HRESULT Open(std::span<const Variant> arguments, IWordDocument** value) = 0;
};

class IExcelApplication : public IDispatch
{
public:
    virtual HRESULT get_Version(int32_t lcid, std::u16string* value) = 0;
    virtual HRESULT Quit() = 0;
    virtual HRESULT get_CommandBars(ICommandBars** value) = 0;
    virtual HRESULT get_Visible(int32_t* value) = 0;
    virtual HRESULT put_Visible(int32_t value) = 0;
    virtual HRESULT get_Workbooks(IExcelWorkbooks** value) = 0;
    virtual HRESULT get_ActiveWorkbook(IExcelWorkbook** value) = 0;
};

class IExcelWorkbook : public IDispatch
{
public:
    virtual HRESULT get_Path(int32_t lcid, std::u16string* value) = 0;
    virtual HRESULT get_Name(std::u16string* value) = 0;
    // Prints on the default printer: kExcel2003PrintOutArguments through the older interface,
    // kExcel2007PrintOutArguments through the newer one.
    virtual HRESULT PrintOut(std::span<const Variant> arguments, int32_t lcid) = 0;
    virtual HRESULT Close(const Variant& saveChanges, const Variant& fileName,
                          const Variant& routeWorkbook) = 0;
};

class IExcelWorkbooks : public IDispatch
{
public:
    virtual HRESULT get_Count(int32_t* value) = 0;
    // 1-based.
    virtual HRESULT get_Item(const Variant& index, IExcelWorkbook** value) = 0;
    // FileName first, kExcelOpenArguments in all.
    virtual HRESULT Open(std::span<const Variant> arguments, IExcelWorkbook** value) = 0;
};

class IPowerPointApplication : public IDispatch
{
public:
    virtual HRESULT get_Version(std::u16string* value) = 0;
    virtual HRESULT Quit() = 0;
    virtual HRESULT get_CommandBars(ICommandBars** value) = 0;
    virtual HRESULT get_Visible(int32_t* value) = 0;
    virtual HRESULT put_Visible(int32_t value) = 0;
    virtual HRESULT get_Presentations(IPresentations** value) = 0;
    virtual HRESULT get_ActivePresentation(IPresentation** value) = 0;
};

// The printer of a presentation's printing.
class IPrintOptions : public IDispatch
{
public:
    virtual HRESULT get_ActivePrinter(std::u16string* value) = 0;
    virtual HRESULT put_ActivePrinter(std::u16string_view value) = 0;
};

class IPresentation : public IDispatch
{
public:
    virtual HRESULT get_Path(std::u16string* value) = 0;
    virtual HRESULT get_Name(std::u16string* value) = 0;
    virtual HRESULT get_Slides(IItemCount** value) = 0;
    virtual HRESULT get_PrintOptions(IPrintOptions** value) = 0;
    // Prints on the print options' printer.
    virtual HRESULT PrintOut(int32_t from, int32_t to, std::u16string_view printToFile, int32_t copies,
                             int32_t collate) = 0;
    virtual HRESULT Close() = 0;
};

class IPresentations : public IDispatch
{
public:
    virtual HRESULT get_Count(int32_t* value) = 0;
    // 1-based.
    virtual HRESULT get_Item(const Variant& index, IPresentation** value) = 0;
    // readOnly, untitled, withWindow: msoTrue or msoFalse.
    virtual HRESULT Open(std::u16string_view fileName, int32_t readOnly, int32_t untitled, int32_t withWindow,
                         IPresentation** value) = 0;
};

class IPublisherApplication : public IDispatch
{
public:
    virtual HRESULT get_Version(std::u16string* value) = 0;
    virtual HRESULT Quit() = 0;
    virtual HRESULT get_CommandBars(ICommandBars** value) = 0;
    virtual HRESULT get_ActiveDocument(IPublisherDocument** value) = 0;
};

class IPublisherDocument : public IDispatch
{
public:
    virtual HRESULT get_Path(std::u16string* value) = 0;
    virtual HRESULT get_Name(std::u16string* value) = 0;
    virtual HRESULT get_Pages(IItemCount** value) = 0;
    // Prints on the default printer.
    virtual HRESULT PrintOut(int32_t from, int32_t to, std::u16string_view printToFile, int32_t copies,
                             int32_t collate) = 0;
};

class IInspector;
class IInspectors;

class IOutlookApplication : public IDispatch
{
public:
    virtual HRESULT get_Version(std::u16string* value) = 0;
    virtual HRESULT Quit() = 0;
    // The active mail window; null when none.
    virtual HRESULT get_ActiveInspector(IInspector** value) = 0;
    // The mail windows, whose connection point (IConnectionPoint) tells IInspectorsEvents sinks of
    // new windows.
    virtual HRESULT get_Inspectors(IInspectors** value) = 0;
};

class IInspectors : public IDispatch
{
public:
    virtual HRESULT get_Count(int32_t* value) = 0;
};

// A mail window (or the window of another item); its connection point tells IInspectorEvents
// sinks of its activation and closing.
class IInspector : public IDispatch
{
public:
    // The item shown; a mail item answers IMailItem.
    virtual HRESULT get_CurrentItem(IDispatch** value) = 0;
    // The mail is edited with the word processor as editor.
    virtual HRESULT get_IsWordMail(bool* value) = 0;
    virtual HRESULT get_CommandBars(ICommandBars** value) = 0;
};

class IMailItem : public IDispatch
{
public:
    // Prints on the default printer.
    virtual HRESULT PrintOut() = 0;
};

class IInspectorsEvents : public IDispatch
{
public:
    virtual HRESULT NewInspector(IInspector* inspector) = 0;
};

class IInspectorEvents : public IDispatch
{
public:
    virtual HRESULT Activate() = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT Close() = 0;
};

} // namespace Zelk::Office
