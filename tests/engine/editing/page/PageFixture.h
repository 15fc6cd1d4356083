#pragma once

// A one-page document for the page-action tests: a green square clipped by a rectangle (clip C1)
// and two overlapping 4 x 4 pictures, Im1 red at [100 0 0 100 0 0] and Im2 blue at
// [100 0 0 100 50 50], on a page turned by 90 degrees. Its snapshot describes what the actions
// change: the page's rotation and, element by element in painting order, the matrix, crop, clips
// (with their use counts) and picture size.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/Path_Element.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/pages/Page.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/page/PageActionsPdf.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// A clip by the rectangle's path, for adding to an object.
inline std::shared_ptr<Zelk::CClip_Object> RectangleClip(Zelk::Repository& repository, float x1, float y1,
                                                         float x2, float y2)
{
    auto path = std::make_shared<Zelk::VectorImage>(Zelk::GraphicsState(repository));
    path->AddSubpathElement(std::make_unique<Zelk::CPE_Move>(x1, y1));
    path->AddSubpathElement(std::make_unique<Zelk::CPE_Line>(x2, y1));
    path->AddSubpathElement(std::make_unique<Zelk::CPE_Line>(x2, y2));
    path->AddSubpathElement(std::make_unique<Zelk::CPE_Line>(x1, y2));
    path->AddSubpathElement(std::make_unique<Zelk::CPE_Closer>());
    path->SetPaintCode(Zelk::EPOP_n);
    return std::make_shared<Zelk::CVector_Clip_Object>(std::move(path));
}

inline std::string MatrixText(const Zelk::Matrix& matrix)
{
    float v[6];
    matrix.GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
    char text[128];
    std::snprintf(text, sizeof text, "[%.2f %.2f %.2f %.2f %.2f %.2f]", v[0], v[1], v[2], v[3], v[4], v[5]);
    return text;
}

struct PageActionsFixture
{
    explicit PageActionsFixture(const std::string& content = PageActionsContent())
    {
        EXPECT_TRUE(document.Open(PageActionsPdf(folder.Path(), content)));
        page = document.GetPage(0);
        EXPECT_TRUE(page);
        if (!page || page->GetElements().IsEmpty())
            return;
        // The square's clip and a private copy of it (in no list yet), named in the snapshots.
        if (const auto* object = dynamic_cast<Zelk::GraphicsObject*>(Elements().At(0));
            object && object->GetState().clipList && !object->GetState().clipList->IsEmpty())
            squareClip = object->GetState().clipList->At(0);
        if (squareClip)
            clipNames[squareClip.get()] = "C1";
        privateCopy = RectangleClip(Repository(), 10, 10, 90, 90);
        clipNames[privateCopy.get()] = "copy";
    }

    Zelk::PageElementSequence& Elements() { return page->GetElements(); }
    Zelk::GraphicsObject& Object(int index)
    {
        return dynamic_cast<Zelk::GraphicsObject&>(*Elements().At(index));
    }
    Zelk::RasterImage& Picture(int index) { return dynamic_cast<Zelk::RasterImage&>(*Elements().At(index)); }
    Zelk::XObjectImage& PictureImage(int index)
    {
        return dynamic_cast<Zelk::XObjectImage&>(*Picture(index).GetXObject());
    }
    Zelk::Repository& Repository() { return *document.GetRepository(); }
    // The first clip of the green square, C1.
    const std::shared_ptr<Zelk::CClip_Object>& SquareClip() const { return squareClip; }

    // A clip's name (the one given, else "clip") and the matrix of its path; a clip of another
    // kind by its kind.
    std::string ClipName(const Zelk::CClip_Object* clip) const
    {
        const auto named = clipNames.find(clip);
        const std::string name = named != clipNames.end() ? named->second : "clip";
        const auto* vector = dynamic_cast<const Zelk::CVector_Clip_Object*>(clip);
        if (!vector || !vector->GetClipPath())
            return name + "(kind " + std::to_string(clip->GetKind()) + ")";
        return name + MatrixText(vector->GetClipPath()->GetState().ctm);
    }

    std::string Describe(const Zelk::PageElementSequence& sequence) const
    {
        std::string text;
        for (const auto& element : sequence.GetElements()) {
            if (element->GetKind() == Zelk::kElementSequence || element->IsMarkedBlock()) {
                text += "[" + Describe(static_cast<const Zelk::PageElementSequence&>(*element)) + "] ";
                continue;
            }
            if (const auto* picture = dynamic_cast<const Zelk::RasterImage*>(element.get())) {
                text += picture->GetName().Str();
                if (const auto* image = dynamic_cast<const Zelk::XObjectImage*>(picture->GetXObject().get()))
                    text += "(" + std::to_string(image->GetWidth()) + "x" +
                            std::to_string(image->GetHeight()) + ")";
            } else {
                text += "kind" + std::to_string(element->GetKind());
            }
            if (const auto* object = dynamic_cast<const Zelk::GraphicsObject*>(element.get())) {
                text += " " + MatrixText(object->GetState().ctm);
                if (object->GetCropClip())
                    text += " crop" + MatrixText(object->GetCropMatrix()) + "#" +
                            std::to_string(object->GetCropClip()->GetUseCount());
                else if (!object->GetCropMatrix().IsExactIdentity())
                    text += " cropmatrix" + MatrixText(object->GetCropMatrix());
                if (const Zelk::ClipList* clips = object->GetState().clipList.get())
                    for (int32_t i = 0; i < clips->Count(); ++i)
                        text += " " + ClipName(clips->At(i).get()) + "#" +
                                std::to_string(clips->At(i)->GetUseCount());
            }
            text += "; ";
        }
        return text;
    }

    // The page's rotation, its elements and the use counts of the named clips.
    std::string Snapshot() const
    {
        std::string text =
            "rotate " + std::to_string(page->GetRotation()) + ": " + Describe(page->GetElements());
        for (const auto& [clip, name] : clipNames)
            text += " " + name + " uses " + std::to_string(clip->GetUseCount());
        return text;
    }

    ScratchFolder folder{"page-actions"};
    CountingDocument document;
    Zelk::Page* page = nullptr;
    std::map<const Zelk::CClip_Object*, std::string> clipNames;
    // Held here too, so that the snapshots can name them whoever else lets them go.
    std::shared_ptr<Zelk::CClip_Object> squareClip;
    std::shared_ptr<Zelk::CClip_Object> privateCopy;
};

} // namespace ZelkTest
