/*
 * Cuts an OpenType program down to a set of glyph ids through HarfBuzz's subsetter, which is
 * loaded at run time, so that a machine without the library only loses this step. A call fetches
 * the function table, wraps the bytes in a blob and a face, fills the glyph set and flags of an
 * input object, runs the subsetter and copies the bytes of the resulting face into a string. The
 * HarfBuzz objects a call creates sit in holders that release them on whichever return is taken.
 * The function table is the only state that outlasts a call.
 */
#include "engine/fonts/glyphs/OpenType_Subset.h"

#include <dlfcn.h>

#include <hb-subset.h>
#include <hb.h>

#include "engine/objects/startup/LibrarySymbol.h"

namespace Zelk {

namespace {

// HarfBuzz's subsetter, opened when a program is first cut down with it rather than at every
// start (it brings HarfBuzz and GLib), and never closed.
struct SubsetFunctions
{
    decltype(&hb_blob_create) blobCreate = nullptr;
    decltype(&hb_blob_destroy) blobDestroy = nullptr;
    decltype(&hb_blob_get_data) blobGetData = nullptr;
    decltype(&hb_face_create) faceCreate = nullptr;
    decltype(&hb_face_destroy) faceDestroy = nullptr;
    decltype(&hb_face_get_glyph_count) faceGetGlyphCount = nullptr;
    decltype(&hb_face_reference_blob) faceReferenceBlob = nullptr;
    decltype(&hb_set_add) setAdd = nullptr;
    decltype(&hb_subset_input_create_or_fail) inputCreate = nullptr;
    decltype(&hb_subset_input_destroy) inputDestroy = nullptr;
    decltype(&hb_subset_input_glyph_set) inputGlyphSet = nullptr;
    decltype(&hb_subset_input_set_flags) inputSetFlags = nullptr;
    decltype(&hb_subset_or_fail) subset = nullptr;
};

// The functions, or null when the library or one of them is missing.
const SubsetFunctions* OpenSubsetter()
{
    // The lambda runs once, and threads that arrive meanwhile wait for it, so no lock is needed. A
    // failure is remembered too: later calls get null without another attempt at loading.
    static const SubsetFunctions* const opened = []() -> const SubsetFunctions* {
        void* library = ::dlopen("libharfbuzz-subset.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        // Static because the pointer handed out must stay valid after the lambda has returned.
        static SubsetFunctions f;
        const bool complete =
            ResolveLibrarySymbol(library, "hb_blob_create", f.blobCreate) &&
            ResolveLibrarySymbol(library, "hb_blob_destroy", f.blobDestroy) &&
            ResolveLibrarySymbol(library, "hb_blob_get_data", f.blobGetData) &&
            ResolveLibrarySymbol(library, "hb_face_create", f.faceCreate) &&
            ResolveLibrarySymbol(library, "hb_face_destroy", f.faceDestroy) &&
            ResolveLibrarySymbol(library, "hb_face_get_glyph_count", f.faceGetGlyphCount) &&
            ResolveLibrarySymbol(library, "hb_face_reference_blob", f.faceReferenceBlob) &&
            ResolveLibrarySymbol(library, "hb_set_add", f.setAdd) &&
            ResolveLibrarySymbol(library, "hb_subset_input_create_or_fail", f.inputCreate) &&
            ResolveLibrarySymbol(library, "hb_subset_input_destroy", f.inputDestroy) &&
            ResolveLibrarySymbol(library, "hb_subset_input_glyph_set", f.inputGlyphSet) &&
            ResolveLibrarySymbol(library, "hb_subset_input_set_flags", f.inputSetFlags) &&
            ResolveLibrarySymbol(library, "hb_subset_or_fail", f.subset);
        if (!complete) {
            ::dlclose(library);
            return nullptr;
        }
        return &f;
    }();
    return opened;
}

// Owns one HarfBuzz object through its release function.
template <class Object> class Held
{
public:
    Held(Object* object, void (*release)(Object*)) : m_object(object), m_release(release) {}
    // A copy would release the same object a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        // The creating functions that can fail give null, and then there is nothing to release.
        if (m_object)
            m_release(m_object);
    }
    Object* Get() const { return m_object; }

private:
    Object* m_object;
    void (*m_release)(Object*);
};

} // namespace

std::optional<std::string> SubsetOpenType(std::string_view program, const std::set<uint32_t>& glyphs)
{
    // HarfBuzz counts in unsigned int; a program that large is no font.
    if (program.empty() || program.size() > 0x7fffffffu)
        return std::nullopt;
    const SubsetFunctions* hb = OpenSubsetter();
    if (!hb)
        return std::nullopt;
    // In read-only mode HarfBuzz reads the caller's bytes in place, and the null callback leaves
    // their ownership with the caller. The view must therefore outlive the blob and the faces made
    // from it, which holds because the result is copied out before the return.
    const Held<hb_blob_t> blob(hb->blobCreate(program.data(), static_cast<unsigned int>(program.size()),
                                              HB_MEMORY_MODE_READONLY, nullptr, nullptr),
                               hb->blobDestroy);
    const Held<hb_face_t> face(hb->faceCreate(blob.Get(), 0), hb->faceDestroy);
    // Creating a face gives no null for bytes that are not a font, only a face without glyphs, so
    // the count is the test.
    if (hb->faceGetGlyphCount(face.Get()) == 0)
        return std::nullopt;
    const Held<hb_subset_input_t> input(hb->inputCreate(), hb->inputDestroy);
    if (!input.Get())
        return std::nullopt;
    // The set belongs to the input object and goes with it, which is why no holder takes it.
    hb_set_t* kept = hb->inputGlyphSet(input.Get());
    hb->setAdd(kept, 0);
    for (const uint32_t glyph : glyphs)
        hb->setAdd(kept, glyph);
    // The glyphs are reached by id through the CIDToGIDMap: ids stay, and so do the font's names.
    hb->inputSetFlags(input.Get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NAME_LEGACY);
    const Held<hb_face_t> subset(hb->subset(face.Get(), input.Get()), hb->faceDestroy);
    if (!subset.Get())
        return std::nullopt;
    // This call hands over a reference of its own, to be released apart from the face's.
    const Held<hb_blob_t> written(hb->faceReferenceBlob(subset.Get()), hb->blobDestroy);
    unsigned int length = 0;
    const char* data = hb->blobGetData(written.Get(), &length);
    if (!data || length == 0)
        return std::nullopt;
    // The data pointer reaches into the blob, so the bytes are copied before the holders let go.
    return std::string(data, length);
}

} // namespace Zelk
