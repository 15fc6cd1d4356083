/*
 * Moves ten name trees between a Names dictionary and their objects, with the tree number as index
 * into both the key table and the tree array. Loading gives each tree its root but leaves the
 * reading to the first use; saving collects the references that the trees return.
 */
#include "engine/document/structure/PDF_Names.h"

#include "engine/document/structure/ResolvedObject.h"

namespace Zelk {
namespace {

// Indexed by Tree, so the order must follow the enum; a shifted key would load one tree as
// another.
constexpr const char* kKeys[CPDF_Names::kTreeCount] = {"Dests",
                                                       "AP",
                                                       "JavaScript",
                                                       "Pages",
                                                       "Templates",
                                                       "IDS",
                                                       "URLS",
                                                       "EmbeddedFiles",
                                                       "AlternatePresentations",
                                                       "Renditions"};

} // namespace

const char* CPDF_Names::KeyOf(Tree tree)
{
    return tree >= 0 && tree < kTreeCount ? kKeys[tree] : "";
}

void CPDF_Names::Load(const PDFObject* names)
{
    const ResolvedObject held(names, *m_file);
    const auto* dictionary = held.As<PDFObjectDictionary>();
    if (!dictionary)
        return;
    // A key the dictionary lacks leaves its tree as it was.
    for (int32_t tree = 0; tree < kTreeCount; ++tree)
        if (const PDFObject* root = dictionary->Get(kKeys[tree]))
            m_trees[static_cast<size_t>(tree)].LoadOnFirstUse(root->Clone(), *m_file);
}

std::shared_ptr<PDFObjectReference> CPDF_Names::Save()
{
    auto names = std::make_shared<PDFObjectDictionary>();
    for (int32_t tree = 0; tree < kTreeCount; ++tree)
        if (std::shared_ptr<PDFObjectReference> saved = m_trees[static_cast<size_t>(tree)].Save(*m_file))
            names->Set(CAString(kKeys[tree]), *saved);
    // Checked before Add_Object, so no empty dictionary reaches the file.
    if (names->Count() == 0)
        return nullptr;
    return m_file->Add_Object(std::move(names));
}

} // namespace Zelk
