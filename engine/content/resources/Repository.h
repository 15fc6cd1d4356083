#pragma once

// Repository: the resources of one open document. It holds one repository per kind of resource,
// each with a factory that picks the class from the PDF object and a cache of the resources that
// come from indirect objects, keyed by object number: every content stream, form, appearance and
// font that refers to one indirect object receives the same resource. A use count per cached
// resource lets pages give back what they no longer show; at zero the resource frees its loaded
// data and the next request loads it again from the file.
//
// Locking: the caches, the use counts and the loading and unloading they drive are guarded by the
// document's lock (the re-entrant lock that the file takes for every object it fetches), or by
// the repository's own re-entrant lock when the file has none. A resource new to the cache is
// built without that lock (nobody else can reach it yet) and published under it; a cached
// resource is loaded again or unloaded outside it, for a resource's own state lock (all a query on
// the resource holds) is always taken before the document's lock, which loading takes to read
// objects. Resources are handed out as shared
// pointers: a resource stays alive, even when its cache entry is replaced or the Repository is
// destroyed, as long as someone holds it; what a use count protects is its loaded data.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/fonts/resources/FontKind.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/resources/Resource.h"
#include "engine/objects/resources/ResourceContext.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CFree_Type;
class CGraphics_State;
class ColorSpace;
class CPattern;
class CPDF_File;
class FontResource;
class OptionalContent;
class Repository;
class Shading;
class XObject;

// The resources of one kind: a factory (Create) and the cache of resources of indirect objects.
// T is the base class of the kind's resources.
template <class T> class ResourceRepository
{
public:
    using ResourceType = T;
    struct Entry
    {
        int32_t useCount = 0;
        std::shared_ptr<T> resource;
    };
    using Cache = std::map<uint32_t, Entry>;

    explicit ResourceRepository(Repository& owner) : m_owner(owner) {}
    virtual ~ResourceRepository() = default;
    ResourceRepository(const ResourceRepository&) = delete;
    ResourceRepository& operator=(const ResourceRepository&) = delete;

    // The resource for an object: a reference goes to GetByReference (its generation is not
    // looked at), any other object to Create, uncached, so that every request for a direct
    // object builds a new resource. Empty for a null pointer.
    std::shared_ptr<T> Get(PDFObject* object, int32_t id);
    // LoadByReference, counting one more use of what it gives (and loading an unloaded resource
    // again).
    std::shared_ptr<T> GetByReference(uint32_t objectNumber);
    // The cached resource of the object number; else fetches the object from the file, builds the
    // resource (without the document's lock), gives it the object's reference and caches it with
    // use count 0; when another thread cached one for the number meanwhile, that one is returned
    // instead. Empty, and nothing cached, when the file lacks the object or the factory builds
    // nothing from it.
    std::shared_ptr<T> LoadByReference(uint32_t objectNumber);
    // The cache entry of the number becomes use count 0 and the resource, replacing any entry.
    // False for an empty pointer.
    bool Register(uint32_t objectNumber, std::shared_ptr<T> resource);
    // One more use of a cached resource (found by identity); a resource that is not loaded and
    // has a reference is then loaded again (an exception from loading takes the use back and
    // passes to the caller). A resource not in the cache is left alone. Call it without holding
    // the document's lock.
    void AddUser(const Resource* resource);
    // One use less; at 0 the resource is unloaded, unless another thread counted a use again
    // before the unloading. Nothing when the count is already 0 or the resource is not cached.
    // The entry stays either way. Call it without holding the document's lock.
    void Release(const Resource* resource);

    // A new resource for a direct object, loaded unless the kind says otherwise; empty when the
    // object is not one of the kind.
    virtual std::shared_ptr<T> Create(PDFObject& object, int32_t id) = 0;

    // The use count of a cached resource; -1 when the resource is not in the cache.
    int32_t GetUseCount(const Resource* resource) const;
    const Cache& GetCache() const { return m_cache; }

protected:
    // Whether the resource is one the whole document shares without a reference of its own
    // (the built-in colour spaces): such a resource is never given a reference nor cached.
    virtual bool IsShared(const T&) const { return false; }
    // The entry that holds the resource, walking the cache in key order; null when none does.
    Entry* FindEntry(const Resource* resource);

    Repository& m_owner;
    Cache m_cache;
};

