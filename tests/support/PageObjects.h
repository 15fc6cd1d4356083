#pragma once

// The page dictionaries of an open file found by walking its objects (orphaned pages too), for
// tests that go over every page's content without the page tree.
#include <cstdint>
#include <vector>

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/Xref_Table.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace ZelkTest {

// The object numbers of the dictionaries of type Page that have Contents, in object order.
inline std::vector<uint32_t> PageObjectsWithContents(Zelk::CPDF_File& file)
{
    std::vector<uint32_t> pages;
    for (const auto& [number, entry] : file.GetXrefTable()->GetEntries()) {
        if (entry.type != 1 && entry.type != 2)
            continue;
        const auto* dictionary =
            Zelk::ObjectCast<Zelk::PDFObjectDictionary>(file.LoadObjByRef(number, 0).get());
        const auto* type =
            dictionary ? Zelk::ObjectCast<Zelk::PDFObjectName>(dictionary->Get("Type")) : nullptr;
        if (type && type->GetName().EqualsText("Page") && dictionary->Get("Contents"))
            pages.push_back(number);
    }
    return pages;
}

} // namespace ZelkTest
