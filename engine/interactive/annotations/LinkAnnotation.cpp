/*
 * Reads a link's target, highlighting and border from its dictionary and writes them back. Loading
 * resolves references and turns a destination, however it is stored, into one explicit
 * destination; an action takes precedence over it. The setters only change fields and mark the
 * link modified, and SaveSubtype uses that mark, or the lack of a reference, to decide on a
 * rewrite. A rewrite starts from the base class's dictionary, removes the link's own keys and sets
 * those that still have a value.
 */
#include "engine/interactive/annotations/LinkAnnotation.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Name_Tree.h"
#include "engine/document/structure/PDF_Named_Destinations.h"
#include "engine/document/structure/PDF_Root.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// The keys this class reads and writes; a rewrite replaces them and keeps every other key.
constexpr const char* kLinkKeys[] = {"A", "Dest", "H", "PA", "QuadPoints", "BS"};

// Hands over addresses, not copies, so the file and the catalog must outlive whatever keeps the
// result.
ActionCatalog CatalogOf(CPDF_File& file, CPDF_Root& root)
{
    return ActionCatalog{&file, &root.GetNames().GetTree(CPDF_Names::kDests), root.GetNamedDestinations()};
}

} // namespace

// The action tree is created here, even for a link without actions, because Load and SaveSubtype
// use m_actions without a null check; SetActions keeps this up by ignoring null.
LinkAnnotation::LinkAnnotation(Document& document, CPDF_Root& catalog)
    : Annotation(kLink, document), m_catalog(catalog),
      m_actions(std::make_shared<PDFActionTree>(CatalogOf(document.GetFile(), catalog)))
{
}

LinkAnnotation::~LinkAnnotation() = default;

// Works through the stored forms in turn: an array is used directly, a name is looked up in the
// catalog's named destinations, and a string is looked up in the Dests name tree. A name or key
// that leads nowhere gives null, so the link loads without a destination.
std::unique_ptr<CPDF_Destination> LinkAnnotation::LoadDestination(const PDFObject& value) const
{
    CPDF_File& file = GetDocument().GetFile();
    // An explicit destination; anything but an array raises CDocument_Exception 61.
    const auto explicitDestination = [&](const PDFObject* array) {
        return std::make_unique<CPDF_Destination>(
            CPDF_Array(array, 61, "Link annotations: Dest not an array"), file);
    };
    // A destination stored as an object of its own is as good as one given inline.
    const ResolvedObject held(&value, file);
    if (ObjectCast<PDFObjectArray>(held.object))
        return explicitDestination(held.object);
    if (const auto* name = ObjectCast<PDFObjectName>(held.object)) {
        const CPDF_Named_Destinations* named = m_catalog.GetNamedDestinations();
        return named ? named->Find(name->GetName()) : nullptr;
    }
    CAString key;
    const CPDF_Name_Tree& dests = m_catalog.GetNames().GetTree(CPDF_Names::kDests);
    if (!held.GetStringBytes(key) || dests.IsEmpty())
        return nullptr;
    // The shared pointer is kept in a local so that the object found stays alive while target and
    // the dictionary taken from it are in use.
    const std::shared_ptr<PDFObject> entry = dests.Find(key);
    const ResolvedObject target(entry.get(), file);
    if (ObjectCast<PDFObjectArray>(target.object))
        return explicitDestination(target.object);
    // A tree entry may wrap its array: a key chap1 may lead to a dictionary whose D holds the
    // array. A missing D gives null, while a D of another kind reaches explicitDestination and
    // raises the exception.
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(target.object);
    if (!dictionary || !dictionary->Get("D"))
        return nullptr;
    const ResolvedObject destination(dictionary->Get("D"), file);
    return explicitDestination(destination.object);
}

