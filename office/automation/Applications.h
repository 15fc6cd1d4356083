#pragma once

// The Office applications as the add-ins call them: each application's own interface, which the
// add-in asks the application object of OnConnection for, and its documents. Optional arguments
// are Variants (MissingArguments leaves them out); locale arguments are 0.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "office/automation/Automation.h"
#include "office/automation/CommandBars.h"

namespace Zelk::Office {

inline constexpr IID IID_IWordApplication = Com::MakeGuid("{F09020EA-F3D2-4C7B-8681-2EA0E707B92E}");
inline constexpr IID IID_IWordDocument = Com::MakeGuid("{1B5F8C42-6E81-4E8F-9F3D-10FEFB87B8CF}");
inline constexpr IID IID_IExcelApplication = Com::MakeGuid("{7FEF9821-4A4A-4224-B166-929867AAC766}");
inline constexpr IID IID_IExcelWorkbook = Com::MakeGuid("{9030129B-A711-4AE0-AF13-FA8012CE3E6B}");
inline constexpr IID IID_IPowerPointApplication = Com::MakeGuid("{20195344-0A58-42EC-BB26-4D42BF8FCD05}");
inline constexpr IID IID_IPresentation = Com::MakeGuid("{736591CB-0248-4EA4-9E4B-F14A9AF24B20}");
inline constexpr IID IID_IPrintOptions = Com::MakeGuid("{47BE94D3-5CD2-4B88-8B08-84F426FC901A}");
inline constexpr IID IID_IPublisherApplication = Com::MakeGuid("{5E9BBDAA-5796-4C6A-9724-C20A776A1E6D}");
inline constexpr IID IID_IPublisherDocument = Com::MakeGuid("{48A4D19B-8D91-4720-8FA2-107FC84F7B2E}");
inline constexpr IID IID_IItemCount = Com::MakeGuid("{2D8BC9D4-2D56-4DC2-A091-6C484D0615D7}");
inline constexpr IID IID_IOutlookApplication = Com::MakeGuid("{13A2577F-DD6C-46FF-9F68-50E51744F260}");

// How many arguments the PrintOut members take.
inline constexpr size_t kWordPrintOutArguments = 19;
inline constexpr size_t kExcel2003PrintOutArguments = 8;
inline constexpr size_t kExcel2007PrintOutArguments = 9;

class IWordDocument;
class IExcelWorkbook;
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
    // Null when no document is open.
    virtual HRESULT get_ActiveDocument(IWordDocument** value) = 0;
    virtual HRESULT get_ActivePrinter(std::u16string* value) = 0;
    virtual HRESULT put_ActivePrinter(std::u16string_view value) = 0;
    // Prints the active document on the printer ActivePrinter names; kWordPrintOutArguments.
    virtual HRESULT PrintOut(std::span<const Variant> arguments) = 0;
};

class IWordDocument : public IDispatch
{
public:
    // The folder; empty for a document never saved.
    virtual HRESULT get_Path(std::u16string* value) = 0;
    virtual HRESULT get_Name(std::u16string* value) = 0;
};

class IExcelApplication : public IDispatch
{
public:
    virtual HRESULT get_Version(int32_t lcid, std::u16string* value) = 0;
    virtual HRESULT Quit() = 0;
    virtual HRESULT get_CommandBars(ICommandBars** value) = 0;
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
};

class IPowerPointApplication : public IDispatch
{
public:
    virtual HRESULT get_Version(std::u16string* value) = 0;
    virtual HRESULT Quit() = 0;
    virtual HRESULT get_CommandBars(ICommandBars** value) = 0;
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

class IOutlookApplication : public IDispatch
{
public:
    virtual HRESULT get_Version(std::u16string* value) = 0;
    virtual HRESULT Quit() = 0;
};

} // namespace Zelk::Office
