// The special colour spaces: ICCBased, Indexed, Pattern, Separation and DeviceN.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/colour/PDF_Function.h"
#include "engine/content/colour/RowConverters.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/operators/Color_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace CC = ColorConversion;

namespace {

using ListException = ZelkList<float>::ZelkListException;

// An integer element (a real with its fraction dropped toward zero); 0 for anything else.
int32_t IntegerOf(const PDFObject* object)
{
    // The type test comes before the cast below, which is valid just for the two number types.
    // Null is accepted, so a missing dictionary key or array element reads as 0.
    if (!object || (object->GetType() != EPOT_Int && object->GetType() != EPOT_Real))
        return 0;
    const double value = std::trunc(static_cast<const PDFObjectNumber*>(object)->GetReal());
    // The range is applied while the value is still a double, because casting a double outside
    // int32_t is undefined. So 3e9 gives 2147483647, and -2.7 gives -2.
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Every pixel the same colour (a space whose parts are missing).
std::unique_ptr<ColorRowConverter> ConstantConverter(int32_t components, uint32_t argb)
{
    // The colour is captured by value, so the converter stays valid after this call has returned.
    return MakePixelRowConverter(components, [argb](const float*) { return argb; });
}

// Pixels of n components handed to a converter of m components: the first min(n, m) are kept,
// the others read as 0, as an operator of n operands reads in a space of m.
class RestrideConverter final : public ColorRowConverter
{
public:
    // The base class gets n, the count callers feed in; m is asked of the inner converter at each
    // conversion.
    RestrideConverter(int32_t n, std::unique_ptr<ColorRowConverter> inner)
        : ColorRowConverter(n), m_inner(std::move(inner))
    {
    }

protected:
    void ConvertPixels(const float* components, uint32_t* argb, size_t count) const override
    {
        const size_t n = static_cast<size_t>(GetComponentCount());
        const size_t m = static_cast<size_t>(m_inner->GetComponentCount());
        const size_t kept = std::min(n, m);
        constexpr size_t kChunk = 256;
        // Zeroed once and not again: the slots from kept to m are not written below, so they stay
        // 0 through all chunks. With n = 1 and m = 3, a pixel 0.5 becomes 0.5, 0, 0; with n = 4
        // and m = 3 the fourth value is skipped.
        std::vector<float> buffer(kChunk * std::max<size_t>(m, 1), 0.0f);
        for (size_t start = 0; start < count; start += kChunk) {
            const size_t pixels = std::min(kChunk, count - start);
            // Source pixels lie n floats apart and target pixels m apart, so a row cannot be
            // copied as one block.
            for (size_t i = 0; i < pixels; ++i)
                std::copy_n(components + (start + i) * n, kept,
                            buffer.begin() + static_cast<ptrdiff_t>(i * m));
            // The spans are cut to the pixels of this chunk, as the last one may be short: 600
            // pixels go through as 256, 256 and 88. Passing the whole buffer would convert stale
            // pixels and write past argb.
            m_inner->Convert(std::span<const float>(buffer.data(), pixels * m),
                             std::span<uint32_t>(argb + start, pixels));
        }
    }

private:
    std::unique_ptr<ColorRowConverter> m_inner;
};

// A converter of the space for pixels of n components.
std::unique_ptr<ColorRowConverter> ConverterFor(ColorSpace& space, int32_t n, float alpha)
{
    // The wrapper, with its extra copy, is added just where the space's own count differs from n.
    std::unique_ptr<ColorRowConverter> inner = space.CreateRowConverter(alpha);
    if (inner->GetComponentCount() == n)
        return inner;
    return std::make_unique<RestrideConverter>(n, std::move(inner));
}

} // namespace

// ---- ICCBased ----

void ColorSpaceICCBased::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    KeepArray(object);
    m_alternate.reset();
    const auto* array = ObjectCast<PDFObjectArray>(&object);
    // The profile has to be an indirect reference to a stream. A direct object, a missing element
    // or a reference to something else leaves profile null and ends in the exception below. The
    // held pointer keeps the stream alive while profile points into it.
    const auto* reference = array ? ObjectCast<PDFObjectReference>(array->At(1)) : nullptr;
    const std::shared_ptr<PDFObject> held = reference ? repository.LoadObject(*reference) : nullptr;
    const auto* profile = ObjectCast<PDFObjectStream>(held.get());
    if (!profile)
        ThrowDecorated<CObjects_Exception>(kErrorStreamNotReference, "Reference");
    // Only the dictionary is read: the profile's bytes are not interpreted.
    const int32_t n = IntegerOf(profile->Get("N"));
    m_alternate = LoadSubSpace(profile->Get("Alternate"), repository);
    // With no usable Alternate, N picks a device space: 3 gives RGB, 4 gives CMYK and any other
    // value gives gray. An N of 2 therefore keeps two components per pixel over a gray alternate,
    // and ConverterFor later drops the second of each pair.
    if (!m_alternate) {
        ColorSpaceRepository& builtIn = repository.GetColorSpaces();
        m_alternate = n == 3   ? builtIn.GetDeviceRGB()
                      : n == 4 ? builtIn.GetDeviceCMYK()
                               : builtIn.GetDeviceGray();
    }
    // An N outside what any space has takes the alternate's count, so that samples are still
    // read in whole pixels.
    SetComponentCount(n >= 1 && n <= kMaxComponents ? n : m_alternate->GetComponentCount());
}

