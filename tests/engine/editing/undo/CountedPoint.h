#pragma once

// A page element that counts its destruction, for the tests that check that an element taken out
// of a sequence by an action is deleted exactly once; and the tags of a sequence of them.
#include <string>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"

namespace ZelkTest {

class CountedPoint : public Zelk::MPElement
{
public:
    CountedPoint(const char* tag, int& deleted) : MPElement(Zelk::CAString(tag)), m_deleted(deleted) {}
    ~CountedPoint() override { ++m_deleted; }

private:
    int& m_deleted;
};

// The tags of the sequence's own points, in order.
inline std::string Tags(const Zelk::PageElementSequence& sequence)
{
    std::string tags;
    for (const auto& element : sequence.GetElements())
        tags += static_cast<const Zelk::MPElement&>(*element).GetTag().GetData();
    return tags;
}

} // namespace ZelkTest
