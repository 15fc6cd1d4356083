/*
 * Turns a page dictionary into typed fields and builds a new dictionary from those fields. The
 * constructor passes the entries one by one to ReadEntry and then calls Inherit, which has to come
 * last because it fills only the fields that are still unset. CreateDictionary goes the other way
 * and writes the resolved values, so a saved page carries its own boxes and rotation. Both save
 * methods hand its result to the file under the page's own object number and differ only in the
 * contents they pass in.
 */
#include "engine/document/structure/PDF_Page.h"

#include <source_location>

#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/document/structure/StructureEntries.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

// Indexed by DictionaryEntry, so the order must match the enum: slot 2 is Trans here and kTrans
// there. The array keys below follow ArrayEntry in the same way.
constexpr const char* kDictionaryKeys[CPDF_Page::kDictionaryEntryCount] = {
    "BoxColorInfo", "Group", "Trans", "AA", "PieceInfo", "SeparationInfo", "PresSteps"};
constexpr const char* kArrayKeys[CPDF_Page::kArrayEntryCount] = {"B", "Annots"};

// The errors of reading a page name the constructor, wherever the entry is read.
[[noreturn]] void FormatError(const CAString& key,
                              std::source_location where = std::source_location::current())
{
    // The default argument is evaluated where FormatError is called, so the message carries the
    // line of the check that failed, not a line of this helper.
    CAString text("Page object format error: ");
    text.Append(key);
    throw CPages_Tree_Leaf_Exception(kErrorMalformedPageEntry,
                                     MakeExceptionMessage(49, where.file_name(), "Zelk::CPDF_Page::CPDF_Page",
                                                          static_cast<int32_t>(where.line()), text.Str()));
}

// Gives integers and reals through their common base, so that callers read both alike, and null
// for other kinds. References are not followed: Rotate is resolved before it comes here, while an
// indirect Dur, PZ or UserUnit gives null and is kept as read.
const PDFObjectNumber* NumberOf(const PDFObject* value)
{
    if (const auto* integer = ObjectCast<PDFObjectInt>(value))
        return integer;
    return ObjectCast<PDFObjectReal>(value);
}

std::unique_ptr<PDFObjectReference> CopyReference(const PDFObjectReference& reference)
{
    return std::make_unique<PDFObjectReference>(reference.GetObjectNumber(), reference.GetGeneration());
}

// Writes the wrapper's reference, first making a directly held value a new object of the file.
template <class Wrapper>
void SetIndirect(PDFObjectDictionary& page, const char* key, Wrapper& wrapper, CPDF_File& file)
{
    // Without a reference from the wrapper the key is left out of the page.
    if (const PDFObjectReference* reference = wrapper.MakeIndirect(file))
        page.Set(CAString(key), *reference);
}

} // namespace

CPDF_Page::CPDF_Page(CPDF_File& file, const PDFObjectReference& ownReference,
                     const PDFObjectDictionary& dictionary, CPDF_Pages_Node* parent)
    : CPDF_Page_Tree_Element(kPage, ownReference, parent), m_file(&file)
{
    for (const auto& [key, value] : dictionary)
        ReadEntry(file, key, *value);
    Inherit();
}

CPDF_Page::~CPDF_Page() = default;

void CPDF_Page::KeepAsRead(const CAString& key, const PDFObject& value)
{
    // The object number in the owner text ties the log line to its page, as in "Page 12".
    KeepEntryAsRead(m_otherEntries, "Page " + std::to_string(GetOwnReference().GetObjectNumber()), key,
                    value);
}