std::shared_ptr<ColorSpace> ColorSpaceICCBased::GetAlternate() const
{
    // The pointer is copied under the lock, so the caller can go on using the alternate after the
    // lock is released, even if a reload replaces the member.
    const ResourceStateLock lock = LockLoaded();
    return m_alternate;
}

std::shared_ptr<Color> ColorSpaceICCBased::MakeColor(const PDFOperator& op)
{
    const std::shared_ptr<ColorSpace> alternate = GetAlternate();
    if (!alternate)
        return MakeColorAsRead(op);
    // The alternate interprets the operands; the result is then relabelled in place, so that the
    // colour refers to this space and not to the alternate.
    std::shared_ptr<Color> color = alternate->MakeColor(op);
    color->SetColorSpace(Self());
    return color;
}

std::unique_ptr<ColorRowConverter> ColorSpaceICCBased::CreateRowConverter(float alpha)
{
    const std::shared_ptr<ColorSpace> alternate = GetAlternate();
    // With no alternate to convert through, pixels become gray level 0 at the requested alpha. The
    // converter still takes this space's component count, so the caller's sample layout stays
    // valid.
    if (!alternate)
        return ConstantConverter(GetComponentCount(), CC::GrayToARGB(CC::AlphaBits(alpha), 0.0f));
    return ConverterFor(*alternate, GetComponentCount(), alpha);
}

std::unique_ptr<PDFObject> ColorSpaceICCBased::DoSave(ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    // This edits objects held by the file. The value returned comes from the kept array, whether
    // or not anything was stripped.
    StripProfileMetadata(repository);
    return SavedArray();
}

void ColorSpaceICCBased::StripProfileMetadata(Repository& repository) const
{
    MetadataOptimizeSettings& settings = MetadataOptimizeSettings::Instance();
    // Stripping needs an active optimizer with its colour space option on, a space that was read
    // through a reference, and a file to change. If one of these is missing the file is left as it
    // is.
    if (!OptimizeSettingsBase::IsActive(settings) || !settings.GetColorSpaces() || !GetReference() ||
        !repository.GetFile())
        return;
    CPDF_File& file = *repository.GetFile();
    const uint32_t number = GetReference()->GetObjectNumber();
    // The array is fetched from the file by the space's own reference. This pointer must outlive
    // the clone made below, because profileReference points inside the array.
    const std::shared_ptr<PDFObject> object = file.LoadObjByRef(*GetReference());
    const auto* array = ObjectCast<PDFObjectArray>(object.get());
    const auto* profileReference = array ? ObjectCast<PDFObjectReference>(array->At(1)) : nullptr;
    if (!profileReference)
        return;
    const std::shared_ptr<PDFObject> profile = file.LoadObjByRef(*profileReference);
    auto* stream = ObjectCast<PDFObjectStream>(profile.get());
    if (!stream)
        return;
    stream->RemoveMetadata();
    file.MarkChanged(number);
    // The new array holds just the name and the profile reference, so further elements of the old
    // one are dropped. The reference is cloned before the old object is replaced.
    auto replacement = std::make_shared<PDFObjectArray>();
    replacement->Add(std::make_unique<PDFObjectName>("ICCBased"));
    replacement->AddClone(*profileReference);
    file.Replace_Object(number, std::move(replacement));
}

