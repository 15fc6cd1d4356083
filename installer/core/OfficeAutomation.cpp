/*
 * Finds a running Office application by ProgID and wraps it in an object that can report its
 * version and quit it. FindRunning fetches the active object as a plain dispatch pointer; Attach
 * then asks it for the application interface the ProgID selects and gives that to a wrapper, which
 * keeps it for later calls. The wrapper is written once for all the applications, and the small
 * overloads above it absorb the differences between their method signatures.
 */
#include "installer/core/OfficeAutomation.h"

#include <algorithm>
#include <string>

#include "office/automation/Activation.h"
#include "office/automation/Applications.h"

namespace Zelk::Installer {

namespace {

using namespace Zelk::Office;

// Excel's version getter takes an extra first argument. Being no template, this overload wins over
// the general one below for Excel.
HRESULT ReadVersion(IExcelApplication& application, std::u16string& version)
{
    return application.get_Version(0, &version);
}

template <typename Application> HRESULT ReadVersion(Application& application, std::u16string& version)
{
    return application.get_Version(&version);
}

// Word's optional arguments all left out (it takes three).
HRESULT QuitApplication(IWordApplication& application, int)
{
    return application.Quit(Variant::Missing(), Variant::Missing(), Variant::Missing());
}

template <typename Application> HRESULT QuitApplication(Application& application, int)
{
    return application.Quit();
}

// A running application through its own interface.
template <typename Interface> class RunningApplication final : public OfficeApplication
{
public:
    RunningApplication(ComPtr<Interface> application, const IID& iid)
        : m_application(std::move(application)), m_iid(iid)
    {
    }

    std::optional<std::u16string> Version() override
    {
        std::u16string version;
        if (Com::FAILED(ReadVersion(*m_application, version)))
            return std::nullopt;
        return version;
    }

    void Quit(int missingArguments) override
    {
        Check(QuitApplication(*m_application, missingArguments), m_iid);
    }

private:
    ComPtr<Interface> m_application;
    IID m_iid;
};

template <typename Interface>
std::unique_ptr<OfficeApplication> Attach(const ComPtr<IDispatch>& running, const IID& iid)
{
    ComPtr<Interface> application;
    // A call that succeeds but leaves the pointer empty counts as a refusal too, since the wrapper
    // dereferences its pointer without testing it.
    if (Com::FAILED(running->QueryInterface(iid, application.PutVoid())) || !application)
        return nullptr;
    return std::make_unique<RunningApplication<Interface>>(std::move(application), iid);
}

} // namespace

std::unique_ptr<OfficeApplication> SystemOfficeAutomation::FindRunning(std::u16string_view progId)
{
    // ProgIDs are ASCII; any other text names nothing.
    if (std::any_of(progId.begin(), progId.end(), [](char16_t c) { return c > 0x7F; }))
        return nullptr;
    // Copying character by character narrows each one to a char, which loses nothing only because
    // the test above let ASCII alone through.
    const std::string name(progId.begin(), progId.end());
    ComPtr<IDispatch> running;
    try {
        running = GetActiveObject(name);
    } catch (const ComError& error) {
        // Nothing answers the ProgID, or no instance of it runs.
        if (error.Result() == Com::REGDB_E_CLASSNOTREG || error.Result() == MK_E_UNAVAILABLE)
            return nullptr;
        // Other failures do not mean "not running", so the caller gets to see them.
        throw;
    }
    if (name == kWordProgId)
        return Attach<IWordApplication>(running, IID_IWordApplication);
    if (name == kExcelProgId)
        return Attach<IExcelApplication>(running, IID_IExcelApplication);
    if (name == kPowerPointProgId)
        return Attach<IPowerPointApplication>(running, IID_IPowerPointApplication);
    if (name == "Publisher.Application")
        return Attach<IPublisherApplication>(running, IID_IPublisherApplication);
    if (name == "Outlook.Application")
        return Attach<IOutlookApplication>(running, IID_IOutlookApplication);
    // An instance is active, but its ProgID is none of the five with a known interface.
    return nullptr;
}

std::u16string_view MajorVersionToken(std::u16string_view version)
{
    const size_t start = version.find_first_not_of(u'.');
    if (start == std::u16string_view::npos)
        return {};
    const size_t end = version.find(u'.', start);
    // For "..11.5" start is 2 and end is 4, which gives "11"; without a later point the token runs
    // to the end. The result is a view into the argument's text, so that text must outlive it.
    return version.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

} // namespace Zelk::Installer
