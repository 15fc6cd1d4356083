/*
 * Reads the entries shared by the shading types, and the keys of types 1 to 3, from a dictionary
 * or stream into members, and turns function inputs into colours. A type's loading starts with
 * Shading::DoLoad, which resets and fills the common part, then adds its own keys and the
 * functions. Colours go from ColorAt through ColorOfInputs and EvaluateFunctions to
 * ColorOfComponents, which asks the colour space for the colour. The getters and ColorAt take the
 * state lock; the protected helpers take none and rely on their caller to hold it or to be
 * loading.
 */
#include "engine/content/shading/Shading.h"

#include <algorithm>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// Follows a single reference and parks the loaded object in holder, because the returned raw
// pointer owns nothing. A direct value comes back unchanged and leaves holder as it was.
const PDFObject* Resolved(const PDFObject* value, Repository& repository, std::shared_ptr<PDFObject>& holder)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
        holder = repository.LoadObject(*reference);
        return holder.get();
    }
    return value;
}

// Accepts null, so a missing element simply counts as no number. ReadNumbers relies on this check
// before its static_cast to PDFObjectNumber.
bool IsNumber(const PDFObject* object)
{
    return object && (object->GetType() == EPOT_Int || object->GetType() == EPOT_Real);
}

} // namespace

Shading::Shading(int32_t shadingType) : Resource(ERK_Shading, 0), m_shadingType(shadingType) {}

// The result points into object or into holder, so it is valid only while both live and holder is
// not reused. An object that is neither dictionary nor stream yields null, just like a missing
// key.
const PDFObject* Shading::Entry(const PDFObject& object, const char* key, Repository& repository,
                                std::shared_ptr<PDFObject>& holder)
{
    const PDFObject* value = nullptr;
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(&object))
        value = dictionary->Get(key);
    else if (const auto* stream = ObjectCast<PDFObjectStream>(&object))
        value = stream->Get(key);
    return Resolved(value, repository, holder);
}

// True means that the entry is an array, not that it held enough numbers: callers check the size
// themselves. [0 1 /X 2] gives 0 and 1, and [/X 2] gives true with no values. The old contents of
// values are dropped even on failure.
bool Shading::ReadNumbers(const PDFObject& object, const char* key, Repository& repository,
                          std::vector<float>& values)
{
    std::shared_ptr<PDFObject> holder;
    const auto* array = ObjectCast<PDFObjectArray>(Entry(object, key, repository, holder));
    values.clear();
    if (!array)
        return false;
    for (const auto& element : *array) {
        // A holder for each element, since the elements may be references of their own and the
        // array must stay alive in the outer one.
        std::shared_ptr<PDFObject> elementHolder;
        const PDFObject* value = Resolved(element.get(), repository, elementHolder);
        if (!IsNumber(value))
            break;
        values.push_back(FiniteValue(static_cast<const PDFObjectNumber*>(value)->GetReal()));
    }
    return true;
}

// The members are reset first, so that a second load does not keep entries the object no longer
// has.
void Shading::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    m_colorSpace.reset();
    m_bbox = Rectangle();
    m_antiAlias = false;
    m_background.reset();
    // DoSave has nothing else to write for a shading without a reference, so the object is copied
    // while it is at hand.
    if (!GetReference())
        m_directObject = object.Clone();

    // The raw ColorSpace entry is fetched without Entry, which would follow a reference and lose
    // the object number the cache is keyed by. The DeviceGray fallback is for a dictionary that
    // lacks the entry; an entry that turns out to be no colour space leaves the space null.
    std::shared_ptr<PDFObject> holder;
    PDFObject* space = nullptr;
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(&object))
        space = dictionary->Get("ColorSpace");
    else if (const auto* stream = ObjectCast<PDFObjectStream>(&object))
        space = stream->Get("ColorSpace");
    // A space by reference is taken from the cache without counting a use: the uses count the
    // names of resource dictionaries, and the shading is one resource, not a name.
    if (const auto* reference = ObjectCast<PDFObjectReference>(space))
        m_colorSpace = repository.GetColorSpaces().LoadByReference(reference->GetObjectNumber());
    else if (space)
        m_colorSpace =
            std::dynamic_pointer_cast<ColorSpace>(repository.GetResource(space, ERK_ColorSpace, 0));
    else if (object.GetType() == EPOT_Dictionary)
        m_colorSpace = repository.GetColorSpaces().GetDeviceGray();

    if (const auto* box = ObjectCast<PDFObjectArray>(Entry(object, "BBox", repository, holder)))
        m_bbox.Set(*box);
    if (const auto* flag = ObjectCast<PDFObjectBool>(Entry(object, "AntiAlias", repository, holder)))
        m_antiAlias = flag->GetValue();
    std::vector<float> background;
    // The colour space must be loaded by now, as the background components have no meaning without
    // it. An empty array counts as no background.
    if (ReadNumbers(object, "Background", repository, background) && !background.empty() && m_colorSpace)
        m_background = ColorOfComponents(background);
}

