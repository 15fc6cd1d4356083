#pragma once
// Document: the engine's document, one open PDF file and everything built from it: the file,
// the catalog, page tree and information (CPDF_Document), the resource cache, the pages in page
// order, page labels, attachments, the outline, the named scripts, the interactive form and the
// built-in appearance forms; and the render thread that draws page images for the screen. The
// GUI derives its document from it and overrides RequestPassword. The document owns all of these;
// the header/footer manager is handed to it by its owner.
//
// Threads: the document lock guards the file's object cache, the resource caches, the page list
// and the set of pages being drawn. Opening runs on the owner's thread before anyone else sees the
// document. A page loads under its own page lock, which comes before the document's: GetPage,
// Draw and DrawOnScreen hold the document lock only to find the page (Draw also to count it as
// drawn, so that nobody unloads it meanwhile) and load it without it, so pages of one document
// load and draw on several threads at once; screen drawing never holds the lock while it waits
// for the render thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "engine/document/document/RenderThread.h"
#include "engine/document/pages/PageList.h"
#include "engine/document/structure/PDF_File_Info.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class AcroForm;
class Canvas;
class CPDF_Document;
class CZelk_Exception;
class CPDF_Pages_Node;
class EmbeddedFilesManager;
class FontResource;
class Image;
class PDFActionTree;
class PDFOutlineHierarchy;
class PDFPageLabels;
class Repository;
class RenderTarget;
class XObjectForm;
class ColontitleHooks;

// What the GUI's security and permission dialogs fill before a save; the engine only keeps it.
// The application calls it SecuritySettings.
struct PendingSecuritySettings
{
    // Copies of the passwords.
    CUString GetUserPassword() const { return userPassword; }
    CUString GetOwnerPassword() const { return ownerPassword; }
    // The permissions dialog's starting point: the owner password, revision and permissions.
    void SetOwner(const CUString& owner, int32_t newRevision, int32_t newPermissions)
    {
        ownerPassword = owner;
        revision = newRevision;
        permissions = newPermissions;
    }

    CUString userPassword;
    CUString ownerPassword;
    int32_t revision = 0;
    // Every permission bit set but bits 1, 2 and 11 (counting from 1).
    int32_t permissions = -1028;
    bool changed = false;
};

class Document
{
public:
    Document();
    // Stops the render thread before anything it may use is freed.
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Opens the file and builds the document (see Zelk_Document.cpp for the steps). False when
    // the file is encrypted and RequestPassword declined: the file stays open and nothing else is
    // built. Every other failure raises the engine error of the layer that failed; the document
    // is then to be discarded. An encryption this engine cannot read raises CFile_Exception 9
    // "Unsupported encryption: ...", never read as plain. Page labels and the outline never fail
    // the open. Called once.
    bool Load(const CUString& path, const DocumentInfoDefaults& defaults);
    // Called at most once by Load, for an encrypted file, before anything is decrypted: brings
    // the security record (GetSecurity) into the unlocked state by checking passwords with
    // DocumentSecurity::CheckUserPassword or CheckOwnerPassword, and returns true; false abandons
    // the open. This one returns false, so a plain Document opens no encrypted file.
    virtual bool RequestPassword();

    // The header/footer manager, set by the owner before Load (pages borrow it).
    void SetColontitleManager(std::unique_ptr<ColontitleHooks> manager);
    ColontitleHooks* GetColontitleManager() const { return m_colontitles.get(); }

