#include "engine/content/graphicsstate/Graphics_State.h"

#include <array>

#include "engine/content/colour/PDF_Function.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/graphicsstate/SoftMask.h"
#include "engine/content/resources/Repository.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

namespace {

constexpr std::array<const char*, 16> kBlendModeNames = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity",
};

// The value, or what it refers to (held by holder); a reference to nothing gives the null object.
const PDFObject* Resolved(const PDFObject* value, Repository& repository, std::shared_ptr<PDFObject>& holder)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
        holder = repository.LoadObject(*reference);
        return holder.get();
    }
    return value;
}

// The entry's value with a reference resolved; null when the dictionary lacks the key.
const PDFObject* EntryOf(const PDFObjectDictionary& dictionary, const char* key, Repository& repository,
                         std::shared_ptr<PDFObject>& holder)
{
    return Resolved(dictionary.Get(key), repository, holder);
}

bool ReadNumber(const PDFObjectDictionary& dictionary, const char* key, Repository& repository, float& value)
{
    std::shared_ptr<PDFObject> holder;
    const PDFObject* entry = EntryOf(dictionary, key, repository, holder);
    if (!entry || (entry->GetType() != EPOT_Int && entry->GetType() != EPOT_Real))
        return false;
    value = static_cast<const PDFObjectNumber*>(entry)->GetReal();
    return true;
}

// An integer entry, its low 32 bits.
bool ReadInteger(const PDFObjectDictionary& dictionary, const char* key, Repository& repository,
                 int32_t& value)
{
    std::shared_ptr<PDFObject> holder;
    const auto* entry = ObjectCast<PDFObjectInt>(EntryOf(dictionary, key, repository, holder));
    if (!entry)
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(entry->GetInteger()));
    return true;
}

bool ReadBool(const PDFObjectDictionary& dictionary, const char* key, Repository& repository, bool& value)
{
    std::shared_ptr<PDFObject> holder;
    const auto* entry = ObjectCast<PDFObjectBool>(EntryOf(dictionary, key, repository, holder));
    if (!entry)
        return false;
    value = entry->GetValue();
    return true;
}

// The array of an entry that has to be one, directly or by reference: anything else raises
// the array wrapper's error with code 74 and the key, a reference to anything else its
// "Reference is not Array". Null for a reference to nothing.
std::shared_ptr<PDFObjectArray> ArrayEntry(const PDFObject& value, const char* key, Repository& repository)
{
    const CPDF_Array wrapper(&value, 74, key);
    if (const auto* array = ObjectCast<PDFObjectArray>(&value))
        return CloneAs(*array);
    if (CPDF_File* file = repository.GetFile())
        return wrapper.Get_Array(*file);
    return nullptr;
}

bool IsNumber(const PDFObject* object)
{
    return object && (object->GetType() == EPOT_Int || object->GetType() == EPOT_Real);
}

float NumberOf(const PDFObject* object)
{
    return static_cast<const PDFObjectNumber*>(object)->GetReal();
}

// A function entry: a dictionary, a stream or a reference to one through the function
// factories; none for anything else (the name Default) or without a file to read from.
std::unique_ptr<CPDF_Function> FunctionOf(const PDFObject* value, Repository& repository)
{
    CPDF_File* file = repository.GetFile();
    return value && file ? CPDF_Function::Load(value, *file) : nullptr;
}

std::unique_ptr<PDFObject> Real(float value)
{
    return std::make_unique<PDFObjectReal>(value);
}

} // namespace

CGraphics_State::CGraphics_State() : Resource(ERK_GraphicsState, 0) {}

CGraphics_State::~CGraphics_State() = default;

int32_t CGraphics_State::BlendModeOf(const CAString& name)
{
    for (size_t mode = 1; mode < kBlendModeNames.size(); ++mode)
        if (name == CAString(kBlendModeNames[mode]))
            return static_cast<int32_t>(mode);
    return 0;
}

const char* CGraphics_State::BlendModeName(int32_t mode)
{
    return mode >= 0 && mode < static_cast<int32_t>(kBlendModeNames.size())
               ? kBlendModeNames[static_cast<size_t>(mode)]
               : kBlendModeNames[0];
}

void CGraphics_State::SetStrokeAdjustment(bool value)
{
    Mark(kStrokeAdjustment);
    m_strokeAdjustment = value;
}