// Gives the caller an object of its own; null when the shading has neither a reference nor a
// stored copy.
std::unique_ptr<PDFObject> Shading::DoSave(ResourceContext&)
{
    if (std::unique_ptr<PDFObject> reference = CloneReference())
        return reference;
    return m_directObject ? m_directObject->Clone() : nullptr;
}

// Space, box and background stay in place until the next DoLoad resets them.
void Shading::DoUnload()
{
    m_function.reset();
    m_functions.clear();
}

// Fills either m_function or m_functions, never both, which is how EvaluateFunctions tells the two
// forms apart. Without an entry or a file both stay empty and HasFunction is false.
void Shading::LoadFunctions(const PDFObject* entry, Repository& repository)
{
    m_function.reset();
    m_functions.clear();
    CPDF_File* file = repository.GetFile();
    if (!entry || !file)
        return;
    std::shared_ptr<PDFObject> holder;
    const PDFObject* value = Resolved(entry, repository, holder);
    if (const auto* array = ObjectCast<PDFObjectArray>(value)) {
        // List order is the order of the colour components. An element that loads no function
        // takes no slot, so those after it move up.
        for (const auto& element : *array)
            if (std::unique_ptr<CPDF_Function> function = CPDF_Function::Load(element.get(), *file))
                m_functions.push_back(std::move(function));
    } else {
        // The resolved value only decided between list and single function; the loader is given
        // the entry itself, which may still be a reference.
        m_function = CPDF_Function::Load(entry, *file);
    }
}

// A single function supplies all components at once, whereas a list supplies one per function:
// outputs {0.2}, {0.5, 0.9} and {1} become 0.2, 0.5, 1. With no function at all the outputs end up
// empty in the list branch.
void Shading::EvaluateFunctions(std::span<const float> inputs, std::vector<float>& outputs) const
{
    if (m_function) {
        m_function->Evaluate(inputs, outputs);
    } else {
        outputs.clear();
        std::vector<float> one;
        for (const auto& function : m_functions) {
            function->Evaluate(inputs, one);
            // Calling front() on an empty vector is undefined, and skipping the function would
            // shift the later components.
            if (one.empty())
                throw ZelkList<float>::ZelkListException{};
            outputs.push_back(one.front());
        }
    }
    // The number of functions or outputs comes from the document, so it is cut here for both
    // forms.
    if (outputs.size() > static_cast<size_t>(ColorSpace::kMaxComponents))
        outputs.resize(static_cast<size_t>(ColorSpace::kMaxComponents));
}

// The functions run before the space is looked at, so a list function without output raises even
// when the colour would be null.
std::shared_ptr<Color> Shading::ColorOfInputs(std::span<const float> inputs) const
{
    std::vector<float> outputs;
    EvaluateFunctions(inputs, outputs);
    return ColorOfComponents(outputs);
}

std::shared_ptr<Color> Shading::ColorOfComponents(std::span<const float> components) const
{
    // Background numbers arrive here without passing EvaluateFunctions, hence a cut of its own
    // below; the minimum also keeps first() within the span.
    if (!m_colorSpace)
        return nullptr;
    return m_colorSpace->MakeColorFromComponents(
        components.first(std::min(components.size(), static_cast<size_t>(ColorSpace::kMaxComponents))));
}

// Returns a shared pointer copied under the lock, so the space outlives a later reload for the
// caller. ShadingCoonsPatch::Decode calls this during loading, so the lock has to admit the
// loading thread.
std::shared_ptr<ColorSpace> Shading::GetColorSpace() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_colorSpace;
}

Rectangle Shading::GetBBoxEntry() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_bbox;
}

bool Shading::GetAntiAlias() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_antiAlias;
}

std::shared_ptr<Color> Shading::GetBackground() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_background;
}

// A BBox that is present but empty is treated like a missing one.
Rectangle Shading::GetBBox() const
{
    const Rectangle box = GetBBoxEntry();
    if (box.IsEmpty())
        return Rectangle::ConstructFromValues(0.0f, kDefaultBBoxSize, kDefaultBBoxSize, 0.0f);
    return box;
}

