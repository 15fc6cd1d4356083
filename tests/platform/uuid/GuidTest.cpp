/*
 * Makes 1000 GUID texts and checks each for upper-case 8-4-4-4-12 hex form and, through a set,
 * against those made before it.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/uuid/Guid.h"

using namespace Zelk::Platform;

TEST(Guid, UpperCaseRegistryFormAndNeverRepeated)
{
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string guid = NewGuidText();
        ASSERT_TRUE(std::regex_match(guid, form)) << guid;
        ASSERT_TRUE(seen.insert(guid).second) << guid;
    }
}
