#pragma once

// What the suite calls on the Office applications (Word, Excel, PowerPoint, Outlook, Publisher)
// and on the command bars and ribbon of their shared library: plain interfaces, one per object of
// their object models, answered by whatever stands in for an application (LibreOffice here, an
// in-memory host in tests). The print drivers and the add-ins are written against these alone.
//
// Conventions:
// - A failing member throws Com::ComError carrying its HRESULT and the interface's identity.
// - Arguments are Argument values: bool, 32-bit integer, text (UTF-8) or Missing, an omitted
//   optional argument (the VT_ERROR value DISP_E_PARAMNOTFOUND). Locale arguments are 0.
// - msoTrue is -1 and msoFalse 0; Visible answers and takes them for every application
//   (a true boolean is -1 as well).
// - Collections count from 1.
// - Applications are reached by ProgID through GetActiveObject and CreateObject, which ask the
//   implementation registered for that ProgID at run time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/Errors.h"
#include "platform/com/Guid.h"

namespace Zelk::Office {

using Com::ComError;
using Com::HRESULT;

inline constexpr HRESULT DISP_E_PARAMNOTFOUND = Com::MakeHResult(0x80020004);
// No running instance of the application.
inline constexpr HRESULT MK_E_UNAVAILABLE = Com::MakeHResult(0x800401E3);
inline constexpr int32_t msoTrue = -1;
inline constexpr int32_t msoFalse = 0;

inline constexpr std::string_view kWordProgId = "Word.Application";
inline constexpr std::string_view kExcelProgId = "Excel.Application";
inline constexpr std::string_view kPowerPointProgId = "PowerPoint.Application";
inline constexpr std::string_view kOutlookProgId = "Outlook.Application";
inline constexpr std::string_view kPublisherProgId = "Publisher.Application";

// The identities of the applications' interfaces.
inline constexpr Com::IID IID_ExcelApplication = Com::MakeGuid("{000208D5-0000-0000-C000-000000000046}");
inline constexpr Com::IID IID_ExcelWorkbooks = Com::MakeGuid("{000208DB-0000-0000-C000-000000000046}");
inline constexpr Com::IID IID_ExcelWorkbook = Com::MakeGuid("{000208DA-0000-0000-C000-000000000046}");
inline constexpr Com::IID IID_PowerPointApplication = Com::MakeGuid("{91493442-5A91-11CF-8700-00AA0060263B}");
inline constexpr Com::IID IID_PowerPointPresentations =
    Com::MakeGuid("{91493462-5A91-11CF-8700-00AA0060263B}");
inline constexpr Com::IID IID_PowerPointPresentation =
    Com::MakeGuid("{9149349D-5A91-11CF-8700-00AA0060263B}");
inline constexpr Com::IID IID_WordApplication = Com::MakeGuid("{00020970-0000-0000-C000-000000000046}");
inline constexpr Com::IID IID_WordDocuments = Com::MakeGuid("{0002096C-0000-0000-C000-000000000046}");
inline constexpr Com::IID IID_WordDocument = Com::MakeGuid("{0002096B-0000-0000-C000-000000000046}");

// An omitted optional argument.
struct Missing
{
    friend bool operator==(Missing, Missing) = default;
};
using Argument = std::variant<Missing, bool, int32_t, std::string>;
using Arguments = std::vector<Argument>;

// The arguments followed by count omitted ones.
Arguments WithMissing(Arguments leading, size_t count);
// How many of the arguments are omitted.
size_t MissingCount(const Arguments& arguments);

// ---- The shared library: command bars, their controls, the ribbon ----

// A picture for a button face or its mask: 32-bit ARGB pixels, row by row.
struct CommandBarPicture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

class ICommandBarControls;

class ICommandBarControl
{
public:
    virtual ~ICommandBarControl() = default;
    virtual bool BeginGroup() = 0;
    virtual void SetBeginGroup(bool value) = 0;
    virtual std::string Caption() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Tag() = 0;
    virtual void SetTag(const std::string& tag) = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool visible) = 0;
    // Temporary omitted.
    virtual void Delete(const Arguments& arguments) = 0;
};

// A control of type 1.
class ICommandBarButton : public ICommandBarControl
{
public:
    // -1 down, 0 up.
    virtual int32_t State() = 0;
    virtual void SetState(int32_t state) = 0;
    // 1: picture only.
    virtual void SetStyle(int32_t style) = 0;
    virtual void SetPicture(const CommandBarPicture& picture) = 0;
    virtual void SetMask(const CommandBarPicture& mask) = 0;
    // The Click event: the handler gets the clicked control. A token for RemoveClickHandler.
    using ClickHandler = std::function<void(ICommandBarButton& control)>;
    virtual int64_t AddClickHandler(ClickHandler handler) = 0;
    virtual void RemoveClickHandler(int64_t token) = 0;
};

// A control of type 10.
class ICommandBarPopup : public ICommandBarControl
{
public:
    virtual std::shared_ptr<ICommandBarControls> Controls() = 0;
};

