#pragma once

// AnnotationsManager: the annotation store of one page. It reads the page's /Annots once, makes
// one engine annotation per entry it models (notes, text markup, ink, stamps, links, widgets
// through the form), attaches replies to the notes they answer and keeps every other entry as
// read, so that a rebuilt /Annots loses nothing; it draws the page's annotations after the page
// and writes /Annots back on save.
//
// Ownership: a member of its page. The annotations are shared (the GUI, undo actions, the form
// for widgets); kept entries are the store's own copies. The document, its built-in appearances
// and the page are borrowed and outlive the store. Changes come from the UI thread; each holds
// the render thread off the page while it is made and has the page drawn again afterwards.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Zelk {

class AcroForm;
class Annotation;
class Canvas;
class CPDF_File;
class CPDF_Root;
class Document;
class LinkAnnotation;
class MarkupAnnotation;
class Page;
class PDFObject;
class PDFObjectArray;
class PDFObjectReference;
class PredefinedAppStreamsMan;
class WidgetAnnotation;

class AnnotationsManager
{
public:
    // Which annotations a drawing of the page shows. View (the screen, pictures): neither hidden
    // nor NoView ones. Print: no hidden ones, and only those flagged for printing. None: none.
    enum class DrawRule
    {
        View,
        Print,
        None,
    };
    // The bit of an Annotation type code in a set of types (none for a code outside 0..31).
    static constexpr uint32_t TypeBit(int32_t type) { return type >= 0 && type < 32 ? 1u << type : 0u; }
    // What the screen images of a page show: the annotations the rule shows, less those a view
    // paints over the images itself. Those are the annotations of the types in paintedOver (a set
    // of TypeBit) that the store lists as its links, widgets and markups; a reply, which hangs
    // under the markup it answers, and an entry kept as read stay in the images.
    struct ScreenAnnotations
    {
        DrawRule rule = DrawRule::View;
        uint32_t paintedOver = 0;
        bool operator==(const ScreenAnnotations&) const = default;
    };
    // The Print bit of F.
    static constexpr int32_t kFlagPrint = 0x4;

    explicit AnnotationsManager(PredefinedAppStreamsMan* predefined);
    virtual ~AnnotationsManager();
    AnnotationsManager(const AnnotationsManager&) = delete;
    AnnotationsManager& operator=(const AnnotationsManager&) = delete;

    // The document new annotations are made for, and the page that is paused and drawn again
    // around each change; both null for a page of no document.
    Document* GetDocument() const { return m_document; }
    void SetDocument(Document* document) { m_document = document; }
    void SetPage(Page* page) { m_page = page; }

    // Fills the lists once from the page's /Annots (annotsReference: where the array lives, null
    // for a direct one). An entry whose reading fails, whatever its subtype, is kept as read and
    // loading goes on with the next; errors never leave. The catalog is handed to links.
    void LoadAnnotations(const PDFObject* annotsReference, const PDFObjectArray& annots, CPDF_File& file,
                         CPDF_Root* catalog, Document& document, AcroForm* form);
    // The reference to store as the page's /Annots (the caller's), or null to leave it as it is.
    // A store not modified over an indirect array rewrites only the annotations that changed and
    // gives the same reference; otherwise the array is rebuilt (markup annotations with their
    // popups and replies, links, widgets, then the kept entries; deleted ones are left out) and
    // becomes a new object when the store is modified: an array read from the file may be another
    // page's too, so only an array the store made before is replaced in place. Errors of the file
    // pass on.
    std::unique_ptr<PDFObject> SaveAnnotations(CPDF_File& file);

