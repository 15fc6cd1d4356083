#include "installer/core/OfficeAutomation.h"

namespace Zelk::Installer {

std::unique_ptr<OfficeApplication> SystemOfficeAutomation::FindRunning(std::u16string_view)
{
    return nullptr;
}

std::u16string_view MajorVersionToken(std::u16string_view version)
{
    const size_t start = version.find_first_not_of(u'.');
    if (start == std::u16string_view::npos)
        return {};
    const size_t end = version.find(u'.', start);
    return version.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

} // namespace Zelk::Installer
