/*
 * Lets code that automates Office run through its usual activation path without Office being
 * there. FakeOffice registers a Provider for each ProgID; the Provider gives out an Application,
 * from which Documents and Document objects are reached. These objects are made anew on request
 * and refer back to one FakeApplication, so they agree with each other and with what the test sets
 * or reads there. A recorded call goes through Record first and changes the state only if that
 * succeeds. The FakeOffice has to outlive the objects handed out, as they hold plain references
 * into it.
 */
#pragma once

// An in-memory Word, Excel and PowerPoint for the drivers' tests. Each application is one state
// behind every object handed out for it; it records the calls that change or print something,
// with their arguments (a run of omitted ones as "N Missing"), and its knobs say whether it runs,
// whether it can be started, whether it is visible, which documents are open, which member fails
// and how many slides a presentation has. Registered for the three ProgIDs while it lives.
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "office/automation/Activation.h"
#include "office/automation/Applications.h"
#include "office/automation/Objects.h"
#include "platform/codepage/CodePage.h"

namespace ZelkTest {

namespace office = Zelk::Office;

// "true, 1, \"text\", 14 Missing".
inline std::string FormatArguments(std::span<const office::Variant> arguments)
{
    std::string text;
    size_t missing = 0;
    // Puts the comma in only once there is text, so callers need not know which part is first.
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    // A run of omitted arguments is held back until a present one or the end follows: true, two
    // omitted and 3 give "true, 2 Missing, 3".
    const auto flush = [&] {
        if (missing > 0)
            add(std::to_string(missing) + " Missing");
        missing = 0;
    };
    for (const office::Variant& argument : arguments) {
        if (argument.IsMissing()) {
            ++missing;
            continue;
        }
        flush();
        // Tested ahead of the number case, so a Bool is written as a word and not by its stored
        // number.
        if (argument.kind == office::Variant::Kind::Bool)
            add(argument.number ? "true" : "false");
        else if (argument.IsNumber())
            add(std::to_string(argument.number));
        else
            add("\"" + Zelk::Platform::WideToAnsi(argument.text) + "\"");
    }
    // Trailing omitted arguments have nothing after them to write them out, so without this they
    // would be lost.
    flush();
    return text;
}

// Shared between the application's list and the Document objects given out, so serial and name can
// still be read after a close has taken it off the list.
struct FakeDocument
{
    int serial = 0; // the order of opening, for telling same-named documents apart
    std::string name;
};

using FakeKind = office::ApplicationKind;

// Tests set the knobs directly and read the outcome through Calls. It holds a mutex and so cannot
// be copied.
struct FakeApplication
{
    explicit FakeApplication(FakeKind applicationKind) : kind(applicationKind) {}

    // Knobs.
    bool running = false;
    // Looked at only when an application is created; when false, the attempt returns null, is not
    // recorded and leaves running alone.
    bool creatable = true;
    int32_t visible = office::msoTrue;
    // One count for the whole application: each presentation reports the same number.
    int32_t slides = 1;
    std::string activePrinter = "ZelkTest";
    // Matched against the member name given to Record or Check, so "Visible" and "ActivePrinter"
    // work too, and make the setters fail but not the getters.
    std::set<std::string> failing; // "Open", "PrintOut", "Close", "Quit", "Count"
    // Opens a document as the user would have (not recorded).
    void OpenByUser(const std::string& name)
    {
        // Only the list and the serial change. running stays as it was, so a test that wants the
        // application to be found as active sets that itself.
        const std::lock_guard hold(lock);
        documents.push_back(std::make_shared<FakeDocument>(FakeDocument{nextSerial++, name}));
    }
    // Returns a copy made under the lock, which later calls do not alter.
    std::vector<std::string> Calls()
    {
        const std::lock_guard hold(lock);
        return calls;
    }

