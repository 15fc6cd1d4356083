#pragma once

// TextBlockVector: the text blocks of one page, in the order in which they were built, kept in
// the page's text slot; the page owns it and drops it when it unloads. The blocks of the text the
// page's forms show come after those of its own text, over copies the vector keeps. The functions
// below reach a page's blocks; each builds them first when the page has none yet.
#include <cstdint>
#include <memory>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/document/pages/PageTextSlot.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockBuilder.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

class BasePage;

class TextBlockVector final : public PageTextSlot
{
public:
    using Blocks = ZelkList<TextBlock>;
    using ZelkListException = Blocks::ZelkListException;

    int32_t Count() const { return m_blocks.Count(); }
    // ZelkListException for an index outside the vector.
    TextBlock& At(int32_t index) { return m_blocks.At(index); }
    const TextBlock& At(int32_t index) const { return m_blocks.At(index); }
    void Add(TextBlock block) { m_blocks.Add(std::move(block)); }
    // Before the block at the index; the count appends. ZelkListException outside 0..count.
    void InsertAt(int32_t index, TextBlock block) { m_blocks.InsertAt(index, std::move(block)); }
    // ZelkListException for an index outside the vector.
    void EraseAt(int32_t index) { m_blocks.RemoveAt(index); }
    void Clear() { m_blocks.Clear(); }

    // The page's text shown through forms, copied and placed in page space, which the vector's
    // blocks read: the copies are only read, never written back (the forms keep their own).
    void KeepFormText(std::unique_ptr<PageElementSequence> copies) { m_formText = std::move(copies); }

    Blocks::iterator begin() { return m_blocks.begin(); }
    Blocks::iterator end() { return m_blocks.end(); }
    Blocks::const_iterator begin() const { return m_blocks.begin(); }
    Blocks::const_iterator end() const { return m_blocks.end(); }

private:
    Blocks m_blocks;
    std::unique_ptr<PageElementSequence> m_formText;
};

// Builds the page's text blocks unless they are built already (then nothing happens); forced,
// builds them whatever the flag says and appends them to the page's blocks. A page without text
// gets an empty vector, and counts as built all the same. A page of a document holds the
// document's render thread off while it is built, and is built under its page lock, the flag
// tested again there, so that two threads never build one page; the blocks are then published
// under the document's lock. Never call it holding the document's lock (a page's lock and the
// fonts' state locks come before it). An engine error of the building passes out, the page's
// blocks and flag as they were (the runs split so far stay split).
void BuildTextBlocks(BasePage& page, const TextBuildProgress& progress = {}, bool force = false);
// The page's blocks, built first when they are not.
TextBlockVector& GetTextBlocks(BasePage& page);
// The block at the index, the blocks built first; ZelkListException for a bad index.
TextBlock& GetTextBlock(BasePage& page, int32_t index);
// A copy of the block before the block at the index (the count appends), the blocks built first.
void InsertTextBlock(BasePage& page, int32_t index, const TextBlock& block);

} // namespace Zelk