// ---- Indexed ----

int32_t ColorSpaceIndexed::IndexOf(float operand, int32_t hival)
{
    const float truncated = std::trunc(operand);
    // Written as a negated comparison so that NaN, which fails every comparison, also lands on 0.
    // Negative operands and fractions such as 0.4 end here too.
    if (!(truncated > 0.0f))
        return 0;
    // Compared as floats before the cast, so a huge operand is not converted to an integer it
    // cannot fit. With hival 255, an operand of 300 gives 255; a negative hival gives 0.
    if (truncated >= static_cast<float>(hival))
        return std::max(hival, 0);
    return static_cast<int32_t>(truncated);
}

void ColorSpaceIndexed::EntryComponents(const std::vector<uint8_t>* lookup, int32_t index, int32_t n,
                                        std::span<float> components, const ColorSpace* base)
{
    // A palette byte spans its component's range: 0 ... 1 for most spaces, but a Lab palette
    // stores L over 0 ... 100 and a, b over the space's range.
    const auto* lab = dynamic_cast<const ColorSpaceLab*>(base);
    const auto rangeOf = [lab](int32_t i) -> std::pair<float, float> {
        if (!lab || i > 2)
            return {0.0f, 1.0f};
        if (i == 0)
            return {0.0f, 100.0f};
        // The range lists minimum and maximum for a, then for b: component 1 reads elements 0 and
        // 1, component 2 reads elements 2 and 3.
        const auto& range = lab->GetRange();
        return {static_cast<float>(range[static_cast<size_t>(2 * i - 2)]),
                static_cast<float>(range[static_cast<size_t>(2 * i - 1)])};
    };
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(components.size()); ++i) {
        // Entries are packed n bytes apiece: with n = 3, component 1 of index 2 is byte 7. The
        // product is taken in 64 bits, since a large index times n could overflow 32.
        const int64_t at = static_cast<int64_t>(index) * n + i;
        const bool present = lookup && at >= 0 && at < static_cast<int64_t>(lookup->size());
        const auto [low, high] = rangeOf(i);
        // The byte is scaled linearly from low to high: 128 over -100 ... 100 gives about 0.39. A
        // byte past the end of the table gives 0 itself, not the low end of the range.
        components[static_cast<size_t>(i)] =
            present ? low + static_cast<float>((*lookup)[static_cast<size_t>(at)]) / 255.0f * (high - low)
                    : 0.0f;
    }
}

ColorSpaceParts ColorSpaceIndexed::GetParts() const
{
    // The returned copy shares the base space and the table, so callers work on one consistent set
    // of parts without holding the lock.
    const ResourceStateLock lock = LockLoaded();
    return m_parts;
}