bool LinkAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!Annotation::Load(dictionary, reference))
        return false;
    CPDF_File& file = GetDocument().GetFile();

    // The mere presence of A decides: when it is not a dictionary it is ignored, and Dest is still
    // not read.
    if (const PDFObject* action = dictionary.Get("A")) {
        const ResolvedObject held(action, file);
        if (ObjectCast<PDFObjectDictionary>(held.object))
            m_actions->LoadActionChain(CPDF_Dictionary(action, 61, "Link annotations: A not a dictionary"));
    } else if (const PDFObject* destination = dictionary.Get("Dest")) {
        m_destination = LoadDestination(*destination);
    }

    // Toggle is a widget's own: a link shows it as None.
    if (const int32_t mode = ReadHighlightMode(dictionary.Get("H"), kHighlightPush); mode >= 0)
        m_highlightMode = mode;

    // PA by reference stays a reference, so that a rewrite keeps it where it is.
    if (const PDFObject* uri = dictionary.Get("PA")) {
        const ResolvedObject held(uri, file);
        if (ObjectCast<PDFObjectDictionary>(held.object))
            m_uriAction = std::make_shared<CPDF_Dictionary>(uri, 61, "Link annotations: PA not a dictionary");
    }
    if (const PDFObject* points = dictionary.Get("QuadPoints")) {
        // Unlike PA, the resolved array is passed on rather than the reference, so a rewrite sets
        // the array itself under QuadPoints.
        const ResolvedObject held(points, file);
        if (ObjectCast<PDFObjectArray>(held.object))
            m_quadPoints =
                std::make_shared<CPDF_Array>(held.object, 61, "Link annotations: QuadPoints not an array");
    }
    if (const PDFObject* style = dictionary.Get("BS")) {
        const ResolvedObject held(style, file);
        if (const auto* styleDictionary = ObjectCast<PDFObjectDictionary>(held.object)) {
            m_borderStyle = std::make_shared<BorderStyle>();
            m_borderStyle->Load(*styleDictionary);
        }
    }
    return true;
}

std::unique_ptr<PDFObjectReference> LinkAnnotation::SaveSubtype(PDFObjectArray* annots, const PDFObject*)
{
    if (!GetReference() || IsModified()) {
        // The old keys are detached before the current values are set, so a value dropped since
        // loading also leaves the file. After SetBorderStyle(null), for example, BS is detached
        // here and not set again below.
        std::unique_ptr<PDFObjectDictionary> saved = Save();
        for (const char* key : kLinkKeys)
            saved->Detach(key);
        saved->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Link"));
        if (const std::shared_ptr<PDFObjectReference> first = m_actions->SaveChain())
            saved->Set(CAString("A"), *first);
        if (m_destination)
            saved->Set(CAString("Dest"), m_destination->ToArray());
        if (const char* mode = HighlightModeName(m_highlightMode, kHighlightPush))
            saved->Set(CAString("H"), std::make_unique<PDFObjectName>(mode));
        if (m_uriAction)
            saved->Set(CAString("PA"), *m_uriAction->Save());
        if (m_quadPoints)
            if (const std::shared_ptr<PDFObjectArray> points =
                    m_quadPoints->Get_Array(GetDocument().GetFile()))
                saved->Set(CAString("QuadPoints"), *points);
        if (m_borderStyle)
            saved->Set(CAString("BS"), m_borderStyle->ToPDFDictionary());
        WriteDictionary(std::move(saved));
    }
    // Asked again after the write, since a new link had no reference before it. Without one there
    // is nothing to list or return.
    if (!GetReference())
        return nullptr;
    // Outside the block above, so an unchanged link is listed too; otherwise a page's rebuilt
    // array would lose it.
    if (annots)
        annots->AddClone(*GetReference());
    return CloneAs(*GetReference());
}

float LinkAnnotation::GetBorderWidth() const
{
    return m_borderStyle ? m_borderStyle->GetWidth() : Annotation::GetBorderWidth();
}

void LinkAnnotation::SetBorderWidth(float width)
{
    // A negative width makes no border style: it would be written as a negative W.
    if (!m_borderStyle) {
        if (width >= 0.0f)
            m_borderStyle = std::make_shared<BorderStyle>(width);
    } else {
        // Changes the shared style in place, so everyone holding it from GetBorderStyle sees the
        // new width.
        m_borderStyle->SetWidth(width);
    }
    SetModified(true);
}

void LinkAnnotation::SetHighlightMode(int32_t mode)
{
    m_highlightMode = mode;
    SetModified(true);
}

void LinkAnnotation::SetActions(std::shared_ptr<PDFActionTree> actions)
{
    if (actions)
        m_actions = std::move(actions);
    SetModified(true);
}

void LinkAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> style)
{
    // Null is accepted and removes the style: GetBorderWidth then falls back to the Border width.
    m_borderStyle = std::move(style);
    SetModified(true);
}

} // namespace Zelk
