#include "engine/content/graphicsstate/GraphicsState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/content/canvas/Pen.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/graphicsstate/SoftMask.h"
#include "engine/content/operators/Color_Operators.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"

namespace Zelk {

namespace {

constexpr std::array<const char*, 4> kIntentNames = {"AbsoluteColorimetric", "RelativeColorimetric",
                                                     "Saturation", "Perceptual"};

bool SameColor(const std::shared_ptr<Color>& a, const std::shared_ptr<Color>& b)
{
    if (!a || !b)
        return a == b;
    return a->IsEqual(b);
}

// The colour in its space: cs (CS) and the colour's own operators for a named space, the short
// device operators for the three device spaces. Nothing when the space has no name in the
// resources (no space at all).
void WriteColor(const std::shared_ptr<Color>& color, const std::shared_ptr<ColorSpace>& space, bool stroke,
                OperatorList& operators, PageRepository& resources)
{
    if (!color)
        return;
    const CAString name = resources.GetName(space);
    if (name.IsEmpty())
        return;
    if (name == CAString("DeviceGray") || name == CAString("DeviceRGB") || name == CAString("DeviceCMYK")) {
        color->WriteDeviceOperators(operators, stroke);
        return;
    }
    if (stroke)
        operators.Add(std::make_unique<CPOP_CS>(name));
    else
        operators.Add(std::make_unique<CPOP_cs>(name));
    // A pattern is a resource of its own: named in these resources (the name it was read under
    // belongs to the dictionary it came from, which a rewritten page no longer has).
    if (const auto* patterned = dynamic_cast<const ColorPattern*>(color.get());
        patterned && patterned->GetPattern()) {
        CAString patternName = resources.GetName(patterned->GetPattern());
        if (patternName.IsEmpty())
            patternName = patterned->GetPatternName();
        if (stroke)
            operators.Add(std::make_unique<CPOP_SCN>(patterned->GetComponents(), patternName));
        else
            operators.Add(std::make_unique<CPOP_scn>(patterned->GetComponents(), patternName));
        return;
    }
    color->WriteOperators(operators, stroke);
}

void WriteDash(const GraphicsState& state, OperatorList& operators)
{
    PDFObjectArray dashes;
    for (float length : state.dashArray)
        dashes.Add(std::make_unique<PDFObjectReal>(length));
    operators.Add(std::make_unique<CPOP_d>(dashes, state.dashPhase));
}

bool SameMask(const std::shared_ptr<SoftMask>& a, const std::shared_ptr<SoftMask>& b)
{
    if (!a || !b)
        return a == b;
    return a->IsSameMask(*b);
}

// The operators of what differs between the state in force and the next one; the parameters
// only an ExtGState sets go into extended. At the outermost level the state in force is the
// default state, where a smoothness within a thousandth of its default is taken as the default.
void WriteDifferences(const GraphicsState* current, const GraphicsState& next, OperatorList& operators,
                      PageRepository& resources, CGraphics_State& extended)
{
    std::optional<GraphicsState> defaults;
    if (!current)
        defaults.emplace(*resources.GetRepository());
    const GraphicsState& base = current ? *current : *defaults;

    if (!SameColor(base.fillColor, next.fillColor))
        WriteColor(next.fillColor, next.fillColorSpace, false, operators, resources);
    if (!SameColor(base.strokeColor, next.strokeColor))
        WriteColor(next.strokeColor, next.strokeColorSpace, true, operators, resources);
    if (base.lineWidth != next.lineWidth)
        operators.Add(std::make_unique<CPOP_w>(next.lineWidth));
    if (base.miterLimit != next.miterLimit)
        operators.Add(std::make_unique<CPOP_M>(next.miterLimit));
    if (base.lineCap != next.lineCap)
        operators.Add(std::make_unique<CPOP_J>(next.lineCap));
    if (base.lineJoin != next.lineJoin)
        operators.Add(std::make_unique<CPOP_j>(next.lineJoin));
    if (base.dashPhase != next.dashPhase || base.dashArray != next.dashArray)
        WriteDash(next, operators);
    if (base.renderingIntent != next.renderingIntent)
        operators.Add(std::make_unique<CPOP_ri>(CAString(RenderingIntentName(next.renderingIntent))));
    if (base.flatness != next.flatness)
        operators.Add(std::make_unique<CPOP_i>(next.flatness));

    if (base.strokeAdjustment != next.strokeAdjustment)
        extended.SetStrokeAdjustment(next.strokeAdjustment);
    if (base.blendMode != next.blendMode)
        extended.SetBlendMode(next.blendMode);
    if (!SameMask(base.softMask, next.softMask))
        extended.SetSoftMask(next.softMask);
    if (base.strokeAlpha != next.strokeAlpha)
        extended.SetStrokeAlpha(next.strokeAlpha);
    if (base.fillAlpha != next.fillAlpha)
        extended.SetFillAlpha(next.fillAlpha);
    if (base.alphaIsShape != next.alphaIsShape)
        extended.SetAlphaIsShape(next.alphaIsShape);
    if (base.overprintStroke != next.overprintStroke)
        extended.SetStrokeOverprint(next.overprintStroke);
    if (base.overprintFill != next.overprintFill)
        extended.SetFillOverprint(next.overprintFill);
    if (base.overprintMode != next.overprintMode)
        extended.SetOverprintMode(next.overprintMode);
    if (current ? current->smoothness != next.smoothness
                : std::fabs(next.smoothness - base.smoothness) > 0.001f)
        extended.SetSmoothness(next.smoothness);
}

} // namespace

const char* RenderingIntentName(int32_t intent)
{
    return intent >= 0 && intent < static_cast<int32_t>(kIntentNames.size())
               ? kIntentNames[static_cast<size_t>(intent)]
               : kIntentNames[kIntentRelativeColorimetric];
}

int32_t RenderingIntentOf(const char* name)
{
    for (size_t intent = 0; intent < kIntentNames.size(); ++intent)
        if (std::strcmp(name, kIntentNames[intent]) == 0)
            return static_cast<int32_t>(intent);
    return -1;
}

GraphicsState::GraphicsState(Repository& repository, ITransformer* ctmListener)
    : ctm(ctmListener), fillColorSpace(repository.GetColorSpaces().GetDeviceGray()),
      strokeColorSpace(fillColorSpace), fillColor(std::make_shared<ColorDeviceGray>(fillColorSpace, 0.0f)),
      strokeColor(std::make_shared<ColorDeviceGray>(strokeColorSpace, 0.0f))
{
}

GraphicsState::~GraphicsState() = default;

void GraphicsState::ConfigurePen(Pen& pen) const
{
    // A width of 0 is the thinnest line the device shows (the pen's own hairline), and so is a
    // width that is no width at all; its dashes then count in pixels. A negative width is read
    // as its size, as readers of PDF read it.
    const float width = std::fabs(lineWidth);
    const bool hairline = !(width > 0.0f) || !std::isfinite(width);
    pen.SetWidth(hairline ? 0.0f : width);
    pen.SetMiterLimit(miterLimit);
    pen.SetLineCap(lineCap);
    pen.SetLineJoin(lineJoin);
    const size_t count = dashArray.size();
    std::vector<float> dashes;
    if (count > 0) {
        // The pen measures dashes in multiples of its width; an odd count repeats once so that
        // dashes and gaps alternate.
        const size_t total = count % 2 == 1 ? 2 * count : count;
        dashes.reserve(total);
        for (size_t i = 0; i < total; ++i)
            dashes.push_back(hairline ? dashArray[i % count] : dashArray[i % count] / width);
    }
    pen.SetDashArray(dashes);
    pen.SetDashOffset(dashPhase);
}

void GraphicsState::WriteState(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                               CPDF_File& file) const
{
    SavedGraphicsState current;
    stack.Pop(current);
    const ClipList* currentClip = current.state ? current.state->clipList.get() : nullptr;
    if (currentClip) {
        if (!clipList) {
            // Back out of the clipped level to the state saved by its q.
            operators.Add(std::make_unique<CPOP_Q>());
            stack.Pop(current);
        } else if (clipList.get() != currentClip) {
            operators.Add(std::make_unique<CPOP_Q>());
            operators.Add(std::make_unique<CPOP_q>());
            // The Q restored the graphics and the text state saved beneath; that entry stays as
            // the level the new q saves.
            if (const SavedGraphicsState* saved = stack.Top())
                current = *saved;
            else
                current = SavedGraphicsState();
            clipList->WriteContent(operators, resources, file, current.textState);
        }
    } else if (clipList) {
        operators.Add(std::make_unique<CPOP_q>());
        stack.Push(current.state.get(), current.textState.get());
        clipList->WriteContent(operators, resources, file, current.textState);
    }

    // A placed soft mask is set inside the element's q (WritePlacement); out here the mask in
    // force stays what it was.
    const GraphicsState* written = this;
    std::optional<GraphicsState> outside;
    if (HasPlacedSoftMask()) {
        outside.emplace(*this);
        outside->softMask = current.state ? current.state->softMask : nullptr;
        written = &*outside;
    }
    auto extended = std::make_shared<CGraphics_State>();
    WriteDifferences(current.state.get(), *written, operators, resources, *extended);
    if (extended->GetPresent() != 0) {
        const CAString name = resources.GetName(extended);
        operators.Add(std::make_unique<CPOP_gs>(name));
    }
    stack.Push(written, current.textState.get());
}

bool GraphicsState::HasPlacedSoftMask() const
{
    return softMask && !softMask->GetMatrix().IsExactIdentity();
}

bool GraphicsState::SamePlacement(const GraphicsState& other) const
{
    auto sameMatrix = [](const Matrix& first, const Matrix& second) {
        float a[6], b[6];
        first.GetValues(a[0], a[1], a[2], a[3], a[4], a[5]);
        second.GetValues(b[0], b[1], b[2], b[3], b[4], b[5]);
        return std::equal(std::begin(a), std::end(a), std::begin(b));
    };
    if (HasPlacedSoftMask() != other.HasPlacedSoftMask() ||
        extGStatesAsRead.size() != other.extGStatesAsRead.size())
        return false;
    if (HasPlacedSoftMask() && !(softMask->IsSameMask(*other.softMask) &&
                                 sameMatrix(softMask->GetMatrix(), other.softMask->GetMatrix())))
        return false;
    for (size_t i = 0; i < extGStatesAsRead.size(); ++i)
        if (extGStatesAsRead[i].name != other.extGStatesAsRead[i].name ||
            !sameMatrix(extGStatesAsRead[i].ctm, other.extGStatesAsRead[i].ctm))
            return false;
    return true;
}

void GraphicsState::WritePlacement(OperatorList& operators, PageRepository& resources,
                                   const Matrix& target) const
{
    // The matrix the cms written so far set up, and the cm that takes it on to the next one:
    // next = rest x at.
    Matrix at;
    const auto moveTo = [&](const Matrix& next) {
        float n[6], a[6];
        next.GetValues(n[0], n[1], n[2], n[3], n[4], n[5]);
        at.GetValues(a[0], a[1], a[2], a[3], a[4], a[5]);
        if (std::equal(std::begin(n), std::end(n), std::begin(a)))
            return;
        Matrix inverse(at);
        inverse.Invert();
        const Matrix rest = next * inverse;
        if (!rest.IsExactIdentity()) {
            float r[6];
            rest.GetValues(r[0], r[1], r[2], r[3], r[4], r[5]);
            operators.Add(std::make_unique<CPOP_cm>(r[0], r[1], r[2], r[3], r[4], r[5]));
        }
        at = next;
    };
    for (const ExtGStateAsRead& kept : extGStatesAsRead) {
        if (!resources.KeepAsRead(kept.name, ERK_GraphicsState))
            continue;
        moveTo(kept.ctm);
        operators.Add(std::make_unique<CPOP_gs>(kept.name));
    }
    if (HasPlacedSoftMask()) {
        moveTo(softMask->GetMatrix());
        auto masking = std::make_shared<CGraphics_State>();
        masking->SetSoftMask(softMask);
        operators.Add(std::make_unique<CPOP_gs>(resources.GetName(masking)));
    }
    moveTo(target);
}

void GraphicsState::CloseLevels(OperatorList& operators, GraphicsStateStack& stack, size_t keep)
{
    SavedGraphicsState discarded;
    while (stack.GetCount() > std::max<size_t>(keep, 1)) {
        operators.Add(std::make_unique<CPOP_Q>());
        stack.Pop(discarded);
    }
}

} // namespace Zelk
