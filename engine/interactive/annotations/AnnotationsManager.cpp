#include "engine/interactive/annotations/AnnotationsManager.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "engine/content/canvas/Canvas.h"
#include "engine/document/document/RenderThread.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/annotations/InkAnnotation.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/StampAnnotation.h"
#include "engine/interactive/annotations/TextAnnotation.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// An entry the store keeps as read, loaded only so that the page can draw its appearance: it is
// never written (the entry itself goes back into /Annots).
class KeptAppearance final : public Annotation
{
public:
    explicit KeptAppearance(Document& document) : Annotation(-1, document) {}
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray*, const PDFObject*) override
    {
        return nullptr;
    }
};

// An object's number and generation, to find annotations by reference.
using ReferenceKey = std::pair<uint32_t, uint32_t>;

ReferenceKey KeyOf(const PDFObjectReference& reference)
{
    return {reference.GetObjectNumber(), reference.GetGeneration()};
}

bool IsSubtype(const CAString& subtype, const char* name)
{
    return subtype.EqualsText(name);
}

// The references of every popup the markup annotations (replies included) took.
void CollectPopups(const MarkupAnnotation& markup, std::vector<const PDFObjectReference*>& popups,
                   int32_t depth)
{
    if (const auto popup = markup.GetPopup())
        if (popup->GetReference())
            popups.push_back(popup->GetReference());
    if (depth >= MarkupAnnotation::kMaxReplyDepth)
        return;
    for (const auto& reply : markup.GetReplies())
        CollectPopups(*reply, popups, depth + 1);
}

void MarkDeep(MarkupAnnotation& markup, int32_t depth)
{
    // Contents written back as they are: the one public setter every annotation has that changes
    // nothing but the modified flag.
    markup.SetContents(CUString(markup.GetContents()));
    if (const auto popup = markup.GetPopup())
        popup->SetOpen(popup->IsOpen());
    if (depth >= MarkupAnnotation::kMaxReplyDepth)
        return;
    for (const auto& reply : markup.GetReplies())
        MarkDeep(*reply, depth + 1);
}

bool Shown(const Annotation& annotation, AnnotationsManager::DrawRule rule)
{
    const int32_t flags = annotation.GetFlags();
    // Optional content the document's configuration hides is neither viewed nor printed.
    if (annotation.IsOffByOptionalContent())
        return false;
    switch (rule) {
    case AnnotationsManager::DrawRule::View:
        return (flags & (Annotation::kFlagHidden | Annotation::kFlagNoView)) == 0;
    case AnnotationsManager::DrawRule::Print:
        return (flags & Annotation::kFlagHidden) == 0 && (flags & AnnotationsManager::kFlagPrint) != 0;
    case AnnotationsManager::DrawRule::None:
        break;
    }
    return false;
}

} // namespace