    bool IsLoaded() const { return m_loaded; }
    // For a page without /Annots, or one whose /Annots cannot be read.
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified);
    // Empties a store that was read and that nobody changed or shares, so that it reads the page's
    // /Annots again when it is next used; true when it was emptied. Only links and entries kept as
    // read go this way: a store with a modified or deleted annotation, with notes or widgets
    // (shared with replies, popups and the form), or with an annotation held beyond the store (the
    // GUI, an undo action) stays as it is.
    bool Release();
    // Marks every annotation (popups and replies included) and the store modified, so that the
    // next save writes each of them and the array anew.
    void MarkEverythingModified();

    PredefinedAppStreamsMan* GetPredefinedAppStreams() const { return m_predefined; }
    const std::vector<std::shared_ptr<LinkAnnotation>>& GetLinkAnnotations() const { return m_links; }
    const std::vector<std::shared_ptr<WidgetAnnotation>>& GetWidgetAnnotations() const { return m_widgets; }
    const std::vector<std::shared_ptr<MarkupAnnotation>>& GetMarkupAnnotations() const { return m_markups; }
    // The /Annots entries no annotation of the store stands for, in /Annots order.
    const std::vector<std::shared_ptr<PDFObject>>& GetKeptObjects() const { return m_kept; }

    // Each takes a new annotation into its list (drawn after the others) and marks the store
    // modified. Null is refused (false).
    bool AddLinkAnnotation(std::shared_ptr<LinkAnnotation> link);
    bool AddMarkupAnnotation(std::shared_ptr<MarkupAnnotation> markup);
    bool AddWidgetAnnotation(std::shared_ptr<WidgetAnnotation> widget);
    // Each sets the annotation's deleted flag and the store's modified flag; the annotation stays
    // in its list. False for null.
    bool DeleteLinkAnnotation(Annotation* link) { return Delete(link); }
    bool DeleteWidgetAnnotation(Annotation* widget) { return Delete(widget); }
    bool DeleteMarkupAnnotation(Annotation* markup) { return Delete(markup); }
    // Takes the widget out of the widget list (it is no longer drawn); true when it was there. The
    // modified flag stays.
    bool RemoveWidgetAnnotation(const std::shared_ptr<WidgetAnnotation>& widget);

    // Draws the annotations the rule shows, in /Annots order and added ones last, each through its
    // normal appearance fitted onto its rectangle. Popups and deleted annotations are not drawn,
    // nor those paintedOver leaves to a view (ScreenAnnotations).
    void Draw(Canvas& canvas, DrawRule rule, uint32_t paintedOver = 0) const;
    // Held while an annotation is drawn: an appearance element may be shared (the built-in note
    // icons serve every note of the document) and drawing places it by its own matrix, so pages
    // and views drawn at once on several threads draw their annotations one after another.
    static std::mutex& DrawingLock();

private:
    // The render thread held off the page for the length of one change, the page drawn again
    // when it ends.
    class ChangeScope;

    bool Delete(Annotation* annotation);
    void Keep(const PDFObject& entry);
    // The entry's annotation, or null when the store does not model it (kept then).
    std::shared_ptr<Annotation> LoadEntry(const PDFObject& entry, CPDF_File& file, CPDF_Root* catalog,
                                          Document& document, AcroForm* form, bool& isPopup);

    PredefinedAppStreamsMan* m_predefined;
    Document* m_document = nullptr;
    Page* m_page = nullptr;
    std::unique_ptr<PDFObjectReference> m_annotsReference;
    // The array of m_annotsReference is one this store made (no other page names it).
    bool m_ownArray = false;
    bool m_modified = false;
    // Changed under the page's lock; an export drawing reads it without that lock beforehand.
    std::atomic<bool> m_loaded{false};
    std::vector<std::shared_ptr<LinkAnnotation>> m_links;
    std::vector<std::shared_ptr<WidgetAnnotation>> m_widgets;
    std::vector<std::shared_ptr<MarkupAnnotation>> m_markups;
    std::vector<std::shared_ptr<PDFObject>> m_kept;
    // What the page draws, in /Annots order, then the added annotations: the modelled ones and
    // the kept entries that have an appearance.
    std::vector<std::shared_ptr<Annotation>> m_drawn;
};

} // namespace Zelk