    // For the fake's objects: records the call; E_FAIL when the member is made to fail.
    Zelk::Com::HRESULT Record(const std::string& member, const std::string& call)
    {
        const std::lock_guard hold(lock);
        // Recorded before the failure is looked up, so a call that is made to fail still shows in
        // the list.
        calls.push_back(call);
        return failing.count(member) ? Zelk::Com::E_FAIL : Zelk::Com::S_OK;
    }
    // Record without the trace, for reads such as Count. Both take the lock themselves, so the
    // caller must not hold it.
    Zelk::Com::HRESULT Check(const std::string& member)
    {
        const std::lock_guard hold(lock);
        return failing.count(member) ? Zelk::Com::E_FAIL : Zelk::Com::S_OK;
    }

    // Passed along in each Find, where it selects among the Word, Excel and PowerPoint interfaces.
    const FakeKind kind;
    // Not recursive: code that holds it must not call Record, Check, Calls or OpenByUser.
    std::mutex lock;
    std::vector<std::shared_ptr<FakeDocument>> documents;
    std::vector<std::string> calls;
    // Serials are not reused. After 1 and 2 are opened and 1 is closed, the next document is 3, so
    // a recorded close names one document only.
    int nextSerial = 1;
};

namespace fake_office {

using office::IID;
using office::Variant;
using Zelk::Com::E_NOTIMPL;
using Zelk::Com::E_POINTER;
using Zelk::Com::HRESULT;
using Zelk::Com::S_OK;

// "/tmp/a/report.docx" gives "report.docx". A path without a slash is returned whole, and one that
// ends in a slash gives an empty name.
inline std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A document, workbook or presentation.
class Document final
    : public office::Object<Document, office::IWordDocument, office::IExcelWorkbook, office::IPresentation>
{
public:
    Document(FakeApplication& state, std::shared_ptr<FakeDocument> document)
        : m_state(state), m_document(std::move(document))
    {
    }
    // One class carries the interfaces of all three applications, so the kind has to tell which
    // applies. The ids must stay in the same order as the interface types: Word, Excel,
    // PowerPoint.
    void* Find(const IID& iid)
    {
        return office::FindOfKind<office::IWordDocument, office::IExcelWorkbook, office::IPresentation>(
            this, m_state.kind, iid, office::IID_IWordDocument, office::IID_IExcelWorkbook,
            office::IID_IPresentation);
    }

    HRESULT get_Name(std::u16string* value) override
    {
        return Zelk::Com::OutputText(value, Zelk::Platform::AnsiToWide(m_document->name));
    }
    // Empty even for a document opened by its full path; only the last part of that path is kept,
    // as the name.
    HRESULT get_Path(std::u16string* value) override { return Zelk::Com::OutputText(value, u""); }
    HRESULT get_Path(int32_t, std::u16string* value) override { return get_Path(value); }
    // The serial leads the recorded text: closing document 2 with 0 and two omitted arguments
    // gives "Close(2: 0, 2 Missing)", while the form without arguments gives "Close(2)".
    HRESULT Close(const Variant& saveChanges, const Variant& format, const Variant& route) override
    {
        const Variant arguments[] = {saveChanges, format, route};
        return CloseWith(": " + FormatArguments(arguments));
    }
    HRESULT Close() override { return CloseWith(""); }
    HRESULT PrintOut(std::span<const Variant> arguments, int32_t) override
    {
        return m_state.Record("PrintOut", "PrintOut(" + FormatArguments(arguments) + ")");
    }
    HRESULT PrintOut(int32_t from, int32_t to, std::u16string_view printToFile, int32_t copies,
                     int32_t collate) override
    {
        // Packed into variants so that this form is written like the others: pages 1 to 3 to
        // "out.prn", 2 copies and collate 0 give PrintOut(1, 3, "out.prn", 2, 0).
        const Variant arguments[] = {Variant::Int(from), Variant::Int(to),
                                     Variant::Text(std::u16string(printToFile)), Variant::Int(copies),
                                     Variant::Int(collate)};
        return m_state.Record("PrintOut", "PrintOut(" + FormatArguments(arguments) + ")");
    }
    HRESULT get_Slides(office::IItemCount** value) override
    {
        return office::GiveOut(value, office::MakeObject<office::FixedCount>(m_state.slides));
    }
    HRESULT get_PrintOptions(office::IPrintOptions** value) override
    {
        // The output is cleared before the refusal, so the caller is not left with a stale
        // pointer. Code under test has to manage without print options.
        if (value)
            *value = nullptr;
        return E_NOTIMPL;
    }

private:
    HRESULT CloseWith(const std::string& listed)
    {
        // Record takes and frees the lock itself, so it has to come before the lock below.
        const HRESULT result =
            m_state.Record("Close", "Close(" + std::to_string(m_document->serial) + listed + ")");
        if (result == S_OK) {
            const std::lock_guard hold(m_state.lock);
            // Compares the shared pointers and not the names, so of two documents with the same
            // name only this one goes. A second close is recorded again but finds nothing to
            // remove.
            std::erase(m_state.documents, m_document);
        }
        return result;
    }

    FakeApplication& m_state;
    std::shared_ptr<FakeDocument> m_document;
};

// The documents, workbooks or presentations.
class Documents final : public office::Object<Documents, office::IWordDocuments, office::IExcelWorkbooks,
                                              office::IPresentations>
{
public:
    // Keeps no list of its own, so a collection that a caller holds on to shows documents opened
    // or closed later.
    explicit Documents(FakeApplication& state) : m_state(state) {}
    void* Find(const IID& iid)
    {
        return office::FindOfKind<office::IWordDocuments, office::IExcelWorkbooks, office::IPresentations>(
            this, m_state.kind, iid, office::IID_IWordDocuments, office::IID_IExcelWorkbooks,
            office::IID_IPresentations);
    }

    HRESULT get_Count(int32_t* value) override
    {
        // Goes through Check, so asking for the count can fail but leaves no trace in the calls.
        if (const HRESULT failure = m_state.Check("Count"); failure != S_OK)
            return failure;
        if (!value)
            return E_POINTER;
        const std::lock_guard hold(m_state.lock);
        *value = static_cast<int32_t>(m_state.documents.size());
        return S_OK;
    }
    HRESULT get_Item(const Variant& index, office::IWordDocument** value) override
    {
        return Item(index, value);
    }
    HRESULT get_Item(const Variant& index, office::IExcelWorkbook** value) override
    {
        return Item(index, value);
    }
    HRESULT get_Item(const Variant& index, office::IPresentation** value) override
    {
        return Item(index, value);
    }
    HRESULT Open(std::span<const Variant> arguments, office::IWordDocument** value) override
    {
        return OpenWith(arguments, value);
    }
    HRESULT Open(std::span<const Variant> arguments, office::IExcelWorkbook** value) override
    {
        return OpenWith(arguments, value);
    }
    HRESULT Open(std::u16string_view fileName, int32_t readOnly, int32_t untitled, int32_t withWindow,
                 office::IPresentation** value) override
    {
        // The file name must come first, because OpenWith takes the path from the first argument.
        const Variant arguments[] = {Variant::Text(std::u16string(fileName)), Variant::Int(readOnly),
                                     Variant::Int(untitled), Variant::Int(withWindow)};
        return OpenWith(arguments, value);
    }

private:
    // Positions count from 1, as in Office: with two documents open, 1 and 2 are valid, while 0, 3
    // or a text index give E_INVALIDARG.
    template <typename Out> HRESULT Item(const Variant& index, Out** value)
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        const std::lock_guard hold(m_state.lock);
        if (!index.IsNumber() || index.number < 1 ||
            static_cast<size_t>(index.number) > m_state.documents.size())
            return Zelk::Com::E_INVALIDARG;
        return office::GiveOut(value, office::MakeObject<Document>(
                                          m_state, m_state.documents[static_cast<size_t>(index.number - 1)]));
    }
    template <typename Out> HRESULT OpenWith(std::span<const Variant> arguments, Out** value)
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        // A failing open returns here, before a serial is used up or a document is added.
        if (const HRESULT failure = m_state.Record("Open", "Open(" + FormatArguments(arguments) + ")");
            failure != S_OK)
            return failure;
        // No file is looked for, so any path opens. Without arguments the document gets an empty
        // name.
        const std::string path =
            arguments.empty() ? std::string() : Zelk::Platform::WideToAnsi(arguments[0].text);
        const std::lock_guard hold(m_state.lock);
        // Opening the same path twice makes two documents with different serials.
        auto document = std::make_shared<FakeDocument>(FakeDocument{m_state.nextSerial++, NameOf(path)});
        m_state.documents.push_back(document);
        return office::GiveOut(value, office::MakeObject<Document>(m_state, document));
    }