    CPDF_File& GetFile() { return m_file; }
    CPDF_Document* GetPDFDocument() const { return m_pdfDocument.get(); }
    DocumentSecurity& GetSecurity() { return m_file.GetSecurity(); }
    SecuritySettings& GetFileEncryption() { return m_file.GetSecuritySettings(); }
    PendingSecuritySettings& GetPendingSecurity() { return m_pendingSecurity; }
    Repository* GetRepository() const { return m_repository.get(); }
    PredefinedAppStreamsMan& GetPredefinedAppStreams() { return m_appStreams; }
    EmbeddedFilesManager* GetEmbeddedFilesManager() const { return m_embeddedFiles.get(); }
    int32_t GetPageCount() const { return m_pages.Count(); }
    PageList& GetPageList() { return m_pages; }
    // The page, loaded on demand; null for an index not below the count. A negative index raises
    // the page list's ZelkList exception.
    Page* GetPage(int32_t index);
    // The page's displayed width and height at the last measured device; (0, 0) outside the list.
    Extent GetPageSize(int32_t index) const;
    std::shared_ptr<FileInfo> GetFileInfo() const;
    std::shared_ptr<PDFPageLabels> GetPageLabels() const { return m_pageLabels; }
    // A copy of the font cache's fonts by object number.
    std::map<uint32_t, std::shared_ptr<FontResource>> GetFontResources() const;
    // The interactive form; an empty one is made (and kept) when the document has none.
    AcroForm* GetAcroForm();
    // The outline; without one, null, or (create) a new empty Outlines dictionary made the
    // catalog's and its outline.
    PDFOutlineHierarchy* GetOutlines(bool create);
    // The first string of the trailer's ID; empty without an ID of the file's own.
    CAString GetFileID() const;
    // 0-based index of the page whose base part is the one given; -1 when none.
    int32_t IndexOfPage(const BasePage* page) const { return m_pages.IndexOfPage(page); }
    // 1-based number of the first page whose dictionary has the reference; -1 when none.
    int32_t FindPageByReference(const PDFObject& reference) const;
    // The named scripts of the Names dictionary, by name.
    const std::map<CAString, std::shared_ptr<PDFActionTree>>& GetNamedScripts() const
    {
        return m_namedScripts;
    }

    // ---- Screen rendering and drawing ----

    // Whether the page's image is current for the zoom (percent), view rotation (degrees),
    // visible device rectangle and the annotations it shows: true, and the caller copies it now
    // (PagePixelCopy). False when it is not ready: its rendering was started (the target is
    // invalidated when it ends), another page is rendering, or the page does not exist (an index
    // equal to the count; logged). An index below 0 or above the count raises
    // CRendering_Exception 76. The annotations shown are the caller's: a document view leaves out
    // those it paints itself, or all of them while it hides its comments; a print preview of the
    // same pages shows every one.
    bool DrawOnScreen(int32_t index, RenderTarget* target, float& zoom, float& rotation,
                      const WindowRect& visible, const AnnotationsManager::ScreenAnnotations& shown = {});
    // Copies the page's current image onto the destination with the page origin at (x, y); false
    // without an image. A bad index raises CRendering_Exception 76 (above the count) or the page
    // list's exception (equal to it).
    bool PagePixelCopy(int32_t index, Canvas* destination, float zoom, float rotation,
                       const WindowRect& visible, int32_t x, int32_t y);
    // Draws the page straight onto the canvas (printing, export); false when there is no such
    // page (an index equal to the count). Above the count or below 0: CRendering_Exception 76.
    // The annotations drawn are those the rule shows (View: as on screen; Print: as printed).
    bool Draw(int32_t index, Canvas* canvas, float zoom, float rotation,
              AnnotationsManager::DrawRule annotations = AnnotationsManager::DrawRule::View);
    // Draws the page as Draw does, for printing and export, which draw pages one after another
    // and show none: afterwards a page that this drawing had to load is unloaded again, and one
    // that was loaded before gives up its decoded images (ReleasePageBindings), so that drawing a
    // long document keeps few pages in memory; the annotations it had to read go with it, unless
    // they were changed or are held elsewhere (AnnotationsManager::Release). A page that is
    // modified, shown, drawn meanwhile by another call or by the render thread stays as it is.
    // incomplete, when given, tells whether
    // the page's content could not be read to its end (the page shows what came before).
    bool DrawForExport(int32_t index, Canvas* canvas, float zoom, float rotation, bool* incomplete = nullptr,
                       AnnotationsManager::DrawRule annotations = AnnotationsManager::DrawRule::View);
    // Draws the page unturned at a resolution: one unit of the page's space (of its UserUnit
    // size) becomes dpi/72 pixels, so that a canvas of round(w·dpi/72) × round(h·dpi/72) pixels,
    // w × h the page's turned box size, holds the page whole. As DrawForExport when forExport is
    // set, else as Draw; incomplete, when given, tells whether the page's content could not be
    // read to its end.
    bool DrawAtResolution(int32_t index, Canvas* canvas, float dpi, bool forExport = false,
                          bool* incomplete = nullptr,
                          AnnotationsManager::DrawRule annotations = AnnotationsManager::DrawRule::View);
    // The zoom (percent) that draws the page at the resolution, its UserUnit included: the one
    // place that turns dots per inch into a zoom.
    static float ZoomAtResolution(const Page& page, float dpi);
    // The number of pages whose content is loaded now.
    int32_t GetLoadedPageCount();
    // True while the render thread is idle or renders the page of that index.
    bool IsRenderThreadFreeFor(int32_t index) const;
    bool IsRenderThreadIdle() const { return !m_renderThread.IsRunning(); }
    // Unloads a page that was loaded only to be looked at (by a drawing for export, or by the
    // header/footer manager comparing pages), unless it is modified, shown or being drawn.
    void UnloadPageIfUnused(int32_t index) { UnloadExportedPage(index); }
    // Gives the image XObjects of an unmodified page back; only while the render thread is idle
    // and no Draw of the page is under way.
    void ReleasePageBindings(int32_t index);
    // Gives up the rendered image of a page that was made (none is made for it): the render
    // thread, when it draws that page, is stopped first and kept off it meanwhile. Never under
    // the document's lock.
    void ReleasePageRendering(int32_t index);

