#pragma once

// TextObject: the page element of one BT ... ET block: its text runs (CPhrase) in content order,
// which it owns and which point back to it, and the clip list in force at BT, shared with that
// state. It draws the runs inside its clips, hit-tests them, writes them back between BT and ET,
// inverts the boxes of the selected characters, and gives the editor its list operations. A text
// clip (CPhrase_Clip_Object) refers to it without owning it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/elements/PageElement.h"
#include "engine/content/text/Phrase.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

class ClipList;

class TextObject : public PageElement
{
public:
    using Phrases = ZelkList<std::unique_ptr<CPhrase>>;

    // No runs, the clip list shared, not clipping.
    explicit TextObject(std::shared_ptr<ClipList> clipList);
    ~TextObject() override;

    int32_t Count() const { return m_phrases.Count(); }
    bool IsEmpty() const { return m_phrases.IsEmpty(); }
    // Raises ZelkListException for an index outside the list.
    CPhrase* At(int32_t index) const { return m_phrases.At(index).get(); }
    const Phrases& GetPhrases() const { return m_phrases; }

    // Appends the run, which the text object owns from then on and which points back to it.
    void Add(std::unique_ptr<CPhrase> phrase);
    // The position of the run (by identity); −1 when absent.
    int32_t IndexOfPhrase(const CPhrase* phrase) const;
    // Takes the run out, not deleted: the caller owns it. ZelkListException when it is absent.
    std::unique_ptr<CPhrase> RemovePhrase(const CPhrase* phrase);
    // Takes the run at the index out and deletes it; ZelkListException for a bad index.
    void DeletePhraseAt(int32_t index);
    // Inserts the new run directly after the existing one; first when the existing one is absent.
    void InsertAfter(const CPhrase* existing, std::unique_ptr<CPhrase> phrase);
    // Runs to go in right after an existing one, in order.
    struct Insertion
    {
        const CPhrase* after = nullptr;
        std::vector<std::unique_ptr<CPhrase>> runs;
    };
    // Makes every insertion in one pass over the list, each batch right after its run (first,
    // in the order given, when the run is absent): linear in the list where inserting run by
    // run would cost its length each time.
    void InsertAfterEach(std::vector<Insertion> insertions);
    // Inserts before the run at the index (0 to count; the count appends).
    void InsertAt(std::unique_ptr<CPhrase> phrase, int32_t index);
    // Every run's state and the text object itself lose their clip list.
    void DropClips();

    const std::shared_ptr<ClipList>& GetClipList() const { return m_clipList; }
    // Set while the content puts the object in a clipping render mode (Tr 4 to 7).
    bool IsClipping() const { return m_clipping; }
    void SetClipping(bool clipping) { m_clipping = clipping; }

    // Counts one hit test, then asks the runs in order; the first run hit wins. The text object
    // itself is never the element hit.
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override;
    // Inside a saved canvas state: the clip list, then every run as it paints itself (the cull
    // rectangle and the runs' own opacities and clips are not applied).
    void Draw(const DrawContext& context) override;
    // Nothing without runs; else the first run's state (so that q, Q and clips come before BT),
    // BT, every run, ET.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;
    // Inverts the device pixels under the selected characters of every run.
    void DrawHighlight(const DrawContext& context) override;
    // The union of the runs' bounds; the empty rectangle without runs.
    Rectangle GetBoundingRect() const override;

private:
    Phrases m_phrases;
    std::shared_ptr<ClipList> m_clipList;
    bool m_clipping = false;
};

} // namespace Zelk
