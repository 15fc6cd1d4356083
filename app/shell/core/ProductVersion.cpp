/*
 * Turns the version text of the build header into its dotted form once and hands out copies of the
 * result.
 */
#include "app/shell/core/ProductVersion.h"

#include "zelk_version.h"

namespace Zelk::App {

std::u16string ProductVersionFromResource(std::u16string_view resource)
{
    std::u16string text;
    for (size_t at = 0; at < resource.size(); ++at) {
        // Both characters must match, so a comma without a space stays: "1, 0,5" gives "1.0,5".
        if (resource.substr(at, 2) == u", ") {
            text.push_back(u'.');
            ++at;
        } else {
            text.push_back(resource[at]);
        }
    }
    return text;
}

std::u16string ReadExeProductVersion()
{
    static const std::u16string version = [] {
        const std::string_view resource = ZELK_PRODUCT_VERSION_RESOURCE;
        return ProductVersionFromResource(std::u16string(resource.begin(), resource.end()));
    }();
    return version;
}

} // namespace Zelk::App
