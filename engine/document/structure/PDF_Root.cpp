/*
 * Sorts the entries of a PDF catalog into fields by key and kind at construction, and builds a
 * complete catalog from those fields for a save. ReadEntry takes one entry at a time; what no
 * field accepts goes to m_otherEntries, which CreateDictionary writes back after the rest. The
 * name trees and named destinations are built only once all entries are sorted, because they
 * depend on fields the loop fills. Save wraps CreateDictionary and adds its result to the file.
 */
#include "engine/document/structure/PDF_Root.h"

#include <source_location>

#include "engine/document/structure/ResolvedObject.h"
#include "engine/document/structure/StructureEntries.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

// Indexed by DictionaryEntry, so both lists must keep the same order: "AcroForm" at index 5 is
// kAcroForm. A new enumerator without its key here would leave a null pointer at the end of the
// table.
constexpr const char* kDictionaryKeys[CPDF_Root::kDictionaryEntryCount] = {
    "Dests",    "ViewerPreferences", "Outlines",  "AA",           "URI",   "AcroForm", "StructTreeRoot",
    "MarkInfo", "SpiderInfo",        "PieceInfo", "OCProperties", "Perms", "Legal",    "Collection"};
// Same pairing with ArrayEntry: "OutputIntents" at index 1 is kOutputIntents.
constexpr const char* kArrayKeys[CPDF_Root::kArrayEntryCount] = {"Threads", "OutputIntents", "Requirements"};

// The errors of reading the catalog name its constructor, wherever the entry is read.
[[noreturn]] void CatalogError(std::string_view message,
                               std::source_location where = std::source_location::current())
{
    // The default argument is evaluated at the call, so file and line are those of the failing
    // check, while the function name is fixed.
    throw CRoot_Exception(kErrorMalformedCatalog,
                          MakeExceptionMessage(34, where.file_name(), "Zelk::CPDF_Root::CPDF_Root",
                                               static_cast<int32_t>(where.line()), message));
}

} // namespace

CPDF_Root::CPDF_Root(CPDF_File& file, const PDFObjectDictionary& catalog,
                     const PDFObjectReference& ownReference)
    : m_ownReference(ownReference), m_file(&file)
{
    // Entries may come in any order, so nothing in ReadEntry relies on another key having been
    // read.
    for (const auto& [key, value] : catalog)
        ReadEntry(key, *value);
    // Created even without a Names entry, since GetNames dereferences it unconditionally.
    m_names = std::make_unique<CPDF_Names>(file);
    if (m_namesEntry) {
        // A Names entry that leads to nothing holds no trees.
        const std::shared_ptr<PDFObject> entry = m_namesEntry->Save();
        // For a direct value names.object is the bare pointer to entry, so entry has to stay in
        // scope until Load returns.
        const ResolvedObject names(entry.get(), file);
        m_names->Load(names.object);
    }
    // A Dests of an unexpected kind sits in m_otherEntries and leaves this slot null, so it yields
    // no named destinations.
    if (m_dictionaries[kDests])
        m_namedDestinations = std::make_unique<CPDF_Named_Destinations>(file, *m_dictionaries[kDests]);
}

CPDF_Root::~CPDF_Root() = default;

void CPDF_Root::KeepAsRead(const CAString& key, const PDFObject& value)
{
    KeepEntryAsRead(m_otherEntries, "Catalog", key, value);
}

