// Loading content into page elements: the operator loop of PageElementSequence and what each
// operator does to the interpreter's state (ContentLoadContext) and to the sequence.
#include <atomic>
#include <memory>
#include <utility>

#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/ContentLoadContext.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/PathBudget.h"
#include "engine/content/elements/Phrase_Clip_Object.h"
#include "engine/content/elements/ShadingImage.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/images/ReducedDecode.h"
#include "engine/content/operators/Color_Operators.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/Other_Operators.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/content/resources/OptionalContent.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/PropertyList.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {
namespace {

template <class Operator> const Operator& As(const PDFOperator& op)
{
    return static_cast<const Operator&>(op);
}

Matrix MatrixOf(const CPOP_Six_Base& op)
{
    const auto& v = op.GetValues();
    return Matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// Td: the line matrix moved by (tx, ty) in its own space; the text matrix starts the new line.
void MoveTextLine(ContentLoadContext& context, float tx, float ty)
{
    context.textLineMatrix.Translate(tx, ty, true);
    context.textMatrix = context.textLineMatrix;
}

// Tf: the font record of the operator with the font of that name; a Type 3 font's glyph
// procedures are loaded now, through this content's resources when the font has none. A font
// that cannot load is taken as missing: the record keeps its name and size.
void SelectFont(const PDFOperator& op, PageRepository& resources, CPDF_File& file,
                ContentLoadContext& context)
{
    CZelk_Font font(op);
    std::shared_ptr<FontResource> resource;
    if (const auto known = context.selectedFonts.find(font.GetName()); known != context.selectedFonts.end()) {
        resource = known->second;
    } else {
        try {
            resource =
                std::dynamic_pointer_cast<FontResource>(resources.GetResource(font.GetName(), ERK_Font));
        } catch (const CZelk_Exception&) {
        }
        if (!context.fontUsesCounted)
            context.fontUsesCounted = resources.CountsUses(ERK_Font);
        if (!*context.fontUsesCounted)
            context.selectedFonts.emplace(font.GetName(), resource);
    }
    font.SetFont(resource);
    context.textState->SetFont(font);
    if (auto type3 = std::dynamic_pointer_cast<CFont_Resource_Type3>(resource))
        type3->BuildGlyphProcs(&resources, file);
}

void SetDash(const CPOP_d& op, GraphicsState& state)
{
    state.dashArray.clear();
    for (const auto& element : op.GetDashArray())
        if (const auto* number = dynamic_cast<const PDFObjectNumber*>(element.get()))
            state.dashArray.push_back(number->GetReal());
    state.dashPhase = op.GetPhase();
}

// gs: the ExtGState of the name applied to both states; a name the resources lack changes
// nothing.
void ApplyExtGState(const CAString& name, PageRepository& resources, ContentLoadContext& context)
{
    // One that cannot load (a soft mask of a group form that is broken or places itself, an entry
    // of the wrong kind) changes nothing here either, the error logged where it is raised; the
    // state keeps its name and the matrix it was applied under, so that writing the content
    // anew sets it again for readers that can use it.
    std::shared_ptr<CGraphics_State> extGState;
    try {
        extGState =
            std::dynamic_pointer_cast<CGraphics_State>(resources.GetResource(name, ERK_GraphicsState));
    } catch (const CZelk_Exception&) {
        context.state->extGStatesAsRead.push_back({name, context.state->ctm});
    }
    if (!extGState)
        return;
    extGState->ApplyTo(*context.state);
    extGState->ApplyToTextState(*context.textState);
}

// CS and cs: the colour space of the name and its initial colour, as every reader sets them; a
// Pattern space looks its patterns up in this content's resources from now on. A name the
// resources lack changes nothing.
void SelectColorSpace(const CAString& name, bool stroke, PageRepository& resources, GraphicsState& state)
{
    auto space = std::dynamic_pointer_cast<ColorSpace>(resources.GetResource(name, ERK_ColorSpace));
    if (!space)
        return;
    if (auto pattern = std::dynamic_pointer_cast<ColorSpacePattern>(space))
        pattern->SetResources(resources.weak_from_this().lock());
    (stroke ? state.strokeColor : state.fillColor) = space->MakeInitialColor();
    (stroke ? state.strokeColorSpace : state.fillColorSpace) = std::move(space);
}

// SC, SCN, sc and scn: the colour of the operands in the current space. A pattern is looked up
// in this content's resources: a Pattern space is shared by every content that selects it (the
// built-in one by the whole document), so a form that selected it meanwhile must not make the
// page's pattern names go to the form's resources.
void SetColor(const PDFOperator& op, bool stroke, PageRepository& resources, GraphicsState& state)
{
    std::shared_ptr<ColorSpace>& space = stroke ? state.strokeColorSpace : state.fillColorSpace;
    if (!space)
        return;
    auto* pattern = space->GetFamily() == ColorSpace::kFamilyPattern
                        ? dynamic_cast<ColorSpacePattern*>(space.get())
                        : nullptr;
    std::shared_ptr<Color> color;
    if (pattern) {
        color = pattern->MakeColor(op, resources.weak_from_this().lock());
    } else {
        // Operands the space cannot convert (a tint transform of too few outputs) stay as read,
        // so that the content written anew sets the colour the content read set.
        try {
            color = space->MakeColor(op);
        } catch (const ZelkList<float>::ZelkListException&) {
            color = space->MakeColorAsRead(op);
        }
    }
    (stroke ? state.strokeColor : state.fillColor) = std::move(color);
}

// G, RG, K, g, rg and k: the device space and the colour of the operands in it.
void SetDeviceColor(const PDFOperator& op, bool stroke, const std::shared_ptr<ColorSpace>& space,
                    GraphicsState& state)
{
    std::shared_ptr<Color> color = space->MakeColor(op);
    (stroke ? state.strokeColorSpace : state.fillColorSpace) = space;
    (stroke ? state.strokeColor : state.fillColor) = std::move(color);
}

// DP and BDC: the element, holding the property list its name refers to.
template <class Element>
std::unique_ptr<Element> WithPropertyList(const PDFOperator& op, PageRepository& resources)
{
    auto element = std::make_unique<Element>(op);
    if (!element->GetProperties() && !element->GetPropertiesName().IsEmpty())
        element->SetPropertyList(resources.GetPropertyList(element->GetPropertiesName()));
    return element;
}

// Whether the XObject's own OC entry is off in the document's configuration.
bool IsHiddenXObject(const XObject* xobject, const PageRepository& resources)
{
    const Repository* repository = resources.GetRepository();
    const OptionalContent* optional = repository ? repository->GetOptionalContent() : nullptr;
    if (!xobject || !optional || !xobject->GetReference())
        return false;
    const std::shared_ptr<PDFObject> stream = repository->LoadObject(*xobject->GetReference());
    const auto* asStream = ObjectCast<PDFObjectStream>(stream.get());
    return asStream && repository->IsOptionalContentHidden(asStream->Get("OC"));
}

// Whether a BDC block is optional content that the document's configuration hides: its tag is
// OC and its properties name a group or membership dictionary that is off.
bool IsHiddenOptionalContent(const BDCElement& block, const PageRepository& resources)
{
    const Repository* repository = resources.GetRepository();
    if (!block.GetTag().EqualsText("OC") || !repository || !repository->GetOptionalContent())
        return false;
    if (const PDFObjectDictionary* properties = block.GetProperties())
        return repository->IsOptionalContentHidden(properties);
    const auto* list = dynamic_cast<const PropertyList*>(block.GetPropertyList().get());
    if (!list)
        return false;
    if (const PDFObjectReference* reference = list->GetReference())
        return repository->IsOptionalContentHidden(reference);
    return repository->IsOptionalContentHidden(list->GetDictionary());
}

// q: the state saved on the stack, or past kBudgetSavedStates levels only counted.
void SaveState(ContentLoadContext& context)
{
    if (context.stack.GetCount() > kBudgetSavedStates) {
        ++context.unsavedLevels;
        context.statesUnsaved = true;
    } else
        context.stack.Push(context.state.get(), context.textState.get());
}

// Q: the state saved by the matching q. The bottom entry holds no state (a Q without its q),
// so a Q that would reach it changes nothing; the Q of a q that was only counted restores nothing.
void RestoreState(ContentLoadContext& context)
{
    if (context.unsavedLevels > 0) {
        --context.unsavedLevels;
        return;
    }
    if (context.stack.GetCount() <= 1)
        return;
    SavedGraphicsState saved;
    context.stack.Pop(saved);
    if (saved.state)
        context.state = std::move(saved.state);
    if (saved.textState)
        context.textState = std::move(saved.textState);
}

// A clip added to a copy of the clip list in force: the elements and states copied before share
// the old list and stay as they were, so only what is painted afterwards is clipped.
void AddClip(std::shared_ptr<CClip_Object> clip, GraphicsState& state)
{
    std::shared_ptr<ClipList> list = ClipList::Copy(state.clipList.get());
    list->Add(std::move(clip));
    state.clipList = std::move(list);
}

// The clip of a path painted after W or W*.
void AddPathClip(const VectorImage& path, GraphicsState& state)
{
    std::shared_ptr<VectorImage> clipPath = path.Clone();
    clipPath->GetState().clipList.reset();
    AddClip(std::make_shared<CVector_Clip_Object>(std::move(clipPath)), state);
}

// Drops the operator at the index from the list, when there is one, as it goes out of scope.
class SpentOperator
{
public:
    SpentOperator(OperatorList* list, int32_t index) : m_list(list), m_index(index) {}
    ~SpentOperator()
    {
        if (m_list)
            m_list->At(m_index).reset();
    }
    SpentOperator(const SpentOperator&) = delete;
    SpentOperator& operator=(const SpentOperator&) = delete;

private:
    OperatorList* m_list;
    int32_t m_index;
};

bool IsClippingMode(int32_t renderingMode)
{
    return (renderingMode & 4) != 0;
}

// BT, and the start of a new text object where Tr turns clipping on or text is shown outside
// BT ... ET: a text object under the clip list in force, clipping when the render mode is. The
// text matrices start as the identity, except for text shown outside BT ... ET, which keeps
// where the content's Td, Tm or earlier text left them (identity when none came), as files that
// leave BT out rely on.
void OpenTextObject(ContentLoadContext& context, bool implicit)
{
    if (!implicit) {
        context.textLineMatrix.SetIdentity();
        context.textMatrix.SetIdentity();
    }
    context.currentText = std::make_unique<TextObject>(context.state->clipList);
    context.currentText->SetClipping(IsClippingMode(context.textState->GetRenderingMode()));
    context.implicitText = implicit;
}

// ET, and the end of a text object that another one follows: one without runs is dropped; a
// clipping one adds its text clip (when asked) for what is painted after it.
void CloseTextObject(PageElementSequence& sequence, ContentLoadContext& context, bool addClip)
{
    std::unique_ptr<TextObject> text = std::move(context.currentText);
    context.implicitText = false;
    if (!text || text->IsEmpty())
        return;
    if (addClip && text->IsClipping())
        AddClip(std::make_shared<CPhrase_Clip_Object>(text.get()), *context.state);
    sequence.Add(std::move(text));
}

// Leaves a marked-content level when the nested load ends, also by an error.
class MarkedContentLevel
{
public:
    explicit MarkedContentLevel(ContentLoadContext& context) : m_context(context)
    {
        ++m_context.markedContentDepth;
    }
    ~MarkedContentLevel() { --m_context.markedContentDepth; }
    MarkedContentLevel(const MarkedContentLevel&) = delete;
    MarkedContentLevel& operator=(const MarkedContentLevel&) = delete;

private:
    ContentLoadContext& m_context;
};

std::atomic<size_t> g_pathPoints{kBudgetPathPoints};
std::atomic<size_t> g_pathSubpaths{kBudgetPathSubpaths};

// Counts the points and subpaths of a path construction operator on the open path; true when
// the path is refused (now or before), its operator then not kept.
bool RefusesPathStep(EPOP type, ContentLoadContext& context)
{
    if (context.pathRefused)
        return true;
    CountPathStep(type, context.pathPoints, context.pathSubpaths);
    if (context.pathPoints <= PathPointBudget() && context.pathSubpaths <= PathSubpathBudget())
        return false;
    context.pathRefused = true;
    context.pathDropped = true;
    context.currentPath.reset();
    return true;
}

} // namespace

size_t PathPointBudget()
{
    return g_pathPoints.load(std::memory_order_relaxed);
}

size_t PathSubpathBudget()
{
    return g_pathSubpaths.load(std::memory_order_relaxed);
}

void CountPathStep(EPOP type, size_t& points, size_t& subpaths)
{
    switch (type) {
    case EPOP_m:
        ++subpaths;
        ++points;
        break;
    case EPOP_re:
        ++subpaths;
        points += 5;
        break;
    case EPOP_l:
        ++points;
        break;
    case EPOP_c:
    case EPOP_v:
    case EPOP_y:
        points += 3;
        break;
    default:
        break;
    }
}

void SetPathBudgets(size_t points, size_t subpaths)
{
    g_pathPoints = points == 0 ? kBudgetPathPoints : points;
    g_pathSubpaths = subpaths == 0 ? kBudgetPathSubpaths : subpaths;
}

CZelk_Font LoadDefaultFont(PageRepository& resources)
{
    PDFObjectName name(CAString("TimesRoman"));
    auto font =
        std::dynamic_pointer_cast<FontResource>(resources.GetRepository()->GetResource(&name, ERK_Font, 0));
    if (!font)
        return CZelk_Font();
    const CAString fontName = resources.GetName(font);
    return CZelk_Font::ConstructFromResource(fontName, std::move(font));
}

void PageElementSequence::LoadContent(const OperatorList& operators, PageRepository& resources,
                                      CPDF_File& file, int32_t& index, const GraphicsState* initialState,
                                      const CText_Params* initialText, const Matrix* device)
{
    LoadContentFrom(operators, nullptr, resources, file, index, initialState, initialText, device);
}

void PageElementSequence::LoadContent(OperatorList&& operators, PageRepository& resources, CPDF_File& file,
                                      int32_t& index, const GraphicsState* initialState,
                                      const CText_Params* initialText, const Matrix* device)
{
    LoadContentFrom(operators, &operators, resources, file, index, initialState, initialText, device);
}

void PageElementSequence::LoadContentFrom(const OperatorList& operators, OperatorList* spent,
                                          PageRepository& resources, CPDF_File& file, int32_t& index,
                                          const GraphicsState* initialState, const CText_Params* initialText,
                                          const Matrix* device)
{
    glyphWidthX = 0.0f;
    glyphWidthY = 0.0f;
    ContentLoadContext context(*resources.GetRepository());
    context.spentOperators = spent;
    if (device)
        context.device = *device;
    if (initialState)
        context.Inherit(*initialState, initialText);
    // An operator that fails to load (a colour space, shading or font that cannot be used, a
    // BT inside a text object) is left out, as a failing gs or Do is, logged by its exception;
    // the loading goes on after it (at the top level when it failed inside a marked-content
    // block), so that the rest of the page shows, as other readers show it.
    for (;;) {
        const int32_t start = index;
        try {
            Load(operators, resources, file, index, context);
            break;
        } catch (...) {
            // No operator was taken (an index outside the list): nothing to go on from.
            if (index <= start)
                throw;
        }
    }
    // Text shown outside BT ... ET runs to the end of the content when no ET closes it; a BT
    // without its ET is dropped.
    if (context.implicitText)
        CloseTextObject(*this, context, true);
    // What the loader left out or changed makes the elements differ from the content read: it is
    // then not whole, so that a page keeps its own content on save, as when the reader dropped
    // operators. Blocks too deep to keep were loaded without their markers; a path past a budget
    // was dropped; q past the saved-state budget saved nothing for their Q to restore.
    if (context.markedContentFlattened)
        ThrowDecoratedIn<CContent_Stream_Exception>("PageElementSequence", kErrorTextObjectNesting,
                                                    "Marked content nested too deeply");
    if (context.pathDropped)
        ThrowDecoratedIn<CContent_Stream_Exception>(
            "PageElementSequence", kErrorContentDropped,
            "A path of more points or subpaths than a page draws was dropped");
    if (context.statesUnsaved)
        ThrowDecoratedIn<CContent_Stream_Exception>("PageElementSequence", kErrorContentDropped,
                                                    "Graphics states nested too deeply");
}

void PageElementSequence::Load(const OperatorList& operators, PageRepository& resources, CPDF_File& file,
                               int32_t& index, ContentLoadContext& context)
{
    while (index < operators.Count()) {
        const int32_t at = index;
        const PDFOperator& op = *operators.At(index);
        ++index;
        // Dropped once loaded (BMC and BDC after their block's whole load), or failed.
        const SpentOperator spent(context.spentOperators, at);
        GraphicsState& state = *context.state;
        CText_Params& text = *context.textState;
        const EPOP type = op.GetType();
        switch (type) {
        case EPOP_Tc:
            text.SetCharacterSpacing(As<CPOP_Tc>(op).GetValue());
            break;
        case EPOP_Tw:
            text.SetWordSpacing(As<CPOP_Tw>(op).GetValue());
            break;
        case EPOP_Tz:
            text.SetHorizontalScaling(As<CPOP_Tz>(op).GetValue());
            break;
        case EPOP_TL:
            text.SetLeading(As<CPOP_TL>(op).GetValue());
            break;
        case EPOP_Ts:
            text.SetRise(As<CPOP_Ts>(op).GetValue());
            break;
        case EPOP_Tr:
            text.SetRenderingMode(As<CPOP_Tr>(op).GetMode());
            LoadRenderingModeSplit(context);
            break;
        case EPOP_Tf:
            SelectFont(op, resources, file, context);
            break;
        case EPOP_Td:
            MoveTextLine(context, As<CPOP_Td>(op).GetX(), As<CPOP_Td>(op).GetY());
            break;
        case EPOP_TD:
            text.SetLeading(-As<CPOP_TD>(op).GetY());
            MoveTextLine(context, As<CPOP_TD>(op).GetX(), As<CPOP_TD>(op).GetY());
            break;
        case EPOP_T_star:
            MoveTextLine(context, 0.0f, -text.GetLeading());
            break;
        case EPOP_Tm:
            context.textLineMatrix = MatrixOf(As<CPOP_Tm>(op));
            context.textMatrix = context.textLineMatrix;
            break;
        case EPOP_BT:
        case EPOP_ET:
            LoadTextObjectOperator(op, context);
            break;
        case EPOP_double_quotes:
        case EPOP_quote:
        case EPOP_Tj:
        case EPOP_TJ:
            LoadTextShowingOperator(op, resources, context);
            break;
        case EPOP_d0:
            glyphWidthX = As<CPOP_d0>(op).GetX();
            glyphWidthY = As<CPOP_d0>(op).GetY();
            break;
        case EPOP_d1:
            glyphWidthX = As<CPOP_d1>(op).GetValues()[0];
            glyphWidthY = As<CPOP_d1>(op).GetValues()[1];
            break;
        case EPOP_w:
            state.lineWidth = As<CPOP_w>(op).GetWidth();
            break;
        case EPOP_M:
            state.miterLimit = As<CPOP_M>(op).GetMiterLimit();
            break;
        case EPOP_J:
            state.lineCap = As<CPOP_J>(op).GetValue();
            break;
        case EPOP_j:
            state.lineJoin = As<CPOP_j>(op).GetValue();
            break;
        case EPOP_d:
            SetDash(As<CPOP_d>(op), state);
            break;
        case EPOP_ri: {
            // Any other name (also one that only starts like an intent's) leaves the intent.
            const CAString& name = As<CPOP_ri>(op).GetName();
            const int32_t intent = RenderingIntentOf(name.GetData());
            if (intent >= 0 && name.View() == RenderingIntentName(intent))
                state.renderingIntent = intent;
            break;
        }
        case EPOP_i:
            state.flatness = As<CPOP_i>(op).GetFlatness();
            break;
        case EPOP_gs:
            ApplyExtGState(As<CPOP_gs>(op).GetName(), resources, context);
            break;
        case EPOP_q:
            SaveState(context);
            break;
        case EPOP_Q:
            RestoreState(context);
            break;
        case EPOP_cm:
            state.ctm = MatrixOf(As<CPOP_cm>(op)) * state.ctm;
            break;
        case EPOP_m:
        case EPOP_l:
        case EPOP_c:
        case EPOP_v:
        case EPOP_y:
        case EPOP_h:
        case EPOP_re:
            if (RefusesPathStep(type, context))
                break;
            if (!context.currentPath)
                context.currentPath = std::make_unique<VectorImage>(state);
            context.currentPath->AddElement(op);
            break;
        case EPOP_S:
        case EPOP_s:
        case EPOP_f:
        case EPOP_F:
        case EPOP_f_star:
        case EPOP_B:
        case EPOP_B_star:
        case EPOP_b:
        case EPOP_b_star:
        case EPOP_n: {
            std::unique_ptr<VectorImage> path = std::move(context.currentPath);
            context.pathPoints = 0;
            context.pathSubpaths = 0;
            if (std::exchange(context.pathRefused, false))
                WriteExecutionLog("A path of more points or subpaths than a page draws is not drawn");
            if (!path)
                break;
            path->SetPaintCode(type);
            // The path is painted under the state before its own clip.
            path->GetState() = state;
            if (path->IsClipPending())
                AddPathClip(*path, state);
            if (type != EPOP_n)
                Add(std::move(path));
            break;
        }
        case EPOP_W:
        case EPOP_W_star:
            if (context.currentPath)
                context.currentPath->SetClipOperator(&op);
            break;
        case EPOP_CS:
        case EPOP_cs:
            SelectColorSpace(As<CPOP_Name_Base>(op).GetName(), type == EPOP_CS, resources, state);
            break;
        case EPOP_SC:
        case EPOP_SCN:
        case EPOP_sc:
        case EPOP_scn:
            SetColor(op, type == EPOP_SC || type == EPOP_SCN, resources, state);
            break;
        case EPOP_G:
        case EPOP_g:
            SetDeviceColor(op, type == EPOP_G, resources.GetRepository()->GetColorSpaces().GetDeviceGray(),
                           state);
            break;
        case EPOP_RG:
        case EPOP_rg:
            SetDeviceColor(op, type == EPOP_RG, resources.GetRepository()->GetColorSpaces().GetDeviceRGB(),
                           state);
            break;
        case EPOP_K:
        case EPOP_k:
            SetDeviceColor(op, type == EPOP_K, resources.GetRepository()->GetColorSpaces().GetDeviceCMYK(),
                           state);
            break;
        case EPOP_sh: {
            // A shading that cannot load draws nothing, as a name the resources lack; the element
            // keeps the operator and its name. The error is logged where it is raised.
            const CAString& name = As<CPOP_sh>(op).GetName();
            std::shared_ptr<Shading> shading;
            try {
                shading = std::dynamic_pointer_cast<Shading>(resources.GetResource(name, ERK_Shading));
            } catch (const CZelk_Exception&) {
            }
            Add(std::make_unique<ShadingImage>(state, name, std::move(shading)));
            break;
        }
        case EPOP_BI:
        case EPOP_Do:
            LoadImageOperator(op, resources, file, context);
            break;
        case EPOP_MP:
            Add(std::make_unique<MPElement>(op));
            break;
        case EPOP_DP:
            Add(WithPropertyList<DPElement>(op, resources));
            break;
        case EPOP_BMC:
        case EPOP_BDC: {
            if (context.markedContentDepth >= ContentLoadContext::kMaxMarkedContentNesting) {
                // Too deep for a block of its own: what it holds still loads and draws.
                ++context.flattenedMarkedContent;
                context.markedContentFlattened = true;
                break;
            }
            std::unique_ptr<PageElementSequence> block;
            if (type == EPOP_BMC) {
                block = std::make_unique<BMCElement>(op);
            } else {
                std::unique_ptr<BDCElement> marked = WithPropertyList<BDCElement>(op, resources);
                marked->SetHidden(IsHiddenOptionalContent(*marked, resources));
                block = std::move(marked);
            }
            PageElementSequence& inner = *block;
            Add(std::move(block));
            MarkedContentLevel level(context);
            inner.Load(operators, resources, file, index, context);
            break;
        }
        case EPOP_EMC:
            // The end of this block; at the top level it closes nothing and is passed over.
            if (context.flattenedMarkedContent > 0) {
                --context.flattenedMarkedContent;
                break;
            }
            if (context.markedContentDepth > 0)
                return;
            break;
        default:
            // BX, EX and anything else.
            break;
        }
    }
}

void PageElementSequence::LoadTextObjectOperator(const PDFOperator& op, ContentLoadContext& context)
{
    if (op.GetType() == EPOP_BT) {
        if (context.currentText && !context.implicitText)
            ThrowDecoratedIn<CContent_Stream_Exception>("PageElementSequence", kErrorTextObjectNesting,
                                                        "Text blocks can't be nested");
        // Text shown before this BT without one of its own ends here, as at an ET.
        if (context.currentText)
            CloseTextObject(*this, context, true);
        OpenTextObject(context, false);
        return;
    }
    if (!context.currentText)
        ThrowDecoratedIn<CContent_Stream_Exception>("PageElementSequence", kErrorTextObjectNesting,
                                                    "ET without BT");
    CloseTextObject(*this, context, true);
}

void PageElementSequence::LoadRenderingModeSplit(ContentLoadContext& context)
{
    TextObject* text = context.currentText.get();
    if (!text)
        return;
    const bool clipping = IsClippingMode(context.textState->GetRenderingMode());
    // The runs shown so far do not clip: they stay one text object, and the clipping runs
    // start another where the text matrices are (they are one BT ... ET in the content).
    if (clipping && !text->IsClipping()) {
        const bool implicit = context.implicitText;
        CloseTextObject(*this, context, false);
        OpenTextObject(context, true);
        context.implicitText = implicit;
        return;
    }
    if (text->IsEmpty())
        text->SetClipping(clipping);
}

void PageElementSequence::LoadTextShowingOperator(const PDFOperator& op, PageRepository& resources,
                                                  ContentLoadContext& context)
{
    CText_Params& textState = *context.textState;
    if (!textState.GetFont().GetFont()) {
        // A font the resources lack (or cannot load) shows in the default font at the size its
        // Tf gave, standing for the font named.
        CZelk_Font font = LoadDefaultFont(resources);
        font.SetSize(textState.GetFont().GetSize());
        if (!textState.GetFont().GetName().IsEmpty())
            font.StandFor(textState.GetFont().GetName());
        textState.SetFont(font);
    }
    // Text shown outside BT ... ET, as real files do, is shown as if a BT stood before it (so
    // before the line move of ' and "), at the text matrices in force.
    if (!context.currentText)
        OpenTextObject(context, true);
    const EPOP type = op.GetType();
    if (type == EPOP_double_quotes) {
        textState.SetWordSpacing(As<CPOP_double_quotes>(op).GetWordSpacing());
        textState.SetCharacterSpacing(As<CPOP_double_quotes>(op).GetCharacterSpacing());
    }
    if (type == EPOP_quote || type == EPOP_double_quotes)
        MoveTextLine(context, 0.0f, -textState.GetLeading());
    TextObject& text = *context.currentText;
    if (type == EPOP_TJ) {
        std::vector<std::unique_ptr<CPhrase>>& runs = context.tjRuns;
        try {
            CPhrase::GetPhrases(op, &text, context.textMatrix, textState, *context.state, runs,
                                &context.fontCodes, &context.phraseSharing);
        } catch (...) {
            runs.clear();
            throw;
        }
        for (std::unique_ptr<CPhrase>& run : runs)
            text.Add(std::move(run));
        runs.clear();
        return;
    }
    text.Add(std::make_unique<CPhrase>(*context.state, &text, op, context.textMatrix, textState,
                                       &context.fontCodes, &context.phraseSharing));
}

void PageElementSequence::LoadImageOperator(const PDFOperator& op, PageRepository& resources, CPDF_File& file,
                                            ContentLoadContext& context)
{
    if (op.GetType() == EPOP_BI) {
        Add(std::make_unique<InlineImage>(*context.state, As<CPOP_BI>(op), resources, file));
        return;
    }
    // Form and image XObjects alike; a name the resources lack gives an image of no XObject, and
    // so does one that cannot load (a broken form, or one placed inside itself): the rest of the
    // page draws. The error is logged where it is raised.
    const CAString& name = As<CPOP_Do>(op).GetName();
    std::shared_ptr<XObject> xobject;
    try {
        // A picture read now is read for the size it is drawn at (a form takes no size).
        const DrawnSizeScope drawn(context.device ? DrawnSizeThrough(context.state->ctm * *context.device)
                                                  : DrawnSize{});
        xobject = std::dynamic_pointer_cast<XObject>(resources.GetResource(name, ERK_XObject));
    } catch (const CZelk_Exception&) {
    }
    const bool form = dynamic_cast<XObjectForm*>(xobject.get()) != nullptr;
    const bool hidden = IsHiddenXObject(xobject.get(), resources);
    auto image = std::make_unique<RasterImage>(name, std::move(xobject), *context.state);
    image->SetHidden(hidden);
    if (form)
        image->SetTextState(std::make_shared<const CText_Params>(*context.textState));
    Add(std::move(image));
}

} // namespace Zelk
