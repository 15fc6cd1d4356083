#pragma once

// Clipping in the page element model: CClip_Object is one clip (a path or the glyphs of a text
// object) and ClipList the clips in force for the elements painted after them. A graphics state
// holds its list by shared pointer, and every state copied from it shares that list; a new clip
// goes into a fresh list that continues the old one (it holds the old list and adds its own
// clips), so that elements already holding the old one keep it and a file that adds a clip for
// every element costs one link per clip, not a copy of all the clips before it. A clip counts
// the lists that hold it directly (the editor edits a private copy of a clip held by more than one
// element). A list continued by another is not added to any more.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

class CPDF_File;
class CText_Params;
class PageRepository;
struct DrawContext;

class CClip_Object
{
public:
    static constexpr int32_t kPathClip = 0;
    static constexpr int32_t kTextClip = 1;

    virtual ~CClip_Object() = default;
    CClip_Object(const CClip_Object&) = delete;
    CClip_Object& operator=(const CClip_Object&) = delete;

    int32_t GetKind() const { return m_kind; }
    // How many clip lists hold this clip themselves now (a list that continues another holds the
    // other's clips through it, without counting).
    int32_t GetUseCount() const { return m_useCount.load(); }

    // Intersects the canvas's clip with this clip; nothing while the context's stop flag is set.
    virtual void Apply(const DrawContext& context) = 0;
    // Shows the clipped area on the canvas (the editor's view of the clipping of an object).
    virtual void Highlight(const DrawContext& context) = 0;
    // Appends the operators that set this clip in a content stream being written, leaving the
    // coordinate system as it found it (no q and Q, which would undo the clip). Names of
    // resources come from the resource dictionary being written. textState is the text state in
    // force in the stream (null: the state at its start); a clip that writes text operators
    // leaves there the state it set.
    virtual void WriteContent(OperatorList& operators, PageRepository& resources, CPDF_File& file,
                              std::unique_ptr<CText_Params>& textState) = 0;

protected:
    explicit CClip_Object(int32_t kind) : m_kind(kind) {}

private:
    friend class ClipList;

    int32_t m_kind;
    // Lists are released on whichever thread drops the last state holding them.
    std::atomic<int32_t> m_useCount{0};
};

class ClipList : public std::enable_shared_from_this<ClipList>
{
public:
    ClipList() = default;
    // The same clips (shared), each counting one more list.
    ClipList(const ClipList& other);
    ClipList& operator=(const ClipList&) = delete;
    // Each clip counts one list less.
    ~ClipList();

    // A new list with the clips of the given one (none for null), for adding a clip to: it
    // continues the given list when a shared pointer holds that, and copies it otherwise.
    static std::shared_ptr<ClipList> Copy(const ClipList* list);
    // A new list holding every clip of the given one itself (none for null), continuing no other:
    // the form the editor changes, since IndexOf, Remove and Replace see only a list's own clips.
    static std::shared_ptr<ClipList> CopyWhole(const ClipList* list);
    // Whether the list continues another, whose clips it holds only through the link.
    bool ContinuesAnother() const { return m_parent != nullptr; }

    // Appends the clip, which counts one more list; a null clip is not added.
    void Add(std::shared_ptr<CClip_Object> clip);
    // The index of the first of the list's own entries holding the clip; -1 when none does.
    int32_t IndexOf(const CClip_Object* clip) const;
    // Takes out the first entry holding the clip, which counts one list less; false, and nothing
    // changed, when no entry holds it.
    bool Remove(const CClip_Object* clip);
    // Puts the other clip into the first entry holding the clip, the one counting a list less and
    // the other a list more; false, and nothing changed, when no entry holds it or other is null.
    bool Replace(const CClip_Object* clip, std::shared_ptr<CClip_Object> other);

    int32_t Count() const { return m_parentCount + m_clips.Count(); }
    bool IsEmpty() const { return Count() == 0; }
    // Raises ZelkList's exception for an index outside the list.
    const std::shared_ptr<CClip_Object>& At(int32_t index) const;

    // Apply of each clip in list order, stopping before the next clip once the stop flag is set.
    void Apply(const DrawContext& context) const;
    // Highlight of each clip in list order.
    void Highlight(const DrawContext& context) const;
    // Whether two lists clip alike: both empty or absent, or the same number of clips where each
    // pair at one position are path clips of equal paths, or neither is a path clip.
    static bool IsEqual(const ClipList* first, const ClipList* second);

    // WriteContent of each clip in list order.
    void WriteContent(OperatorList& operators, PageRepository& resources, CPDF_File& file,
                      std::unique_ptr<CText_Params>& textState) const;

private:
    // The links from the first (the list that continues no other) to this one.
    std::vector<const ClipList*> Links() const;
    // Every clip in list order.
    std::vector<const CClip_Object*> Flattened() const;

    // The list this one continues (its clips come first); mutable only so that the destructor can
    // take a long chain apart one link at a time instead of recursing through it.
    mutable std::shared_ptr<const ClipList> m_parent;
    int32_t m_parentCount = 0;
    ZelkList<std::shared_ptr<CClip_Object>> m_clips;
};

} // namespace Zelk
