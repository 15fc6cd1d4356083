// Copying pages and objects from another open document into this one: the deep copy through a
// clone map, the page insertions built on it, and a page of another document as a form XObject.
#include <numeric>
#include <set>

#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/ExternalObjectCopier.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/PDF_Pages_Node.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// The size readers give a page that names no media box anywhere (US Letter).
constexpr float kDefaultPageWidth = 612.0f;
constexpr float kDefaultPageHeight = 792.0f;

std::pair<uint32_t, uint32_t> KeyOf(const PDFObjectReference& reference)
{
    return {reference.GetObjectNumber(), reference.GetGeneration()};
}

std::shared_ptr<PDFObjectReference> CopyOf(const PDFObjectReference& reference)
{
    return std::make_shared<PDFObjectReference>(reference.GetObjectNumber(), reference.GetGeneration());
}

// The source's page dictionaries, taken before anything is inserted: the source may be this
// document itself, whose page list the insertions change.
std::vector<const CPDF_Page*> SourcePages(Document& source)
{
    std::vector<const CPDF_Page*> pages;
    for (int32_t index = 0; index < source.GetPageCount(); ++index)
        pages.push_back(source.GetPageList().PageAt(index)->GetPageDictionary());
    return pages;
}

// What the page inherits from its node and does not name itself (Resources, MediaBox, CropBox,
// Rotate), as entries of the source file. A copy placed under another node would otherwise take
// the new node's, or none.
PDFObjectDictionary InheritedEntries(const CPDF_Page& page, const PDFObjectDictionary& dictionary)
{
    PDFObjectDictionary inherited;
    const CPDF_Pages_Node* node = page.GetParent();
    if (!node)
        return inherited;
    if (!dictionary.Get("Resources") && node->GetInheritableResources())
        inherited.Set(CAString("Resources"), *node->GetInheritableResources()->Save());
    if (!dictionary.Get("MediaBox") && !node->GetInheritableMediaBox().IsEmpty())
        inherited.Set(CAString("MediaBox"), *node->GetInheritableMediaBox().ToPDFArray());
    if (!dictionary.Get("CropBox") && !node->GetInheritableCropBox().IsEmpty())
        inherited.Set(CAString("CropBox"), *node->GetInheritableCropBox().ToPDFArray());
    if (!dictionary.Get("Rotate") && node->GetInheritableRotate() != -1)
        inherited.Set(CAString("Rotate"), std::make_unique<PDFObjectInt>(node->GetInheritableRotate()));
    return inherited;
}

// Maps, before any copying, every source page that is not copied to the placeholder (when there
// is one), and the nodes of the copied pages to the node their copies go into, so that no copy
// pulls in the source's page tree or its other pages.
void SeedCloneMap(const std::vector<const CPDF_Page*>& sourcePages, const std::vector<int32_t>& pages,
                  const PDFObjectReference* placeholder, const PDFObjectReference& node,
                  Document::CloneMap& map)
{
    std::set<std::pair<uint32_t, uint32_t>> copied;
    for (const int32_t index : pages) {
        const CPDF_Page* page = sourcePages[static_cast<size_t>(index)];
        copied.insert(KeyOf(page->GetOwnReference()));
        if (const PDFObjectReference* parent = page->GetParentReference())
            map[KeyOf(*parent)] = CopyOf(node);
        if (const CPDF_Pages_Node* parent = page->GetParent())
            map[KeyOf(parent->GetOwnReference())] = CopyOf(node);
    }
    if (!placeholder)
        return;
    for (const CPDF_Page* page : sourcePages) {
        const auto key = KeyOf(page->GetOwnReference());
        if (!copied.count(key))
            map[key] = CopyOf(*placeholder);
    }
}

} // namespace

std::shared_ptr<PDFObjectReference>
Document::CloneExternalObject(Document& source, const PDFObjectReference& reference, CloneMap& map)
{
    ExternalObjectCopier copier(source.GetFile(), m_file, map);
    std::shared_ptr<PDFObjectReference> copy = copier.Copy(reference);
    copier.Finish();
    return copy;
}

std::shared_ptr<PDFObjectReference>
Document::CloneExternalStream(Document& source, const PDFObjectReference& reference, CloneMap& map)
{
    ExternalObjectCopier copier(source.GetFile(), m_file, map);
    std::shared_ptr<PDFObjectReference> copy = copier.CopyStream(reference);
    copier.Finish();
    return copy;
}

void Document::CloneReferencesIn(Document& source, PDFObject& object, CloneMap& map)
{
    ExternalObjectCopier copier(source.GetFile(), m_file, map);
    copier.Renumber(object);
    copier.Finish();
}

bool Document::InsertPagesFrom(Document& source, int32_t after, int32_t first, int32_t count)
{
    ClearCaret();
    if (after < -1 || after >= m_pages.Count())
        return false;
    if (first < 0 || count < 0 || first > source.GetPageCount() - count)
        return false;
    std::vector<int32_t> pages(static_cast<size_t>(count));
    std::iota(pages.begin(), pages.end(), first);
    InsertCopiedPages(source, after, pages, count != source.GetPageCount(), false);
    ClearCaret();
    return true;
}