inline constexpr int32_t msoControlButton = 1;
inline constexpr int32_t msoControlPopup = 10;
inline constexpr int32_t msoButtonIcon = 1;
inline constexpr int32_t msoBarTop = 1;

class ICommandBarControls
{
public:
    virtual ~ICommandBarControls() = default;
    virtual int32_t Count() = 0;
    virtual std::shared_ptr<ICommandBarControl> Item(int32_t index) = 0;
    // Type (msoControlButton or msoControlPopup), then Id, Parameter, Before, Temporary.
    virtual std::shared_ptr<ICommandBarControl> Add(const Arguments& arguments) = 0;
};

class ICommandBar
{
public:
    virtual ~ICommandBar() = default;
    virtual std::string Name() = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual std::shared_ptr<ICommandBarControls> Controls() = 0;
};

class ICommandBars
{
public:
    virtual ~ICommandBars() = default;
    virtual int32_t Count() = 0;
    virtual std::shared_ptr<ICommandBar> Item(int32_t index) = 0;
    // Name, Position (msoBarTop), MenuBar, Temporary.
    virtual std::shared_ptr<ICommandBar> Add(const Arguments& arguments) = 0;
};

class IRibbonExtensibility
{
public:
    virtual ~IRibbonExtensibility() = default;
    // The ribbon's text for the ribbon of that id.
    virtual std::string GetCustomUI(const std::string& ribbonId) = 0;
};

// ---- Every application ----

class IOfficeApplication
{
public:
    virtual ~IOfficeApplication() = default;
    // "major.minor..." as the application gives it.
    virtual std::string Version() = 0;
    // Word takes three omitted arguments; the others none.
    virtual void Quit(const Arguments& arguments) = 0;
    // msoTrue or msoFalse.
    virtual int32_t Visible() = 0;
    virtual void SetVisible(int32_t visible) = 0;
    // Outlook has none of its own (its inspectors have).
    virtual std::shared_ptr<ICommandBars> CommandBars() = 0;
};

// ---- Word ----

class IWordDocument
{
public:
    virtual ~IWordDocument() = default;
    virtual std::string Name() = 0;
    // The folder; empty for a document never saved.
    virtual std::string Path() = 0;
    // SaveChanges, OriginalFormat, RouteDocument.
    virtual void Close(const Arguments& arguments) = 0;
};

class IWordDocuments
{
public:
    virtual ~IWordDocuments() = default;
    virtual int32_t Count() = 0;
    virtual std::shared_ptr<IWordDocument> Item(int32_t index) = 0;
    // FileName and 15 more.
    virtual std::shared_ptr<IWordDocument> Open(const Arguments& arguments) = 0;
};

class IWordApplication : public IOfficeApplication
{
public:
    virtual std::shared_ptr<IWordDocuments> Documents() = 0;
    // Null when no document is open.
    virtual std::shared_ptr<IWordDocument> ActiveDocument() = 0;
    virtual std::string ActivePrinter() = 0;
    virtual void SetActivePrinter(const std::string& printer) = 0;
    // Background, Append, FileName and 16 more (the drivers' order); prints on ActivePrinter.
    virtual void PrintOut(const Arguments& arguments) = 0;
};

// ---- Excel ----

class IExcelWorkbook
{
public:
    virtual ~IExcelWorkbook() = default;
    virtual std::string Name() = 0;
    virtual std::string Path() = 0;
    // SaveChanges, Filename, RouteWorkbook.
    virtual void Close(const Arguments& arguments) = 0;
    // Nine arguments; prints on the default printer.
    virtual void PrintOut(const Arguments& arguments) = 0;
};

class IExcelWorkbooks
{
public:
    virtual ~IExcelWorkbooks() = default;
    virtual int32_t Count() = 0;
    virtual std::shared_ptr<IExcelWorkbook> Item(int32_t index) = 0;
    // Filename and 14 more.
    virtual std::shared_ptr<IExcelWorkbook> Open(const Arguments& arguments) = 0;
};

class IExcelApplication : public IOfficeApplication
{
public:
    virtual std::shared_ptr<IExcelWorkbooks> Workbooks() = 0;
    virtual std::shared_ptr<IExcelWorkbook> ActiveWorkbook() = 0;
};

// ---- PowerPoint ----

class IPowerPointSlides
{
public:
    virtual ~IPowerPointSlides() = default;
    virtual int32_t Count() = 0;
};

class IPowerPointPrintOptions
{
public:
    virtual ~IPowerPointPrintOptions() = default;
    virtual std::string ActivePrinter() = 0;
    virtual void SetActivePrinter(const std::string& printer) = 0;
};

class IPowerPointPresentation
{
public:
    virtual ~IPowerPointPresentation() = default;
    virtual std::string Name() = 0;
    virtual std::string Path() = 0;
    virtual std::shared_ptr<IPowerPointSlides> Slides() = 0;
    virtual std::shared_ptr<IPowerPointPrintOptions> PrintOptions() = 0;
    virtual void Close() = 0;
    // From, To, PrintToFile, Copies, Collate.
    virtual void PrintOut(const Arguments& arguments) = 0;
};

