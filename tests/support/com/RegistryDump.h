#pragma once

// What class registration left in the user's registry: every key and value under HKCU
// "Software\Classes", one line each, read straight from the registry's database.
#include <sqlite3.h>

#include <set>
#include <string>

#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"

namespace ZelkTest {

// "key" for a key, and "key | name = text" for a value (texts without their NUL; "" is the default
// value); keys without their "Software\Classes\" prefix.
inline std::set<std::string> DumpClasses()
{
    std::set<std::string> lines;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Zelk::Platform::RegistryDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return lines;
    }
    for (const char* sql :
         {"SELECT path, NULL, NULL FROM registry_keys WHERE path LIKE 'Software\\Classes\\%'",
          "SELECT key, name, data FROM registry_values WHERE key LIKE 'Software\\Classes\\%'"}) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string line = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)) + 17;
            if (sqlite3_column_type(statement, 1) != SQLITE_NULL) {
                const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 2));
                const std::u16string text = Zelk::Platform::RegistryText(
                    {data, static_cast<size_t>(sqlite3_column_bytes(statement, 2))});
                line += " | " +
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))) +
                        " = " + Zelk::Platform::WideToAnsi(text);
            }
            lines.insert(line);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return lines;
}

} // namespace ZelkTest
