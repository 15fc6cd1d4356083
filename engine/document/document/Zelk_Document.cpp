#include "engine/document/document/Zelk_Document.h"

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/RenderTarget.h"
#include "engine/document/navigation/EmbeddedFilesManager.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/navigation/PDFOutlineHierarchy.h"
#include "engine/document/pages/ColontitleHooks.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/PDF_Page_Labels.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/document/structure/StructureEntries.h"
#include "engine/interactive/forms/AcroForm.h"
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/content/resources/OptionalContent.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/file/SaveProgress.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/security/FileSecurity.h"

namespace Zelk {

namespace {

// The rendering errors of the document name the function the design gives them, which is not
// always the one that raises them.
[[noreturn]] void ThrowRenderingError(std::string_view function, std::string_view message, int line)
{
    throw CRendering_Exception(kErrorPageCannotDraw,
                               MakeExceptionMessage(76, __FILE__, function, line, message));
}

// What actions and form fields reach of the document through its catalog.
ActionCatalog CatalogRecord(CPDF_File& file, CPDF_Root& root)
{
    return ActionCatalog{&file, &root.GetNames().GetTree(CPDF_Names::kDests), root.GetNamedDestinations()};
}

} // namespace

Document::Document() : m_file(&m_lock) {}

Document::~Document()
{
    // The render thread may be drawing a page that the members below own.
    m_renderThread.Stop();
    // The header/footer blocks hold pages over the document's resources: they go first.
    m_colontitles.reset();
}

void Document::SetColontitleManager(std::unique_ptr<ColontitleHooks> manager)
{
    m_colontitles = std::move(manager);
}

bool Document::RequestPassword()
{
    return false;
}

// Opening runs in this order: the file; its encryption (the password asked once, before anything
// is decrypted); catalog, page tree (read on the way to the first page) and information; the
// resource cache; the built-in appearance forms; the page list (each page made when first asked
// for, unloaded); page labels; attachments; the named scripts; the interactive form; and last the
// page list learns the catalog and the form. The name trees and the outline are read when first
// used.
bool Document::Load(const CUString& path, const DocumentInfoDefaults& defaults)
{
    m_file.Load(path);
    // An encryption this engine cannot read ends the open here: reading such a file as if it were
    // plain would show garbage and save it damaged.
    if (LoadFileSecurity(m_file)) {
        if (!RequestPassword())
            return false;
        // A request that answered true without a password accepted would leave the file read
        // with no key: garbage, never an error.
        if (m_file.GetSecurity().GetKey().IsEmpty())
            ThrowDecorated<CFile_Exception>(kErrorWrongPassword, "Wrong password");
        AdoptFileSecurity(m_file);
    }
    m_pdfDocument = std::make_unique<CPDF_Document>(m_file, defaults);
    m_repository = std::make_shared<Repository>(&m_file);
    LoadOptionalContent();
    m_appStreams.Initialize(*m_repository);
    BuildPageList();
    Load_Page_Labels();
    LoadEmbeddedFiles();
    LoadNamedScripts();
    LoadAcroForm();
    m_pages.SetForm(m_acroForm.get());
    m_fileMustAppend = AcroForm::FileMustAppend(m_file, false);
    return true;
}

void Document::BuildPageList()
{
    const CPDF_Pages_Tree* tree = m_pdfDocument->GetPagesTree();
    if (!tree)
        return;
    if (!tree->IsReadWhole()) {
        // The pages of a tree not read whole are made as they are asked for, the tree read on
        // the way to each.
        m_pages.AddWaiting(
            tree->GetKnownPageCount(), [this](int32_t index) { return MakeWaitingPage(index); }, &m_lock);
        return;
    }
    const ZelkList<CPDF_Page*> pages = tree->GetPages();
    for (int32_t i = 0; i < pages.Count(); ++i)
        m_pages.Add(NewListedPage(pages.At(i)));
}

std::unique_ptr<Page> Document::NewListedPage(CPDF_Page* dictionary)
{
    auto page = std::make_unique<Page>(dictionary, &m_appStreams, m_colontitles.get(), m_repository.get());
    page->GetAnnotationsManager().SetDocument(this);
    return page;
}

std::unique_ptr<Page> Document::MakeWaitingPage(int32_t index)
{
    const CPDF_Pages_Tree* tree = m_pdfDocument->GetPagesTree();
    CPDF_Page* dictionary = tree->FindPage(index);
    if (dictionary && !tree->TakeRenumbered())
        return NewListedPage(dictionary);
    // A node's Count was wrong (the tree has been read whole), or the index lies past the pages
    // the tree holds: the list takes the tree's pages in its order, keeping the pages made so far.
    const ZelkList<CPDF_Page*> dictionaries = tree->GetPages();
    std::map<const CPDF_Page*, std::unique_ptr<Page>> made;
    while (m_pages.Count() > 0)
        if (std::unique_ptr<Page> page = m_pages.TakeAt(m_pages.Count() - 1))
            made[page->GetPageDictionary()] = std::move(page);
    PageList::Pages pages;
    for (CPDF_Page* each : dictionaries) {
        auto found = made.find(each);
        pages.Add(found != made.end() ? std::move(found->second) : NewListedPage(each));
    }
    m_pages.ReplaceAll(std::move(pages));
    return nullptr;
}

void Document::Load_Page_Labels()
{
    const CPDF_Root* root = m_pdfDocument->GetRoot();
    try {
        std::shared_ptr<PDFObject> held;
        const PDFObject* labels = nullptr;
        if (const PDFObjectReference* reference = root->GetPageLabelsReference()) {
            held = m_file.LoadObjByRef(*reference);
            if (!ObjectCast<PDFObjectDictionary>(held.get()))
                ThrowDecorated<CPage_Labels_Exception>(kErrorPageLabelsUnreadable, "Cannot load page labels");
            labels = held.get();
        } else if (const CPDF_Dictionary* direct = root->GetPageLabelsDictionary()) {
            held = direct->Get_Dictionary(m_file);
            labels = held.get();
        }
        m_pageLabels = std::make_shared<PDFPageLabels>(GetPageCount(), m_file, labels);
    } catch (const CObjects_Exception&) {
        m_pageLabels = std::make_shared<PDFPageLabels>(m_file);
    } catch (const CPage_Labels_Exception&) {
        m_pageLabels = std::make_shared<PDFPageLabels>(m_file);
    }
}

void Document::LoadEmbeddedFiles()
{
    const CPDF_Root* root = m_pdfDocument->GetRoot();
    if (!root)
        return;
    m_embeddedFiles = std::make_unique<EmbeddedFilesManager>(m_file);
    const std::shared_ptr<PDFObject> catalog = m_file.LoadObjByRef(root->GetOwnReference());
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(catalog.get()))
        m_embeddedFiles->LoadFromCatalog(*dictionary);
}