class GraphicsStateRepository : public ResourceRepository<CGraphics_State>
{
public:
    using ResourceRepository::ResourceRepository;
    // A dictionary gives a loaded graphics state.
    std::shared_ptr<CGraphics_State> Create(PDFObject& object, int32_t id) override;
};

class ColorSpaceRepository : public ResourceRepository<ColorSpace>
{
public:
    // Builds the document's four built-in spaces.
    explicit ColorSpaceRepository(Repository& owner);
    ~ColorSpaceRepository() override;

    // A device or pattern family name (also as the first element of an array, except Pattern)
    // gives the built-in space itself, not loaded; the array families give a new space loaded
    // from the whole array. Names compare byte for byte.
    std::shared_ptr<ColorSpace> Create(PDFObject& object, int32_t id) override;

    const std::shared_ptr<ColorSpace>& GetDeviceGray() const { return m_deviceGray; }
    const std::shared_ptr<ColorSpace>& GetDeviceRGB() const { return m_deviceRGB; }
    const std::shared_ptr<ColorSpace>& GetDeviceCMYK() const { return m_deviceCMYK; }
    const std::shared_ptr<ColorSpace>& GetPattern() const { return m_pattern; }
    // Whether the space is one of the four built-in ones.
    bool IsBuiltIn(const Resource* space) const;

protected:
    bool IsShared(const ColorSpace& space) const override;

private:
    // The built-in space a device family name stands for; empty for any other name.
    std::shared_ptr<ColorSpace> DeviceSpace(const CAString& family) const;

    std::shared_ptr<ColorSpace> m_deviceGray;
    std::shared_ptr<ColorSpace> m_deviceRGB;
    std::shared_ptr<ColorSpace> m_deviceCMYK;
    std::shared_ptr<ColorSpace> m_pattern;
};

class PatternRepository : public ResourceRepository<CPattern>
{
public:
    using ResourceRepository::ResourceRepository;
    // A shading pattern from a dictionary whose PatternType is a number with integer part 2, a
    // tiling pattern from a stream whose PatternType is the integer 1; loaded.
    std::shared_ptr<CPattern> Create(PDFObject& object, int32_t id) override;
};

class ShadingRepository : public ResourceRepository<Shading>
{
public:
    using ResourceRepository::ResourceRepository;
    // By the integer part of ShadingType: 1 to 3 from a dictionary, 4 to 7 from a stream; loaded.
    std::shared_ptr<Shading> Create(PDFObject& object, int32_t id) override;
};

class XObjectRepository : public ResourceRepository<XObject>
{
public:
    using ResourceRepository::ResourceRepository;
    // A stream only, by its Subtype name: Image, PS, and a form for Form, any other name or
    // none; loaded.
    std::shared_ptr<XObject> Create(PDFObject& object, int32_t id) override;
};

class FontRepository : public ResourceRepository<FontResource>
{
public:
    // Starts the document's FreeType library; raises CFont_Exception 71 "FreeType failed
    // initialization" when it cannot.
    explicit FontRepository(Repository& owner);
    // Drops the cached fonts before the library they use.
    ~FontRepository() override;

    // A name asks for a font by name: a cached font of the id asked for; else, when the name is
    // a font file of the system's font catalogue (an absolute path to a regular file that the
    // catalogue lists) that opens as a font, a font over that file; else a standard font of that
    // name; nothing for an empty name. A name from a document can therefore never make the
    // engine open a file of its choosing. Fonts made from names are not loaded. Any other object
    // goes to the font layer's factory, and the font is loaded at once.
    std::shared_ptr<FontResource> Create(PDFObject& object, int32_t id) override;

    CFree_Type* GetFreeType() const { return m_freeType.get(); }

private:
    std::unique_ptr<CFree_Type> m_freeType;
};

// One font of Repository::ListFonts.
struct FontListEntry
{
    CAString name; // the display name
    FontKind fontKind = FontKind::Type1;
    int32_t id = 0;
    bool descriptorFlag = false;
};

class Repository : public ResourceContext
{
public:
    // The first font id handed out; each next one is one less.
    static constexpr int32_t kFirstFontId = 2147483647;

    // The resources of the document whose file is given (not owned; may be null for resources
    // made only of objects in memory, whose references then resolve to the null object).
    // Raises CFont_Exception 71 when FreeType cannot start.
    explicit Repository(CPDF_File* file);
    ~Repository() override;
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;

