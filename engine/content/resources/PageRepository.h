#pragma once

// PageRepository: the resource dictionary of one content stream (a page, a form XObject, an
// annotation appearance, a tiling pattern, the glyph procedures of a Type 3 font, the default
// resources of the interactive form). It maps the names the content uses to the shared resources
// of the document's Repository: a name is read lazily from the /Resources dictionary it was
// loaded with, and a name it cannot answer passes to its parent. It names the resources that
// editing adds, hands out text fonts for editing, and writes a fresh /Resources dictionary.
// Its owner holds it by shared pointer (the Pattern colour space it selects keeps a weak pointer
// to it); it refers to the Repository by plain pointer and holds its parent, its resources and
// its copy of /Resources through shared pointers. Its tables are guarded by the Repository's
// lock, so the thread that draws and the thread that edits may both use it.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/content/text/Text_Params.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/resources/Resource.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class ColorSpace;
class FontResource;
class Repository;
struct TextAttributes;

class PageRepository : public std::enable_shared_from_this<PageRepository>
{
public:
    // The number of name tables: one per ResourceKind, properties included.
    static constexpr int32_t kKindCount = 7;
    using NameTable = std::map<CAString, std::shared_ptr<Resource>>;

    // Whether the names of a dictionary count uses of what they hold. A counted dictionary counts
    // one for each request. The dictionary of a resource (a form's, a tiling cell's) holds one use
    // of each XObject, pattern and shading of the file that a name of it entered, until its owner
    // gives them back with ReleaseHeld when it unloads: what a form draws then goes with the last
    // page that drew the form, instead of staying loaded (its decoded pictures, its bitmaps) while
    // the document is open. Its other kinds count none and are loaded again whenever they are
    // queried after their pages gave them up. A page's dictionary holds one use of each resource
    // of the file that its names reach, of every kind but fonts (which stay loaded once read, for
    // the pages of a document mostly share them), however often they are asked for: it gives
    // them back when the page unloads (ReleaseHeld), and those of one kind or one XObject when
    // the page gives up its pictures (ReleaseKind, ReleaseXObject); the next request of such a
    // name, or HoldKind, takes the use again. An uncounted dictionary counts nothing.
    enum class Uses
    {
        Counted,
        Held,
        Page,
        Uncounted,
    };

    // Empty tables, no parent, no resources; takes the document's four built-in colour spaces.
    // The repository (not null) must outlive the dictionary.
    explicit PageRepository(Repository* repository, Uses uses = Uses::Counted);
    // Use counts are not touched.
    ~PageRepository();
    PageRepository(const PageRepository&) = delete;
    PageRepository& operator=(const PageRepository&) = delete;

    Repository* GetRepository() const { return m_repository; }
    // Requests this dictionary cannot answer pass to the parent. A parent whose chain of parents
    // leads back to this dictionary is refused (the parent stays as it was), so that no request
    // can circle for ever; returns whether the parent was taken.
    bool SetParent(std::shared_ptr<PageRepository> parent);
    const std::shared_ptr<PageRepository>& GetParent() const { return m_parent; }

    // A private copy of the /Resources dictionary (a reference is resolved first) becomes the
    // dictionary names are read from; the tables do not change. Anything but a dictionary leaves
    // no dictionary to read from, so names then pass to the parent.
    void Load(PDFObject* object);
    // Empties the seven tables and the names kept as read; use counts, the /Resources copy, the
    // parent and the built-in spaces stay, so a name is read again on its next request.
    void Clear();
    // Drops the /Resources copy (names then pass to the parent until Load reads one again): for an
    // owner that reads its /Resources again whenever it loads.
    void DropReadCopy();
    bool HasReadCopy() const;
    // The names of the kind's dictionary in the /Resources copy and in the kind's table (not the
    // parent's), each once, in name order.
    std::vector<CAString> GetNamesOfKind(int32_t kind);