void ColorSpaceIndexed::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    KeepArray(object);
    // The old parts are cleared first and the new ones are gathered in a local that is stored at
    // the very end. A load that throws midway thus leaves empty parts, not a mix of old and new.
    m_parts = ColorSpaceParts();
    const auto* array = ObjectCast<PDFObjectArray>(&object);
    if (!array)
        return;
    ColorSpaceParts parts;
    parts.space = LoadSubSpace(array->At(1), repository);
    parts.hival = IntegerOf(array->At(2));

    PDFObject* table = array->At(3);
    // Owns the referenced object for the rest of the function; table becomes a plain pointer into
    // it.
    std::shared_ptr<PDFObject> held;
    if (const auto* reference = ObjectCast<PDFObjectReference>(table)) {
        held = repository.LoadObject(*reference);
        table = held.get();
    }
    std::string bytes;
    bool haveTable = true;
    // The table may be a string, direct or referenced, or a stream. The dynamic_cast also accepts
    // classes derived from the string type.
    if (const auto* string = dynamic_cast<const PDFObjectString*>(table)) {
        bytes = string->GetString().Str();
    } else if (const auto* stream = ObjectCast<PDFObjectStream>(table)) {
        // Bytes from a failed decode are discarded. The table then exists but is empty, so its
        // entries read as zeros and loading goes on.
        if (repository.GetFile() && !repository.GetFile()->Read_Decoded_Data(*stream, bytes))
            bytes.clear();
    } else if (held) {
        // A reference to anything but a stream (or a string) is a broken file.
        ThrowDecorated<CObjects_Exception>(kErrorStreamNotReference, "Reference");
    } else {
        // The lookup pointer stays null here, which differs from an empty table: FindPaletteIndex
        // gives up at once, while EntryComponents yields zeros in both cases.
        haveTable = false;
    }
    if (haveTable) {
        // Only the entries an index can reach are kept.
        const int64_t n = parts.space ? parts.space->GetComponentCount() : 0;
        // A hival of 255 over three components wants 768 bytes. The sum is widened first because
        // hival may be the largest int32_t, and a negative hival wants none. The resize below can
        // shorten the table but not pad it.
        const int64_t wanted = std::max<int64_t>(0, (static_cast<int64_t>(parts.hival) + 1) * n);
        bytes.resize(static_cast<size_t>(std::min<int64_t>(wanted, static_cast<int64_t>(bytes.size()))));
        parts.lookup = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    }
    m_parts = std::move(parts);
}

std::shared_ptr<ColorSpaceIndexed> ColorSpaceIndexed::FromPalette(std::shared_ptr<ColorSpace> base, int32_t hival,
                                                                  std::vector<uint8_t> lookup)
{
    auto space = std::make_shared<ColorSpaceIndexed>();
    ColorSpaceParts parts;
    parts.hival = std::clamp(hival, 0, 255);
    // A null base counts as zero components, so the table is cut to nothing. The count has to be
    // read before base is moved into the parts.
    const size_t n = base ? static_cast<size_t>(std::max(base->GetComponentCount(), 0)) : 0;
    lookup.resize(std::min(lookup.size(), (static_cast<size_t>(parts.hival) + 1) * n));
    parts.lookup = std::make_shared<const std::vector<uint8_t>>(std::move(lookup));
    parts.space = std::move(base);
    // Stored without the lock, as no other thread can know the new space yet.
    space->m_parts = std::move(parts);
    return space;
}

void ColorSpaceIndexed::DoUnload()
{
    // Just the table is released; the base space and hival stay. A caller holding a copy from
    // GetParts keeps its table alive.
    m_parts.lookup.reset();
}

std::unique_ptr<PDFObject> ColorSpaceIndexed::DoSave(ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    // A space that was read through a reference is written as that reference again, so the array
    // is not rebuilt.
    if (std::unique_ptr<PDFObject> reference = CloneReference())
        return reference;
    const ColorSpaceParts parts = GetParts();
    std::unique_ptr<PDFObject> base = parts.space ? parts.space->Save(repository) : nullptr;
    if (!base)
        // Nothing to rebuild the array from: what was read goes back.
        return SavedArray();
    auto array = std::make_unique<PDFObjectArray>();
    array->Add(std::make_unique<PDFObjectName>("Indexed"));
    array->Add(std::move(base));
    array->Add(std::make_unique<PDFObjectInt>(parts.hival));
    // The table goes back inline as a string, even if it was read from a stream, and holds just
    // the bytes kept at load. A null table gives an empty string.
    std::string bytes;
    if (parts.lookup)
        bytes.assign(parts.lookup->begin(), parts.lookup->end());
    array->Add(std::make_unique<PDFObjectLiteral>(CAString(std::move(bytes))));
    return array;
}