void CPDF_Root::ReadEntry(const CAString& key, const PDFObject& value)
{
    const std::string& name = key.Str();
    const auto* nameValue = ObjectCast<PDFObjectName>(&value);
    if (name == "Type") {
        // Checked only when the key is present: a catalog without Type passes and leaves m_type
        // empty.
        if (!nameValue)
            CatalogError("Root key /Type isn't name object");
        if (nameValue->GetName() != CAString("Catalog"))
            ThrowPlain<CRoot_Exception>(34, "Root key /Type doesn't have /Catalog value");
        m_type = nameValue->GetName();
        return;
    }
    if (name == "Pages") {
        const auto* pages = ObjectCast<PDFObjectReference>(&value);
        if (!pages)
            CatalogError("Root key /Pages isn't reference");
        // Kept for GetPages only; a save writes the page-tree reference it is given.
        m_pages = CloneAs(*pages);
        return;
    }
    if (name == "Version" || name == "PageLayout" || name == "PageMode") {
        // The nested conditional selects the field itself, so one assignment serves all three
        // keys, with PageMode as the remaining case.
        if (!nameValue)
            KeepAsRead(key, value);
        else
            (name == "Version"      ? m_version
             : name == "PageLayout" ? m_pageLayout
                                    : m_pageMode) = nameValue->GetName();
        return;
    }
    if (name == "PageLabels") {
        if (const auto* reference = ObjectCast<PDFObjectReference>(&value))
            m_pageLabelsReference = CloneAs(*reference);
        else if (value.GetType() == EPOT_Dictionary)
            m_pageLabelsDictionary = std::make_unique<CPDF_Dictionary>(&value, 34, "PageLabels");
        else
            KeepAsRead(key, value);
        return;
    }
    // Only stored here; the constructor loads the trees from it after the loop.
    if (name == "Names") {
        if (IsDictionaryOrReference(value))
            m_namesEntry = std::make_unique<CPDF_Dictionary>(&value, 34, "Names");
        else
            KeepAsRead(key, value);
        return;
    }
    // True also means "kept as read": a URI given as a number is logged, stored in m_otherEntries
    // and goes no further.
    if (ReadWrapperEntry(kDictionaryKeys, m_dictionaries, key, value, 34, "", m_otherEntries, "Catalog"))
        return;
    for (int32_t i = 0; i < kArrayEntryCount; ++i) {
        if (name != kArrayKeys[i])
            continue;
        // A null Threads is an ordinary entry: it is written back as read, without a word.
        if (value.GetType() == EPOT_Array || value.GetType() == EPOT_Reference)
            m_arrays[i] = std::make_unique<CPDF_Array>(&value, 34, name);
        else if (value.GetType() == EPOT_Null)
            m_otherEntries.Set(key, value);
        else
            KeepAsRead(key, value);
        return;
    }
    if (name == "OpenAction") {
        // The kind decides which of the three fields takes the copy, and GetOpenAction looks
        // through them in turn.
        switch (value.GetType()) {
        case EPOT_Reference:
            m_openActionReference = value.Clone();
            break;
        case EPOT_Array:
            m_openActionArray = value.Clone();
            break;
        case EPOT_Dictionary:
            m_openActionDictionary = value.Clone();
            break;
        default:
            KeepAsRead(key, value);
        }
        return;
    }
    if (name == "Metadata") {
        if (const auto* reference = ObjectCast<PDFObjectReference>(&value))
            m_metadata = CloneAs(*reference);
        else
            KeepAsRead(key, value);
        return;
    }
    if (name == "Lang") {
        // The whole string object is cloned, not its bytes, so a literal is saved as a literal and
        // a hex string as a hex string.
        if (value.GetType() == EPOT_Literal)
            m_langLiteral = value.Clone();
        else if (value.GetType() == EPOT_Hex_String)
            m_langHex = value.Clone();
        else
            KeepAsRead(key, value);
        return;
    }
    if (name == "NeedsRendering") {
        // An explicit false ends up the same as an absent entry, and a save then writes no key.
        if (const auto* flag = ObjectCast<PDFObjectBool>(&value))
            m_needsRendering = flag->GetValue();
        else
            KeepAsRead(key, value);
        return;
    }
    // Keys not known above are kept silently, without the log line of KeepAsRead.
    m_otherEntries.Set(key, value);
}

const PDFObject* CPDF_Root::GetOpenAction() const
{
    if (m_openActionReference)
        return m_openActionReference.get();
    if (m_openActionArray)
        return m_openActionArray.get();
    return m_openActionDictionary.get();
}

// More than a query: it saves the name trees and turns directly held dictionaries and arrays into
// objects of the file. Their wrappers then hold references, so a later call reuses those objects.
std::shared_ptr<PDFObjectDictionary> CPDF_Root::CreateDictionary(const PDFObjectReference& pages)
{
    CPDF_File& file = *m_file;
    auto catalog = std::make_shared<PDFObjectDictionary>();
    catalog->Set(CAString("Type"), std::make_unique<PDFObjectName>("Catalog"));
    // An empty name stands for an absent entry, here and for PageLayout and PageMode.
    if (!m_version.IsEmpty())
        catalog->Set(CAString("Version"), std::make_unique<PDFObjectName>(m_version));
    catalog->Set(CAString("Pages"), pages);
    // Written from the trees as they are now, not from m_namesEntry; a null result leaves the key
    // out.
    if (std::shared_ptr<PDFObjectReference> names = m_names->Save())
        catalog->Set(CAString("Names"), *names);
    if (!m_pageLayout.IsEmpty())
        catalog->Set(CAString("PageLayout"), std::make_unique<PDFObjectName>(m_pageLayout));
    if (!m_pageMode.IsEmpty())
        catalog->Set(CAString("PageMode"), std::make_unique<PDFObjectName>(m_pageMode));
    WriteIndirectEntries(*catalog, kDictionaryKeys, m_dictionaries, file);
    WriteIndirectEntries(*catalog, kArrayKeys, m_arrays, file);
    if (const PDFObject* openAction = GetOpenAction())
        catalog->Set(CAString("OpenAction"), *openAction);
    if (m_pageLabelsReference)
        catalog->Set(CAString("PageLabels"), *m_pageLabelsReference);
    else if (m_pageLabelsDictionary)
        if (std::shared_ptr<PDFObjectDictionary> labels = m_pageLabelsDictionary->Get_Dictionary(file))
            catalog->Set(CAString("PageLabels"), *labels);
    const MetadataOptimizeSettings& metadata = MetadataOptimizeSettings::Instance();
    // The setting drops Metadata from this output only. m_metadata stays, so a save with the
    // setting off writes it again.
    if (m_metadata && !(OptimizeSettingsBase::IsActive(metadata) && metadata.GetDocument()))
        catalog->Set(CAString("Metadata"), *m_metadata);
    if (const PDFObject* lang = GetLang())
        catalog->Set(CAString("Lang"), *lang);
    if (m_needsRendering)
        catalog->Set(CAString("NeedsRendering"), std::make_unique<PDFObjectBool>(true));
    for (const auto& [key, value] : m_otherEntries)
        catalog->Set(key, *value);
    return catalog;
}

// Leaves m_ownReference alone: the caller passes the returned reference to SetOwnReference for
// GetOwnReference to follow the save.
std::shared_ptr<PDFObjectReference> CPDF_Root::Save(const PDFObjectReference& pages)
{
    return m_file->Add_Object(CreateDictionary(pages));
}

} // namespace Zelk