    FakeApplication& m_state;
};

// Word, Excel or PowerPoint.
class Application final : public office::Object<Application, office::IWordApplication,
                                                office::IExcelApplication, office::IPowerPointApplication>
{
public:
    explicit Application(FakeApplication& state) : m_state(state) {}
    void* Find(const IID& iid)
    {
        return office::FindOfKind<office::IWordApplication, office::IExcelApplication,
                                  office::IPowerPointApplication>(
            this, m_state.kind, iid, office::IID_IWordApplication, office::IID_IExcelApplication,
            office::IID_IPowerPointApplication);
    }

    HRESULT get_Version(std::u16string* value) override { return Zelk::Com::OutputText(value, u"16.0"); }
    HRESULT get_Version(int32_t, std::u16string* value) override { return get_Version(value); }
    // The arguments are part of the recorded text, so this form with all three omitted reads
    // "Quit(3 Missing)" and the one without parameters just "Quit".
    HRESULT Quit(const Variant& saveChanges, const Variant& format, const Variant& route) override
    {
        const Variant arguments[] = {saveChanges, format, route};
        return QuitWith("Quit(" + FormatArguments(arguments) + ")");
    }
    HRESULT Quit() override { return QuitWith("Quit"); }
    HRESULT get_CommandBars(office::ICommandBars** value) override
    {
        if (value)
            *value = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_Visible(int32_t* value) override
    {
        if (!value)
            return E_POINTER;
        const std::lock_guard hold(m_state.lock);
        *value = m_state.visible;
        return S_OK;
    }
    HRESULT put_Visible(int32_t value) override
    {
        // Recorded even when the value does not change; msoTrue is written as "Visible=-1".
        if (const HRESULT failure = m_state.Record("Visible", "Visible=" + std::to_string(value));
            failure != S_OK)
            return failure;
        const std::lock_guard hold(m_state.lock);
        m_state.visible = value;
        return S_OK;
    }
    HRESULT get_Documents(office::IWordDocuments** value) override
    {
        return office::GiveOut(value, office::MakeObject<Documents>(m_state));
    }
    HRESULT get_Workbooks(office::IExcelWorkbooks** value) override
    {
        return office::GiveOut(value, office::MakeObject<Documents>(m_state));
    }
    HRESULT get_Presentations(office::IPresentations** value) override
    {
        return office::GiveOut(value, office::MakeObject<Documents>(m_state));
    }
    HRESULT get_ActiveDocument(office::IWordDocument** value) override { return Active(value); }
    HRESULT get_ActiveWorkbook(office::IExcelWorkbook** value) override { return Active(value); }
    HRESULT get_ActivePresentation(office::IPresentation** value) override { return Active(value); }
    HRESULT get_ActivePrinter(std::u16string* value) override
    {
        const std::lock_guard hold(m_state.lock);
        return Zelk::Com::OutputText(value, Zelk::Platform::AnsiToWide(m_state.activePrinter));
    }
    HRESULT put_ActivePrinter(std::u16string_view value) override
    {
        const std::string printer = Zelk::Platform::WideToAnsi(value);
        // Any printer name is accepted. If the call is made to fail, the earlier printer stays in
        // place.
        if (const HRESULT failure = m_state.Record("ActivePrinter", "ActivePrinter=" + printer);
            failure != S_OK)
            return failure;
        const std::lock_guard hold(m_state.lock);
        m_state.activePrinter = printer;
        return S_OK;
    }
    // Recorded with the printer it prints on.
    HRESULT PrintOut(std::span<const Variant> arguments) override
    {
        std::string printer;
        {
            // Copied out in a block of its own, because Record takes the same lock. One omitted
            // argument on the default printer gives "PrintOut(1 Missing) on ZelkTest".
            const std::lock_guard hold(m_state.lock);
            printer = m_state.activePrinter;
        }
        return m_state.Record("PrintOut", "PrintOut(" + FormatArguments(arguments) + ") on " + printer);
    }

private:
    // After a successful quit GetActiveObject finds nothing until the application is created again
    // or the test sets running. The document list is not touched.
    HRESULT QuitWith(const std::string& call)
    {
        if (const HRESULT failure = m_state.Record("Quit", call); failure != S_OK)
            return failure;
        const std::lock_guard hold(m_state.lock);
        m_state.running = false;
        return S_OK;
    }
    // The active document is the one opened last; once it is closed, the one before it takes its
    // place. With none open an empty pointer is given out.
    template <typename Out> HRESULT Active(Out** value)
    {
        std::shared_ptr<FakeDocument> last;
        {
            const std::lock_guard hold(m_state.lock);
            if (!m_state.documents.empty())
                last = m_state.documents.back();
        }
        return office::GiveOut(value, last ? office::MakeObject<Document>(m_state, last)
                                           : office::ComPtr<Document>());
    }

    FakeApplication& m_state;
};

class Provider final : public office::IApplicationProvider
{
public:
    explicit Provider(FakeApplication& state) : m_state(state) {}
    // Depends on running alone and is not recorded.
    office::ComPtr<Zelk::Com::IDispatch> GetActiveObject() override
    {
        {
            const std::lock_guard hold(m_state.lock);
            if (!m_state.running)
                return {};
        }
        return Made();
    }
    office::ComPtr<Zelk::Com::IDispatch> CreateObject() override
    {
        {
            const std::lock_guard hold(m_state.lock);
            if (!m_state.creatable)
                return {};
            // Creating while it already runs is recorded as well, and leads to the same state and
            // documents, not to a second instance.
            m_state.running = true;
            m_state.calls.push_back("Create");
        }
        return Made();
    }

private:
    office::ComPtr<Zelk::Com::IDispatch> Made()
    {
        // Application has three interface bases, and going through IWordApplication settles which
        // one supplies the IDispatch, for Excel and PowerPoint too. Detach hands the reference
        // over to the pointer returned.
        office::IWordApplication* made = office::MakeObject<Application>(m_state).Detach();
        return office::ComPtr<Zelk::Com::IDispatch>(made);
    }

    FakeApplication& m_state;
};

} // namespace fake_office

