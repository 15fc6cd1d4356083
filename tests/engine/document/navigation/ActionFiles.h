#pragma once

// A small document for the action tests: the structure-test file with its Names trees and the
// catalog's Dests dictionary loaded, as the catalog binds actions to them, and the round trip of
// an action chain through the catalog's OpenAction and the whole-file writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/navigation/PDFAction.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/PDF_Named_Destinations.h"
#include "engine/document/structure/PDF_Names.h"
#include "tests/engine/document/structure/StructureFiles.h"

namespace ZelkTest {

// An open file with what its actions are bound to.
struct ActionDocument
{
    explicit ActionDocument(Zelk::CPDF_File& file) : file(&file), names(file)
    {
        const Zelk::PDFObjectDictionary* catalog = CatalogOf(file);
        names.Load(catalog->Get("Names"));
        const Zelk::PDFObject* dests = catalog->Get("Dests");
        namedDestinations = std::make_unique<Zelk::CPDF_Named_Destinations>(
            file, dests ? Zelk::CPDF_Dictionary(dests, 0, "") : Zelk::CPDF_Dictionary());
        catalogRecord.file = &file;
        catalogRecord.dests = &names.GetTree(Zelk::CPDF_Names::kDests);
        catalogRecord.namedDestinations = namedDestinations.get();
    }

    // The chain the catalog's OpenAction starts.
    std::unique_ptr<Zelk::PDFActionTree> OpenActionChain() const
    {
        auto tree = std::make_unique<Zelk::PDFActionTree>(catalogRecord);
        const Zelk::PDFObject* open = CatalogOf(*file)->Get("OpenAction");
        if (open)
            tree->LoadActionChain(Zelk::CPDF_Dictionary(open, 0, ""));
        return tree;
    }

    Zelk::CPDF_File* file;
    Zelk::CPDF_Names names;
    std::unique_ptr<Zelk::CPDF_Named_Destinations> namedDestinations;
    Zelk::ActionCatalog catalogRecord;
};

// Writes the chain as the catalog's OpenAction and the file to the path.
inline void SaveAsOpenAction(Zelk::CPDF_File& file, const Zelk::PDFActionTree& tree,
                             const std::filesystem::path& path)
{
    std::shared_ptr<Zelk::PDFObjectReference> first = tree.SaveChain();
    Zelk::PDFObjectDictionary* catalog = CatalogOf(file);
    if (first)
        catalog->Set(Zelk::CAString("OpenAction"), *first);
    else
        catalog->Detach("OpenAction");
    ASSERT_TRUE(SaveFile(file, path));
}

// The dictionary an action writes, as text (no Next given).
inline std::string WrittenAction(const Zelk::PDFAction& action)
{
    return Written(*action.Save(nullptr));
}

} // namespace ZelkTest