// Sorts one entry into its field by key. Each known key ends in a return, also when its value was
// of the wrong kind, so only unknown keys reach the last line.
void CPDF_Page::ReadEntry(CPDF_File& file, const CAString& key, const PDFObject& value)
{
    const std::string& name = key.Str();
    // Not stored, since CreateDictionary always writes Type as Page.
    if (name == "Type")
        return;
    if (name == "Contents") {
        // Taken whatever its kind, because the page never looks inside and only hands the value on
        // when it is saved. The clone is the page's own, independent of the dictionary being read.
        m_contents = value.Clone();
        return;
    }
    if (name == "Parent") {
        // The tree gives the page its parent; a Parent of another kind is written anew from it.
        if (const auto* parent = ObjectCast<PDFObjectReference>(&value))
            m_parentReference = CopyReference(*parent);
        return;
    }
    // Choosing the field first lets the five boxes share one reading path; null means that the key
    // is no box.
    Rectangle* box = name == "MediaBox"   ? &m_mediaBox
                     : name == "CropBox"  ? &m_cropBox
                     : name == "BleedBox" ? &m_bleedBox
                     : name == "TrimBox"  ? &m_trimBox
                     : name == "ArtBox"   ? &m_artBox
                                          : nullptr;
    if (box) {
        // A box may also be given by reference: the page writes it back as an array.
        const ResolvedObject resolved(&value, file);
        const auto* array = resolved.As<PDFObjectArray>();
        if (!array)
            FormatError(key);
        box->Set(*array);
        return;
    }
    if (name == "Rotate") {
        const ResolvedObject resolved(&value, file);
        const PDFObjectNumber* number = NumberOf(resolved.object);
        if (!number)
            FormatError(key);
        // Stored as given, negative angles included; Inherit brings them into the positive range
        // once the whole dictionary is read.
        m_rotate = static_cast<int32_t>(number->GetInteger());
        return;
    }
    const std::string owner = "Page " + std::to_string(GetOwnReference().GetObjectNumber());
    // A true result ends the reading of this entry, and the second table is tried only when the
    // first call returns false. Both calls get m_otherEntries as the place for values that do not
    // fit a wrapper.
    if (ReadWrapperEntry(kDictionaryKeys, m_dictionaries, key, value, 49,
                         "Page object format error: ", m_otherEntries, owner) ||
        ReadWrapperEntry(kArrayKeys, m_arrays, key, value, 49, "Page object format error: ", m_otherEntries,
                         owner))
        return;
    if (name == "Resources") {
        // A null Resources is no Resources: the page inherits its node's, as readers do.
        if (IsDictionaryOrReference(value))
            m_resources =
                std::make_unique<CPDF_Dictionary>(&value, 49, "Page object format error: Resources");
        else if (value.GetType() != EPOT_Null)
            KeepAsRead(key, value);
        return;
    }
    if (name == "LastModified") {
        // Any string: a date written as a hex string is as valid as a literal one.
        if (const auto* text = dynamic_cast<const PDFObjectString*>(&value))
            m_lastModified = text->GetString();
        else
            KeepAsRead(key, value);
        return;
    }
    if (name == "Thumb" || name == "Metadata" || name == "ID") {
        const auto* reference = ObjectCast<PDFObjectReference>(&value);
        // These three fields can hold nothing but a reference, so a direct value goes to the other
        // entries instead of being lost.
        if (!reference) {
            KeepAsRead(key, value);
            return;
        }
        (name == "Thumb"      ? m_thumb
         : name == "Metadata" ? m_metadata
                              : m_webCaptureId) = CopyReference(*reference);
        return;
    }
    if (name == "Dur" || name == "PZ" || name == "UserUnit") {
        const PDFObjectNumber* number = NumberOf(&value);
        if (!number)
            KeepAsRead(key, value);
        else if (name == "UserUnit")
            m_userUnit = number->GetReal();
        else
            (name == "Dur" ? m_duration : m_preferredZoom) = static_cast<int32_t>(number->GetInteger());
        return;
    }
    if (name == "StructParents") {
        if (const auto* integer = ObjectCast<PDFObjectInt>(&value)) {
            m_structParents = static_cast<int32_t>(integer->GetInteger());
            m_hasStructParents = true;
        } else
            KeepAsRead(key, value);
        return;
    }
    if (name == "Tabs" || name == "TemplateInstantiated") {
        if (const auto* text = ObjectCast<PDFObjectName>(&value))
            (name == "Tabs" ? m_tabs : m_templateInstantiated) = text->GetName();
        else
            KeepAsRead(key, value);
        return;
    }
    if (name == "VP") {
        // A reference is taken as an array without being resolved, because this test comes first;
        // the dictionary wrapper is made only for a direct dictionary. CreateDictionary later
        // tells the two apart by the wrapper's type.
        if (IsArrayOrReference(value))
            m_viewports = std::make_unique<CPDF_Array>(&value, 49, "Page object format error: VP");
        else if (value.GetType() == EPOT_Dictionary)
            m_viewports = std::make_unique<CPDF_Dictionary>(&value, 49, "Page object format error: VP");
        else
            KeepAsRead(key, value);
        return;
    }
    m_otherEntries.Set(key, value);
}