void Document::LoadOutlines()
{
    if (m_outlineRead || !m_pdfDocument)
        return;
    m_outlineRead = true;
    // A broken outline leaves the document without one (the reason goes to the execution log);
    // the pages are what matters.
    m_outline = PDFOutlineHierarchy::Load(*m_pdfDocument);
}

void Document::LoadNamedScripts()
{
    CPDF_Root* root = m_pdfDocument->GetRoot();
    const ActionCatalog catalog = CatalogRecord(m_file, *root);
    for (const auto& [name, value] : root->GetNames().GetTree(CPDF_Names::kJavaScript)) {
        // The value as the tree holds it, a reference not resolved: the chain then knows the
        // first action's number, and a Next that leads back to it ends the chain there.
        try {
            const CPDF_Dictionary action(value.get(), 39, "Wrong JavaScript action");
            auto tree = std::make_shared<PDFActionTree>(catalog);
            tree->LoadActionChain(action);
            m_namedScripts[name] = std::move(tree);
        } catch (const CZelk_Exception& error) {
            // One script that cannot be read (no S, not a dictionary) costs the document nothing:
            // it is written back as read.
            LogEntryKeptAsRead("Named script", name, error.GetCode());
            if (value)
                m_keptScripts[name] = std::shared_ptr<PDFObject>(value->Clone());
        }
    }
}

void Document::LoadOptionalContent()
{
    const CPDF_Dictionary* properties = m_pdfDocument->GetRoot()->GetDictionary(CPDF_Root::kOCProperties);
    if (!properties)
        return;
    try {
        const std::shared_ptr<PDFObjectDictionary> dictionary = properties->Get_Dictionary(m_file);
        m_repository->SetOptionalContent(std::make_shared<OptionalContent>(dictionary.get(), m_file));
    } catch (const CZelk_Exception&) {
        // A configuration that cannot be read hides nothing: everything is drawn.
    }
}