void CGraphics_State::SetBlendMode(int32_t mode)
{
    Mark(kBlendMode);
    m_blendMode = mode;
}

void CGraphics_State::SetStrokeAlpha(float alpha)
{
    Mark(kStrokeAlpha);
    m_strokeAlpha = alpha;
}

void CGraphics_State::SetFillAlpha(float alpha)
{
    Mark(kFillAlpha);
    m_fillAlpha = alpha;
}

void CGraphics_State::SetAlphaIsShape(bool value)
{
    Mark(kAlphaIsShape);
    m_alphaIsShape = value;
}

void CGraphics_State::SetStrokeOverprint(bool value)
{
    Mark(kStrokeOverprint);
    m_strokeOverprint = value;
}

void CGraphics_State::SetFillOverprint(bool value)
{
    Mark(kFillOverprint);
    m_fillOverprint = value;
}

void CGraphics_State::SetOverprintMode(int32_t mode)
{
    Mark(kOverprintMode);
    m_overprintMode = mode;
}

void CGraphics_State::SetSmoothness(float value)
{
    Mark(kSmoothness);
    m_smoothness = value;
}

void CGraphics_State::SetSoftMask(std::shared_ptr<SoftMask> mask)
{
    Mark(kSoftMask);
    m_softMask = std::move(mask);
}

void CGraphics_State::Reset()
{
    m_present = 0;
    m_lineWidth = 1.0f;
    m_miterLimit = 10.0f;
    m_lineCap = 0;
    m_lineJoin = 0;
    m_dashArray.clear();
    m_dashPhase = 0.0f;
    m_renderingIntent = kIntentRelativeColorimetric;
    m_strokeOverprint = false;
    m_fillOverprint = false;
    m_overprintMode = 0;
    m_font.reset();
    m_blackGeneration.reset();
    m_undercolorRemoval.reset();
    m_transfer.reset();
    m_flatness = 1.0f;
    m_smoothness = 0.01f;
    m_strokeAdjustment = false;
    m_blendMode = 0;
    m_softMask.reset();
    m_strokeAlpha = 1.0f;
    m_fillAlpha = 1.0f;
    m_alphaIsShape = false;
    m_textKnockout = true;
}

void CGraphics_State::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    Reset();
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(&object);
    if (!dictionary)
        return;

    const auto number = [&](const char* key, Entry entry, float& member) {
        if (ReadNumber(*dictionary, key, repository, member))
            Mark(entry);
    };
    const auto integer = [&](const char* key, Entry entry, int32_t& member) {
        if (ReadInteger(*dictionary, key, repository, member))
            Mark(entry);
    };
    const auto boolean = [&](const char* key, Entry entry, bool& member) {
        if (ReadBool(*dictionary, key, repository, member))
            Mark(entry);
    };
    number("LW", kLineWidth, m_lineWidth);
    number("ML", kMiterLimit, m_miterLimit);
    number("FL", kFlatness, m_flatness);
    number("SM", kSmoothness, m_smoothness);
    number("CA", kStrokeAlpha, m_strokeAlpha);
    number("ca", kFillAlpha, m_fillAlpha);
    integer("LC", kLineCap, m_lineCap);
    integer("LJ", kLineJoin, m_lineJoin);
    integer("OPM", kOverprintMode, m_overprintMode);
    boolean("OP", kStrokeOverprint, m_strokeOverprint);
    boolean("op", kFillOverprint, m_fillOverprint);
    boolean("SA", kStrokeAdjustment, m_strokeAdjustment);
    boolean("AIS", kAlphaIsShape, m_alphaIsShape);
    boolean("TK", kTextKnockout, m_textKnockout);

    if (const PDFObject* dash = dictionary->Get("D")) {
        const std::shared_ptr<PDFObjectArray> array = ArrayEntry(*dash, "D", repository);
        std::shared_ptr<PDFObject> holder;
        const auto* lengths = array && array->Count() >= 2
                                  ? ObjectCast<PDFObjectArray>(Resolved(array->At(0), repository, holder))
                                  : nullptr;
        std::shared_ptr<PDFObject> phaseHolder;
        const PDFObject* phase =
            array && array->Count() >= 2 ? Resolved(array->At(1), repository, phaseHolder) : nullptr;
        bool numbers = lengths && IsNumber(phase);
        for (int32_t i = 0; numbers && i < lengths->Count(); ++i)
            numbers = IsNumber(lengths->At(i));
        if (numbers) {
            for (int32_t i = 0; i < lengths->Count(); ++i)
                m_dashArray.push_back(NumberOf(lengths->At(i)));
            m_dashPhase = NumberOf(phase);
            Mark(kDash);
        }
    }

    std::shared_ptr<PDFObject> holder;
    if (const auto* intent = ObjectCast<PDFObjectName>(EntryOf(*dictionary, "RI", repository, holder))) {
        // An unknown intent keeps the one in force, but the entry was there.
        const int32_t known = RenderingIntentOf(intent->GetName().GetData());
        if (known >= 0)
            m_renderingIntent = known;
        Mark(kRenderingIntent);
    }

    if (const PDFObject* font = dictionary->Get("Font"))
        ReadFont(*font, repository);

    ReadFunctions(*dictionary, repository);

    const PDFObject* blend = EntryOf(*dictionary, "BM", repository, holder);
    if (const auto* array = ObjectCast<PDFObjectArray>(blend))
        blend = array->Count() > 0 ? array->At(0) : nullptr;
    if (const auto* name = ObjectCast<PDFObjectName>(blend)) {
        m_blendMode = BlendModeOf(name->GetName());
        Mark(kBlendMode);
    }

    if (const PDFObject* mask = dictionary->Get("SMask")) {
        // /None ends the mask in force: present, without a mask. Other names mean nothing.
        if (const auto* name = ObjectCast<PDFObjectName>(mask)) {
            if (name->GetName() == CAString("None"))
                Mark(kSoftMask);
        } else if (std::shared_ptr<SoftMask> loaded = SoftMask::Load(*mask, repository)) {
            m_softMask = std::move(loaded);
            Mark(kSoftMask);
        }
    }
}

