/*
 * Turns a list of operators into a tree of page elements. Load hands the operators one by one to
 * Step, which changes the graphics state, extends the current path or adds an element to the
 * innermost open block. The open blocks belong to one call of Load, while the state, the saved
 * states and an unpainted path are members and carry over to the next call. Step is virtual, so
 * that a derived loader can handle further operators and pass on the others.
 */
#pragma once

// For the element tests: a small interpreter of path, state and marked-content operators that
// builds page elements the way a content loader does (a path collected until it is painted, a
// W or W* path added as a clip to a fresh copy of the clip list, marked-content blocks nested,
// every painted path carrying a copy of the state), so that the tests can start from real
// content. Text, images and shadings are outside it: it raises on them.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsState.h"
#include "engine/content/elements/Graphics_State.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/VectorClip.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/objects/resources/PageRepository.h"
#include "engine/objects/resources/Repository.h"
#include "engine/objects/resources/Resource.h"

namespace ZelkTest {

class ElementLoader
{
public:
    // The resources must have a repository, since the starting state is built from it.
    ElementLoader(Zelk::PageRepository& resources)
        : m_resources(resources), m_state(*resources.GetRepository())
    {
    }
    virtual ~ElementLoader() = default;

    // The operators' elements appended to the sequence.
    void Load(const Zelk::OperatorList& operators, Zelk::PageElementSequence& root)
    {
        // The root stays at the bottom and the innermost open block is at the back. The pointers
        // do not own: each block belongs to the sequence it was added to.
        std::vector<Zelk::PageElementSequence*> open{&root};
        for (const auto& op : operators)
            Step(*op, open);
        // Raises for a block left open; an EMC too many is ignored in Step and does not get here.
        // The elements loaded so far stay in the root.
        if (open.size() != 1)
            throw std::runtime_error("unbalanced marked content");
    }

protected:
    // One operator; a loader of more operators takes its own and hands the rest on.
    virtual void Step(const Zelk::PDFOperator& op, std::vector<Zelk::PageElementSequence*>& open)
    {
        using namespace Zelk;
        const EPOP type = op.GetType();
        // Relies on the path construction operators being neighbours in the enum, from m to re;
        // the painting operators below are tested in the same way, from S to n.
        if (type >= EPOP_m && type <= EPOP_re) {
            if (!m_path)
                m_path = std::make_shared<VectorImage>(m_state);
            m_path->AddElement(op);
            return;
        }
        if (type >= EPOP_S && type <= EPOP_n) {
            if (!m_path)
                return;
            m_path->SetPaintCode(type);
            // The path took its state when it was begun; it is painted with the state of this
            // moment, so a width set in between counts. This comes before the clip is added below,
            // so a path with W is not clipped by itself.
            m_path->GetState() = m_state;
            if (m_path->IsClipPending()) {
                // A new list, because saved states and elements already added may share the old
                // one; adding to that would clip them too.
                auto list = ClipList::Copy(m_state.clipList.get());
                list->Add(std::make_shared<CVector_Clip_Object>(m_path->Clone()));
                m_state.clipList = std::move(list);
            }
            // After n there is no element, but a clip set by the path stays in the state for the
            // paths that follow.
            if (type != EPOP_n)
                open.back()->Add(m_path->Clone());
            // Without this the next construction operator would extend the path just painted.
            m_path.reset();
            return;
        }
        switch (type) {
        case EPOP_W:
        case EPOP_W_star:
            if (m_path)
                m_path->SetClipOperator(&op);
            return;
        case EPOP_q:
            m_saved.push_back(m_state);
            return;
        case EPOP_Q:
            // A Q without its q is ignored. The path under construction is not part of what q
            // saves.
            if (!m_saved.empty()) {
                m_state = m_saved.back();
                m_saved.pop_back();
            }
            return;
        case EPOP_cm: {
            const auto& v = static_cast<const CPOP_cm&>(op).GetValues();
            // The new matrix goes on the left, so it acts before the old one. After a CTM that
            // doubles and adds 4, a cm that moves by 3 takes x 0 to 3 and then to 10.
            m_state.ctm = Matrix(v[0], v[1], v[2], v[3], v[4], v[5]) * m_state.ctm;
            return;
        }
        case EPOP_w:
            m_state.lineWidth = static_cast<const CPOP_w&>(op).GetWidth();
            return;
        case EPOP_J:
            m_state.lineCap = static_cast<const CPOP_J&>(op).GetValue();
            return;
        case EPOP_j:
            m_state.lineJoin = static_cast<const CPOP_j&>(op).GetValue();
            return;
        case EPOP_M:
            m_state.miterLimit = static_cast<const CPOP_M&>(op).GetMiterLimit();
            return;
        case EPOP_d: {
            const auto& d = static_cast<const CPOP_d&>(op);
            // The array replaces the old one, so an empty one gives a solid line. Entries that are
            // not numbers are left out.
            m_state.dashArray.clear();
            for (const auto& element : d.GetDashArray())
                if (const auto* number = dynamic_cast<const PDFObjectNumber*>(element.get()))
                    m_state.dashArray.push_back(number->GetReal());
            m_state.dashPhase = d.GetPhase();
            return;
        }
        case EPOP_gs: {
            auto state = std::dynamic_pointer_cast<CGraphics_State>(
                m_resources.GetResource(static_cast<const CPOP_gs&>(op).GetName(), ERK_GraphicsState));
            // A name that does not lead to a CGraphics_State leaves the state as it was.
            if (state)
                state->ApplyTo(m_state);
            return;
        }
        case EPOP_g:
        case EPOP_rg:
        case EPOP_k:
            SetColor(op, false);
            return;
        case EPOP_G:
        case EPOP_RG:
        case EPOP_K:
            SetColor(op, true);
            return;
        case EPOP_MP:
            open.back()->Add(std::make_unique<MPElement>(op));
            return;
        case EPOP_DP:
            open.back()->Add(std::make_unique<DPElement>(op));
            return;
        case EPOP_BMC:
        case EPOP_BDC: {
            std::unique_ptr<PageElementSequence> block;
            if (type == EPOP_BMC)
                block = std::make_unique<BMCElement>(op);
            else
                block = std::make_unique<BDCElement>(op);
            // Taken before the move, which leaves block empty.
            PageElementSequence* inner = block.get();
            open.back()->Add(std::move(block));
            open.push_back(inner);
            return;
        }
        case EPOP_EMC:
            // The root is never popped, so back() stays valid after an EMC too many.
            if (open.size() > 1)
                open.pop_back();
            return;
        default:
            throw std::runtime_error("operator outside the test loader: " + std::to_string(type));
        }
    }