    // The repository a resource was handed as its context: resources are only ever loaded and
    // saved through the document's repository. Raises std::bad_cast for any other context.
    static Repository& Of(ResourceContext& context) { return dynamic_cast<Repository&>(context); }

    CPDF_File* GetFile() const override { return m_file; }
    // The lock that guards the caches and use counts (see the header comment).
    CriticalSection& GetLock() const { return *m_lock; }
    // The object of a reference, from the file (lent by its cache); the null object when there
    // is no file or the file lacks it. Never null.
    std::shared_ptr<PDFObject> LoadObject(const PDFObjectReference& reference) const override;
    // The generation of the object of that number as the file holds it; 0 when the file holds
    // none in memory.
    uint32_t GetGeneration(uint32_t objectNumber) const;

    // The one way to obtain a resource for a PDF object: the kind's repository's Get. Empty for a
    // null object or a kind outside 0 to 5; id matters for fonts only.
    std::shared_ptr<Resource> GetResource(PDFObject* object, int32_t kind, int32_t id);
    // GetResource without counting a use: a reference gives the kind's LoadByReference.
    std::shared_ptr<Resource> LoadResource(PDFObject* object, int32_t kind, int32_t id);
    // Caches the resource under the object number in its kind's repository, use count 0 (for
    // writers that have just added the resource to the file). False for an empty pointer or a
    // kind outside 0 to 5.
    bool Register(uint32_t objectNumber, std::shared_ptr<Resource> resource);
    // One more and one less use of a cached resource, by the resource's kind.
    void AddUser(const std::shared_ptr<Resource>& resource);
    void Release(const std::shared_ptr<Resource>& resource);
    // The fonts of the font cache, sorted by display name; fonts of equal name keep the order of
    // their object numbers.
    std::vector<FontListEntry> ListFonts();

    // Hands out the font id counter's value, then counts it down.
    int32_t NextFontId() override;
    // The use count of a cached resource of its kind; -1 when it is not cached.
    int32_t GetUseCount(const std::shared_ptr<Resource>& resource);

    // The document's optional content configuration, set once when the document opens, before
    // any content is loaded (none: nothing is hidden); lent.
    void SetOptionalContent(std::shared_ptr<const OptionalContent> optional)
    {
        m_optional = std::move(optional);
    }
    const OptionalContent* GetOptionalContent() const { return m_optional.get(); }
    // Whether content marked with the OC value is hidden by the document's configuration.
    bool IsOptionalContentHidden(const PDFObject* value) const;

    ColorSpaceRepository& GetColorSpaces() { return m_colorSpaces; }
    GraphicsStateRepository& GetGraphicsStates() { return m_graphicsStates; }
    FontRepository& GetFonts() { return m_fonts; }
    XObjectRepository& GetXObjects() { return m_xObjects; }
    ShadingRepository& GetShadings() { return m_shadings; }
    PatternRepository& GetPatterns() { return m_patterns; }

private:
    // Runs the action on the repository of the kind (0 to 5); for any other kind gives the
    // action's result type default-made.
    template <class Action> auto ForKind(int32_t kind, Action action);
    // Notes a Type 3 font built from a direct dictionary (which no cache holds), so that it too
    // lets go of its glyphs when the document goes; passes the resource on.
    std::shared_ptr<Resource> NoteDirectFont(PDFObject* object, std::shared_ptr<Resource> resource);

    CPDF_File* m_file;
    CriticalSection m_ownLock;
    CriticalSection* m_lock;
    ColorSpaceRepository m_colorSpaces;
    GraphicsStateRepository m_graphicsStates;
    FontRepository m_fonts;
    XObjectRepository m_xObjects;
    ShadingRepository m_shadings;
    PatternRepository m_patterns;
    int32_t m_nextFontId = kFirstFontId;
    std::shared_ptr<const OptionalContent> m_optional;
    // The Type 3 fonts of direct dictionaries built so far (those still alive, give or take the
    // ones that went since the last sweep), under their own lock: they are built without the
    // document's.
    std::mutex m_directFontsLock;
    std::vector<std::weak_ptr<Resource>> m_directType3Fonts;
};

} // namespace Zelk