    RenderThread& GetRenderThread() { return m_renderThread; }
    // A reader of the page's text on another thread (the text search) holds the page as a
    // drawing does, so that an export drawing does not unload it meanwhile; each hold is given
    // back once.
    void HoldPageForReading(const Page* page);
    void ReleasePageFromReading(const Page* page);
    // An edit that rearranges a page's elements (building its text blocks splits its runs) keeps
    // every Draw and reader off the page meanwhile: Begin waits for the drawings and readers under
    // way to end, and one that starts meanwhile waits for End. Never under the document's lock.
    void BeginPageRearranging(const Page* page);
    void EndPageRearranging(const Page* page);

    // ---- Saving ----

    // Results of Save. The low bits give the outcome; kSaveReopenFailed is added when the saved
    // file could not be opened again under its name (the document then goes on reading what it
    // wrote through the descriptor it holds, but has no file by its name).
    static constexpr int32_t kSaved = 0;
    static constexpr int32_t kSaveTargetNotWritable = 1; // or, for another file, it cannot be made
    static constexpr int32_t kSaveCannotCreate = 2;      // the new file beside one's own file
    static constexpr int32_t kSaveStopped = 3;           // by the user
    static constexpr int32_t kSaveWriteFailed = 4;
    static constexpr int32_t kSaveRenameFailed = 5;      // the document continues on the new file
    static constexpr int32_t kSaveFolderNotWritable = 6; // no new file can be made in the folder
    static constexpr int32_t kSaveFailed = 7;            // an engine error: GetSaveError tells it
    static constexpr int32_t kSaveReopenFailed = static_cast<int32_t>(0x80000000u);

    // Writes the whole document as a new file at the path: its own file (however the path spells
    // it: links and ".." lead to the same file) or another. The bytes go to a new file beside the
    // target, which replaces the target only once complete and durable, so that a failure leaves
    // the target as it was. Afterwards the document reads the saved file with an empty object
    // cache. Rendering pauses for the whole save. Returns one of the results above.
    int32_t Save(const CUString& path, const DocumentInfoDefaults& defaults);
    // True while a Save runs (on whichever thread): the save rewrites and unloads pages, so that a
    // window keeps showing what it last drew of them until the save ends.
    bool IsSaving() const { return m_saving.load(); }
    // The error that ended the last save that returned kSaveFailed (an object that cannot be
    // read, a stream that cannot be decoded); null after any other outcome.
    const CZelk_Exception* GetSaveError() const { return m_saveError.get(); }
    // Turns the document's state back into objects: the undo history emptied, pages rewritten
    // and unloaded, attachments, named scripts, form, catalog, page tree and information saved,
    // the trailer's Root updated. kSaved, or kSaveStopped when the save's stop flag was set.
    int32_t PrepareForSave(const DocumentInfoDefaults& defaults);
    // The editing layer owns the undo history; it installs what empties it at each save (a save
    // cannot be undone across).
    void SetUndoHistoryClearer(std::function<void()> clearer) { m_clearUndoHistory = std::move(clearer); }
    // Deletes the outline and the catalog's Outlines entry.
    void RemoveOutlines();
    // Writes the named scripts into the JavaScript name tree, replacing what it held; those that
    // could not be read go back as they were read.
    void SaveNamedScripts();
    CriticalSection& GetLock() { return m_lock; }

