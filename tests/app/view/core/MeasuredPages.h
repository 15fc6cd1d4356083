#pragma once

// The displayed page sizes of a corpus document, measured on a screen of 96 pixels an inch as the
// document window's first paint measures them: what the layouts lay out for that document.
#include <string>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

// Empty when the document does not load or a page measures no height.
inline std::vector<Zelk::Extent> MeasuredPageSizes(const std::string& corpusPath)
{
    Zelk::Document document;
    if (!document.Load(WidePath(std::string(ZELK_CORPUS_DIR) + "/" + corpusPath),
                       Zelk::DocumentInfoDefaults{}))
        return {};
    PictureCanvas screen(10, 10, 0xFFFFFFFFu);
    std::vector<Zelk::Extent> sizes;
    for (int32_t i = 0; i < document.GetPageCount(); ++i) {
        document.GetPageList().PageAt(i)->MeasureDevice(screen.Canvas());
        sizes.push_back(document.GetPageSize(i));
        if (sizes.back().height <= 0.0f)
            return {};
    }
    return sizes;
}

} // namespace ZelkTest