void Document::LoadAcroForm()
{
    CPDF_Root* root = m_pdfDocument->GetRoot();
    const CPDF_Dictionary* acroForm = root->GetDictionary(CPDF_Root::kAcroForm);
    if (!acroForm)
        return;
    auto form = std::make_unique<AcroForm>();
    try {
        form->Load(CatalogRecord(m_file, *root), *acroForm, *m_repository);
    } catch (const CZelk_Exception&) {
        // A form that cannot be read (the error is in the execution log) leaves the document
        // without one: its pages still open, and the catalog's entry is saved as it was.
        return;
    }
    m_acroForm = std::move(form);
}

Page* Document::GetPage(int32_t index)
{
    Page* page;
    {
        // A negative index is the caller's fault: the page list throws for it.
        Locker lock(m_lock);
        if (index >= m_pages.Count())
            return nullptr;
        page = m_pages.PageAt(index);
    }
    // Loaded without the document's lock, which loading takes after the page's lock.
    m_pages.Prepare(*page);
    return page;
}

Extent Document::GetPageSize(int32_t index) const
{
    if (index < 0 || index >= m_pages.Count())
        return {0.0f, 0.0f};
    return m_pages.PageAt(index)->GetScaledPageSize();
}

std::shared_ptr<FileInfo> Document::GetFileInfo() const
{
    return m_pdfDocument ? m_pdfDocument->GetInfo() : nullptr;
}

std::map<uint32_t, std::shared_ptr<FontResource>> Document::GetFontResources() const
{
    std::map<uint32_t, std::shared_ptr<FontResource>> fonts;
    if (!m_repository)
        return fonts;
    Locker lock(m_repository->GetLock());
    for (const auto& [number, entry] : m_repository->GetFonts().GetCache())
        fonts[number] = entry.resource;
    return fonts;
}

AcroForm* Document::GetAcroForm()
{
    if (!m_acroForm && m_repository) {
        m_acroForm = std::make_unique<AcroForm>(*m_repository);
        if (m_pdfDocument)
            m_acroForm->SetCatalog(CatalogRecord(m_file, *m_pdfDocument->GetRoot()));
        m_pages.SetForm(m_acroForm.get());
    }
    return m_acroForm.get();
}

PDFOutlineHierarchy* Document::GetOutlines(bool create)
{
    LoadOutlines();
    if (!m_outline && create && m_pdfDocument)
        m_outline = PDFOutlineHierarchy::CreateOutlines(*m_pdfDocument);
    return m_outline.get();
}

CAString Document::GetFileID() const
{
    const CPDF_Xref_Table* table = m_file.GetXrefTable();
    if (!table || !m_file.IsIdFromFile())
        return CAString();
    const auto* ids = ObjectCast<PDFObjectArray>(table->GetID());
    if (!ids || ids->Count() == 0)
        return CAString();
    if (const auto* first = dynamic_cast<const PDFObjectString*>(ids->At(0)))
        return first->GetString();
    return CAString();
}

int32_t Document::FindPageByReference(const PDFObject& reference) const
{
    for (int32_t i = 0; i < m_pages.Count(); ++i) {
        const CPDF_Page* page = m_pages.PageAt(i)->GetPageDictionary();
        if (page && page->GetOwnReference().IsEqual(&reference))
            return i + 1;
    }
    return -1;
}

// ---- Screen rendering and drawing ----

bool Document::DrawOnScreen(int32_t index, RenderTarget* target, float& zoom, float& rotation,
                            const WindowRect& visible, const AnnotationsManager::ScreenAnnotations& shown)
{
    if (index < 0 || index > m_pages.Count())
        ThrowRenderingError("Zelk::Document::Draw", "Page image bit-block transfer", __LINE__);
    Page* page = GetPage(index);
    if (!page) {
        WriteExecutionLog(CAString("Page access error. Page no: ") + CAString::ConstructFromInt64(index));
        return false;
    }
    {
        Locker lock(m_lock);
        page->SetScreenAnnotations(shown);
        if (page->IsImageFor(visible, zoom, rotation) && !page->NeedsRedraw())
            return true;
    }
    // The render thread is waited for without the document lock: what it draws may read an
    // object through the file, which takes that lock.
    if (m_renderThread.IsRunning() && m_renderThread.GetPage() == page &&
        !page->IsPendingFor(visible, zoom, rotation))
        m_renderThread.Stop();
    if (m_renderThread.IsRunning() || !target)
        return false;
    bool prepared;
    {
        Locker lock(m_lock);
        CairoCanvas device(*target, 0.0f, 0.0f);
        prepared = page->SetDrawingParams(device, zoom, rotation, visible);
    }
    if (prepared)
        m_renderThread.RenderPage(page, index, target);
    return false;
}

