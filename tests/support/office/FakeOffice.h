#pragma once

// An in-memory Word, Excel and PowerPoint for the drivers' tests. Each application is one state
// behind every object handed out for it; it records the calls that change or print something,
// with their arguments (a run of omitted ones as "N Missing"), and its knobs say whether it runs,
// whether it can be started, whether it is visible, which documents are open, which member fails
// and how many slides a presentation has. Registered for the three ProgIDs while it lives.
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "office/automation/OfficeAutomation.h"

namespace ZelkTest {

namespace office = Zelk::Office;

// "true, 1, \"text\", 14 Missing".
inline std::string FormatArguments(const office::Arguments& arguments)
{
    std::string text;
    size_t missing = 0;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    const auto flush = [&] {
        if (missing > 0)
            add(std::to_string(missing) + " Missing");
        missing = 0;
    };
    for (const office::Argument& argument : arguments) {
        if (std::holds_alternative<office::Missing>(argument)) {
            ++missing;
            continue;
        }
        flush();
        if (const bool* flag = std::get_if<bool>(&argument))
            add(*flag ? "true" : "false");
        else if (const int32_t* number = std::get_if<int32_t>(&argument))
            add(std::to_string(*number));
        else
            add("\"" + std::get<std::string>(argument) + "\"");
    }
    flush();
    return text;
}

struct FakeDocument
{
    int serial = 0; // the order of opening, for telling same-named documents apart
    std::string name;
};

struct FakeApplication
{
    explicit FakeApplication(Zelk::Com::IID appIid) : iid(appIid) {}

    // Knobs.
    bool running = false;
    bool creatable = true;
    int32_t visible = office::msoTrue;
    int32_t slides = 1;
    std::string activePrinter = "ZelkTest";
    std::set<std::string> failing; // "Open", "PrintOut", "Close", "Quit", "Count"
    // Opens a document as the user would have (not recorded).
    void OpenByUser(const std::string& name)
    {
        const std::lock_guard hold(lock);
        documents.push_back(std::make_shared<FakeDocument>(FakeDocument{nextSerial++, name}));
    }
    std::vector<std::string> Calls()
    {
        const std::lock_guard hold(lock);
        return calls;
    }

    // For the fake's objects.
    void Record(const std::string& member, const std::string& call)
    {
        const std::lock_guard hold(lock);
        calls.push_back(call);
        if (failing.count(member))
            throw office::ComError(Zelk::Com::E_FAIL, iid);
    }
    void Check(const std::string& member)
    {
        const std::lock_guard hold(lock);
        if (failing.count(member))
            throw office::ComError(Zelk::Com::E_FAIL, iid);
    }

