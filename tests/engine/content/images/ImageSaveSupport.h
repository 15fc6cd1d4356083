#pragma once

// For the tests of images written back: the saved image put into the one-page file of
// ImageElementSupport.h (as the page's Im0) and the whole file written and checked by qpdf; what
// pdfimages lists of it; the written image's dictionary read back; its page drawn again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/xobjects/RasterImage.h"
#include "tests/engine/content/images/ImageElementSupport.h"
#include "tests/engine/content/images/PdfImagesList.h"
#include "tests/support/FileChecks.h"

namespace ZelkTest {

// The page's Im0 becomes the saved object; the whole file is written to the path.
inline void SaveWithImage(ImageDocument& document, const Zelk::PDFObject& saved, const std::filesystem::path& path)
{
    Zelk::CPDF_File& file = document.document.file;
    const auto* page = Zelk::ObjectCast<Zelk::PDFObjectDictionary>(file.LoadObjByRef(3, 0).get());
    ASSERT_TRUE(page);
    auto* resources = Zelk::ObjectCast<Zelk::PDFObjectDictionary>(page->Get("Resources"));
    auto* xobjects = resources ? Zelk::ObjectCast<Zelk::PDFObjectDictionary>(resources->Get("XObject")) : nullptr;
    ASSERT_TRUE(xobjects);
    xobjects->Set(Zelk::CAString("Im0"), saved);
    file.MarkChanged(3);
    ASSERT_TRUE(SaveFile(file, path));
    EXPECT_EQ(QpdfCheckFailure(path), "");
}

// The images pdfimages lists in a written file.
inline std::vector<ListedImage> ListedIn(const std::filesystem::path& path)
{
    return ListImagesAt(path.string());
}

// The dictionary of the written image, by our reader.
inline std::string WrittenImage(const std::filesystem::path& path, const Zelk::PDFObject& reference)
{
    TestDocument written(path.string());
    const auto* number = Zelk::ObjectCast<Zelk::PDFObjectReference>(&reference);
    auto object = written.file.LoadObjByRef(number->GetObjectNumber(), 0);
    const auto* stream = Zelk::ObjectCast<Zelk::PDFObjectStream>(object.get());
    return stream ? Written(const_cast<Zelk::PDFObjectDictionary*>(&stream->GetDictionary())) : "";
}

// Draws the image of the written file's page at one pixel per sample.
inline Pixels DrawWritten(const ScratchFolder&, const std::filesystem::path& path, int width, int height)
{
    TestDocument written(path.string());
    Zelk::PageRepository resources(written.repository.get());
    const auto* page = Zelk::ObjectCast<Zelk::PDFObjectDictionary>(written.Object(3).get());
    resources.Load(page ? page->Get("Resources") : nullptr);
    Zelk::GraphicsState state(*written.repository);
    state.ctm = Zelk::Matrix(static_cast<float>(width), 0, 0, static_cast<float>(height), 0, 0);
    Zelk::RasterImage element(Zelk::CAString("Im0"), nullptr, state);
    element.BindXObject(resources);
    return DrawPage(width, height, [&](const Zelk::DrawContext& context) { element.Draw(context); });
}

inline std::string RawStreamData(const std::filesystem::path& path, uint32_t number)
{
    return RunProcess({"qpdf", "--show-object=" + std::to_string(number), "--raw-stream-data", path.string()},
                      60)
        .output;
}

} // namespace ZelkTest