int32_t ColorSpaceIndexed::FindPaletteIndex(uint32_t rgb) const
{
    const ColorSpaceParts parts = GetParts();
    // The search runs in the base space: the RGB value becomes base operands, these become bytes,
    // and the bytes are compared with the table's entries.
    const std::shared_ptr<CPOP_sc> op = parts.space ? parts.space->MakeColorOperator(rgb) : nullptr;
    if (!op || !parts.lookup)
        return 0;
    std::vector<uint8_t> wanted;
    // Both ends are handled before the cast, which keeps it within a byte. Values between are
    // truncated, not rounded: 0.5 gives 127.
    for (float v : op->GetComponents())
        wanted.push_back(v <= 0.0f ? 0 : v >= 1.0f ? 255 : static_cast<uint8_t>(v * 255.0f));
    const std::vector<uint8_t>& lookup = *parts.lookup;
    const size_t n = wanted.size();
    for (int64_t i = 0; i <= parts.hival; ++i) {
        const size_t at = static_cast<size_t>(i) * n;
        // Offsets grow with i, so once an entry does not fit in the table no later one can.
        if (at + n > lookup.size())
            break;
        // The match must be exact in each byte. The first of several equal entries wins, and a
        // colour that is not in the palette falls back to index 0 below.
        if (std::equal(wanted.begin(), wanted.end(), lookup.begin() + static_cast<ptrdiff_t>(at)))
            return static_cast<int32_t>(i);
    }
    return 0;
}

std::shared_ptr<CPOP_sc> ColorSpaceIndexed::MakeColorOperator(uint32_t rgb) const
{
    const float index = static_cast<float>(FindPaletteIndex(rgb));
    return std::make_shared<CPOP_sc>(std::span<const float>(&index, 1));
}

std::shared_ptr<Color> ColorSpaceIndexed::MakeColor(const PDFOperator& op)
{
    const ColorSpaceParts parts = GetParts();
    if (!parts.space)
        return MakeColorAsRead(op);
    const int32_t index = IndexOf(OperandAt(ColorOperands(op), 0), parts.hival);
    // Limited because the components go into an array of fixed size.
    const int32_t n = std::clamp(parts.space->GetComponentCount(), 0, kMaxComponents);
    std::array<float, kMaxComponents> components{};
    EntryComponents(parts.lookup.get(), index, n, components, parts.space.get());
    // The palette entry is handed to the base space as if it were the operands of a colour
    // operator. The resulting colour is stored next to the index, so both stay available.
    const CPOP_sc fill(std::span<const float>(components.data(), static_cast<size_t>(n)));
    return std::make_shared<ColorIndexed>(Self(), index, parts.space->MakeColor(fill));
}

namespace {

// Looks each index up in a palette converted once.
class PaletteConverter final : public ColorRowConverter
{
public:
    PaletteConverter(std::vector<uint32_t> palette, int32_t hival)
        : ColorRowConverter(1), m_palette(std::move(palette)), m_hival(hival)
    {
    }

protected:
    void ConvertPixels(const float* components, uint32_t* argb, size_t count) const override
    {
        // Needs a palette of at least one entry, or the subtraction would wrap around.
        // CreateRowConverter ensures this.
        const size_t last = m_palette.size() - 1;
        for (size_t i = 0; i < count; ++i) {
            // Two limits apply: IndexOf holds the index to hival, then the minimum sends indices
            // beyond the converted palette to its last entry.
            const auto index = static_cast<size_t>(ColorSpaceIndexed::IndexOf(components[i], m_hival));
            argb[i] = m_palette[std::min(index, last)];
        }
    }

private:
    std::vector<uint32_t> m_palette;
    int32_t m_hival;
};

} // namespace