bool Document::PagePixelCopy(int32_t index, Canvas* destination, float zoom, float rotation,
                             const WindowRect& visible, int32_t x, int32_t y)
{
    if (index < 0 || index > m_pages.Count())
        ThrowRenderingError("Zelk::Document::PagePixelCopy", "Page image bit-block transfer", __LINE__);
    Page* page = m_pages.PageAt(index);
    if (!destination)
        return false;
    return page->PixelCopy(*destination, zoom, rotation, visible,
                           Point{static_cast<float>(x), static_cast<float>(y)});
}

bool Document::Draw(int32_t index, Canvas* canvas, float zoom, float rotation,
                    AnnotationsManager::DrawRule annotations)
{
    if (index < 0 || index > m_pages.Count())
        ThrowRenderingError("Zelk::Document::Draw", "Page drawing to device context error", __LINE__);
    Page* page;
    {
        std::unique_lock gate(m_drawingGate);
        for (;;) {
            {
                Locker lock(m_lock);
                if (index >= m_pages.Count() || !canvas)
                    return false;
                page = m_pages.PageAt(index);
                // Counted before it is loaded: nobody unloads or unbinds a page being drawn, so the
                // loading below never has the page taken from under it.
                if (m_pagesRearranging.count(page) == 0) {
                    ++m_pagesDrawing[page];
                    break;
                }
            }
            m_drawingGateChanged.wait(gate);
        }
    }
    // Loaded and drawn without the document lock, so that several pages load and draw at once
    // (a second thread asking for a page being loaded waits for the page's lock and finds it
    // loaded); the elements are only read while they draw, and the page keeps its images bound
    // until the drawing ends.
    struct Drawing
    {
        Document& document;
        Page* page;
        ~Drawing()
        {
            {
                Locker lock(document.m_lock);
                if (--document.m_pagesDrawing[page] == 0)
                    document.m_pagesDrawing.erase(page);
            }
            // Taken once, so that a rearranging edit that found the page drawn waits already.
            { const std::lock_guard gate(document.m_drawingGate); }
            document.m_drawingGateChanged.notify_all();
        }
    } drawing{*this, page};
    m_pages.Prepare(*page);
    const std::atomic<bool> neverStop{false};
    return page->DrawPage(*canvas, zoom, rotation, &neverStop, annotations);
}

bool Document::DrawAtResolution(int32_t index, Canvas* canvas, float dpi, bool forExport, bool* incomplete,
                                AnnotationsManager::DrawRule annotations)
{
    Page* page = nullptr;
    if (index >= 0) {
        Locker lock(m_lock);
        if (index < m_pages.Count())
            page = m_pages.PageAt(index);
    }
    // Without the page, Draw tells what is wrong with the index.
    const float zoom = page ? ZoomAtResolution(*page, dpi) : 100.0f;
    if (forExport)
        return DrawForExport(index, canvas, zoom, 0.0f, incomplete, annotations);
    const bool drawn = Draw(index, canvas, zoom, 0.0f, annotations);
    if (incomplete)
        *incomplete = drawn && page->IsIncomplete();
    return drawn;
}

float Document::ZoomAtResolution(const Page& page, float dpi)
{
    // An image canvas shows a page unit as 96/72 pixels at zoom 100, scaled by the page's
    // UserUnit: the zoom brings that to dpi/72 pixels a unit.
    const CPDF_Page* dictionary = page.GetPageDictionary();
    const float userUnit = dictionary ? dictionary->GetUserUnit() : 1.0f;
    return dpi * 100.0f / Image::kDefaultResolution / (userUnit > 0.0f ? userUnit : 1.0f);
}