class FakeOffice
{
public:
    // The three applications are members and already built when this body runs, so the providers
    // can refer to them.
    FakeOffice()
    {
        office::RegisterApplicationProvider(office::kWordProgId,
                                            std::make_shared<fake_office::Provider>(word));
        office::RegisterApplicationProvider(office::kExcelProgId,
                                            std::make_shared<fake_office::Provider>(excel));
        office::RegisterApplicationProvider(office::kPowerPointProgId,
                                            std::make_shared<fake_office::Provider>(powerPoint));
    }
    // Runs before the members are destroyed, so the providers are withdrawn while their state
    // still exists. Null is registered and not an earlier provider, so two of these objects should
    // not overlap.
    ~FakeOffice()
    {
        for (const std::string_view progId :
             {office::kWordProgId, office::kExcelProgId, office::kPowerPointProgId})
            office::RegisterApplicationProvider(progId, nullptr);
    }
    // The providers refer to the members of this very object, which a copy would not share.
    FakeOffice(const FakeOffice&) = delete;
    FakeOffice& operator=(const FakeOffice&) = delete;

    FakeApplication word{FakeKind::Word};
    FakeApplication excel{FakeKind::Excel};
    FakeApplication powerPoint{FakeKind::PowerPoint};
};

} // namespace ZelkTest