std::unique_ptr<ColorRowConverter> ColorSpaceIndexed::CreateRowConverter(float alpha)
{
    const ColorSpaceParts parts = GetParts();
    if (!parts.space)
        return ConstantConverter(1, CC::GrayToARGB(CC::AlphaBits(alpha), 0.0f));
    const int32_t n = std::clamp(parts.space->GetComponentCount(), 0, kMaxComponents);
    // Entries past the end of the table all read as zeros: one palette entry stands for them.
    const int64_t tableEntries =
        n > 0 && parts.lookup ? (static_cast<int64_t>(parts.lookup->size()) + n - 1) / n : 0;
    // A partial entry counts as one: 10 bytes of 3 components make 4 entries. With hival 255 the
    // palette then gets 5, and indices 4 to 255 share the zero entry at the end. If hival is the
    // smaller limit, no zero entry is needed for it. The minimum of 1 covers a negative hival.
    const int64_t entries =
        std::max<int64_t>(1, std::min<int64_t>(static_cast<int64_t>(parts.hival) + 1, tableEntries + 1));
    std::vector<float> components(static_cast<size_t>(entries) * static_cast<size_t>(n), 0.0f);
    for (int64_t i = 0; i < entries; ++i)
        EntryComponents(
            parts.lookup.get(), static_cast<int32_t>(i), n,
            std::span<float>(components).subspan(static_cast<size_t>(i) * static_cast<size_t>(n)),
            parts.space.get());
    std::vector<uint32_t> palette(static_cast<size_t>(entries), 0);
    // The palette is converted in one call with alpha already applied, so a pixel later costs no
    // more than a lookup.
    ConverterFor(*parts.space, n, alpha)->Convert(components, palette);
    return std::make_unique<PaletteConverter>(std::move(palette), parts.hival);
}

// ---- Pattern ----

void ColorSpacePattern::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    KeepArray(object);
    const auto* array = ObjectCast<PDFObjectArray>(&object);
    // Noted from the array's length, not from whether the space loads, so that DoSave can write
    // the array back even when the underlying space is unusable.
    m_namesUnderlying = array && array->Count() >= 2;
    std::shared_ptr<ColorSpace> underlying =
        m_namesUnderlying ? LoadSubSpace(array->At(1), repository) : nullptr;
    SetUnderlying(std::move(underlying));
}

std::unique_ptr<PDFObject> ColorSpacePattern::DoSave(ResourceContext&)
{
    if (std::unique_ptr<PDFObject> reference = CloneReference())
        return reference;
    // The kept array is preferred where it named an underlying space; the bare name is the last
    // resort.
    if (m_namesUnderlying)
        if (std::unique_ptr<PDFObject> array = SavedArray())
            return array;
    return std::make_unique<PDFObjectName>("Pattern");
}

std::shared_ptr<ColorSpace> ColorSpacePattern::GetUnderlying() const
{
    // m_partsLock guards both the underlying space and the resources, which can be set from
    // outside of loading.
    std::lock_guard lock(m_partsLock);
    return m_underlying;
}

void ColorSpacePattern::SetUnderlying(std::shared_ptr<ColorSpace> underlying)
{
    std::lock_guard lock(m_partsLock);
    m_underlying = std::move(underlying);
}

void ColorSpacePattern::SetResources(const std::shared_ptr<PageRepository>& resources)
{
    std::lock_guard lock(m_partsLock);
    m_resources = resources;
}

std::shared_ptr<PageRepository> ColorSpacePattern::GetResources() const
{
    std::lock_guard lock(m_partsLock);
    // The resources are held weakly, so the space does not keep them alive. The result is null
    // once they are gone, and MakeColor then finds no pattern.
    return m_resources.lock();
}

std::shared_ptr<Color> ColorSpacePattern::MakeColor(const PDFOperator& op)
{
    return MakeColor(op, GetResources());
}

