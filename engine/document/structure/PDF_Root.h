#pragma once

// CPDF_Root: the document catalog. The entries the engine understands are held in typed fields
// (dictionaries and arrays as wrappers of the reference or of a copy of the direct value), every
// other entry, and any known entry of an unexpected kind, as read. Each save writes a complete new
// catalog as a new object. The catalog owns its fields, the name trees and the named
// destinations; the file is borrowed and must outlive it.
#include <cstdint>
#include <memory>

#include "engine/document/structure/PDF_Named_Destinations.h"
#include "engine/document/structure/PDF_Names.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;

class CPDF_Root
{
public:
    // The catalog's dictionary entries, in the order a save makes them indirect.
    enum DictionaryEntry : int32_t
    {
        kDests,
        kViewerPreferences,
        kOutlines,
        kAA,
        kURI,
        kAcroForm,
        kStructTreeRoot,
        kMarkInfo,
        kSpiderInfo,
        kPieceInfo,
        kOCProperties,
        kPerms,
        kLegal,
        kCollection,
        kDictionaryEntryCount
    };
    enum ArrayEntry : int32_t
    {
        kThreads,
        kOutputIntents,
        kRequirements,
        kArrayEntryCount
    };

    // Reads the catalog dictionary; ownReference is the trailer's Root. Raises CRoot_Exception 34
    // for a Type that is no name or not Catalog and for a Pages entry that is no reference. The
    // name trees are read when first used. An optional entry of an unexpected kind (a Lang given
    // as a name, say) is kept as read, with a line in the execution log.
    CPDF_Root(CPDF_File& file, const PDFObjectDictionary& catalog, const PDFObjectReference& ownReference);
    ~CPDF_Root();
    CPDF_Root(const CPDF_Root&) = delete;
    CPDF_Root& operator=(const CPDF_Root&) = delete;

    // The new catalog dictionary, Pages referring to the given page-tree root. Direct
    // sub-dictionaries and arrays become new objects (and stay so); PageLabels stays inline.
    std::shared_ptr<PDFObjectDictionary> CreateDictionary(const PDFObjectReference& pages);
    // The catalog added to the file as a new object; its reference.
    std::shared_ptr<PDFObjectReference> Save(const PDFObjectReference& pages);

    CPDF_Names& GetNames() { return *m_names; }
    // Null when the catalog has no Dests.
    CPDF_Named_Destinations* GetNamedDestinations() const { return m_namedDestinations.get(); }
    const CAString& GetType() const { return m_type; }
    const CAString& GetVersion() const { return m_version; }
    const CAString& GetPageLayout() const { return m_pageLayout; }
    const CAString& GetPageMode() const { return m_pageMode; }
    const PDFObjectReference* GetPages() const { return m_pages.get(); }
    // PageLabels: the reference, or the direct dictionary; both null when absent.
    const PDFObjectReference* GetPageLabelsReference() const { return m_pageLabelsReference.get(); }
    const CPDF_Dictionary* GetPageLabelsDictionary() const { return m_pageLabelsDictionary.get(); }
    // OpenAction: a reference, an explicit destination array or an action dictionary; null when
    // absent.
    const PDFObject* GetOpenAction() const;
    const PDFObjectReference* GetMetadata() const { return m_metadata.get(); }
    // Lang as read (a literal or a hex string); null when absent.
    const PDFObject* GetLang() const { return m_langLiteral ? m_langLiteral.get() : m_langHex.get(); }
    bool GetNeedsRendering() const { return m_needsRendering; }
    CPDF_Dictionary* GetDictionary(DictionaryEntry entry) const { return m_dictionaries[entry].get(); }
    // Replaces a dictionary field (null removes it): the form's new AcroForm, say.
    void SetDictionary(DictionaryEntry entry, std::unique_ptr<CPDF_Dictionary> value)
    {
        m_dictionaries[entry] = std::move(value);
    }
    CPDF_Array* GetArray(ArrayEntry entry) const { return m_arrays[entry].get(); }
    const PDFObjectDictionary& GetOtherEntries() const { return m_otherEntries; }

    // The catalog object: the trailer's Root at load, the new Root after each save.
    const PDFObjectReference& GetOwnReference() const { return m_ownReference; }
    void SetOwnReference(const PDFObjectReference& reference) { m_ownReference = reference; }

private:
    void ReadEntry(const CAString& key, const PDFObject& value);
    void KeepAsRead(const CAString& key, const PDFObject& value);

    std::unique_ptr<CPDF_Names> m_names;
    std::unique_ptr<CPDF_Named_Destinations> m_namedDestinations;
    CAString m_type;
    CAString m_version;
    std::unique_ptr<PDFObjectReference> m_pages;
    std::unique_ptr<PDFObjectReference> m_pageLabelsReference;
    std::unique_ptr<CPDF_Dictionary> m_pageLabelsDictionary;
    std::unique_ptr<CPDF_Dictionary> m_namesEntry;
    std::unique_ptr<CPDF_Dictionary> m_dictionaries[kDictionaryEntryCount];
    std::unique_ptr<CPDF_Array> m_arrays[kArrayEntryCount];
    CAString m_pageLayout;
    CAString m_pageMode;
    std::unique_ptr<PDFObject> m_openActionReference;
    std::unique_ptr<PDFObject> m_openActionArray;
    std::unique_ptr<PDFObject> m_openActionDictionary;
    std::unique_ptr<PDFObjectReference> m_metadata;
    std::unique_ptr<PDFObject> m_langLiteral;
    std::unique_ptr<PDFObject> m_langHex;
    bool m_needsRendering = false;
    PDFObjectDictionary m_otherEntries;
    PDFObjectReference m_ownReference;
    CPDF_File* m_file;
};

} // namespace Zelk
