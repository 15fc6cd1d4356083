#pragma once

// Files for the outline tests: a small document whose catalog names the Outlines dictionary 20 0
// R (the test gives it and the items as numbered objects), opened as the document opens it; the
// outline as one line per item; and the same listing as qpdf reads it (see qpdf_outlines.py).
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/navigation/PDFActionGoTo.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/navigation/PDFOutlineHierarchy.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Document.h"
#include "tests/engine/document/structure/StructureFiles.h"

namespace ZelkTest {

class OutlineFile
{
public:
    // The catalog's entries besides Pages (Outlines 20 0 R unless given otherwise) and the
    // objects from 20 on; two pages, objects 3 and 4.
    explicit OutlineFile(const std::map<int, std::string>& objects,
                         const std::string& catalogEntries = "/Outlines 20 0 R")
        : m_pdf(catalogEntries, 2)
    {
        for (const auto& [number, body] : objects)
            m_pdf.SetObject(number, body);
        Zelk::CPDF_File& file = m_pdf.Open();
        document = std::make_unique<Zelk::CPDF_Document>(file, Zelk::DocumentInfoDefaults{});
    }

    Zelk::CPDF_File& File() const { return document->GetFile(); }
    const ScratchFolder& Folder() const { return m_pdf.Folder(); }

    // Writes the document (a new catalog) and the whole file to the path; false when it failed.
    bool Save(const std::filesystem::path& path)
    {
        std::shared_ptr<Zelk::PDFObjectReference> catalog = document->Save(Zelk::DocumentInfoDefaults{});
        File().GetXrefTable()->SetRoot(catalog.get());
        return SaveFile(File(), path);
    }

    std::unique_ptr<Zelk::CPDF_Document> document;

private:
    StructureFile m_pdf;
};

// The written form of an object of the file.
inline std::string ObjectText(Zelk::CPDF_File& file, uint32_t number)
{
    return Written(*file.LoadObjByRef(number, 0));
}

inline std::string FitName(int32_t fit)
{
    static const char* const names[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
    return fit >= 0 && fit < 8 ? names[fit] : "?";
}

inline std::string DestinationText(const Zelk::CPDF_Destination& destination)
{
    std::string page;
    if (const Zelk::PDFObjectReference* reference = destination.GetPageReference())
        page = std::to_string(reference->GetObjectNumber()) + " " +
               std::to_string(reference->GetGeneration()) + " R";
    else
        page = "#" + std::to_string(destination.GetPageIndex());
    return page + " " + FitName(destination.GetFit());
}

// Where an item leads as qpdf_outlines.py prints it: Dest, else the D of a first GoTo action.
inline std::string DestinationText(const Zelk::PDFOutlineHierarchy& outline, const Zelk::PDFOutlineNode* node)
{
    if (std::shared_ptr<Zelk::CPDF_Destination> destination = outline.GetDestination(node))
        return DestinationText(*destination);
    auto actions = outline.GetActions(node);
    const auto* go = dynamic_cast<const Zelk::PDFActionGoTo*>(actions->GetFirstAction().get());
    return go && go->GetDestination() ? DestinationText(*go->GetDestination()) : "-";
}

// One line per item, depth first: depth, title, "open" or "closed" for an item with children
// ("-" without), and the destination.
inline std::string OutlineListing(const Zelk::PDFOutlineHierarchy& outline)
{
    std::string text;
    struct Walker
    {
        const Zelk::PDFOutlineHierarchy& outline;
        std::string& text;
        void Walk(const Zelk::PDFOutlineNode* parent, int depth)
        {
            for (const Zelk::PDFOutlineNode* node = outline.GetFirstChild(parent); node;
                 node = node->Next()) {
                const bool kids = outline.GetFirstChild(node) != nullptr;
                text += std::to_string(depth) + "\t" + outline.GetTitle(node).ToUtf8() + "\t" +
                        (kids ? (outline.IsOpen(node) ? "open" : "closed") : "-") + "\t" +
                        DestinationText(outline, node) + "\n";
                Walk(node, depth + 1);
            }
        }
    } walker{outline, text};
    walker.Walk(nullptr, 0);
    return text;
}

// The items' titles with their depth in brackets: "A(B C) D".
inline std::string OutlineShape(const Zelk::PDFOutlineHierarchy& outline,
                                const Zelk::PDFOutlineNode* parent = nullptr)
{
    std::string text;
    for (const Zelk::PDFOutlineNode* node = outline.GetFirstChild(parent); node; node = node->Next()) {
        if (!text.empty())
            text += " ";
        text += outline.GetTitle(node).ToUtf8();
        if (outline.GetFirstChild(node))
            text += "(" + OutlineShape(outline, node) + ")";
    }
    return text;
}

// The outline as qpdf reads it from the file, in the listing's form.
inline std::string QpdfOutlines(const std::filesystem::path& path, const std::string& password = "")
{
    return RunReadingScript("engine/document/navigation/qpdf_outlines.py", path, password, 120);
}

} // namespace ZelkTest