    // Sets the colour and its space together, so that they agree. Whatever is not a gray or RGB
    // operator is taken as CMYK, so it must be called with the six colour operators alone.
    void SetColor(const Zelk::PDFOperator& op, bool stroke)
    {
        using namespace Zelk;
        Repository& repository = *m_resources.GetRepository();
        const EPOP type = op.GetType();
        std::shared_ptr<ColorSpace> space =
            type == EPOP_g || type == EPOP_G     ? repository.GetColorSpaces().GetDeviceGray()
            : type == EPOP_rg || type == EPOP_RG ? repository.GetColorSpaces().GetDeviceRGB()
                                                 : repository.GetColorSpaces().GetDeviceCMYK();
        std::shared_ptr<Color> color = space->MakeColor(op);
        (stroke ? m_state.strokeColorSpace : m_state.fillColorSpace) = space;
        (stroke ? m_state.strokeColor : m_state.fillColor) = std::move(color);
    }

    // Held by reference, so the resources must outlive the loader.
    Zelk::PageRepository& m_resources;
    // The graphics state of the operators read so far.
    Zelk::GraphicsState m_state;
    std::vector<Zelk::GraphicsState> m_saved;
    // Null between paths: set by the first construction operator, cleared by the painting one.
    std::shared_ptr<Zelk::VectorImage> m_path;
};

} // namespace ZelkTest