    // The resource of the name and kind, asked in this order: the built-in colour spaces by name;
    // the table, counting one use of what it holds (an entry without a resource answers empty);
    // the /Resources copy; the parent. Empty when nothing answers. A resource is built without
    // the lock and entered under it; when another thread entered the name meanwhile, its resource
    // is the answer and the one built here is given back. Exceptions from building or loading the
    // resource pass to the caller and leave the tables as they were.
    std::shared_ptr<Resource> GetResource(const CAString& name, int32_t kind);
    // Whether asking this dictionary (or, through it, a parent) for a name of the kind counts a
    // use. When none does, asking again for the same name changes nothing, so a loader may keep
    // the answer for the rest of its load instead of asking under the lock again.
    bool CountsUses(int32_t kind) const;
    // The resource's name in this dictionary (not its parent's): the family name of a built-in
    // colour space, else the first name whose entry holds this very resource; empty when none.
    CAString FindName(const Resource* resource) const;
    // FindName, or else a new name for the resource entered in the table of its kind: the kind's
    // prefix and the table's size, counted up past names already taken (Gs2 after Gs0 and Gs1).
    // Properties get no new name; nor does an empty pointer.
    CAString GetName(const std::shared_ptr<Resource>& resource);
    // The name, as the content read it, stays bound to the entry the /Resources copy gives it in
    // the kind's dictionary: for an operator whose resource could not be built (a picture or form
    // the engine declined, a shading it cannot read), written back under its name, so that its
    // entry is written as read and no new name takes it. Nothing when the copy lacks the entry,
    // or when the tables hold a resource under the name; returns whether the name is kept.
    bool KeepAsRead(const CAString& name, int32_t kind);
    // The property list of the name in the Properties of this dictionary (or of its parent): the
    // entry as read, kept in the Properties table under that name so that every block naming it
    // shares one list; empty when no dictionary has the name. Call it without holding the
    // document's lock (a reference is read through the file).
    std::shared_ptr<Resource> GetPropertyList(const CAString& name);
    // The name of the property list in this dictionary, entered when it has none: under the
    // preferred name (the one it was read under) unless that names another list, else under
    // "MC" and a number no entry uses. The preferred name when the list is empty.
    CAString NamePropertyList(const std::shared_ptr<Resource>& list, const CAString& preferred);
    // The name holds the resource in the table of its kind; returns what the name held before.
    // An empty resource changes nothing and returns empty.
    std::shared_ptr<Resource> PutResource(const CAString& name, std::shared_ptr<Resource> resource);
    // The font of the name, when this dictionary has one, goes into the target under that name.
    void CopyFont(const CAString& name, PageRepository& target);

    // The text font for editing: a font of this dictionary or its parents with the attributes'
    // font id, or (without an id) with the attributes' name as its display name; otherwise a
    // font built for that name, entered here under a new name. A font found in a parent keeps the
    // parent's name and is not added here. A font that can neither be found nor built gives an
    // empty font record (no name, no font).
    CZelk_Font GetFont(const TextAttributes& attributes);
    // The first entry in name order of the kind's table whose resource has the id (or, by name,
    // whose font has that display name), else the parent's; the entry's name goes to name.
    // Empty when none does.
    std::shared_ptr<Resource> FindFontById(int32_t id, int32_t kind, CAString& name);
    std::shared_ptr<Resource> FindFontByName(const CAString& fontName, int32_t kind, CAString& name);

    // One use less of every resource of the kind's table (the tables stay); of every kind; of the
    // XObject of the name. A page's dictionary gives back the uses it holds of those resources
    // instead, once each. Nothing for a Held or Uncounted dictionary. Call them without holding
    // the document's lock.
    void ReleaseKind(int32_t kind);
    void ReleaseAll();
    void ReleaseXObject(const CAString& name);
    // A page's dictionary takes again one use of each resource of the kind's table that it holds
    // none of (after ReleaseKind); nothing for the other three. An exception from loading a
    // resource again passes to the caller, with the uses taken before it kept. Call it without
    // holding the document's lock.
    void HoldKind(int32_t kind);
    // Gives back the uses a Held or page's dictionary holds (nothing for the other two); the names
    // stay in the tables, and a name entered afterwards (or, in a page's, asked for) holds a use
    // again. Call it without holding the document's lock.
    void ReleaseHeld();
    // Empties the font table; use counts stay.
    void ClearFontNames();