// ---- Type 1 ----

void ShadingFunction::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    Shading::DoLoad(object, repository);
    // The defaults are set again on every load; a Domain of fewer than four numbers leaves them
    // whole rather than half replaced.
    m_domain = {0.0f, 1.0f, 0.0f, 1.0f};
    m_matrix.SetIdentity();
    std::vector<float> numbers;
    if (ReadNumbers(object, "Domain", repository, numbers) && numbers.size() >= 4)
        std::copy_n(numbers.begin(), 4, m_domain.begin());
    std::shared_ptr<PDFObject> holder;
    if (const auto* matrix = ObjectCast<PDFObjectArray>(Entry(object, "Matrix", repository, holder)))
        m_matrix.Set(*matrix);
    std::shared_ptr<PDFObject> functionHolder;
    LoadFunctions(Entry(object, "Function", repository, functionHolder), repository);
}

// The box goes through a quadrangle because a rotation or skew leaves it no longer upright. With a
// matrix of [100 0 0 50 10 20], the box (0, 0)-(1, 1) becomes (10, 20)-(110, 70). The 1000-unit
// default of the base class is not applied here.
Rectangle ShadingFunction::GetBBox() const
{
    const Rectangle box = GetBBoxEntry();
    Quadrangle quad(box);
    GetMatrix().TransformQuad(quad);
    return Rectangle::BoundsOfQuads(std::span<const Quadrangle>(&quad, 1));
}

std::array<float, 4> ShadingFunction::GetDomain() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_domain;
}

Matrix ShadingFunction::GetMatrix() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_matrix;
}

// Takes x and y as function inputs: neither the matrix nor the domain is applied here. The lock
// lasts through the evaluation, since DoUnload destroys the functions.
std::shared_ptr<Color> ShadingFunction::ColorAt(float x, float y) const
{
    const ResourceStateLock lock = LockLoaded();
    const float inputs[] = {x, y};
    return ColorOfInputs(inputs);
}

// ---- Types 2 and 3 ----

bool ShadingGradient::LoadGradient(PDFObject& object, Repository& repository)
{
    Shading::DoLoad(object, repository);
    m_domain = {0.0f, 1.0f};
    m_extend = {false, false};
    std::vector<float> numbers;
    if (ReadNumbers(object, "Domain", repository, numbers) && numbers.size() >= 2)
        std::copy_n(numbers.begin(), 2, m_domain.begin());
    // m_coords was sized by the constructor, 4 for axial and 6 for radial, and that size is the
    // minimum. Extra numbers are ignored, and too few leave m_coords untouched.
    const bool hasCoords =
        ReadNumbers(object, "Coords", repository, numbers) && numbers.size() >= m_coords.size();
    if (hasCoords)
        std::copy_n(numbers.begin(), m_coords.size(), m_coords.begin());
    std::shared_ptr<PDFObject> holder;
    LoadFunctions(Entry(object, "Function", repository, holder), repository);
    if (const auto* extend = ObjectCast<PDFObjectArray>(Entry(object, "Extend", repository, holder))) {
        // An element that is not a boolean leaves its side at false, so one bad flag does not
        // affect the other.
        for (int32_t i = 0; i < 2; ++i)
            if (const auto* flag = ObjectCast<PDFObjectBool>(extend->At(i)))
                m_extend[static_cast<size_t>(i)] = flag->GetValue();
    }
    return hasCoords && HasFunction();
}

// Without its axis or its colours a gradient cannot be painted at all.
void ShadingAxial::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    // LoadGradient already runs Shading::DoLoad, so it is not called here as well.
    if (!LoadGradient(object, repository))
        ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Error while loading shading");
}

void ShadingRadial::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    if (!LoadGradient(object, repository))
        ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Error while loading shading");
}

std::array<float, 2> ShadingGradient::GetDomain() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_domain;
}

std::vector<float> ShadingGradient::GetCoords() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_coords;
}

std::array<bool, 2> ShadingGradient::GetExtend() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_extend;
}

// The input is passed on as given, without clamping to the domain; the span views the parameter
// itself, which lives for the whole call.
std::shared_ptr<Color> ShadingGradient::ColorAt(float t) const
{
    const ResourceStateLock lock = LockLoaded();
    return ColorOfInputs(std::span<const float>(&t, 1));
}

} // namespace Zelk
