#pragma once

// CPDF_Page: one page dictionary of the page tree, its boxes, rotation, resources and contents
// in typed fields (with what the page inherits from its node already resolved), the other known
// keys as wrappers or copies and every further key as read. It writes the page back under its
// own object number, with its contents as read or with one new content stream made from its
// operator list. The page owns what it read; the file and the parent node are borrowed.
#include <cstdint>
#include <memory>

#include "engine/content/operators/PDFOperator.h"
#include "engine/document/structure/PDF_Pages_Node.h"

namespace Zelk {

class CPDF_Page : public CPDF_Page_Tree_Element
{
public:
    // The page's dictionary fields kept as wrappers, in the order they are written.
    enum DictionaryEntry : int32_t
    {
        kBoxColorInfo,
        kGroup,
        kTrans,
        kAA,
        kPieceInfo,
        kSeparationInfo,
        kPresSteps,
        kDictionaryEntryCount
    };
    enum ArrayEntry : int32_t
    {
        kB,
        kAnnots,
        kArrayEntryCount
    };

    // Reads the page dictionary and resolves what it inherits from the parent node (which may be
    // null for a page outside a tree). Raises CPages_Tree_Leaf_Exception 49 "Page object format
    // error: KEY" for a box or Rotate of the wrong kind, and COperand_Exception 56 for a box that
    // does not hold four numbers. Other entries of the wrong kind are kept as read among the
    // other entries (a line in the execution log says so) and written back unchanged.
    CPDF_Page(CPDF_File& file, const PDFObjectReference& ownReference, const PDFObjectDictionary& dictionary,
              CPDF_Pages_Node* parent);
    ~CPDF_Page() override;

    // A new page dictionary holding the page's fields; Contents is the given object (none when
    // null). Direct sub-dictionaries (other than Resources, written inline) become new objects.
    std::shared_ptr<PDFObjectDictionary> CreateDictionary(const PDFObject* contents);
    // Replaces the page's object with its dictionary and the contents as read.
    void Save();
    // Writes the operators as one new content stream, which becomes the contents, and replaces
    // the page's object with its dictionary.
    void SaveWithNewContent(const OperatorList& operators);

    const CPDF_Dictionary* GetResources() const { return m_resources.get(); }
    // The resources the page writes (the caller's rewritten resource dictionary, say).
    void SetResources(std::unique_ptr<CPDF_Dictionary> resources) { m_resources = std::move(resources); }
    const Rectangle& GetMediaBox() const { return m_mediaBox; }
    const Rectangle& GetCropBox() const { return m_cropBox; }
    const Rectangle& GetBleedBox() const { return m_bleedBox; }
    const Rectangle& GetTrimBox() const { return m_trimBox; }
    const Rectangle& GetArtBox() const { return m_artBox; }
    // The boxes a page edit sets (a picture's page sets all five alike).
    void SetMediaBox(const Rectangle& box) { m_mediaBox = box; }
    void SetCropBox(const Rectangle& box) { m_cropBox = box; }
    void SetBleedBox(const Rectangle& box) { m_bleedBox = box; }
    void SetTrimBox(const Rectangle& box) { m_trimBox = box; }
    void SetArtBox(const Rectangle& box) { m_artBox = box; }
    int32_t GetRotate() const { return m_rotate; }
    void SetRotate(int32_t rotate) { m_rotate = rotate; }
    const CAString& GetLastModified() const { return m_lastModified; }
    int32_t GetDuration() const { return m_duration; }
    int32_t GetStructParents() const { return m_structParents; }
    bool HasStructParents() const { return m_hasStructParents; }
    int32_t GetPreferredZoom() const { return m_preferredZoom; }
    const CAString& GetTabs() const { return m_tabs; }
    const CAString& GetTemplateInstantiated() const { return m_templateInstantiated; }
    float GetUserUnit() const { return m_userUnit; }
    const PDFObjectReference* GetThumb() const { return m_thumb.get(); }
    const PDFObjectReference* GetMetadata() const { return m_metadata.get(); }
    const PDFObjectReference* GetWebCaptureId() const { return m_webCaptureId.get(); }
    CPDF_Dictionary* GetDictionary(DictionaryEntry entry) const { return m_dictionaries[entry].get(); }
    CPDF_Array* GetArray(ArrayEntry entry) const { return m_arrays[entry].get(); }
    CPDF_Array* GetAnnotations() const { return m_arrays[kAnnots].get(); }
    void SetAnnotations(std::unique_ptr<CPDF_Array> annots) { m_arrays[kAnnots] = std::move(annots); }
    // VP: a CPDF_Array or a CPDF_Dictionary; null when absent.
    PDFObjectWrapper* GetViewports() const { return m_viewports.get(); }
    // The Contents value as read, or the reference of the stream written last; null when none.
    PDFObject* GetContents() const { return m_contents.get(); }
    const PDFObjectDictionary& GetOtherEntries() const { return m_otherEntries; }

private:
    void ReadEntry(CPDF_File& file, const CAString& key, const PDFObject& value);
    void Inherit();
    // Keeps a value of an unexpected kind among the other entries, with a line in the log.
    void KeepAsRead(const CAString& key, const PDFObject& value);

    CPDF_File* m_file;
    std::unique_ptr<CPDF_Dictionary> m_resources;
    Rectangle m_mediaBox;
    Rectangle m_cropBox;
    int32_t m_rotate = -1;
    CAString m_lastModified;
    Rectangle m_bleedBox;
    Rectangle m_trimBox;
    Rectangle m_artBox;
    std::unique_ptr<CPDF_Dictionary> m_dictionaries[kDictionaryEntryCount];
    std::unique_ptr<CPDF_Array> m_arrays[kArrayEntryCount];
    std::unique_ptr<PDFObjectReference> m_thumb;
    int32_t m_duration = 0;
    std::unique_ptr<PDFObjectReference> m_metadata;
    int32_t m_structParents = 0;
    // StructParents 0 is a valid key (often the first page's), so presence is kept apart.
    bool m_hasStructParents = false;
    std::unique_ptr<PDFObjectReference> m_webCaptureId;
    int32_t m_preferredZoom = 0;
    CAString m_tabs;
    CAString m_templateInstantiated;
    float m_userUnit = 1.0f;
    std::unique_ptr<PDFObjectWrapper> m_viewports;
    std::unique_ptr<PDFObject> m_contents;
    PDFObjectDictionary m_otherEntries;
};

} // namespace Zelk
