#pragma once

// CompareDocuments: compares a page range of an older document with one of a newer document on a
// thread of its own. The result document (holding one page at the start) receives both ranges
// interleaved (older page, newer page, ...); every difference found on a pair becomes a Highlight
// annotation on its newer page (inserted, deleted or replaced words, changed text attributes,
// inserted, deleted or moved images), and the result is saved under a free name in the documents
// folder. The caller owns the documents and the start event and sets them all before the start;
// it may read the progress and ask the run to stop meanwhile.
//
// It lives with the editing layer because it reads pages through the editor's text blocks.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/document/structure/PDF_File_Info.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/objects/base/Thread.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class Document;
class ManualResetEvent;
class Page;
class PageElement;
class Rectangle;

class CompareDocuments : public Thread
{
public:
    // The four kinds of difference, each with its title and colour.
    enum class Difference
    {
        Insert,
        Delete,
        Replace,
        Change,
    };
    static CUString TitleOf(Difference kind);
    // Packed RGB: red in the low byte, then green, then blue.
    static uint32_t ColorOf(Difference kind);

    CompareDocuments() = default;
    // Stops a run still going and waits for it, before the members it uses are gone.
    ~CompareDocuments() override;

    // What the caller fills in before the start. Pages are counted from 1.
    void SetDocuments(Document* older, Document* newer, Document* result);
    void SetRanges(int32_t olderFirst, int32_t olderLast, int32_t newerFirst, int32_t newerLast);
    void SetDefaults(const DocumentInfoDefaults& defaults) { m_defaults = defaults; }
    void SetStartEvent(ManualResetEvent* event) { m_startEvent = event; }

    // Waits for the start event (or a stop asked before it), then compares: 1 when the result was
    // saved, −1 when stopped or when the save failed.
    uint32_t Run() override;
    // PrepareResult, every pair compared, the result saved; true when the save succeeded.
    bool Compare();
    // Names the result and fills the result document with the pages of both ranges, interleaved.
    void PrepareResult();
    // Chooses the result's file name in the documents folder: the first free
    // "Compare-[older] and [newer]~N.pdf", claimed by creating it (exclusively, so that two runs
    // never take one name).
    void MakeResultName();

    // The pair compared now; the newer page receives the annotations.
    void SetPagePair(Page* older, Page* newer);
    void ComparePageTexts();
    void CompareImages();
    // A whole block inserted or deleted.
    void AnnotateBlock(Difference kind, const TextBlock& block);
    // One difference annotation on the newer page, which is marked modified.
    void AddDifference(const Rectangle& rectangle, const CUString& contents, Difference kind,
                       std::vector<Quadrangle> quads);

    // ---- Differences within a pair of blocks (CompareTextDifferences.cpp) ----

    // Inserted, deleted and replaced words, then the attributes of the words both blocks have.
    void CompareBlockWords(const TextBlock& older, const TextBlock& newer);

    const CUString& GetResultPath() const { return m_resultPath; }
    const CUString& GetResultName() const { return m_resultName; }
    float GetProgress() const { return m_progress.load(); }
    // The pages compared so far in this run.
    int32_t GetPairsCompared() const { return m_pairsCompared.load(); }

private:
    using WordList = std::vector<const Word*>;
    // Turns the pending inserted and deleted words into one annotation and empties both lists.
    void FlushDifference(WordList& inserted, WordList& deleted, const Word* anchor, bool atEnd);
    void CompareTextAttributes(const WordList& olderWords, const WordList& newerWords);

    CUString m_resultPath;
    CUString m_resultName;
    Document* m_result = nullptr;
    Page* m_olderPage = nullptr;
    Page* m_newerPage = nullptr;
    std::atomic<float> m_progress{0.0f};
    std::atomic<int32_t> m_pairsCompared{0};
    ManualResetEvent* m_startEvent = nullptr;
    DocumentInfoDefaults m_defaults;
    Document* m_older = nullptr;
    Document* m_newer = nullptr;
    int32_t m_olderFirst = 1;
    int32_t m_newerFirst = 1;
    int32_t m_olderLast = 1;
    int32_t m_newerLast = 1;
    // Whether this run created the file of the result's name (and removes it unless it saved).
    bool m_claimed = false;
};

} // namespace Zelk