void CGraphics_State::ReadFont(const PDFObject& entry, Repository& repository)
{
    const std::shared_ptr<PDFObjectArray> array = ArrayEntry(entry, "Font", repository);
    if (!array || array->Count() < 1)
        return;
    auto font = std::dynamic_pointer_cast<FontResource>(repository.GetResource(array->At(0), ERK_Font, 0));
    m_font = std::make_unique<CZelk_Font>(CZelk_Font::ConstructFromResource(CAString(), std::move(font)));
    std::shared_ptr<PDFObject> holder;
    const PDFObject* size = array->Count() > 1 ? Resolved(array->At(1), repository, holder) : nullptr;
    if (IsNumber(size))
        m_font->SetSize(NumberOf(size));
    Mark(kFont);
}

void CGraphics_State::ReadFunctions(const PDFObjectDictionary& dictionary, Repository& repository)
{
    struct Pair
    {
        const char* preferred;
        const char* fallback;
        Entry entry;
        std::unique_ptr<CPDF_Function>& member;
    };
    const Pair pairs[] = {{"BG2", "BG", kBlackGeneration, m_blackGeneration},
                          {"UCR2", "UCR", kUndercolorRemoval, m_undercolorRemoval},
                          {"TR2", "TR", kTransfer, m_transfer}};
    for (const Pair& pair : pairs) {
        const PDFObject* preferred = dictionary.Get(pair.preferred);
        const PDFObject* fallback = dictionary.Get(pair.fallback);
        if (!preferred && !fallback)
            continue;
        pair.member = FunctionOf(preferred, repository);
        if (!pair.member)
            pair.member = FunctionOf(fallback, repository);
        Mark(pair.entry);
    }
}

