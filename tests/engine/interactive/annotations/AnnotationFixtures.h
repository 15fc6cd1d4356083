#pragma once

// For the annotation tests: an annotation class of no subtype of its own (it writes its
// dictionary as the base makes it), an annotation drawn as a page element, one-page files with
// annotation objects opened as documents, corpus files opened as documents, and the loaded fields
// of an annotation as one line of text, so that a table of cases can say what each dictionary
// loads as.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/PageElement.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// Writes its dictionary (Save, nothing added) when new or modified, as every subclass does.
class PlainAnnotation : public Zelk::Annotation
{
public:
    explicit PlainAnnotation(Zelk::Document& document, int32_t type = kStamp) : Annotation(type, document) {}

    std::unique_ptr<Zelk::PDFObjectReference> SaveSubtype(Zelk::PDFObjectArray* annots,
                                                          const Zelk::PDFObject*) override
    {
        if (!GetReference() || IsModified())
            WriteDictionary(Save());
        SetModified(false);
        if (!GetReference())
            return nullptr;
        if (annots)
            annots->AddClone(*GetReference());
        return Zelk::CloneAs(*GetReference());
    }
};

// An annotation drawn as a page element, so that it goes through the page drawing of the
// element tests.
class AnnotationElement : public Zelk::PageElement
{
public:
    AnnotationElement(Zelk::Annotation& annotation, bool showHidden)
        : PageElement(Zelk::kElementSequence), m_annotation(annotation), m_showHidden(showHidden)
    {
    }
    void Draw(const Zelk::DrawContext& context) override
    {
        m_annotation.DrawIfVisible(*context.canvas, m_showHidden);
    }
    void WriteContent(Zelk::OperatorList&, Zelk::PageRepository&, Zelk::GraphicsStateStack&,
                      Zelk::CPDF_File&) override
    {
    }
    void DrawHighlight(const Zelk::DrawContext&) override {}
    Zelk::Rectangle GetBoundingRect() const override { return m_annotation.GetRect(); }

private:
    Zelk::Annotation& m_annotation;
    bool m_showHidden;
};

// A one-page file (catalog 1, pages 2, page 3 of the media box with Annots 4, an array of the
// annotations listed) with further objects by number, opened as a document.
struct AnnotatedFile
{
    AnnotatedFile(const std::map<int, std::string>& objects, const std::string& annots = "[]",
                  const std::string& mediaBox = "[0 0 200 200]", const std::string& pageEntries = "")
        : folder("annotations")
    {
        PdfBuilder pdf;
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
                             " /Resources << >> /Annots 4 0 R " + pageEntries + " >>");
        pdf.SetObject(4, annots);
        for (const auto& [number, body] : objects)
            pdf.SetObject(number, body);
        path = folder / "annotated.pdf";
        WriteFile(path, pdf.Build("/Root 1 0 R"));
        opened = document.Open(path);
    }

    // The dictionary of the object (null when it is none).
    std::shared_ptr<Zelk::PDFObjectDictionary> Dictionary(uint32_t number)
    {
        return std::dynamic_pointer_cast<Zelk::PDFObjectDictionary>(
            document.GetFile().LoadObjByRef(number, 0));
    }
    // The page's Annots array as the file's cache holds it.
    Zelk::PDFObjectArray* Annots()
    {
        m_annots = document.GetFile().LoadObjByRef(4, 0);
        return Zelk::ObjectCast<Zelk::PDFObjectArray>(m_annots.get());
    }
    // The array a store's save names for the page (null when it names none).
    Zelk::PDFObjectArray* Saved(const std::unique_ptr<Zelk::PDFObject>& annots)
    {
        const auto* reference = Zelk::ObjectCast<Zelk::PDFObjectReference>(annots.get());
        if (!reference)
            return nullptr;
        m_annots = document.GetFile().LoadObjByRef(*reference);
        return Zelk::ObjectCast<Zelk::PDFObjectArray>(m_annots.get());
    }

    ScratchFolder folder;
    std::filesystem::path path;
    CountingDocument document;
    bool opened = false;

private:
    std::shared_ptr<Zelk::PDFObject> m_annots;
};

// A corpus file opened as a document with the password the manifest lists. A test skips the file
// when the engine does not read its encryption (UnreadEncryption), and otherwise expects refused
// to hold no error.
struct CorpusDocument
{
    explicit CorpusDocument(const CorpusFile& entry)
        : path(CorpusPath(entry)), password(CorpusFile::Password(entry.userPassword)),
          document(entry.IsEncrypted() ? password : std::nullopt)
    {
        refused = CatchEngineError([&] { opened = document.Open(path); });
    }
    bool UnreadEncryption() const { return refused.code == 9; }

    std::string path;
    std::optional<std::string> password;
    CountingDocument document;
    RaisedError refused;
    bool opened = false;
};

inline std::string ShortNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The object number of the form an element places; 0 for a form of no object (a built-in one).
inline uint32_t FormNumber(const Zelk::RasterImage& element)
{
    const auto& xobject = element.GetXObject();
    return xobject && xobject->GetReference() ? xobject->GetReference()->GetObjectNumber() : 0;
}

// The loaded fields: Rect, matrix, Contents, NM (UTF-8), M, F, AS, the current appearance (the
// form's object number), Border and C. Texts and the date only when there are any.
inline std::string Describe(const Zelk::Annotation& annotation)
{
    using namespace Zelk;
    std::string text;
    const Rectangle& r = annotation.GetRect();
    text += "rect " + ShortNumber(r.x1) + " " + ShortNumber(r.y1) + " " + ShortNumber(r.x2) + " " +
            ShortNumber(r.y2);
    float a, b, c, d, e, f;
    annotation.GetMatrix().GetValues(a, b, c, d, e, f);
    text += " | matrix " + ShortNumber(a) + " " + ShortNumber(b) + " " + ShortNumber(c) + " " +
            ShortNumber(d) + " " + ShortNumber(e) + " " + ShortNumber(f);
    if (!annotation.GetContents().IsEmpty())
        text += " | contents " + annotation.GetContents().ToUtf8();
    if (!annotation.GetName().IsEmpty())
        text += " | name " + annotation.GetName().ToUtf8();
    if (const auto date = annotation.GetModificationDate())
        text += " | date " + std::string(date->ToPDFString().GetData());
    text += " | F " + std::to_string(annotation.GetFlags());
    if (!annotation.GetAppearanceState().IsEmpty())
        text += " | AS " + std::string(annotation.GetAppearanceState().GetData());
    if (const auto element = annotation.GetAppearanceStream())
        text += " | appearance " + std::to_string(FormNumber(*element));
    const auto border = annotation.GetBorder();
    text += " | border " + ShortNumber(border->width);
    if (!border->dash.empty()) {
        text += " [";
        for (size_t i = 0; i < border->dash.size(); ++i)
            text += (i ? " " : "") + ShortNumber(border->dash[i]);
        text += "]";
    }
    if (const auto color = annotation.GetColor()) {
        text += " | C";
        for (float component : color->GetComponents())
            text += " " + ShortNumber(component);
    }
    return text;
}

} // namespace ZelkTest
