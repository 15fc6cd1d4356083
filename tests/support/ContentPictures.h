#pragma once

// Content drawn as the engine draws a page, beside mutool's drawing of the same page: a one-page
// PDF of content text and resources, its page's content parsed and loaded into page elements
// (PageElementSequence::LoadContent with the page's resources), the elements drawn on a white
// image canvas at a resolution (y turned down as a page is shown) and kept as a picture or a PNG
// file; mutool draw of the same file as a picture to compare with (PeerPictures.h).
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "tests/engine/content/canvas/PeerPictures.h"
#include "tests/engine/content/elements/ElementPictures.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"

namespace ZelkTest {

// A one-page file: page object 3 with the media box [0 0 width height], the content as object 4
// and the resources dictionary's text; further objects by number (5 on).
struct ContentPageLayout
{
    int width = 120;
    int height = 90;
    std::string content;
    std::string resources = "<< >>";
    std::map<int, std::string> objects;
};

inline std::string ContentPagePdf(const ContentPageLayout& layout)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(layout.width) + " " +
                         std::to_string(layout.height) + "] /Contents 4 0 R /Resources " + layout.resources +
                         " >>");
    pdf.SetStream(4, "", layout.content);
    for (const auto& [number, body] : layout.objects)
        pdf.SetObject(number, body);
    return pdf.Build("/Root 1 0 R");
}

// The resources of a page dictionary of the file: its own /Resources or, without them, the
// nearest ancestor's, up a parent chain of bounded length.
inline std::shared_ptr<Zelk::PageRepository>
PageResources(Zelk::CPDF_File& file, Zelk::Repository& repository, Zelk::PDFObjectDictionary& page)
{
    auto resources = std::make_shared<Zelk::PageRepository>(&repository);
    Zelk::PDFObjectDictionary* node = &page;
    std::shared_ptr<Zelk::PDFObject> held;
    for (int depth = 0; node && depth < 64; ++depth) {
        if (Zelk::PDFObject* found = node->Get("Resources")) {
            resources->Load(found);
            break;
        }
        const auto* parent = Zelk::ObjectCast<Zelk::PDFObjectReference>(node->Get("Parent"));
        held = parent ? file.LoadObjByRef(*parent) : nullptr;
        node = Zelk::ObjectCast<Zelk::PDFObjectDictionary>(held.get());
    }
    return resources;
}

// A page object of an open file with its resources and its content read as operators, ready to
// be loaded into elements.
struct LoadedContentPage
{
    explicit LoadedContentPage(const std::filesystem::path& path, uint32_t pageObject = 3)
        : open(Open(path.string()))
    {
        page = Zelk::ObjectCast<Zelk::PDFObjectDictionary>(open->file.LoadObjByRef(pageObject, 0).get());
        if (!page)
            return;
        resources = PageResources(open->file, repository, *page);
        if (Zelk::PDFObject* contents = page->Get("Contents"))
            Zelk::CPDF_Content_Stream::Read(*contents, open->file, operators);
    }

    // Loads the operators read into root (raises what the loader raises).
    void Load()
    {
        int32_t index = 0;
        root.LoadContent(operators, *resources, open->file, index);
    }

    std::unique_ptr<OpenFile> open;
    Zelk::Repository repository{&open->file};
    std::shared_ptr<Zelk::PageRepository> resources = std::make_shared<Zelk::PageRepository>(&repository);
    Zelk::PDFObjectDictionary* page = nullptr;
    Zelk::OperatorList operators;
    Zelk::PageElementSequence root;
};

// The file's page 3 loaded and drawn; written as a PNG too when a path is given.
inline Picture ContentPicture(const std::filesystem::path& pdf, int width, int height, int dpi,
                              const std::filesystem::path& png = {})
{
    LoadedContentPage page(pdf);
    page.Load();
    Picture picture = DrawElementsPicture(page.root, width, height, dpi);
    if (!png.empty())
        WritePng(picture, nullptr, png);
    return picture;
}

// mutool's drawing of the file's first page at the resolution, through a PPM file beside it.
inline Picture MutoolPicture(const std::filesystem::path& pdf, int dpi)
{
    std::filesystem::path ppm = pdf;
    ppm.replace_extension(".mutool.ppm");
    RunPeer(
        {"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", "rgb", "-o", ppm.string(), pdf.string()});
    std::optional<Picture> picture = ReadPnm(ReadFile(ppm));
    return picture ? *picture : Picture{};
}

// The number of pixels of either picture without a match in the other (PeerPictures.h), within
// the tolerance the canvas peer scenes allow antialiased edges; on a mismatch the pictures are
// kept as PNG files named after the case and where says where.
inline int UnmatchedPixels(const Picture& ours, const Picture& theirs, const std::string& name,
                           std::string& where, int tolerance = 96)
{
    return ComparePictures(ours, theirs, tolerance, name, where);
}

} // namespace ZelkTest