bool Document::DrawForExport(int32_t index, Canvas* canvas, float zoom, float rotation, bool* incomplete,
                             AnnotationsManager::DrawRule annotations)
{
    bool wasLoaded = true;
    // A store read before (for the view, an editor) may have been handed out: it stays.
    bool annotationsWereLoaded = true;
    std::optional<Page::DeviceScope> device;
    if (index >= 0 && index < m_pages.Count()) {
        Locker lock(m_lock);
        Page* page = m_pages.PageAt(index);
        wasLoaded = page->IsLoaded();
        annotationsWereLoaded = page->GetAnnotationsManager().IsLoaded();
        // A page read for this drawing alone holds its pictures at the size drawn.
        if (!wasLoaded && canvas)
            device.emplace(page->DeviceMatrixOn(*canvas, zoom, rotation));
    }
    const bool drawn = Draw(index, canvas, zoom, rotation, annotations);
    if (incomplete)
        *incomplete = drawn && m_pages.PageAt(index)->IsIncomplete();
    // Pages loaded before (the view's, an editor's) keep their elements: only their images go.
    if (wasLoaded)
        ReleasePageBindings(index);
    else
        UnloadExportedPage(index, !annotationsWereLoaded);
    return drawn;
}

void Document::UnloadExportedPage(int32_t index, bool releaseAnnotations)
{
    // As for the bindings: the render thread takes no lock, so nothing is given up while it runs.
    if (!IsRenderThreadIdle())
        return;
    Page* page = FindPage(index);
    if (!page)
        return;
    // The page's lock first, then the document's for the check: a Draw counted after the check
    // waits for the page's lock to load the page and finds it unloaded, one counted before is seen.
    Locker pageLock(page->GetPageLock());
    if (IsPageInUse(*page))
        return;
    // The uses its elements counted go back first: a page that kept them would keep its pictures
    // decoded for as long as the document stays open.
    page->UnbindElementResources();
    page->Unload();
    if (releaseAnnotations)
        page->GetAnnotationsManager().Release();
}

int32_t Document::GetLoadedPageCount()
{
    Locker lock(m_lock);
    int32_t loaded = 0;
    for (int32_t i = 0; i < m_pages.Count(); ++i) {
        const Page* page = m_pages.MadePageAt(i);
        loaded += page && page->IsLoaded() ? 1 : 0;
    }
    return loaded;
}

bool Document::IsRenderThreadFreeFor(int32_t index) const
{
    return !m_renderThread.IsRunning() || m_renderThread.GetPageIndex() == index;
}

void Document::ReleasePageBindings(int32_t index)
{
    if (!IsRenderThreadIdle())
        return;
    Page* page = FindPage(index);
    if (!page)
        return;
    // As UnloadExportedPage: the page's lock before the document's.
    Locker pageLock(page->GetPageLock());
    {
        Locker lock(m_lock);
        if (m_pagesDrawing.count(page) != 0)
            return;
    }
    if (!page->IsModified())
        page->UnbindElementResources();
}

void Document::ReleasePageRendering(int32_t index)
{
    Page* page = FindPage(index);
    if (!page)
        return;
    RenderPauseGuard pause(m_renderThread, page);
    page->ReleaseRendering();
}

Page* Document::FindPage(int32_t index)
{
    Locker lock(m_lock);
    return index >= 0 && index < m_pages.Count() ? m_pages.PageAt(index) : nullptr;
}

bool Document::IsPageInUse(const Page& page)
{
    Locker lock(m_lock);
    return page.IsModified() || page.IsVisible() || m_pagesDrawing.count(&page) != 0;
}

void Document::HoldPageForReading(const Page* page)
{
    std::unique_lock gate(m_drawingGate);
    m_drawingGateChanged.wait(gate, [&] { return m_pagesRearranging.count(page) == 0; });
    Locker lock(m_lock);
    ++m_pagesDrawing[page];
}

void Document::ReleasePageFromReading(const Page* page)
{
    {
        Locker lock(m_lock);
        const auto found = m_pagesDrawing.find(page);
        if (found != m_pagesDrawing.end() && --found->second == 0)
            m_pagesDrawing.erase(found);
    }
    { const std::lock_guard gate(m_drawingGate); }
    m_drawingGateChanged.notify_all();
}

void Document::BeginPageRearranging(const Page* page)
{
    std::unique_lock gate(m_drawingGate);
    m_drawingGateChanged.wait(gate, [&] {
        const Locker lock(m_lock);
        return m_pagesDrawing.count(page) == 0;
    });
    m_pagesRearranging.insert(page);
}