// Fills what the page did not give, in an order the defaults depend on: first the node's values,
// then the crop box from the media box, and last the bleed, trim and art boxes from the crop box.
// With only a MediaBox of 0 0 612 792 on the page and no CropBox from the node, all five boxes end
// up as 0 0 612 792. Running the last step earlier would copy a crop box that is still empty.
void CPDF_Page::Inherit()
{
    if (const CPDF_Pages_Node* parent = GetParent()) {
        if (!m_resources && parent->GetInheritableResources()) {
            // The page owns its resources, so it wraps what the node's wrapper saves instead of
            // holding the node's own wrapper. The error text names the tree node because the value
            // comes from there.
            auto saved = parent->GetInheritableResources()->Save();
            m_resources = std::make_unique<CPDF_Dictionary>(saved.get(), 15, "Pages tree node");
        }
        if (m_mediaBox.IsEmpty() && !parent->GetInheritableMediaBox().IsEmpty())
            m_mediaBox = parent->GetInheritableMediaBox();
        if (m_cropBox.IsEmpty() && !parent->GetInheritableCropBox().IsEmpty())
            m_cropBox = parent->GetInheritableCropBox();
        // -1 stands for a Rotate that was not given. A page with an explicit 0 therefore keeps it,
        // even under a node that says 90.
        if (m_rotate == -1 && parent->GetInheritableRotate() != -1)
            m_rotate = parent->GetInheritableRotate();
    }
    if (m_rotate == -1)
        m_rotate = 0;
    // A Rotate of -90 becomes 270, the same turn counted the other way.
    if (m_rotate < 0)
        m_rotate += 360;
    if (m_cropBox.IsEmpty())
        m_cropBox = m_mediaBox;
    for (Rectangle* box : {&m_bleedBox, &m_trimBox, &m_artBox})
        if (box->IsEmpty())
            *box = m_cropBox;
}