    // ---- Page list edits ----
    // Each keeps the page tree and the page list in step, stops the render thread first when it
    // draws the page concerned, and clears the caret before and after. "after" is the index of
    // the page after which the page goes; -1 puts it first (the first kid of the first page's
    // node; in a document without pages, of the tree's root). A bad index raises the page list's
    // ZelkListException; the tree's errors are CPages_Tree_Element_Exception 48.

    // Makes a page of the page dictionary of this file that the reference names and inserts it.
    // Its content and resources stay as stored (the page is not marked modified, so a save does
    // not write its content anew); its dictionary is written again only when its Parent names
    // another node. 48 "Must be a dictionary" when the object is none.
    void Insert_New_Page(const PDFObjectReference& reference, int32_t after);
    // Moves the page at "from" behind the page at "after" (both indices before the move) and
    // marks it modified; nothing for a "from" outside the list or a move to its own place. A node
    // left empty leaves the tree.
    void MovePage(int32_t from, int32_t after);
    // Takes the page out of the tree and the list and hands it to the caller, its dictionary
    // with it. 48 "Cannot find page for deleting" when its node does not hold it.
    std::unique_ptr<Page> RemovePage(int32_t index);
    // Puts a page that RemovePage took out back behind the page at "after". The page stays the
    // caller's when an error is raised. 48 "CPDF_Pages_Node::Insert_Page" when the node of the
    // page at "after" does not hold it.
    void InsertPage(std::unique_ptr<Page>&& page, int32_t after);
    // The editing layer owns the caret; it installs what clears its marks and selection and
    // detaches it from the page list (the page list edits call it).
    void SetCaretClearer(std::function<void()> clearer) { m_clearCaret = std::move(clearer); }

    // ---- Copying pages and objects from another document ----

    // What each object of the source file, by number and generation, was copied as in this file;
    // one map serves one copy, so that an object reached twice is copied once and cycles end.
    using CloneMap = std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<PDFObjectReference>>;

    // Copies the object of the source's file into this file under a new number, with everything
    // it references (through the map), and returns the copy's reference. CObjects_Exception 15
    // "Reference to reference" for an indirect object that is a bare reference; 21 "Can't load
    // stream" for a stream whose data cannot be read.
    std::shared_ptr<PDFObjectReference>
    CloneExternalObject(Document& source, const PDFObjectReference& reference, CloneMap& map);
    // The same for a stream: its data are copied decrypted but still encoded (this file's
    // encryption, if any, applies when it is written).
    std::shared_ptr<PDFObjectReference>
    CloneExternalStream(Document& source, const PDFObjectReference& reference, CloneMap& map);
    // Replaces, in place and at any depth, every reference inside the object (an object of this
    // file) by the reference of the copy of its object.
    void CloneReferencesIn(Document& source, PDFObject& object, CloneMap& map);
    // Copies count pages of the source from its page "first" on into this document behind the
    // page at "after", in order; each copy keeps what its source page inherited (resources,
    // boxes, rotation) and its content streams as stored, not decoded nor written anew (a later
    // change to the page marks it modified). References to source pages not copied become
    // references to one null object. False, with nothing done, for a bad position or range.
    bool InsertPagesFrom(Document& source, int32_t after, int32_t first, int32_t count);
    // The same for a list of inclusive page ranges (first, last) of the source, in their order;
    // a page may come more than once. When the first two ranges start at the same page, every
    // copy is a graph of its own.
    bool InsertPageRangesFrom(Document& source, int32_t after,
                              const std::vector<std::pair<int32_t, int32_t>>& ranges);
    // The source's page as a form XObject of this document: its content streams decoded into
    // one, its resources copied, its media box as the form's box. Empty for a bad index.
    std::shared_ptr<XObjectForm> MakeFormFromPage(Document& source, int32_t index);

    // ---- Pictures (Document_Pictures.cpp) ----

