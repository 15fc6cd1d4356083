#pragma once

// The page dictionaries of an open file found by walking its objects (orphaned pages too), for
// tests that go over every page's content without the page tree; and the pages in page order by a
// walk of the page tree, for tests that set a page beside a peer's page of the same number.
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/PDF_Xref_Table.h"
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

// The object numbers of the page tree's leaves in page order (pages reached twice, or through a
// cycle, once; nodes nested deeper than 64 are left out).
inline std::vector<uint32_t> PageObjectsInOrder(Zelk::CPDF_File& file)
{
    std::vector<uint32_t> pages;
    std::set<uint32_t> seen;
    const auto* rootReference = Zelk::ObjectCast<Zelk::PDFObjectReference>(file.GetXrefTable()->GetRoot());
    if (!rootReference)
        return pages;
    const auto* catalog =
        Zelk::ObjectCast<Zelk::PDFObjectDictionary>(file.LoadObjByRef(*rootReference).get());
    std::function<void(const Zelk::PDFObject*, int)> walk = [&](const Zelk::PDFObject* node, int depth) {
        const auto* reference = Zelk::ObjectCast<Zelk::PDFObjectReference>(node);
        if (!reference || depth > 64 || !seen.insert(reference->GetObjectNumber()).second)
            return;
        const auto* dictionary =
            Zelk::ObjectCast<Zelk::PDFObjectDictionary>(file.LoadObjByRef(*reference).get());
        if (!dictionary)
            return;
        const auto* kids = Zelk::ObjectCast<Zelk::PDFObjectArray>(dictionary->Get("Kids"));
        if (!kids) {
            pages.push_back(reference->GetObjectNumber());
            return;
        }
        for (int32_t i = 0; i < kids->Count(); ++i)
            walk(kids->At(i), depth + 1);
    };
    if (catalog)
        walk(catalog->Get("Pages"), 0);
    return pages;
}

} // namespace ZelkTest