class IPowerPointPresentations
{
public:
    virtual ~IPowerPointPresentations() = default;
    virtual int32_t Count() = 0;
    virtual std::shared_ptr<IPowerPointPresentation> Item(int32_t index) = 0;
    // FileName, ReadOnly, Untitled, WithWindow.
    virtual std::shared_ptr<IPowerPointPresentation> Open(const Arguments& arguments) = 0;
};

class IPowerPointApplication : public IOfficeApplication
{
public:
    virtual std::shared_ptr<IPowerPointPresentations> Presentations() = 0;
    virtual std::shared_ptr<IPowerPointPresentation> ActivePresentation() = 0;
};

// ---- Outlook ----

class IOutlookMailItem
{
public:
    virtual ~IOutlookMailItem() = default;
    // Prints on the default printer.
    virtual void PrintOut() = 0;
};

// An inspector's current item: a mail item answers AsMailItem, anything else gives null.
class IOutlookItem
{
public:
    virtual ~IOutlookItem() = default;
    virtual std::shared_ptr<IOutlookMailItem> AsMailItem() = 0;
};

struct InspectorEvents
{
    std::function<void()> close; // once per window
    std::function<void()> activate;
    std::function<void()> deactivate;
};

class IOutlookInspector
{
public:
    virtual ~IOutlookInspector() = default;
    virtual std::shared_ptr<IOutlookItem> CurrentItem() = 0;
    virtual bool IsWordMail() = 0;
    virtual std::shared_ptr<ICommandBars> CommandBars() = 0;
    // Connects the handlers; a token for Unadvise.
    virtual int64_t Advise(InspectorEvents events) = 0;
    virtual void Unadvise(int64_t token) = 0;
};

class IOutlookInspectors
{
public:
    virtual ~IOutlookInspectors() = default;
    virtual int32_t Count() = 0;
    virtual std::shared_ptr<IOutlookInspector> Item(int32_t index) = 0;
    // The NewInspector event: the handler gets the new mail window.
    using NewInspectorHandler = std::function<void(const std::shared_ptr<IOutlookInspector>& inspector)>;
    virtual int64_t Advise(NewInspectorHandler handler) = 0;
    virtual void Unadvise(int64_t token) = 0;
};

class IOutlookApplication : public IOfficeApplication
{
public:
    // Null when no window is open.
    virtual std::shared_ptr<IOutlookInspector> ActiveInspector() = 0;
    virtual std::shared_ptr<IOutlookInspectors> Inspectors() = 0;
};

// ---- Publisher ----

class IPublisherPages
{
public:
    virtual ~IPublisherPages() = default;
    virtual int32_t Count() = 0;
};

class IPublisherDocument
{
public:
    virtual ~IPublisherDocument() = default;
    virtual std::string Name() = 0;
    virtual std::string Path() = 0;
    virtual std::shared_ptr<IPublisherPages> Pages() = 0;
    // From, To, PrintToFile, Copies, Collate.
    virtual void PrintOut(const Arguments& arguments) = 0;
};

class IPublisherApplication : public IOfficeApplication
{
public:
    virtual std::shared_ptr<IPublisherDocument> ActiveDocument() = 0;
};

// ---- Reaching the applications ----

// What answers one ProgID.
class IApplicationProvider
{
public:
    virtual ~IApplicationProvider() = default;
    // The running instance; null when none runs.
    virtual std::shared_ptr<IOfficeApplication> GetActiveObject() = 0;
    // A new instance; null when none can be made.
    virtual std::shared_ptr<IOfficeApplication> CreateObject() = 0;
};

// Makes the provider answer the ProgID (replacing any before it); null removes it.
void RegisterApplicationProvider(std::string_view progId, std::shared_ptr<IApplicationProvider> provider);

// The running instance; throws ComError(MK_E_UNAVAILABLE) when none runs, REGDB_E_CLASSNOTREG
// when nothing answers the ProgID.
std::shared_ptr<IOfficeApplication> GetActiveObject(std::string_view progId);
// A new instance; throws ComError(REGDB_E_CLASSNOTREG) when nothing answers the ProgID, E_FAIL
// when the provider cannot make one.
std::shared_ptr<IOfficeApplication> CreateObject(std::string_view progId);

// The application as the interface asked for; throws ComError(E_NOINTERFACE, iid) when it has
// none.
template <typename Interface>
std::shared_ptr<Interface> QueryApplication(const std::shared_ptr<IOfficeApplication>& application,
                                            const Com::IID& iid)
{
    std::shared_ptr<Interface> asked = std::dynamic_pointer_cast<Interface>(application);
    if (!asked)
        throw ComError(Com::E_NOINTERFACE, iid);
    return asked;
}

} // namespace Zelk::Office