    // Makes page 0 show the picture at one point per pixel: the picture (copied) becomes an image
    // of the page's resources drawn by a new element over the whole page, whose five boxes all
    // become (0, 0, width, height); the page is marked modified and invalidated. False, nothing
    // changed, without a page or a bitmap.
    bool SetFirstPageImage(const Image& bitmap);
    // A new form drawing the picture (copied) over its box (0, 0, width, height), with resources
    // of its own; null without a bitmap.
    std::shared_ptr<XObjectForm> MakeFormFromImage(const Image& bitmap);

protected:
    // The load steps, in the order Load runs them.
    void BuildPageList();
    // The page of the list over the tree's page (unloaded, knowing its document).
    std::unique_ptr<Page> NewListedPage(CPDF_Page* dictionary);
    // Makes the page at the index of a list whose pages wait; when the tree's counts turn out
    // wrong, gives the list all its pages anew in the tree's order instead (null).
    std::unique_ptr<Page> MakeWaitingPage(int32_t index);
    void Load_Page_Labels();
    void LoadEmbeddedFiles();
    // Reads the outline the first time it is wanted (to show, edit or save it): opening a long
    // manual does not walk thousands of bookmarks to draw its first page.
    void LoadOutlines();
    void LoadNamedScripts();
    void LoadAcroForm();
    // The catalog's optional content configuration, handed to the repository before any page is
    // read.
    void LoadOptionalContent();

private:
    void ClearCaret();
    // Unloads the page that an export drawing loaded, unless it is modified, shown, or still drawn
    // (by another Draw or by the render thread); with releaseAnnotations, its annotation store too
    // when that allows it.
    void UnloadExportedPage(int32_t index, bool releaseAnnotations = false);
    // The page at the index, looked up under the document lock; null when there is none.
    Page* FindPage(int32_t index);
    // Whether the page is modified, shown or being drawn (by Draw) now; asked under the document lock.
    bool IsPageInUse(const Page& page);
    // The node that receives a page put behind the page at "after" (see the page list edits),
    // and that page's element in it (null for the first place).
    CPDF_Pages_Node* InsertionNode(int32_t after, const CPDF_Page_Tree_Element*& behind);
    // Copies the source's pages (indices, in order; a page may repeat) behind the page at
    // "after", with a null placeholder for the source's other pages when asked; independent
    // copies share no object with one another.
    void InsertCopiedPages(Document& source, int32_t after, const std::vector<int32_t>& pages,
                           bool placeholder, bool independent);

private:
    // Declared first, so destroyed last: the file, the page list and the render thread use it.
    CriticalSection m_lock;
    CPDF_File m_file;
    std::unique_ptr<ColontitleHooks> m_colontitles;
    std::unique_ptr<AcroForm> m_acroForm;
    // Whether the file as last read or written must only be appended to (it holds signatures).
    bool m_fileMustAppend = false;
    std::map<CAString, std::shared_ptr<PDFActionTree>> m_namedScripts;
    // The named scripts that could not be read, as the tree held them; saves write them back.
    std::map<CAString, std::shared_ptr<PDFObject>> m_keptScripts;
    PendingSecuritySettings m_pendingSecurity;
    std::unique_ptr<CPDF_Document> m_pdfDocument;
    // After the catalog it reads, so destroyed before it.
    std::unique_ptr<PDFOutlineHierarchy> m_outline;
    bool m_outlineRead = false;
    std::shared_ptr<PDFPageLabels> m_pageLabels;
    std::shared_ptr<Repository> m_repository;
    PredefinedAppStreamsMan m_appStreams;
    PageList m_pages;
    std::unique_ptr<EmbeddedFilesManager> m_embeddedFiles;
    // The pages Draw is drawing, with the number of drawings of each; under the document lock.
    std::map<const Page*, int32_t> m_pagesDrawing;
    // The pages being rearranged; under the drawing gate, which is taken before the document lock.
    std::set<const Page*> m_pagesRearranging;
    std::mutex m_drawingGate;
    std::condition_variable m_drawingGateChanged;
    std::function<void()> m_clearUndoHistory;
    std::unique_ptr<CZelk_Exception> m_saveError;
    std::atomic<bool> m_saving{false};
    std::function<void()> m_clearCaret;
    // Declared last, so destroyed first (the destructor has stopped it already).
    RenderThread m_renderThread;
};

} // namespace Zelk
