#pragma once

// Small documents for the wrapper tests: pages of 200 by 200 points whose /Annots are given as
// the dictionaries' texts, opened as the application opens them, with the view over them.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/view/core/EditedDocument.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/view/FakeWrapperHost.h"

namespace ZelkTest {

// pages[i]: the annotation dictionaries of page i, in /Annots order. Objects 1 and 2 are the
// catalog and the page tree, pages are 10, 11, ..., annotations 100 and up in order; an
// annotation's text may name the pages by number ("10 0 R") and the appearance 99 (a blue box of
// 50 by 20).
inline std::filesystem::path AnnotatedPages(const std::filesystem::path& folder,
                                            const std::vector<std::vector<std::string>>& pages)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    int next = 100;
    for (size_t i = 0; i < pages.size(); ++i) {
        const int number = 10 + static_cast<int>(i);
        kids += std::to_string(number) + " 0 R ";
        std::string annots;
        for (const std::string& annotation : pages[i]) {
            pdf.SetObject(next, annotation);
            annots += std::to_string(next++) + " 0 R ";
        }
        pdf.SetObject(number,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Annots [" +
                          annots + "] >>");
    }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    pdf.SetStream(99, "/Type /XObject /Subtype /Form /BBox [0 0 50 20] /Resources << >>",
                  "0 0 1 rg 0 0 50 20 re f\n");
    static int files = 0;
    const auto path = folder / ("annotated" + std::to_string(++files) + ".pdf");
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// The document with its view, every page laid out.
struct AnnotatedView
{
    AnnotatedView(const std::filesystem::path& folder, const std::vector<std::vector<std::string>>& pages)
        : path(AnnotatedPages(folder, pages)), edited(path), host(edited.app)
    {
        std::vector<int32_t> all;
        for (int32_t i = 0; i < static_cast<int32_t>(pages.size()); ++i)
            all.push_back(i);
        host.LayOut(all);
    }

    std::filesystem::path path;
    EditedDocument edited;
    FakeWrapperHost host;
};

} // namespace ZelkTest
