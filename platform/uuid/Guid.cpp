/*
 * Formats a libuuid identifier into 37 bytes and returns 36, without the NUL.
 */
#include "platform/uuid/Guid.h"

#include <uuid/uuid.h>

namespace Zelk::Platform {

std::string NewGuidText()
{
    uuid_t id;
    uuid_generate(id);
    char text[37] = {};
    uuid_unparse_upper(id, text);
    return std::string(text, 36);
}

} // namespace Zelk::Platform
