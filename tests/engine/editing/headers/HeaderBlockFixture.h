#pragma once

// A document of six pages with a header/footer manager, and blocks made of copies of the first
// page's picture and of runs moved from its text: the fixture of the block and manager tests.
#include <memory>
#include <string>
#include <vector>

#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"

namespace ZelkTest {

struct HeaderBlockFixture
{
    HeaderBlockFixture()
    {
        auto owned = std::make_unique<Zelk::ZelkColontitleMng>(document);
        manager = owned.get();
        document.SetColontitleManager(std::move(owned));
        // Each page: its number as text at the bottom and the picture; page 0 also a heading.
        std::vector<std::string> contents;
        for (int i = 0; i < 6; ++i)
            contents.push_back("BT /F1 10 Tf 1 0 0 1 90 10 Tm (" + std::to_string(i + 1) +
                               ") Tj ET q 40 0 0 30 100 150 cm /Im1 Do Q" +
                               (i == 0 ? " BT /F1 12 Tf 1 0 0 1 20 180 Tm (Heading) Tj ET" : ""));
        opened = document.Open(HeaderPagesPdf(folder / "six.pdf", contents));
    }

    Zelk::Page& PageAt(int32_t index) { return *document.GetPage(index); }

    // A new element drawing page 0's picture on the unit square under the matrix.
    std::unique_ptr<Zelk::PageElement> Picture(const Zelk::Matrix& ctm)
    {
        auto& source = *ElementsOf<Zelk::RasterImage>(PageAt(0), Zelk::kElementRasterImage).at(0);
        Zelk::GraphicsState state = source.GetState();
        state.ctm = ctm;
        return std::make_unique<Zelk::RasterImage>(source.GetName(), source.GetXObject(), state);
    }

    // A block of the mode, in the manager's list.
    Zelk::Colontitle& AddBlock(int32_t mode)
    {
        auto block = std::make_unique<Zelk::Colontitle>(mode, document);
        Zelk::Colontitle& added = *block;
        manager->InsertBlock(std::move(block), -1);
        return added;
    }

    // Moves the heading run of page 0 into the block.
    Zelk::CPhrase* MoveHeading(Zelk::Colontitle& block)
    {
        Zelk::CPhrase* heading = RunsOf(PageAt(0)).back();
        std::vector<std::unique_ptr<Zelk::CPhrase>> runs;
        runs.push_back(heading->GetTextObject()->RemovePhrase(heading));
        block.AddRuns(std::move(runs));
        return heading;
    }

    ScratchFolder folder{"header-blocks"};
    CountingDocument document;
    Zelk::ZelkColontitleMng* manager = nullptr;
    bool opened = false;
};

} // namespace ZelkTest
