/*
 * Turns an annotation's appearance dictionary into three maps (normal, rollover, down) from state
 * name to a drawable element, and back again. Loading follows references through the document's
 * file and has the document's repository build the XObject that each element places; saving writes
 * those XObjects and puts the references they give into a new dictionary. A stream given directly,
 * without states, lives in its map under the empty name, and the lookup, the setters for defaults
 * and the saving code all rely on that convention.
 */
#include "engine/interactive/annotations/AppearanceDictionary.h"

#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// The object a value stands for: a reference loaded through the file (held in holder), anything
// else itself.
const PDFObject* Resolved(const PDFObject* value, CPDF_File& file, std::shared_ptr<PDFObject>& holder)
{
    // For a reference the result points into what holder owns, so holder must outlive its use. A
    // direct value comes back as passed and leaves holder untouched.
    if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
        holder = file.LoadObjByRef(*reference);
        return holder.get();
    }
    return value;
}

// The element placing the stream a reference names, under the name; null when the reference
// names no stream or the cache builds nothing of it.
std::shared_ptr<RasterImage> ElementOfStream(const PDFObjectReference& reference, const CAString& name,
                                             Document& document)
{
    Repository* repository = document.GetRepository();
    // The target is checked to be a stream before the cache is asked for a form under that
    // reference.
    if (!repository || !ObjectCast<PDFObjectStream>(document.GetFile().LoadObjByRef(reference).get()))
        return nullptr;
    PDFObjectReference key(reference);
    auto xobject = std::dynamic_pointer_cast<XObject>(repository->GetResource(&key, ERK_XObject, 0));
    if (!xobject)
        return nullptr;
    // The element's own name is the state it was read under, empty for a stream given directly;
    // SaveStates tells the two shapes apart by it.
    return std::make_shared<RasterImage>(name, std::move(xobject), GraphicsState(*repository));
}

// Adds to the map what one of N, R or D holds. A dictionary with On and Off naming streams gives
// the entries "On" and "Off"; a reference straight to a stream gives one entry under the empty
// name. Anything else adds nothing.
void LoadStates(const PDFObject* value, AppearanceDictionary::StateMap& map, Document& document)
{
    std::shared_ptr<PDFObject> holder;
    const PDFObject* resolved = Resolved(value, document.GetFile(), holder);
    if (const auto* states = ObjectCast<PDFObjectDictionary>(resolved)) {
        for (const auto& [state, entry] : *states) {
            const auto* reference = ObjectCast<PDFObjectReference>(entry.get());
            if (!reference)
                continue;
            // A state whose element cannot be built gets no entry, so it is also missing from a
            // later save.
            if (std::shared_ptr<RasterImage> element = ElementOfStream(*reference, state, document))
                map[state] = std::move(element);
        }
        return;
    }
    // A stream stands in the file only as an indirect object: the value was its reference.
    if (ObjectCast<PDFObjectStream>(resolved))
        if (std::shared_ptr<RasterImage> element =
                ElementOfStream(*ObjectCast<PDFObjectReference>(value), CAString(), document))
            map[CAString()] = std::move(element);
}

// The form's reference once saved, registered in the cache under its number; null when the form
// writes nothing.
std::unique_ptr<PDFObject> SavedForm(const RasterImage& element, Repository& repository)
{
    const std::shared_ptr<XObject>& xobject = element.GetXObject();
    if (!xobject)
        return nullptr;
    std::unique_ptr<PDFObject> saved = xobject->Save(repository);
    // Only a reference has an object number to register under; any other result is passed on as it
    // is.
    if (const auto* reference = ObjectCast<PDFObjectReference>(saved.get()))
        repository.Register(reference->GetObjectNumber(), xobject);
    return saved;
}