std::shared_ptr<Color> ColorSpacePattern::MakeColor(const PDFOperator& op,
                                                    const std::shared_ptr<PageRepository>& resources)
{
    CAString name;
    // The cast is valid for these two operator types alone. Other operators leave the name empty,
    // and no pattern is looked up.
    if (op.GetType() == EPOP_scn || op.GetType() == EPOP_SCN)
        name = static_cast<const CPOP_Pattern_Color_Base&>(op).GetPatternName();
    std::shared_ptr<CPattern> pattern;
    // A pattern that cannot load (a broken cell, or one painted inside itself) paints nothing, as
    // an unknown name does; the error is logged where it is raised.
    if (resources && !name.IsEmpty()) {
        try {
            // A resource found under the name but of another class also gives null, and is then
            // treated like an unknown name.
            pattern = std::dynamic_pointer_cast<CPattern>(resources->GetResource(name, ERK_Pattern));
        } catch (const CZelk_Exception&) {
        }
    }
    std::shared_ptr<Color> underlyingColor;
    // Paint type 2 is an uncoloured tiling, whose cell takes its colour from the operands. Other
    // loaded patterns bring their own colours, so underlyingColor stays null for them.
    const auto* tiling = dynamic_cast<const CPattern_Tiling*>(pattern.get());
    // The components of an uncoloured pattern (or of one that did not load) stay as read where
    // the underlying space cannot make a colour of them or did not load, so that the content
    // written anew sets them again.
    if ((tiling && tiling->GetPaintType() == 2) || !pattern) {
        const std::shared_ptr<ColorSpace> underlying = GetUnderlying();
        if (underlying) {
            try {
                underlyingColor = underlying->MakeColor(op);
            } catch (const ListException&) {
                underlyingColor = underlying->MakeColorAsRead(op);
            }
        } else if (std::shared_ptr<Color> asRead = MakeColorAsRead(op); !asRead->GetComponents().empty()) {
            // Kept just when there were components, so an operator with nothing but a pattern name
            // gets no underlying colour.
            underlyingColor = std::move(asRead);
        }
    }
    return std::make_shared<ColorPattern>(Self(), name, std::move(pattern), std::move(underlyingColor));
}

std::unique_ptr<ColorRowConverter> ColorSpacePattern::CreateRowConverter(float)
{
    // A pattern has no colour per pixel, so the result is opaque white and the alpha argument is
    // ignored.
    return ConstantConverter(GetComponentCount(), 0xFFFFFFFFu);
}

// ---- Separation and DeviceN ----

ColorSpaceParts ColorSpaceTinted::GetParts() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_parts;
}

void ColorSpaceTinted::LoadAlternateAndTransform(PDFObjectArray& array, Repository& repository)
{
    ColorSpaceParts parts;
    // Element 2 is the alternate space and element 3 the tint transform. Both are gathered in a
    // local first, so a throw from either load leaves m_parts as it was.
    parts.space = LoadSubSpace(array.At(2), repository);
    if (repository.GetFile())
        parts.function = CPDF_Function::Load(array.At(3), *repository.GetFile());
    m_parts = std::move(parts);
}

void ColorSpaceTinted::DoUnload()
{
    // The alternate space is kept; a converter already created holds its own share of the function
    // and goes on working.
    m_parts.function.reset();
}

std::unique_ptr<PDFObject> ColorSpaceTinted::DoSave(ResourceContext&)
{
    return SavedArray();
}

void ColorSpaceSeparation::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    KeepArray(object);
    if (auto* array = ObjectCast<PDFObjectArray>(&object))
        LoadAlternateAndTransform(*array, repository);
}

void ColorSpaceDeviceN::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    KeepArray(object);
    auto* array = ObjectCast<PDFObjectArray>(&object);
    const auto* names = array ? ObjectCast<PDFObjectArray>(array->At(1)) : nullptr;
    // One component per colorant name, up to the limit. Without a names array the count is 0, but
    // the alternate and the transform are still loaded below.
    SetComponentCount(names ? std::min(names->Count(), kMaxComponents) : 0);
    if (array)
        LoadAlternateAndTransform(*array, repository);
}

std::shared_ptr<Color> ColorSpaceTinted::MakeColor(const PDFOperator& op)
{
    const ColorSpaceParts parts = GetParts();
    if (!parts.space || !parts.function)
        return MakeColorAsRead(op);
    const std::span<const float> operands = ColorOperands(op);
    // Sized by the space and not by the operator, so the transform gets the count it expects and
    // surplus operands are ignored.
    std::vector<float> inputs(static_cast<size_t>(GetComponentCount()));
    for (size_t i = 0; i < inputs.size(); ++i)
        inputs[i] = OperandAt(operands, i);
    std::vector<float> outputs;
    parts.function->Evaluate(inputs, outputs);
    const size_t m = static_cast<size_t>(std::max(parts.space->GetComponentCount(), 0));
    // Too few outputs would make the span below read past the vector. Surplus outputs are dropped.
    // ColorSpacePattern::MakeColor catches this exception and keeps the operands as read.
    if (outputs.size() < m)
        throw ListException{};
    const CPOP_sc fill(std::span<const float>(outputs.data(), m));
    // The subclass stores the original tints together with the alternate's colour, so the tints
    // are not lost in the conversion.
    return MakeTinted(inputs, parts.space->MakeColor(fill));
}