    Zelk::Com::IID iid;
    std::mutex lock;
    std::vector<std::shared_ptr<FakeDocument>> documents;
    std::vector<std::string> calls;
    int nextSerial = 1;
};

namespace fake_office {

inline std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A document of any of the three kinds.
template <typename Interface> class Document : public Interface
{
public:
    Document(FakeApplication& state, std::shared_ptr<FakeDocument> document)
        : m_state(state), m_document(std::move(document))
    {
    }
    std::string Name() override { return m_document->name; }
    std::string Path() override { return {}; }

protected:
    void CloseWith(const office::Arguments& arguments)
    {
        const std::string listed = FormatArguments(arguments);
        m_state.Record("Close", "Close(" + std::to_string(m_document->serial) +
                                    (listed.empty() ? "" : ": " + listed) + ")");
        const std::lock_guard hold(m_state.lock);
        std::erase(m_state.documents, m_document);
    }
    void PrintWith(const office::Arguments& arguments)
    {
        m_state.Record("PrintOut", "PrintOut(" + FormatArguments(arguments) + ")");
    }

    FakeApplication& m_state;
    std::shared_ptr<FakeDocument> m_document;
};

class WordDocument : public Document<office::IWordDocument>
{
public:
    using Document::Document;
    void Close(const office::Arguments& arguments) override { CloseWith(arguments); }
};

class ExcelWorkbook : public Document<office::IExcelWorkbook>
{
public:
    using Document::Document;
    void Close(const office::Arguments& arguments) override { CloseWith(arguments); }
    void PrintOut(const office::Arguments& arguments) override { PrintWith(arguments); }
};

class Slides : public office::IPowerPointSlides
{
public:
    explicit Slides(int32_t count) : m_count(count) {}
    int32_t Count() override { return m_count; }

private:
    int32_t m_count;
};

class Presentation : public Document<office::IPowerPointPresentation>
{
public:
    using Document::Document;
    std::shared_ptr<office::IPowerPointSlides> Slides() override
    {
        return std::make_shared<fake_office::Slides>(m_state.slides);
    }
    std::shared_ptr<office::IPowerPointPrintOptions> PrintOptions() override
    {
        throw office::ComError(Zelk::Com::E_NOTIMPL, m_state.iid);
    }
    void Close() override { CloseWith({}); }
    void PrintOut(const office::Arguments& arguments) override { PrintWith(arguments); }
};

template <typename Collection, typename Made, typename Object> class Documents : public Collection
{
public:
    explicit Documents(FakeApplication& state) : m_state(state) {}
    int32_t Count() override
    {
        m_state.Check("Count");
        const std::lock_guard hold(m_state.lock);
        return static_cast<int32_t>(m_state.documents.size());
    }
    std::shared_ptr<Made> Item(int32_t index) override
    {
        const std::lock_guard hold(m_state.lock);
        if (index < 1 || static_cast<size_t>(index) > m_state.documents.size())
            throw office::ComError(Zelk::Com::E_INVALIDARG, m_state.iid);
        return std::make_shared<Object>(m_state, m_state.documents[static_cast<size_t>(index - 1)]);
    }
    std::shared_ptr<Made> Open(const office::Arguments& arguments) override
    {
        m_state.Record("Open", "Open(" + FormatArguments(arguments) + ")");
        const std::string path = arguments.empty() ? std::string() : std::get<std::string>(arguments[0]);
        const std::lock_guard hold(m_state.lock);
        auto document = std::make_shared<FakeDocument>(FakeDocument{m_state.nextSerial++, NameOf(path)});
        m_state.documents.push_back(document);
        return std::make_shared<Object>(m_state, document);
    }

private:
    FakeApplication& m_state;
};

template <typename Interface> class Application : public Interface
{
public:
    explicit Application(FakeApplication& state) : m_state(state) {}
    std::string Version() override { return "16.0"; }
    void Quit(const office::Arguments& arguments) override
    {
        m_state.Record("Quit", arguments.empty() ? "Quit" : "Quit(" + FormatArguments(arguments) + ")");
        const std::lock_guard hold(m_state.lock);
        m_state.running = false;
    }
    int32_t Visible() override
    {
        const std::lock_guard hold(m_state.lock);
        return m_state.visible;
    }
    void SetVisible(int32_t visible) override
    {
        m_state.Record("Visible", "Visible=" + std::to_string(visible));
        const std::lock_guard hold(m_state.lock);
        m_state.visible = visible;
    }
    std::shared_ptr<office::ICommandBars> CommandBars() override
    {
        throw office::ComError(Zelk::Com::E_NOTIMPL, m_state.iid);
    }

protected:
    std::shared_ptr<FakeDocument> Last()
    {
        const std::lock_guard hold(m_state.lock);
        return m_state.documents.empty() ? nullptr : m_state.documents.back();
    }

    FakeApplication& m_state;
};

class Word : public Application<office::IWordApplication>
{
public:
    using Application::Application;
    std::shared_ptr<office::IWordDocuments> Documents() override
    {
        return std::make_shared<
            fake_office::Documents<office::IWordDocuments, office::IWordDocument, WordDocument>>(m_state);
    }
    std::shared_ptr<office::IWordDocument> ActiveDocument() override
    {
        const auto last = Last();
        return last ? std::make_shared<WordDocument>(m_state, last) : nullptr;
    }
    std::string ActivePrinter() override
    {
        const std::lock_guard hold(m_state.lock);
        return m_state.activePrinter;
    }
    void SetActivePrinter(const std::string& printer) override
    {
        m_state.Record("ActivePrinter", "ActivePrinter=" + printer);
        const std::lock_guard hold(m_state.lock);
        m_state.activePrinter = printer;
    }
    // Recorded with the printer it prints on.
    void PrintOut(const office::Arguments& arguments) override
    {
        m_state.Record("PrintOut", "PrintOut(" + FormatArguments(arguments) + ") on " + ActivePrinter());
    }
};

class Excel : public Application<office::IExcelApplication>
{
public:
    using Application::Application;
    std::shared_ptr<office::IExcelWorkbooks> Workbooks() override
    {
        return std::make_shared<
            fake_office::Documents<office::IExcelWorkbooks, office::IExcelWorkbook, ExcelWorkbook>>(m_state);
    }
    std::shared_ptr<office::IExcelWorkbook> ActiveWorkbook() override
    {
        const auto last = Last();
        return last ? std::make_shared<ExcelWorkbook>(m_state, last) : nullptr;
    }
};

class PowerPoint : public Application<office::IPowerPointApplication>
{
public:
    using Application::Application;
    std::shared_ptr<office::IPowerPointPresentations> Presentations() override
    {
        return std::make_shared<fake_office::Documents<office::IPowerPointPresentations,
                                                       office::IPowerPointPresentation, Presentation>>(
            m_state);
    }
    std::shared_ptr<office::IPowerPointPresentation> ActivePresentation() override
    {
        const auto last = Last();
        return last ? std::make_shared<Presentation>(m_state, last) : nullptr;
    }
};

template <typename Made> class Provider : public office::IApplicationProvider
{
public:
    explicit Provider(FakeApplication& state) : m_state(state) {}
    std::shared_ptr<office::IOfficeApplication> GetActiveObject() override
    {
        const std::lock_guard hold(m_state.lock);
        return m_state.running ? std::make_shared<Made>(m_state) : nullptr;
    }
    std::shared_ptr<office::IOfficeApplication> CreateObject() override
    {
        {
            const std::lock_guard hold(m_state.lock);
            if (!m_state.creatable)
                return nullptr;
            m_state.running = true;
            m_state.calls.push_back("Create");
        }
        return std::make_shared<Made>(m_state);
    }

private:
    FakeApplication& m_state;
};

} // namespace fake_office

class FakeOffice
{
public:
    FakeOffice()
    {
        office::RegisterApplicationProvider(office::kWordProgId,
                                            std::make_shared<fake_office::Provider<fake_office::Word>>(word));
        office::RegisterApplicationProvider(
            office::kExcelProgId, std::make_shared<fake_office::Provider<fake_office::Excel>>(excel));
        office::RegisterApplicationProvider(
            office::kPowerPointProgId,
            std::make_shared<fake_office::Provider<fake_office::PowerPoint>>(powerPoint));
    }
    ~FakeOffice()
    {
        for (const std::string_view progId :
             {office::kWordProgId, office::kExcelProgId, office::kPowerPointProgId})
            office::RegisterApplicationProvider(progId, nullptr);
    }
    FakeOffice(const FakeOffice&) = delete;
    FakeOffice& operator=(const FakeOffice&) = delete;

    FakeApplication word{office::IID_WordApplication};
    FakeApplication excel{office::IID_ExcelApplication};
    FakeApplication powerPoint{office::IID_PowerPointApplication};
};

} // namespace ZelkTest