// Writes one map under key, as a bare form or as a dictionary of states. An empty map leaves the
// key out.
void SaveStates(const char* key, const AppearanceDictionary::StateMap& map, Repository& repository,
                PDFObjectDictionary& target)
{
    if (map.empty())
        return;
    const auto& [firstState, firstElement] = *map.begin();
    // The shape depends on the element's own name, not on its map key. If the form writes nothing
    // here, the key is left out.
    if (map.size() == 1 && firstElement && firstElement->GetName().IsEmpty()) {
        if (std::unique_ptr<PDFObject> saved = SavedForm(*firstElement, repository))
            target.Set(CAString(key), std::move(saved));
        return;
    }
    auto states = std::make_unique<PDFObjectDictionary>();
    // A stream read as given directly and since stored under a state too is written once, under
    // the state.
    const auto sameUnderAState = [&](const std::shared_ptr<RasterImage>& element) {
        for (const auto& [state, other] : map)
            if (!state.IsEmpty() && other == element)
                return true;
        return false;
    };
    // With "" and "On" both holding element A and "Off" holding B, only On and Off are written.
    // Were "" to hold another element C, it would be written too, under the empty name. Sameness
    // is that of the shared pointer, not of content.
    for (const auto& [state, element] : map)
        if (element && !(state.IsEmpty() && sameUnderAState(element)))
            if (std::unique_ptr<PDFObject> saved = SavedForm(*element, repository))
                states->Set(state, std::move(saved));
    target.Set(CAString(key), std::move(states));
}

} // namespace

// Replaces what the state held before. A null element still counts as a state in GetStateNames,
// but SaveStates skips it.
void AppearanceDictionary::SetNormal(const CAString& state, std::shared_ptr<RasterImage> element)
{
    m_normal[state] = std::move(element);
}

void AppearanceDictionary::SetRollover(const CAString& state, std::shared_ptr<RasterImage> element)
{
    m_rollover[state] = std::move(element);
}

void AppearanceDictionary::SetDown(const CAString& state, std::shared_ptr<RasterImage> element)
{
    m_down[state] = std::move(element);
}

// The empty name is the key LoadStates uses for a direct stream, so Find falls back to this
// element while it is the only entry.
void AppearanceDictionary::SetDefaultNormal(std::shared_ptr<RasterImage> element)
{
    SetNormal(CAString(), std::move(element));
}

void AppearanceDictionary::SetDefaultDown(std::shared_ptr<RasterImage> element)
{
    SetDown(CAString(), std::move(element));
}

// Load merges into the maps, so states read or set earlier stay unless they are cleared first.
void AppearanceDictionary::Clear()
{
    m_normal.clear();
    m_rollover.clear();
    m_down.clear();
}

// The union over the three maps, each name once; the empty name is among them when a map holds a
// direct stream.
std::set<CAString> AppearanceDictionary::GetStateNames() const
{
    std::set<CAString> names;
    for (const StateMap* map : {&m_normal, &m_rollover, &m_down})
        for (const auto& [state, element] : *map)
            names.insert(state);
    return names;
}

// An exact match wins. With only "" present, asking for "On" gives the direct stream; with "" and
// "Off" present, asking for "On" gives null.
std::shared_ptr<RasterImage> AppearanceDictionary::Find(const StateMap& map, const CAString& state)
{
    const auto found = map.find(state);
    if (found != map.end())
        return found->second;
    // A stream given directly is the appearance whatever state is asked for: the state only picks
    // among the entries of a dictionary of states.
    if (const auto direct = map.find(CAString()); direct != map.end() && map.size() == 1)
        return direct->second;
    return nullptr;
}

// False, with the maps unchanged, when the value does not lead to a dictionary. A missing key
// leaves its map as it was, and true does not mean that any element was built.
bool AppearanceDictionary::Load(const PDFObject& value, Document& document)
{
    std::shared_ptr<PDFObject> holder;
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(Resolved(&value, document.GetFile(), holder));
    if (!dictionary)
        return false;
    if (const PDFObject* normal = dictionary->Get("N"))
        LoadStates(normal, m_normal, document);
    if (const PDFObject* rollover = dictionary->Get("R"))
        LoadStates(rollover, m_rollover, document);
    if (const PDFObject* down = dictionary->Get("D"))
        LoadStates(down, m_down, document);
    return true;
}

// The result is never null: without a repository, or with nothing to write, it is an empty
// dictionary.
std::unique_ptr<PDFObjectDictionary> AppearanceDictionary::Save(Document& document) const
{
    auto saved = std::make_unique<PDFObjectDictionary>();
    Repository* repository = document.GetRepository();
    if (!repository)
        return saved;
    SaveStates("N", m_normal, *repository, *saved);
    SaveStates("R", m_rollover, *repository, *saved);
    SaveStates("D", m_down, *repository, *saved);
    return saved;
}

} // namespace Zelk