std::shared_ptr<Color> ColorSpaceSeparation::MakeTinted(std::span<const float> inputs,
                                                        std::shared_ptr<Color> alternate)
{
    // A component count of 0 would leave no input to read, hence the fallback tint of 0.
    return std::make_shared<ColorSeparation>(Self(), inputs.empty() ? 0.0f : inputs[0], std::move(alternate));
}

std::shared_ptr<Color> ColorSpaceDeviceN::MakeTinted(std::span<const float> inputs,
                                                     std::shared_ptr<Color> alternate)
{
    ZelkList<float> components;
    for (float input : inputs)
        components.Add(input);
    return std::make_shared<ColorDeviceN>(Self(), std::move(components), std::move(alternate));
}

namespace {

// The inputs of each pixel through the tint transform, then the alternate space's converter.
// Runs of equal pixels, common in images, evaluate the transform once.
class TintConverter final : public ColorRowConverter
{
public:
    TintConverter(int32_t n, std::shared_ptr<const CPDF_Function> function,
                  std::unique_ptr<ColorRowConverter> alternate)
        : ColorRowConverter(n), m_function(std::move(function)), m_alternate(std::move(alternate))
    {
    }

protected:
    void ConvertPixels(const float* components, uint32_t* argb, size_t count) const override
    {
        const size_t n = static_cast<size_t>(GetComponentCount());
        const size_t m = static_cast<size_t>(m_alternate->GetComponentCount());
        constexpr size_t kChunk = 256;
        std::vector<float> outputs;
        std::vector<float> buffer(kChunk * std::max<size_t>(m, 1), 0.0f);
        // Points into the caller's samples, not into the buffer, so a run of equal pixels is
        // recognised across chunk borders.
        const float* previous = nullptr;
        for (size_t start = 0; start < count; start += kChunk) {
            const size_t pixels = std::min(kChunk, count - start);
            for (size_t i = 0; i < pixels; ++i) {
                const float* inputs = components + (start + i) * n;
                // The comparison is bitwise. 0.0 and -0.0 differ, which costs just one more
                // evaluation, while identical NaNs match and reuse the result. On a match, outputs
                // still holds the values of the previous evaluation and must not be changed in
                // between.
                if (!previous || std::memcmp(previous, inputs, n * sizeof(float)) != 0) {
                    m_function->Evaluate(std::span<const float>(inputs, n), outputs);
                    if (outputs.size() < m)
                        throw ListException{};
                    previous = inputs;
                }
                std::copy_n(outputs.begin(), m, buffer.begin() + static_cast<ptrdiff_t>(i * m));
            }
            // The alternate converts a chunk at a time, which bounds the buffer at 256 pixels
            // whatever the row length.
            m_alternate->Convert(std::span<const float>(buffer.data(), pixels * m),
                                 std::span<uint32_t>(argb + start, pixels));
        }
    }

private:
    std::shared_ptr<const CPDF_Function> m_function;
    std::unique_ptr<ColorRowConverter> m_alternate;
};

} // namespace

std::unique_ptr<ColorRowConverter> ColorSpaceTinted::CreateRowConverter(float alpha)
{
    const ColorSpaceParts parts = GetParts();
    const int32_t n = GetComponentCount();
    if (!parts.space || !parts.function)
        return ConstantConverter(n, CC::GrayToARGB(CC::AlphaBits(alpha), 0.0f));
    const int32_t m = std::clamp(parts.space->GetComponentCount(), 0, kMaxComponents);
    // What every pixel would raise is raised at once.
    if (parts.function->GetInputCount() > n || parts.function->GetOutputCount() < m)
        throw ListException{};
    // The alternate's converter is requested for m components, the same count checked against the
    // transform's outputs above, so the two stages agree on the pixel layout.
    return std::make_unique<TintConverter>(n, parts.function, ConverterFor(*parts.space, m, alpha));
}

} // namespace Zelk
