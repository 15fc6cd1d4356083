#pragma once

// CPDF_Names: the catalog's Names dictionary as its ten standard name trees, each read whole when
// it is first used and written on every save as a new Names dictionary with one new single-node
// object per non-empty tree. Trees of other keys are not kept. The catalog owns it; the file
// is borrowed and must outlive it.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/document/structure/PDF_Name_Tree.h"

namespace Zelk {

class CPDF_File;

class CPDF_Names
{
public:
    // The trees in the order they are read and written.
    enum Tree : int32_t
    {
        kDests,
        kAP,
        kJavaScript,
        kPages,
        kTemplates,
        kIDS,
        kURLS,
        kEmbeddedFiles,
        kAlternatePresentations,
        kRenditions,
        kTreeCount
    };

    // Ten empty trees.
    explicit CPDF_Names(CPDF_File& file) : m_file(&file) {}

    // The Names key of a tree ("Dests", "AP", ...).
    static const char* KeyOf(Tree tree);

    // Takes every tree the dictionary names (a reference is resolved; anything but a dictionary,
    // null included, holds no trees), each to be read at its first use, which raises what
    // CPDF_Name_Tree::Load raises.
    void Load(const PDFObject* names);

    CPDF_Name_Tree& GetTree(Tree tree) { return m_trees[static_cast<size_t>(tree)]; }
    const CPDF_Name_Tree& GetTree(Tree tree) const { return m_trees[static_cast<size_t>(tree)]; }

    // A new Names dictionary, added to the file, holding the reference of each non-empty tree
    // saved as a new object; its reference. Null when every tree is empty: the catalog then
    // writes no Names entry.
    std::shared_ptr<PDFObjectReference> Save();

private:
    CPDF_File* m_file;
    std::array<CPDF_Name_Tree, kTreeCount> m_trees;
};

} // namespace Zelk
