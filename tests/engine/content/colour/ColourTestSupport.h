#pragma once

// For the colour tests: a small file of colour-space arrays (and the functions and streams they
// use) opened with its document Repository, spaces built from its objects directly or through
// their references, and colour operators made from numbers.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/operators/Color_Operators.h"
#include "engine/content/resources/Repository.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"

namespace ZelkTest {

struct ColourFile
{
    TestDocument document;

    explicit ColourFile(const FixtureObjects& content) : document(WriteFixture(content)) {}

    Zelk::Repository& Resources() { return *document.repository; }

    // The space of object n read as a direct object (never cached, no reference).
    std::shared_ptr<Zelk::ColorSpace> Direct(uint32_t n)
    {
        const std::shared_ptr<Zelk::PDFObject> object = document.Object(n);
        return std::dynamic_pointer_cast<Zelk::ColorSpace>(
            document.repository->GetResource(object.get(), Zelk::ERK_ColorSpace, 0));
    }
    // The space of object n through its reference (cached, with the reference).
    std::shared_ptr<Zelk::ColorSpace> ByReference(uint32_t n)
    {
        Zelk::PDFObjectReference reference(n, 0);
        return std::dynamic_pointer_cast<Zelk::ColorSpace>(
            document.repository->GetResource(&reference, Zelk::ERK_ColorSpace, 0));
    }
    // A space of a bare name or of a direct object made in memory.
    std::shared_ptr<Zelk::ColorSpace> Of(Zelk::PDFObject& object)
    {
        return std::dynamic_pointer_cast<Zelk::ColorSpace>(
            document.repository->GetResource(&object, Zelk::ERK_ColorSpace, 0));
    }
};

inline Zelk::CPOP_sc Fill(std::vector<float> values)
{
    return Zelk::CPOP_sc(values);
}

// The colour of the components in the space, as ARGB.
inline uint32_t ARGBOf(Zelk::ColorSpace& space, std::vector<float> values, float alpha = 1.0f)
{
    return space.MakeColorFromComponents(values)->ToARGB(alpha);
}

} // namespace ZelkTest