std::unique_ptr<PDFObject> CGraphics_State::DoSave(ResourceContext& context)
{
    if (std::unique_ptr<PDFObject> reference = CloneReference())
        return reference;
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    const auto set = [&](Entry entry, const char* key, std::unique_ptr<PDFObject> value) {
        if (Has(entry) && value)
            dictionary->Set(CAString(key), std::move(value));
    };
    set(kLineWidth, "LW", Real(m_lineWidth));
    set(kMiterLimit, "ML", Real(m_miterLimit));
    set(kLineCap, "LC", std::make_unique<PDFObjectInt>(m_lineCap));
    set(kLineJoin, "LJ", std::make_unique<PDFObjectInt>(m_lineJoin));
    if (Has(kDash)) {
        auto lengths = std::make_unique<PDFObjectArray>();
        for (float length : m_dashArray)
            lengths->Add(Real(length));
        auto dash = std::make_unique<PDFObjectArray>();
        dash->Add(std::move(lengths));
        dash->Add(Real(m_dashPhase));
        set(kDash, "D", std::move(dash));
    }
    set(kRenderingIntent, "RI", std::make_unique<PDFObjectName>(RenderingIntentName(m_renderingIntent)));
    set(kStrokeOverprint, "OP", std::make_unique<PDFObjectBool>(m_strokeOverprint));
    set(kFillOverprint, "op", std::make_unique<PDFObjectBool>(m_fillOverprint));
    set(kOverprintMode, "OPM", std::make_unique<PDFObjectInt>(m_overprintMode));
    set(kFlatness, "FL", Real(m_flatness));
    set(kSmoothness, "SM", Real(m_smoothness));
    set(kStrokeAdjustment, "SA", std::make_unique<PDFObjectBool>(m_strokeAdjustment));
    set(kBlendMode, "BM", std::make_unique<PDFObjectName>(BlendModeName(m_blendMode)));
    if (Has(kSoftMask)) {
        CPDF_File* file = context.GetFile();
        if (!m_softMask)
            set(kSoftMask, "SMask", std::make_unique<PDFObjectName>("None"));
        else if (file)
            set(kSoftMask, "SMask", m_softMask->Save(*file));
        else
            set(kSoftMask, "SMask", m_softMask->GetDictionary().Clone());
    }
    set(kStrokeAlpha, "CA", Real(m_strokeAlpha));
    set(kFillAlpha, "ca", Real(m_fillAlpha));
    set(kAlphaIsShape, "AIS", std::make_unique<PDFObjectBool>(m_alphaIsShape));
    set(kTextKnockout, "TK", std::make_unique<PDFObjectBool>(m_textKnockout));

    CPDF_File* file = context.GetFile();
    if (!file)
        return dictionary;
    return file->Add_Object(std::move(dictionary))->Clone();
}

void CGraphics_State::DoUnload()
{
    m_font.reset();
    m_blackGeneration.reset();
    m_undercolorRemoval.reset();
    m_transfer.reset();
}

void CGraphics_State::ApplyTo(GraphicsState& state) const
{
    const ResourceStateLock lock = LockLoaded();
    if (Has(kLineWidth))
        state.lineWidth = m_lineWidth;
    if (Has(kMiterLimit))
        state.miterLimit = m_miterLimit;
    if (Has(kLineCap))
        state.lineCap = m_lineCap;
    if (Has(kLineJoin))
        state.lineJoin = m_lineJoin;
    if (Has(kDash)) {
        state.dashArray = m_dashArray;
        state.dashPhase = m_dashPhase;
    }
    if (Has(kRenderingIntent))
        state.renderingIntent = m_renderingIntent;
    if (Has(kStrokeOverprint))
        state.overprintStroke = m_strokeOverprint;
    if (Has(kFillOverprint))
        state.overprintFill = m_fillOverprint;
    if (Has(kOverprintMode))
        state.overprintMode = m_overprintMode;
    if (Has(kFlatness))
        state.flatness = m_flatness;
    if (Has(kSmoothness))
        state.smoothness = m_smoothness;
    if (Has(kStrokeAdjustment))
        state.strokeAdjustment = m_strokeAdjustment;
    if (Has(kBlendMode))
        state.blendMode = m_blendMode;
    if (Has(kSoftMask))
        state.softMask = m_softMask ? m_softMask->WithMatrix(state.ctm) : nullptr;
    if (Has(kStrokeAlpha))
        state.strokeAlpha = m_strokeAlpha;
    if (Has(kFillAlpha))
        state.fillAlpha = m_fillAlpha;
    if (Has(kAlphaIsShape))
        state.alphaIsShape = m_alphaIsShape;
}

void CGraphics_State::ApplyToTextState(CText_Params& textState) const
{
    const ResourceStateLock lock = LockLoaded();
    if (Has(kFont) && m_font)
        textState.SetFont(*m_font);
    if (Has(kTextKnockout))
        textState.SetFlag(m_textKnockout);
}

} // namespace Zelk