bool Document::InsertPageRangesFrom(Document& source, int32_t after,
                                    const std::vector<std::pair<int32_t, int32_t>>& ranges)
{
    ClearCaret();
    if (after < -1 || after >= m_pages.Count())
        return false;
    std::vector<int32_t> pages;
    for (const auto& [first, last] : ranges) {
        if (first < 0 || first > last || last >= source.GetPageCount())
            return false;
        for (int32_t index = first; index <= last; ++index)
            pages.push_back(index);
    }
    const bool independent = ranges.size() >= 2 && ranges[0].first == ranges[1].first;
    InsertCopiedPages(source, after, pages, true, independent);
    ClearCaret();
    return true;
}

void Document::InsertCopiedPages(Document& source, int32_t after, const std::vector<int32_t>& pages,
                                 bool placeholder, bool independent)
{
    if (pages.empty())
        return;
    const CPDF_Page_Tree_Element* behind = nullptr;
    const PDFObjectReference node = InsertionNode(after, behind)->GetOwnReference();
    std::shared_ptr<PDFObjectReference> null;
    if (placeholder)
        null = m_file.Add_Object(std::make_shared<PDFObjectNull>());
    const std::vector<const CPDF_Page*> sourcePages = SourcePages(source);
    CloneMap map;
    SeedCloneMap(sourcePages, pages, null.get(), node, map);
    // The copies already in the page tree, by object number: a page that comes again gets a
    // dictionary of its own, since one dictionary cannot stand at two places of the tree.
    std::set<uint32_t> inserted;
    for (size_t k = 0; k < pages.size(); ++k) {
        if (independent && k > 0) {
            // A graph of its own for each copy; the placeholder and the node still stand in for
            // the source's other pages and its tree.
            map.clear();
            SeedCloneMap(sourcePages, pages, null.get(), node, map);
        }
        const CPDF_Page* page = sourcePages[static_cast<size_t>(pages[k])];
        const PDFObjectReference& reference = page->GetOwnReference();
        ExternalObjectCopier copier(source.GetFile(), m_file, map);
        std::shared_ptr<PDFObjectReference> copied = copier.Copy(reference);
        copier.Finish();
        std::shared_ptr<PDFObject> copy = m_file.LoadObjByRef(*copied)->Clone();
        if (auto* dictionary = ObjectCast<PDFObjectDictionary>(copy.get())) {
            // The copy may have been made already, reached through another page's link, before
            // its turn: what it inherits is added here in either case.
            const std::shared_ptr<PDFObject> original = source.GetFile().LoadObjByRef(reference);
            if (const auto* sourceDictionary = ObjectCast<PDFObjectDictionary>(original.get())) {
                PDFObjectDictionary inherited = InheritedEntries(*page, *sourceDictionary);
                copier.Renumber(inherited);
                copier.Finish();
                for (const auto& [key, value] : inherited)
                    if (!dictionary->Get(key))
                        dictionary->Set(key, *value);
            }
            if (inserted.count(copied->GetObjectNumber()))
                copied = m_file.Add_Object(copy);
            else
                m_file.Replace_Object(copied->GetObjectNumber(), copy);
        }
        inserted.insert(copied->GetObjectNumber());
        Insert_New_Page(*copied, after + static_cast<int32_t>(k));
    }
}

std::shared_ptr<XObjectForm> Document::MakeFormFromPage(Document& source, int32_t index)
{
    if (index < 0 || index >= source.GetPageCount() || !m_repository)
        return nullptr;
    const CPDF_Page* page = source.GetPageList().PageAt(index)->GetPageDictionary();
    if (!page)
        return nullptr;
    const std::shared_ptr<PDFObject> object = source.GetFile().LoadObjByRef(page->GetOwnReference());
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        return nullptr;
    std::string content;
    if (PDFObject* contents = dictionary->Get("Contents"))
        content = CPDF_Content_Stream::DecodedContent(*contents, source.GetFile());

    PDFObjectDictionary entries;
    entries.Set(CAString("Filter"), std::make_unique<PDFObjectName>("FlateDecode"));
    auto stream = std::make_shared<PDFObjectStream>(std::move(entries));
    const auto length = static_cast<int32_t>(content.size());
    stream->SetData(std::move(content));
    // Decoded: the writer compresses it.
    stream->SetDataState(StreamDataState::Decoded);
    stream->SetLength(length);
    stream->SetReleasable(false);
    // What the page draws with and its size, inherited from its node or its own.
    if (const CPDF_Dictionary* resources = page->GetResources()) {
        std::shared_ptr<PDFObject> copy = resources->Save();
        CloneMap map;
        CloneReferencesIn(source, *copy, map);
        stream->Set(CAString("Resources"), *copy);
    }
    if (!page->GetMediaBox().IsEmpty()) {
        stream->Set(CAString("BBox"), *page->GetMediaBox().ToPDFArray());
    } else {
        auto box = std::make_unique<PDFObjectArray>();
        for (const float value : {0.0f, 0.0f, kDefaultPageWidth, kDefaultPageHeight})
            box->Add(std::make_unique<PDFObjectReal>(value));
        stream->Set(CAString("BBox"), std::move(box));
    }

    auto form = std::make_shared<XObjectForm>();
    form->Load(*stream, *m_repository);
    return form;
}

} // namespace Zelk