    // A new /Resources dictionary of the names in the tables, owned by the caller: for each kind
    // with a non-empty table, the kind's dictionary of what each resource saves as (a kind's
    // dictionary stays even when no resource writes anything), and the entries of the names kept
    // as read; null when no kind has a table or a kept name. A
    // font read from a direct dictionary of the /Resources copy is that dictionary as read.
    std::unique_ptr<PDFObjectDictionary> Save();
    // The /Resources copy with the names of the tables written over it: every key and name of
    // the copy that no table holds (names the content never asked for, kinds not modelled such
    // as ProcSet, names whose resource could not be built or writes nothing) stays as read, so
    // that writing a page's resources again loses none. Null when both are empty.
    std::unique_ptr<PDFObjectDictionary> SaveOverRead();
    // Enters every name of the /Resources copy into its table, as GetResource does, but for
    // fonts and property lists, which stay as read. A name whose resource cannot be built is
    // passed over (its entry stays in the copy).
    void EnterEveryName();

    // The table of a kind (0 to 6), for inspection.
    const NameTable& GetNames(int32_t kind) const { return m_names.at(static_cast<size_t>(kind)); }

private:
    // What the Repository builds for the name of the /Resources copy, also when that is nothing
    // (an empty pointer, to be entered all the same); no value when the copy lacks the name.
    // Runs without the lock.
    std::optional<std::shared_ptr<Resource>> LoadNamed(const CAString& name, int32_t kind);
    // The entry of the name in the kind's dictionary of the /Resources copy (lent, alive while
    // held is); null when there is none. Under the lock.
    const PDFObject* ReadEntry(const CAString& name, int32_t kind, std::shared_ptr<PDFObject>& held) const;
    // A copy of the direct font dictionary of the /Resources copy under the name, when the font
    // was entered from it and the name still holds it; else null. Under the lock.
    std::unique_ptr<PDFObject> DirectFontAsRead(const CAString& name, const Resource& font) const;
    // The built-in space of a colour-space name; empty for other names.
    std::shared_ptr<Resource> BuiltInSpace(const CAString& name) const;
    NameTable* TableOf(int32_t kind);
    // Whether a name of the kind entered in this dictionary counts a use of its resource.
    bool CountsUse(int32_t kind) const;
    // One more use of the resource, without the lock; when loading it again fails, a use this
    // page's dictionary had marked as held (holding) is unmarked before the exception passes on.
    void TakeUse(const std::shared_ptr<Resource>& resource, bool holding);

    Repository* m_repository;
    Uses m_uses;
    std::shared_ptr<PageRepository> m_parent;
    std::array<NameTable, kKindCount> m_names;
    // The names KeepAsRead bound to their entries as read, per kind.
    std::array<std::set<CAString>, kKindCount> m_keptAsRead;
    // The resources of which a Held dictionary holds a use, one entry per use.
    std::vector<std::shared_ptr<Resource>> m_held;
    // The resources of which a page's dictionary holds a use, one use each.
    std::map<const Resource*, std::shared_ptr<Resource>> m_holding;
    std::shared_ptr<PDFObjectDictionary> m_resources;
    // The fonts entered from a direct dictionary of the /Resources copy, by name: Save writes
    // that dictionary back as read while the name holds the font (a font's writer builds its
    // dictionary from what the engine made of it, which is not what was read).
    std::map<CAString, std::weak_ptr<Resource>> m_directFonts;
    std::shared_ptr<ColorSpace> m_deviceGray;
    std::shared_ptr<ColorSpace> m_deviceCMYK;
    std::shared_ptr<ColorSpace> m_deviceRGB;
    std::shared_ptr<ColorSpace> m_pattern;
};

} // namespace Zelk
