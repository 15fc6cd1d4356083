#pragma once

// For the tests of graphics states: a small document whose Repository gives the states their
// colour spaces, a resource dictionary to write into, and a clip that writes a marker instead of
// a path (the clip objects proper are tested with the path elements).
#include <memory>
#include <string>

#include "engine/content/elements/ClipList.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"

namespace ZelkTest {

// Writes "id 0 1 1 re", W and n: a rectangle clip that names itself by its id.
class MarkerClip : public Zelk::CClip_Object
{
public:
    explicit MarkerClip(int id) : CClip_Object(kPathClip), m_id(id) {}
    void Apply(const Zelk::DrawContext&) override {}
    void Highlight(const Zelk::DrawContext&) override {}
    void WriteContent(Zelk::OperatorList& operators, Zelk::PageRepository&, Zelk::CPDF_File&,
                      std::unique_ptr<Zelk::CText_Params>&) override
    {
        operators.Add(std::make_unique<Zelk::CPOP_re>(static_cast<float>(m_id), 0.0f, 1.0f, 1.0f));
        operators.Add(std::make_unique<Zelk::CPOP_W>());
        operators.Add(std::make_unique<Zelk::CPOP_n>());
    }

private:
    int m_id;
};

// The written marker of clip id.
inline std::string Marker(int id)
{
    return std::to_string(id) + " 0 1 1 re\nW\nn\n";
}

// A clip list of one marker clip.
inline std::shared_ptr<Zelk::ClipList> MarkerList(int id)
{
    auto list = std::make_shared<Zelk::ClipList>();
    list->Add(std::make_shared<MarkerClip>(id));
    return list;
}

// A document of the objects given, with the resource dictionary of a content stream being written.
struct StateDocument
{
    explicit StateDocument(const FixtureObjects& objects = {}) : document(WriteFixture(objects)) {}

    Zelk::Repository& Repository() { return *document.repository; }
    Zelk::GraphicsState DefaultState() { return Zelk::GraphicsState(Repository()); }

    TestDocument document;
    Zelk::PageRepository resources{document.repository.get()};
};

} // namespace ZelkTest