void Document::EndPageRearranging(const Page* page)
{
    {
        const std::lock_guard gate(m_drawingGate);
        m_pagesRearranging.erase(page);
    }
    m_drawingGateChanged.notify_all();
}

// ---- Saving ----

// Both ways (one's own file or another) write a new file beside the target and rename it over
// the target once complete: the file the document reads stays whole until then, and a failure
// at any step leaves the target as it was. Whether the target is the document's own file is
// decided by the file itself (device and inode), so links, ".." and relative spellings of the
// path take the same way, and names differing only in case are different files.
int32_t Document::Save(const CUString& path, const DocumentInfoDefaults& defaults)
{
    SaveProgress& progress = SaveProgress::Instance();
    m_saveError.reset();
    struct SavingScope
    {
        std::atomic<bool>& saving;
        explicit SavingScope(std::atomic<bool>& flag) : saving(flag) { saving = true; }
        ~SavingScope() { saving = false; }
        SavingScope(const SavingScope&) = delete;
        SavingScope& operator=(const SavingScope&) = delete;
    } scope(m_saving);
    // The preparation empties the undo history; a save refused before it ends the undo chain too,
    // so that every save does, whatever its outcome.
    auto refused = [this](int32_t result) {
        if (m_clearUndoHistory)
            m_clearUndoHistory();
        return result;
    };
    const std::string target = path.ToUtf8();
    struct stat existing
    {
    };
    const bool exists = !target.empty() && ::stat(target.c_str(), &existing) == 0;
    struct stat own
    {
    };
    const bool haveOwn = ::fstat(m_file.GetDiskFile().GetDescriptor(), &own) == 0;
    const bool sameFile = exists && haveOwn && existing.st_dev == own.st_dev && existing.st_ino == own.st_ino;
    // A rename would replace a file that is not writable: a read-only file stays unsaved, as it
    // would be were it written in place (write bits cleared count too, whoever runs the save).
    if (exists && (::access(target.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0))
        return refused(kSaveTargetNotWritable);
    // Stopped first: the save rewrites and unloads pages the render thread might be drawing.
    RenderPauseGuard pause(m_renderThread);
    const uint32_t mode = haveOwn ? own.st_mode & 0777 : 0644;
    CReplacement_File output(path, mode);
    if (!output.IsOpen()) {
        // The new file goes beside the target: a folder that takes no new file is the reason to
        // name, whatever the target is.
        if (output.IsFolderNotWritable())
            return refused(kSaveFolderNotWritable);
        return refused(sameFile ? kSaveCannotCreate : kSaveTargetNotWritable);
    }

    try {
        if (PrepareForSave(defaults) != kSaved) {
            m_file.Release_Signature_Placeholders();
            return kSaveStopped;
        }
        if (sameFile)
            progress.SetStage(SaveProgress::kStageFile);
        // Signatures stay valid only when the bytes they cover stay as they are: a file that
        // held one when it was read (whatever the form made of it), or a field signed since, is
        // saved as an update appended to it. Signatures the current form no longer reaches are
        // looked for last, as that reads every object of a file of several revisions.
        const bool update = m_fileMustAppend || (m_acroForm && m_acroForm->HasSignedFields()) ||
                            AcroForm::FileMustAppend(m_file, true);
        if (!(update ? m_file.SaveIncremental(output.GetFile()) : m_file.Save(output.GetFile()))) {
            m_file.Release_Signature_Placeholders();
            return kSaveWriteFailed;
        }
    } catch (const CBuffer_Exception&) {
        // Bytes that did not reach the disk are a failed write, not a stop.
        m_file.Release_Signature_Placeholders();
        return kSaveWriteFailed;
    } catch (const CZelk_Exception& error) {
        m_file.Release_Signature_Placeholders();
        // Only the user's stop is a stop; any other error is told as what it is.
        if (progress.IsStopRequested())
            return kSaveStopped;
        m_saveError = std::make_unique<CZelk_Exception>(error.GetCode(), error.GetText());
        return kSaveFailed;
    }

    // The file record now reads the new file beside the target.
    if (!output.Commit(true)) {
        Locker lock(m_lock);
        m_file.Clear_Object_Cache();
        // Complete but not in place: the document continues on it. A new file that could not
        // even be made durable is gone; the document reads what it wrote through its descriptor.
        return output.IsKept() ? kSaveRenameFailed : kSaveWriteFailed;
    }
    CDisk_File reopened;
    const bool reopenedOk = reopened.Open(path, true);
    {
        Locker lock(m_lock);
        if (reopenedOk)
            m_file.GetDiskFile().Swap(reopened);
        m_file.Clear_Object_Cache();
        if (reopenedOk)
            progress.SetStage(SaveProgress::kStageDone);
    }
    if (!reopenedOk)
        return kSaveReopenFailed;
    m_fileMustAppend = AcroForm::FileMustAppend(m_file, false);
    if (m_acroForm)
        m_acroForm->ValidateSignatures();
    return kSaved;
}

int32_t Document::PrepareForSave(const DocumentInfoDefaults& defaults)
{
    if (m_clearUndoHistory)
        m_clearUndoHistory();
    SaveProgress& progress = SaveProgress::Instance();
    if (progress.IsStopRequested())
        return kSaveStopped;
    progress.BeginCountedStage(SaveProgress::kStagePages, m_pages.Count());
    if (m_colontitles)
        m_colontitles->BuildForms();
    const bool optimize = OptimizeSettingsBase::IsOptimizeEnabled();
    for (int32_t i = 0; i < m_pages.Count(); ++i) {
        Page* page = m_pages.PageAt(i);
        page->SaveAnnotations();
        if (page->IsModified()) {
            page = GetPage(i);
            CAString reason;
            if (!page->RewriteContent(&reason))
                WriteExecutionLog(CAString("Page ") + CAString::ConstructFromInt64(i + 1) +
                                  CAString(" keeps its content as read: ") + reason);
            page->Unload();
        } else if (optimize) {
            if (page->IsLoaded()) {
                page->SaveResources();
            } else {
                page->LoadResources();
                page->SaveResources();
                page->Unload();
            }
        }
        progress.AddStep();
        if (progress.IsStopRequested())
            return kSaveStopped;
    }
    if (m_colontitles)
        m_colontitles->ReleaseAll();
    progress.SetPercentage(SaveProgress::kPercentageStart);
    if (progress.IsStopRequested())
        return kSaveStopped;

    CPDF_Root* root = m_pdfDocument->GetRoot();
    if (m_embeddedFiles)
        m_embeddedFiles->Save(root->GetNames().GetTree(CPDF_Names::kEmbeddedFiles));
    SaveNamedScripts();
    if (progress.IsStopRequested())
        return kSaveStopped;
    if (m_acroForm)
        if (const std::shared_ptr<PDFObjectReference> form = m_acroForm->Save())
            root->SetDictionary(CPDF_Root::kAcroForm, std::make_unique<CPDF_Dictionary>(*form));
    LoadOutlines();
    if (m_outline && !m_outline->GetRootNode()->FirstChild())
        RemoveOutlines();
    progress.SetStage(SaveProgress::kStageStructure);
    const std::shared_ptr<PDFObjectReference> catalog = m_pdfDocument->Save(defaults);
    m_file.GetXrefTable()->SetRoot(catalog.get());
    progress.SetPercentage(SaveProgress::kPercentageComplete);
    progress.SetPercentage(SaveProgress::kPercentageStart);
    if (progress.IsStopRequested())
        return kSaveStopped;
    root->SetOwnReference(*catalog);
    return kSaved;
}

void Document::RemoveOutlines()
{
    m_outlineRead = true;
    m_outline.reset();
    if (m_pdfDocument)
        m_pdfDocument->GetRoot()->SetDictionary(CPDF_Root::kOutlines, nullptr);
}

void Document::SaveNamedScripts()
{
    CPDF_Name_Tree& tree = m_pdfDocument->GetRoot()->GetNames().GetTree(CPDF_Names::kJavaScript);
    tree.Clear();
    for (const auto& [name, script] : m_namedScripts)
        if (std::shared_ptr<PDFObjectReference> first = script->SaveChain())
            tree.Set(name, std::move(first));
    for (const auto& [name, value] : m_keptScripts)
        if (!m_namedScripts.count(name))
            tree.Set(name, std::shared_ptr<PDFObject>(value->Clone()));
}

} // namespace Zelk