// The contents come in as an argument, so that SaveWithNewContent can build the dictionary for a
// new stream while m_contents still holds the old one. Building can also change the file: a VP
// held directly is made an object of its own on the way.
std::shared_ptr<PDFObjectDictionary> CPDF_Page::CreateDictionary(const PDFObject* contents)
{
    CPDF_File& file = *m_file;
    auto page = std::make_shared<PDFObjectDictionary>();
    page->Set(CAString("Type"), std::make_unique<PDFObjectName>("Page"));
    // A page in the tree always names the node that holds it, also when it was made new or moved.
    if (const CPDF_Pages_Node* parent = GetParent())
        page->Set(CAString("Parent"), *CopyReference(parent->GetOwnReference()));
    else if (m_parentReference)
        page->Set(CAString("Parent"), *m_parentReference);
    if (!m_lastModified.IsEmpty())
        page->Set(CAString("LastModified"), std::make_unique<PDFObjectLiteral>(m_lastModified));
    // Both boxes are written even when they were inherited or derived, so the saved page does not
    // depend on its node for them.
    page->Set(CAString("MediaBox"), *m_mediaBox.ToPDFArray());
    page->Set(CAString("CropBox"), *m_cropBox.ToPDFArray());
    // A box equal to the crop box is what a reader takes without it; written out, it would keep
    // the crop box as read where readers cut the crop box to the media box, and so change.
    for (const auto& [key, box] : {std::pair{"BleedBox", &m_bleedBox}, std::pair{"TrimBox", &m_trimBox},
                                   std::pair{"ArtBox", &m_artBox}})
        if (!box->IsEmpty() && *box != m_cropBox)
            page->Set(CAString(key), *box->ToPDFArray());
    if (contents)
        page->Set(CAString("Contents"), *contents);
    WriteDictionaryEntries(*page, kDictionaryKeys, m_dictionaries);
    if (auto* array = dynamic_cast<CPDF_Array*>(m_viewports.get()))
        SetIndirect(*page, "VP", *array, file);
    else if (auto* dictionary = dynamic_cast<CPDF_Dictionary*>(m_viewports.get()))
        SetIndirect(*page, "VP", *dictionary, file);
    WriteIndirectEntries(*page, kArrayKeys, m_arrays, file);
    // Written also when it is 0: Rotate is inheritable, and without the entry a reader would take
    // the node's value.
    page->Set(CAString("Rotate"), std::make_unique<PDFObjectInt>(m_rotate));
    // Zero stands for no entry, here and for PZ below; StructParents needs its flag because 0 is a
    // real value there.
    if (m_duration != 0)
        page->Set(CAString("Dur"), std::make_unique<PDFObjectInt>(m_duration));
    if (m_hasStructParents)
        page->Set(CAString("StructParents"), std::make_unique<PDFObjectInt>(m_structParents));
    if (m_preferredZoom != 0)
        page->Set(CAString("PZ"), std::make_unique<PDFObjectInt>(m_preferredZoom));
    if (m_thumb)
        page->Set(CAString("Thumb"), *m_thumb);
    const MetadataOptimizeSettings& metadata = MetadataOptimizeSettings::Instance();
    // Metadata is dropped only when the optimize settings are active and cover pages. The field
    // keeps its reference, so a later save under other settings can still write it.
    if (m_metadata && !(OptimizeSettingsBase::IsActive(metadata) && metadata.GetPages()))
        page->Set(CAString("Metadata"), *m_metadata);
    if (m_webCaptureId)
        page->Set(CAString("ID"), *m_webCaptureId);
    if (!m_tabs.IsEmpty())
        page->Set(CAString("Tabs"), std::make_unique<PDFObjectName>(m_tabs));
    if (!m_templateInstantiated.IsEmpty())
        page->Set(CAString("TemplateInstantiated"), std::make_unique<PDFObjectName>(m_templateInstantiated));
    // 1 is the value PDF assumes without the entry and also the field's initial value, so the
    // exact comparison holds for a page that never had one.
    if (m_userUnit != 1.0f)
        page->Set(CAString("UserUnit"), std::make_unique<PDFObjectReal>(m_userUnit));
    if (m_resources) {
        // Written inline; a reference that leads to no dictionary is written as it stands.
        std::shared_ptr<PDFObjectDictionary> resources;
        try {
            // A CObjects_Exception is swallowed here and leaves the pointer null, which selects
            // the fallback below; exceptions of other kinds leave the method before the page's
            // object is replaced.
            resources = m_resources->Get_Dictionary(file);
        } catch (const CObjects_Exception&) {
        }
        if (resources)
            page->Set(CAString("Resources"), *resources);
        else
            page->Set(CAString("Resources"), m_resources->Save()->Clone());
    }
    // Besides unknown keys this brings back the values that KeepAsRead set aside, such as a Tabs
    // that was not a name.
    for (const auto& [key, value] : m_otherEntries)
        page->Set(key, *value);
    return page;
}

void CPDF_Page::Save()
{
    // Replacing the object under its old number keeps the references to the page valid, the tree
    // node's among them.
    m_file->Replace_Object(GetOwnReference().GetObjectNumber(), CreateDictionary(m_contents.get()));
}

void CPDF_Page::SaveWithNewContent(const OperatorList& operators)
{
    // The stream has to be written first, because the page dictionary needs its reference.
    std::shared_ptr<PDFObjectReference> stream = CPDF_Content_Stream::WriteOperators(operators, *m_file);
    // The contents change only once the dictionary holding them is in place, so that a failure
    // on the way leaves the page with the contents it had.
    std::shared_ptr<PDFObjectDictionary> dictionary = CreateDictionary(stream.get());
    m_file->Replace_Object(GetOwnReference().GetObjectNumber(), std::move(dictionary));
    // From here on a plain Save writes this stream again and no longer the contents first read.
    m_contents = stream->Clone();
}

} // namespace Zelk
