/*
 * Maps application and version codes to a closer and its argument, then queries or closes through
 * it. Both public operations first select a new closer, which replaces the one held in m_closer,
 * so a browser's process list is taken anew for each call. Unknown codes give "not running" or no
 * action.
 */
#include "installer/core/InteractionModule.h"

#include "installer/core/CloseRequest.h"

namespace Zelk::Installer {
namespace {

// The closer's argument for a version code: nothing for an unknown code, an empty optional
// inside for "no version".
std::optional<std::optional<std::u16string_view>> VersionArgument(int version)
{
    switch (version) {
    case kVersion11:
        return std::optional<std::u16string_view>(u"11");
    case kVersion12:
        return std::optional<std::u16string_view>(u"12");
    case kAnyVersion:
        // The type is spelled out because a bare std::nullopt would empty the outer optional and
        // turn "any version" into "unknown code".
        return std::optional<std::u16string_view>();
    default:
        return std::nullopt;
    }
}

} // namespace

bool SameLevelInteractionModule::SelectCloser(int application)
{
    std::unique_ptr<Closer> closer;
    switch (application) {
    case kWord:
        closer = std::make_unique<WordCloser>(m_automation);
        break;
    case kExcel:
        closer = std::make_unique<ExcelCloser>(m_automation);
        break;
    case kPowerPoint:
        closer = std::make_unique<PowerpointCloser>(m_automation);
        break;
    case kOutlook:
        closer = std::make_unique<OutlookCloser>(m_automation);
        break;
    case kPublisher:
        closer = std::make_unique<PublisherCloser>(m_automation);
        break;
    case kInternetExplorer:
        closer = std::make_unique<IECloser>();
        break;
    case kFirefox:
        closer = std::make_unique<FirefoxCloser>();
        break;
    default:
        // Returns before the assignment below, so an unknown code leaves the previously selected
        // closer in place.
        return false;
    }
    m_closer = std::move(closer);
    return true;
}

bool SameLevelInteractionModule::IsRunning(int application, int version)
{
    if (!SelectCloser(application))
        return false;
    const auto argument = VersionArgument(version);
    return argument && m_closer->IsRunning(*argument);
}

void SameLevelInteractionModule::Close(int application, int version)
{
    if (!SelectCloser(application))
        return;
    if (const auto argument = VersionArgument(version))
        m_closer->Close(*argument);
}

} // namespace Zelk::Installer