class AnnotationsManager::ChangeScope
{
public:
    explicit ChangeScope(const AnnotationsManager& store) : m_page(store.m_page)
    {
        if (store.m_document && m_page)
            m_pause.emplace(store.m_document->GetRenderThread(), m_page);
    }
    ~ChangeScope()
    {
        m_pause.reset();
        if (m_page)
            m_page->Invalidate();
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    Page* m_page;
    std::optional<RenderPauseGuard> m_pause;
};

AnnotationsManager::AnnotationsManager(PredefinedAppStreamsMan* predefined) : m_predefined(predefined) {}

AnnotationsManager::~AnnotationsManager() = default;

void AnnotationsManager::SetModified(bool modified)
{
    m_modified = modified;
}

void AnnotationsManager::MarkEverythingModified()
{
    ChangeScope change(*this);
    for (const auto& markup : m_markups)
        MarkDeep(*markup, 0);
    for (const auto& link : m_links)
        link->SetContents(CUString(link->GetContents()));
    for (const auto& widget : m_widgets)
        widget->SetModified(true);
    m_modified = true;
}

void AnnotationsManager::Keep(const PDFObject& entry)
{
    m_kept.push_back(std::shared_ptr<PDFObject>(entry.Clone()));
}

std::shared_ptr<Annotation> AnnotationsManager::LoadEntry(const PDFObject& entry, CPDF_File& file,
                                                          CPDF_Root* catalog, Document& document,
                                                          AcroForm* form, bool& isPopup)
{
    std::shared_ptr<PDFObject> held;
    const PDFObjectDictionary* dictionary = ObjectCast<PDFObjectDictionary>(&entry);
    const auto* reference = ObjectCast<PDFObjectReference>(&entry);
    if (reference) {
        // Each annotation keeps a copy of what it read, and a popup or a field's widget is read
        // again by reference: the dictionary stays out of the file's object cache unless it is
        // there already, so that the annotations of pages given up do not stay in memory.
        bool cached = false;
        held = file.LoadObjUncached(*reference, cached);
        dictionary = ObjectCast<PDFObjectDictionary>(held.get());
    }
    if (!dictionary)
        return nullptr;
    const auto* subtypeName = ObjectCast<PDFObjectName>(dictionary->Get("Subtype"));
    if (!subtypeName)
        return nullptr;
    const CAString subtype = subtypeName->GetName();
    if (IsSubtype(subtype, "Popup")) {
        // Taken by its parent when the parent loads it; decided once every entry is read.
        isPopup = true;
        return nullptr;
    }
    if (IsSubtype(subtype, "Text") && m_predefined) {
        auto note = std::make_shared<TextAnnotation>(document, *m_predefined);
        return note->Load(*dictionary, reference) ? note : nullptr;
    }
    if (IsSubtype(subtype, "Link") && catalog) {
        auto link = std::make_shared<LinkAnnotation>(document, *catalog);
        return link->Load(*dictionary, reference) ? link : nullptr;
    }
    if (IsSubtype(subtype, "Widget") && form && catalog) {
        // The field the widget shows makes it; a widget of no field is a plain one.
        if (reference)
            if (const std::shared_ptr<FormField> field = form->FindFieldForWidget(*reference)) {
                FieldLoader loader(form->GetCatalog());
                return field->CreateWidget(*reference, loader, &document);
            }
        auto widget = std::make_shared<WidgetAnnotation>(document, *catalog);
        return widget->Load(*dictionary, reference) ? widget : nullptr;
    }
    if (IsSubtype(subtype, "Highlight") || IsSubtype(subtype, "Underline") ||
        IsSubtype(subtype, "Squiggly") || IsSubtype(subtype, "StrikeOut")) {
        auto markup = std::make_shared<TextMarkupAnnotation>(document);
        return markup->Load(*dictionary, reference) ? markup : nullptr;
    }
    if (IsSubtype(subtype, "Ink")) {
        auto ink = std::make_shared<InkAnnotation>(document);
        return ink->Load(*dictionary, reference) ? ink : nullptr;
    }
    if (IsSubtype(subtype, "Stamp") && m_predefined) {
        auto stamp = std::make_shared<StampAnnotation>(document, *m_predefined);
        return stamp->Load(*dictionary, reference) ? stamp : nullptr;
    }
    // Widgets of a document without a form, and every other subtype, stay as read.
    return nullptr;
}

void AnnotationsManager::LoadAnnotations(const PDFObject* annotsReference, const PDFObjectArray& annots,
                                         CPDF_File& file, CPDF_Root* catalog, Document& document,
                                         AcroForm* form)
{
    if (m_loaded)
        return;
    m_document = &document;
    if (const auto* reference = ObjectCast<PDFObjectReference>(annotsReference))
        m_annotsReference = CloneAs(*reference);

    struct Slot
    {
        const PDFObject* entry;
        std::shared_ptr<Annotation> annotation;
        bool isPopup = false;
    };
    std::vector<Slot> slots;
    std::vector<std::shared_ptr<MarkupAnnotation>> working;
    for (const auto& element : annots) {
        Slot slot{element.get(), nullptr};
        try {
            slot.annotation = LoadEntry(*element, file, catalog, document, form, slot.isPopup);
        } catch (...) {
            // An entry that cannot be read (a damaged Rect, a reference to nothing, an action that
            // does not load) costs the page only this annotation: it is kept as read.
            slot.annotation.reset();
            slot.isPopup = false;
        }
        if (auto markup = std::dynamic_pointer_cast<MarkupAnnotation>(slot.annotation))
            working.push_back(std::move(markup));
        else if (auto link = std::dynamic_pointer_cast<LinkAnnotation>(slot.annotation))
            m_links.push_back(std::move(link));
        else if (auto widget = std::dynamic_pointer_cast<WidgetAnnotation>(slot.annotation))
            m_widgets.push_back(std::move(widget));
        slots.push_back(std::move(slot));
    }

    // Replies hang under the annotation they answer when it came before them (and lies less than
    // the deepest reply level down); any other stays at the top level, so that it is still drawn
    // and written. The annotations placed are found by reference, so that a long chain of
    // replies links in time linear in its length.
    std::map<ReferenceKey, std::pair<MarkupAnnotation*, int32_t>> placed;
    for (const auto& markup : working) {
        int32_t depth = 0;
        if (const std::shared_ptr<PDFObjectReference> answered = markup->GetInReplyTo())
            if (const auto parent = placed.find(KeyOf(*answered)); parent != placed.end())
                if (parent->second.second < MarkupAnnotation::kMaxReplyDepth &&
                    parent->second.first->AttachReply(markup))
                    depth = parent->second.second + 1;
        if (depth == 0)
            m_markups.push_back(markup);
        if (const PDFObjectReference* own = markup->GetReference())
            placed.emplace(KeyOf(*own), std::make_pair(markup.get(), depth));
    }

    std::vector<const PDFObjectReference*> popups;
    for (const auto& markup : m_markups)
        CollectPopups(*markup, popups, 0);
    std::set<ReferenceKey> taken;
    for (const PDFObjectReference* popup : popups)
        taken.insert(KeyOf(*popup));
    for (const Slot& slot : slots) {
        if (slot.annotation) {
            m_drawn.push_back(slot.annotation);
            continue;
        }
        const auto* reference = ObjectCast<PDFObjectReference>(slot.entry);
        if (slot.isPopup && reference && taken.count(KeyOf(*reference)))
            continue;
        Keep(*slot.entry);
        if (slot.isPopup)
            continue;
        // The page draws a kept entry's own appearance; one that cannot be read is not drawn.
        try {
            std::shared_ptr<PDFObject> held;
            const PDFObjectDictionary* dictionary = ObjectCast<PDFObjectDictionary>(slot.entry);
            if (reference) {
                // Copied by the annotation, as in LoadEntry.
                bool cached = false;
                held = file.LoadObjUncached(*reference, cached);
                dictionary = ObjectCast<PDFObjectDictionary>(held.get());
            }
            if (!dictionary)
                continue;
            // Without an appearance of its own, the one other readers draw for it.
            auto kept = std::make_shared<KeptAppearance>(document);
            if (kept->Load(*dictionary, reference) &&
                (kept->GetAppearanceStream() || kept->UseGeneratedAppearance()))
                m_drawn.push_back(std::move(kept));
        } catch (...) {
            // Not drawn; still written back as read.
        }
    }
    m_loaded = true;
}

bool AnnotationsManager::Release()
{
    if (!m_loaded || m_modified || !m_widgets.empty() || !m_markups.empty())
        return false;
    // Each link is in the drawn list too; a kept entry's appearance is there alone.
    const auto unshared = [](const Annotation& annotation, long holders, long held) {
        return held == holders && !annotation.IsModified() && !annotation.IsDeleted();
    };
    for (const auto& link : m_links)
        if (!unshared(*link, 2, link.use_count()))
            return false;
    std::set<const Annotation*> links;
    for (const auto& link : m_links)
        links.insert(link.get());
    for (const auto& drawn : m_drawn) {
        const bool isLink = links.count(drawn.get()) != 0;
        if (!unshared(*drawn, isLink ? 2 : 1, drawn.use_count()))
            return false;
    }
    m_drawn.clear();
    m_links.clear();
    m_kept.clear();
    m_annotsReference.reset();
    m_ownArray = false;
    m_loaded = false;
    return true;
}

std::unique_ptr<PDFObject> AnnotationsManager::SaveAnnotations(CPDF_File& file)
{
    if (!m_loaded && !m_modified)
        return nullptr;
    if (!m_modified && m_annotsReference) {
        for (const auto& markup : m_markups)
            if (!markup->IsDeleted() && markup->IsModifiedDeep())
                markup->SaveSubtype(nullptr, nullptr);
        for (const auto& link : m_links)
            if (!link->IsDeleted())
                link->SaveSubtype(nullptr, nullptr);
        for (const auto& widget : m_widgets)
            if (!widget->IsDeleted())
                widget->SaveSubtype(nullptr, nullptr);
        return CloneAs(*m_annotsReference);
    }
    auto rebuilt = std::make_shared<PDFObjectArray>();
    for (const auto& markup : m_markups)
        if (!markup->IsDeleted())
            markup->SaveSubtype(rebuilt.get(), nullptr);
    for (const auto& link : m_links)
        if (!link->IsDeleted())
            link->SaveSubtype(rebuilt.get(), nullptr);
    for (const auto& widget : m_widgets)
        if (!widget->IsDeleted())
            widget->SaveSubtype(rebuilt.get(), nullptr);
    for (const auto& kept : m_kept)
        rebuilt->AddClone(*kept);
    // An array read from the file may be another page's /Annots as well: a changed list goes
    // into a new array of this page's own, and only an array the store made is replaced.
    if (m_annotsReference && m_ownArray) {
        file.Replace_Object(m_annotsReference->GetObjectNumber(), rebuilt);
        return CloneAs(*m_annotsReference);
    }
    if (!m_modified)
        return nullptr;
    const std::shared_ptr<PDFObjectReference> added = file.Add_Object(rebuilt);
    if (!added)
        return nullptr;
    m_annotsReference = CloneAs(*added);
    m_ownArray = true;
    return CloneAs(*added);
}

bool AnnotationsManager::AddLinkAnnotation(std::shared_ptr<LinkAnnotation> link)
{
    if (!link)
        return false;
    ChangeScope change(*this);
    m_drawn.push_back(link);
    m_links.push_back(std::move(link));
    m_modified = true;
    return true;
}

bool AnnotationsManager::AddMarkupAnnotation(std::shared_ptr<MarkupAnnotation> markup)
{
    if (!markup)
        return false;
    ChangeScope change(*this);
    m_drawn.push_back(markup);
    m_markups.push_back(std::move(markup));
    m_modified = true;
    return true;
}

bool AnnotationsManager::AddWidgetAnnotation(std::shared_ptr<WidgetAnnotation> widget)
{
    if (!widget)
        return false;
    ChangeScope change(*this);
    m_drawn.push_back(widget);
    m_widgets.push_back(std::move(widget));
    m_modified = true;
    return true;
}

bool AnnotationsManager::Delete(Annotation* annotation)
{
    if (!annotation)
        return false;
    ChangeScope change(*this);
    annotation->SetDeleted(true);
    m_modified = true;
    return true;
}

bool AnnotationsManager::RemoveWidgetAnnotation(const std::shared_ptr<WidgetAnnotation>& widget)
{
    const auto found = std::find(m_widgets.begin(), m_widgets.end(), widget);
    if (!widget || found == m_widgets.end())
        return false;
    ChangeScope change(*this);
    m_widgets.erase(found);
    // A widget taken out of the page is no longer drawn on it.
    m_drawn.erase(std::remove(m_drawn.begin(), m_drawn.end(), widget), m_drawn.end());
    return true;
}

std::mutex& AnnotationsManager::DrawingLock()
{
    static std::mutex drawing;
    return drawing;
}

void AnnotationsManager::Draw(Canvas& canvas, DrawRule rule, uint32_t paintedOver) const
{
    if (rule == DrawRule::None)
        return;
    // The annotations a view paints itself: those it wraps, the listed ones of its types.
    std::set<const Annotation*> left;
    if (paintedOver != 0) {
        const auto leave = [&](const auto& list) {
            for (const auto& annotation : list)
                if (paintedOver & TypeBit(annotation->GetType()))
                    left.insert(annotation.get());
        };
        leave(m_links);
        leave(m_widgets);
        leave(m_markups);
    }
    std::lock_guard lock(DrawingLock());
    for (const auto& annotation : m_drawn) {
        if (canvas.IsStopped())
            return;
        if (annotation->IsDeleted() || annotation->GetType() == Annotation::kPopup ||
            !Shown(*annotation, rule) || left.count(annotation.get()) != 0)
            continue;
        // Drawn whatever the view's hidden setting: the rule above has chosen.
        annotation->Draw(canvas, false);
    }
}

} // namespace Zelk
