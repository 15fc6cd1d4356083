#include "engine/content/images/XObjectImage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageDecoder.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/JpegDecoder.h"
#include "engine/content/images/PictureDrawing.h"
#include "engine/content/images/ReducedDecode.h"
#include "engine/content/images/encoding/BitmapBuffers.h"
#include "engine/content/images/encoding/CompressorImages.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/NestingGuard.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// The object a value stands for: a reference is resolved through the repository (the resolved
// object is kept alive by held).
const PDFObject* Resolved(const PDFObject* value, Repository& repository, std::shared_ptr<PDFObject>& held)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
        held = repository.LoadObject(*reference);
        return held.get();
    }
    return value;
}

const PDFObjectNumber* NumberOf(const PDFObject* value, Repository& repository)
{
    std::shared_ptr<PDFObject> held;
    // A resolved object lives in the file's cache, which keeps it while the file is open.
    return dynamic_cast<const PDFObjectNumber*>(Resolved(value, repository, held));
}

void ReadInteger(const PDFObjectStream& stream, const char* key, Repository& repository, int32_t& target)
{
    if (const PDFObjectNumber* number = NumberOf(stream.Get(key), repository))
        target = static_cast<int32_t>(std::clamp<int64_t>(number->GetInteger(), INT32_MIN, INT32_MAX));
}

void ReadBool(const PDFObjectStream& stream, const char* key, Repository& repository, bool& target)
{
    std::shared_ptr<PDFObject> held;
    if (const auto* value = ObjectCast<PDFObjectBool>(Resolved(stream.Get(key), repository, held)))
        target = value->GetValue();
}

// The numbers of an array; none when an element is not a number.
std::vector<float> NumbersOf(const PDFObjectArray& array)
{
    std::vector<float> numbers;
    for (const auto& element : array) {
        const auto* number = dynamic_cast<const PDFObjectNumber*>(element.get());
        if (!number)
            return {};
        numbers.push_back(number->GetReal());
    }
    return numbers;
}

// The image streams being loaded on this thread, by object number: a mask or soft mask that
// leads back to an image being loaded is not loaded again (it would never end). An image, its
// mask and the mask's own soft mask are as deep as files go.
constexpr size_t kMaxImageNesting = 8;
thread_local NestingStack<uint32_t> t_loading(kMaxImageNesting);

// Whether the image this thread is about to load is wanted as a mask: its picture is then kept
// at one byte a pixel where it can be (it is read only for its levels). Set by MaskImage around
// the load and taken by the load itself, so that what that load loads in turn starts unset.
thread_local bool t_loadingAsMask = false;

class MaskLoadScope
{
public:
    MaskLoadScope() : m_previous(std::exchange(t_loadingAsMask, true)) {}
    ~MaskLoadScope() { t_loadingAsMask = m_previous; }
    MaskLoadScope(const MaskLoadScope&) = delete;
    MaskLoadScope& operator=(const MaskLoadScope&) = delete;

private:
    bool m_previous;
};

// The mask image of a Mask or SMask reference, from the cache, loaded when it is not. One use of
// it is counted for the image (which gives it back when it unloads), so that a mask goes with the
// last image that uses it instead of staying decoded while the document is open.
std::shared_ptr<XObjectImage> MaskImage(PDFObject* value, Repository& repository)
{
    auto* reference = ObjectCast<PDFObjectReference>(value);
    if (!reference || t_loading.IsFull() || t_loading.Contains(reference->GetObjectNumber()))
        return nullptr;
    XObjectRepository& xobjects = repository.GetXObjects();
    std::shared_ptr<XObject> counted;
    {
        const MaskLoadScope asMask;
        counted = xobjects.GetByReference(reference->GetObjectNumber());
    }
    auto mask = std::dynamic_pointer_cast<XObjectImage>(counted);
    if (!mask && counted)
        xobjects.Release(counted.get());
    return mask;
}

// A private copy of the stream with its data decrypted; null when the data cannot be read.
std::unique_ptr<PDFObjectStream> DecryptedCopy(const PDFObjectStream& stream, CPDF_File* file)
{
    std::unique_ptr<PDFObjectStream> copy;
    if (file) {
        copy = file->Copy_Stream(stream);
    } else {
        std::unique_ptr<PDFObject> clone = stream.Clone();
        if (auto* cloned = ObjectCast<PDFObjectStream>(clone.get())) {
            clone.release();
            copy.reset(cloned);
        }
    }
    if (!copy)
        return nullptr;
    const StreamDataState state = copy->GetDataState();
    // Decoded bytes that no file holds are the picture's samples as they are.
    if (state == StreamDataState::Decoded && copy->GetDataPosition() == 0)
        return copy;
    if (state == StreamDataState::Decrypted)
        return copy;
    if (!file || !file->Decrypt_Copy(*copy))
        return nullptr;
    return copy;
}

std::unique_ptr<PDFObject> Name(const char* name)
{
    return std::make_unique<PDFObjectName>(name);
}

std::unique_ptr<PDFObject> Integer(int64_t value)
{
    return std::make_unique<PDFObjectInt>(value);
}

} // namespace

std::unique_ptr<PDFObject> ColorKeyArray(const Color& low, const Color& high)
{
    const uint32_t lowArgb = low.ToARGB(1.0f), highArgb = high.ToARGB(1.0f);
    auto mask = std::make_unique<PDFObjectArray>();
    for (int shift : {16, 8, 0}) {
        const uint32_t a = (lowArgb >> shift) & 0xFF, b = (highArgb >> shift) & 0xFF;
        mask->Add(std::make_unique<PDFObjectInt>(std::min(a, b)));
        mask->Add(std::make_unique<PDFObjectInt>(std::max(a, b)));
    }
    return mask;
}

// How a picture is written: the sample bytes, their colour space (null for an image mask) and
// depth, and the entries that go with them.
struct XObjectImage::WrittenPicture
{
    std::vector<uint8_t> samples;
    std::unique_ptr<PDFObject> colorSpace;
    int32_t bitsPerComponent = 8;
    std::unique_ptr<PDFObject> decode;
    std::unique_ptr<PDFObject> colorKeyMask;
};

namespace {

std::atomic<uint64_t> g_nextSerial{1};

} // namespace

XObjectImage::XObjectImage() : XObject(kSubtypeImage), m_serial(g_nextSerial.fetch_add(1)) {}

XObjectImage::~XObjectImage() = default;

void XObjectImage::SetSamples(std::unique_ptr<ImageSamples> samples)
{
    m_samples = std::move(samples);
    m_drawnReduction = 1;
    if (m_samples) {
        m_width = Zelk::GetWidth(*m_samples);
        m_height = Zelk::GetHeight(*m_samples);
    }
}

void XObjectImage::SetSoftMask(std::shared_ptr<XObjectImage> softMask)
{
    m_softMask = std::move(softMask);
    if (m_softMask)
        m_softMask->m_isMask = true;
}

void XObjectImage::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    const bool asMask = std::exchange(t_loadingAsMask, false);
    m_letGoOnceDrawn = false;
    // Taken before the masks load: the size is this picture's.
    const DrawnSize drawn = TakeDrawnSize();
    auto* stream = ObjectCast<PDFObjectStream>(&object);
    if (!stream)
        return; // the factory makes images of streams only: nothing to read
    // An image made in memory (number 0) is no link of a chain.
    std::optional<NestingGuard<uint32_t>> loading;
    if (stream->GetObjectNumber() != 0)
        loading.emplace(t_loading, stream->GetObjectNumber());

    ReadInteger(*stream, "Width", repository, m_width);
    ReadInteger(*stream, "Height", repository, m_height);
    ReadInteger(*stream, "BitsPerComponent", repository, m_bitsPerComponent);
    ReadInteger(*stream, "SMaskInData", repository, m_sMaskInData);
    m_drawnReduction = DrawnReductionFor(static_cast<uint64_t>(std::max(m_width, 0)),
                                         static_cast<uint64_t>(std::max(m_height, 0)), drawn);
    // A space by reference is taken from the cache without counting a use: the uses count the
    // names of resource dictionaries, and the image is one resource, not a name.
    m_colorSpace = std::dynamic_pointer_cast<ColorSpace>(
        repository.LoadResource(stream->Get("ColorSpace"), ERK_ColorSpace, 0));
    ReadBool(*stream, "ImageMask", repository, m_imageMask);
    ReadBool(*stream, "Interpolate", repository, m_interpolate);

    std::shared_ptr<PDFObject> held;
    if (const PDFObject* decode = stream->Get("Decode")) {
        const bool isReference = ObjectCast<PDFObjectReference>(decode) != nullptr;
        decode = Resolved(decode, repository, held);
        if (const auto* array = ObjectCast<PDFObjectArray>(decode))
            m_decode = NumbersOf(*array);
        else if (isReference)
            ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Reference is not Array");
        // A direct Decode of another kind is ignored.
    }

    // The uses counted of the masks go back when the load fails; after a load that succeeds,
    // DoUnload gives them back.
    struct MaskUses
    {
        XObjectImage& image;
        const int exceptions = std::uncaught_exceptions();
        ~MaskUses()
        {
            if (std::uncaught_exceptions() > exceptions)
                image.ReleaseMasks();
        }
    } maskUses{*this};
    m_maskRepository = &repository;
    if (PDFObject* softMask = stream->Get("SMask")) {
        m_softMask = MaskImage(softMask, repository);
        CountMaskUse(m_softMask);
    }
    if (m_softMask)
        m_softMask->m_isMask = true;
    // A colour key needs the colour space, which an image without ColorSpace takes from its data.
    std::shared_ptr<PDFObject> colorKeyHolder;
    const PDFObjectArray* colorKey = nullptr;
    if (PDFObject* mask = stream->Get("Mask")) {
        const PDFObject* resolved = Resolved(mask, repository, colorKeyHolder);
        if (ObjectCast<PDFObjectStream>(resolved)) {
            m_maskImage = MaskImage(mask, repository);
            CountMaskUse(m_maskImage);
        }
        if (m_maskImage)
            m_maskImage->m_isMask = true;
        else
            colorKey = ObjectCast<PDFObjectArray>(resolved);
    }

    if (m_imageMask) {
        m_colorSpace = repository.GetColorSpaces().GetDeviceGray();
        if (m_bitsPerComponent <= 0)
            m_bitsPerComponent = 1;
    }

    if (DecodeWhenDrawnScope::IsActive() && MayWaitToBeDrawn(*stream, asMask)) {
        if (colorKey)
            LoadColorKey(*colorKey);
        m_waitingWidth = drawn.width;
        m_waitingHeight = drawn.height;
        m_letGoOnceDrawn = true;
        m_waiting = true;
        return;
    }

    std::unique_ptr<ImageSamples> alpha = DecodePicture(*stream, repository);
    if (alpha && !m_softMask)
        TakeSoftMaskFromData(std::move(alpha), repository);
    if (!m_colorSpace && !m_imageMask)
        m_colorSpace = ImpliedColorSpace(repository);
    if (colorKey && m_colorSpace)
        LoadColorKey(*colorKey);
    FinishPicture(asMask);
}

void XObjectImage::FinishPicture(bool asMask)
{
    if (!m_samples)
        return;
    // Levels reduced from 1-bit samples keep one byte a pixel, as a mask's do: the bits they
    // replace took an eighth.
    const bool levels = ReducesBilevel() && m_samples->GetComponents() == 1;
    BuildBitmap(*m_samples, m_width, m_height, m_bitsPerComponent, m_decode, m_colorSpace,
                asMask || m_isMask || levels);
    if (!m_samples->GetImage() || !m_samples->GetImage()->HasBitmap()) {
        m_samples.reset();
        return;
    }
    m_samples->SetColorKind(GetColorKind());
    // A mask whose own picture could not be decoded leaves the picture unmasked.
    if (m_maskImage && m_maskImage->GetSamples())
        ApplyMask(*m_samples, *m_maskImage->GetSamples(), true);
    if (m_softMask && m_softMask->GetSamples())
        ApplyMask(*m_samples, *m_softMask->GetSamples(), false);
}

namespace {

// The predictor entries of a DecodeParms dictionary (null: none), each absent or non-integer
// entry at its default, as the filters read them.
PredictorParameters PredictorOf(const PDFObjectDictionary* parameters)
{
    const auto entry = [parameters](const char* key, int32_t fallback) {
        const auto* value = parameters ? ObjectCast<PDFObjectInt>(parameters->Get(key)) : nullptr;
        return value ? static_cast<int32_t>(std::clamp<int64_t>(value->GetInteger(), INT32_MIN, INT32_MAX))
                     : fallback;
    };
    return {entry("Predictor", 1), entry("Colors", 1), entry("BitsPerComponent", 8), entry("Columns", 1)};
}

// The parameters of stage i of the stream's filters: an element of a DecodeParms array, or a
// lone dictionary for the first stage.
const PDFObjectDictionary* StageParameters(const PDFObjectStream& stream, int32_t stage)
{
    if (const PDFObjectArray* parameters = stream.GetDecodeParmsArray())
        return stage < parameters->Count() ? ObjectCast<PDFObjectDictionary>(parameters->At(stage)) : nullptr;
    return stage == 0 ? stream.GetDecodeParms() : nullptr;
}

// The number of FlateDecode stages of the stream's filters (up to four: each holds a window and
// a buffer of its own, a longer chain takes the general path); 0 for any other filter.
int32_t FlateStages(const PDFObjectStream& stream)
{
    const auto isFlate = [](const PDFObject* filter) {
        const auto* name = ObjectCast<PDFObjectName>(filter);
        return name && (name->GetName().EqualsText("FlateDecode") || name->GetName().EqualsText("Fl"));
    };
    if (stream.GetFilter())
        return isFlate(stream.GetFilter()) ? 1 : 0;
    const PDFObjectArray* filters = stream.GetFilterArray();
    constexpr int32_t kMaxStages = 4;
    if (!filters || filters->Count() < 1 || filters->Count() > kMaxStages)
        return 0;
    for (int32_t i = 0; i < filters->Count(); ++i)
        if (!isFlate(filters->At(i)))
            return 0;
    return filters->Count();
}

} // namespace

bool XObjectImage::ReducesBilevel() const
{
    if (m_bitsPerComponent != 1 || !m_colorSpace || m_colorSpace->GetComponentCount() != 1 || m_width <= 0 ||
        m_height <= 0 || !ImageSamples::PictureBytes(m_width, m_height, 1, 1))
        return false;
    // Indices are picked as 0 or 1, which a Decode array would read as codes of 8 bits.
    if (m_colorSpace->GetFamily() == ColorSpace::kFamilyIndexed && !m_decode.empty())
        return false;
    return DecodeReductionFor(m_width, m_height) > 1;
}

int32_t XObjectImage::BilevelReduction() const
{
    return std::max(DecodeReductionFor(m_width, m_height), m_drawnReduction);
}

bool XObjectImage::HeldSmallerThanDrawn(DrawnSize drawn) const
{
    if (m_changed || !GetReference() || !m_samples || !ReducesBilevel())
        return false;
    const int32_t held = BilevelReduction();
    const int32_t needed =
        std::max(DecodeReductionFor(m_width, m_height), DrawnReductionFor(m_width, m_height, drawn));
    return needed < held;
}

int32_t XObjectImage::ReducibleFlateStages(const PDFObjectStream& copy) const
{
    if (copy.GetDataState() != StreamDataState::NotRead && ReducesBilevel()) {
        // Packed bits are inflated a row at a time only without prediction.
        const int32_t stages = FlateStages(copy);
        for (int32_t i = 0; i < stages; ++i)
            if (PredictorOf(StageParameters(copy, i)).predictor != 1)
                return 0;
        return stages;
    }
    // Flate of 8-bit samples in a colour space, over the budget, predicted (if at all) by rows of
    // the picture's own samples in its last stage.
    if (copy.GetDataState() == StreamDataState::NotRead || m_imageMask || m_bitsPerComponent != 8 ||
        !m_colorSpace || m_sMaskInData != 0 || m_width <= 0 || m_height <= 0 ||
        DecodeReductionFor(m_width, m_height) == 1)
        return 0;
    const int32_t n = m_colorSpace->GetComponentCount();
    if (n <= 0 || n > ColorSpace::kMaxComponents || !ImageSamples::PictureBytes(m_width, m_height, n, 8))
        return 0;
    const int32_t stages = FlateStages(copy);
    if (stages == 0)
        return 0;
    for (int32_t i = 0; i + 1 < stages; ++i)
        if (PredictorOf(StageParameters(copy, i)).predictor != 1)
            return 0;
    return CanReduceWithPredictor(PredictorOf(StageParameters(copy, stages - 1)), m_width, n) ? stages : 0;
}

namespace {

std::atomic<int64_t> g_decodes{0};

} // namespace

int64_t XObjectImage::GetDecodeCount()
{
    return g_decodes.load();
}

std::unique_ptr<ImageSamples> XObjectImage::DecodePicture(PDFObjectStream& stream, Repository& repository)
{
    g_decodes.fetch_add(1);
    CPDF_File* file = repository.GetFile();
    std::unique_ptr<PDFObjectStream> copy = DecryptedCopy(stream, file);
    // Data that may hold the soft mask are kept until the filters have said what they are.
    std::vector<uint8_t> coded;
    const PDFObjectName* filter = copy ? copy->GetFilter() : nullptr;
    if (copy && copy->GetDataState() == StreamDataState::Decoded) {
        m_samples = ImageSamples::FromDecodedData(copy->TakeData()); // the copy is ours alone
    } else if (copy && copy->GetDataState() != StreamDataState::NotRead && filter &&
               filter->GetName().EqualsText("DCTDecode")) {
        // JPEG data alone are decoded a row at a time straight into the bitmap when it is built,
        // instead of into a whole picture of samples first.
        m_samples = OpenJpegRows(copy->TakeData());
        m_filterKind = FilterType::DCTDecode;
    } else if (const int32_t stages = copy ? ReducibleFlateStages(*copy) : 0; stages > 0) {
        // Flate samples of a picture over the budget of held pixels (8 bits, or 1 bit unpredicted)
        // are inflated a row at a time and averaged down as they come, never held whole.
        const bool indexed = m_colorSpace->GetFamily() == ColorSpace::kFamilyIndexed;
        if (ReducesBilevel()) {
            m_samples =
                OpenReducedBitRows(copy->TakeData(), stages, m_width, m_height, BilevelReduction(), !indexed);
        } else {
            const PredictorParameters predictor = PredictorOf(StageParameters(*copy, stages - 1));
            m_samples = OpenReducedFlateRows(copy->TakeData(), stages, m_width, m_height,
                                             m_colorSpace->GetComponentCount(),
                                             DecodeReductionFor(m_width, m_height), !indexed, predictor);
        }
        m_filterKind = FilterType::FlateDecode;
    } else if (copy && copy->GetDataState() != StreamDataState::NotRead && filter &&
               (filter->GetName().EqualsText("CCITTFaxDecode") || filter->GetName().EqualsText("CCF")) &&
               ReducesBilevel()) {
        // Fax rows of a picture over the budget are reduced as the decoder makes them.
        m_samples = DecodeReducedFaxRows(
            copy->GetDataBytes(), FaxParametersOf(StageParameters(*copy, 0), *copy), m_width, m_height,
            BilevelReduction(), m_colorSpace->GetFamily() != ColorSpace::kFamilyIndexed);
        m_filterKind = FilterType::CCITTFaxDecode;
    } else if (copy) {
        if (m_sMaskInData != 0 && !stream.Get("SMask")) {
            const std::span<const uint8_t> bytes = copy->GetDataBytes();
            coded.assign(bytes.begin(), bytes.end());
        }
        // JBIG2 data reach their global segments through the file, in copies of their own.
        DecryptedStreamLoader loader;
        if (file)
            loader = [file](const PDFObjectReference& reference) {
                return file->Load_JBIG2_Globals(reference);
            };
        std::unique_ptr<ImageSamples> samples;
        if (CCompressor::Decode(*copy, loader, &samples, &m_filterKind))
            m_samples = std::move(samples);
        // 1-bit samples that their filter decodes whole (JBIG2, LZW, predicted Flate) are
        // reduced from their packed bits, an eighth of a byte a sample, before they become a
        // bitmap, which would otherwise hold every sample.
        if (m_samples && m_samples->GetComponents() == 0 && m_samples->HasSampleBytes() && ReducesBilevel())
            m_samples =
                OpenReducedBitRows(m_samples->TakeSampleBytes(), 0, m_width, m_height, BilevelReduction(),
                                   m_colorSpace->GetFamily() != ColorSpace::kFamilyIndexed);
    }
    // The picture lives in the samples only: data the file can give again is not kept.
    if (file && stream.IsReleasable() && stream.GetDataPosition() != 0 &&
        stream.GetDataState() != StreamDataState::NotRead)
        stream.FreeData();
    if (!m_samples || m_filterKind != FilterType::JPXDecode || coded.empty())
        return nullptr;
    return DecodeCodedImageAlpha(coded);
}

void XObjectImage::TakeSoftMaskFromData(std::unique_ptr<ImageSamples> alpha, Repository& repository)
{
    auto mask = std::make_shared<XObjectImage>();
    mask->m_width = Zelk::GetWidth(*alpha);
    mask->m_height = Zelk::GetHeight(*alpha);
    mask->m_bitsPerComponent = 8;
    mask->m_colorSpace = repository.GetColorSpaces().GetDeviceGray();
    BuildBitmap(*alpha, mask->m_width, mask->m_height, 8, {}, mask->m_colorSpace, true);
    if (!alpha->GetImage() || !alpha->GetImage()->HasBitmap())
        return;
    alpha->SetColorKind(ImageColorKind::Gray);
    mask->m_samples = std::move(alpha);
    mask->m_isMask = true;
    m_softMask = std::move(mask);
    m_softMaskFromData = true;
}

std::shared_ptr<ColorSpace> XObjectImage::ImpliedColorSpace(Repository& repository) const
{
    ColorSpaceRepository& spaces = repository.GetColorSpaces();
    SampleColorSpace named = m_samples ? m_samples->GetDataColorSpace() : SampleColorSpace::None;
    if (named == SampleColorSpace::None && m_samples) {
        switch (m_samples->GetComponents()) {
        case 3:
            named = SampleColorSpace::RGB;
            break;
        case 4:
            named = SampleColorSpace::CMYK;
            break;
        default:
            break;
        }
    }
    switch (named) {
    case SampleColorSpace::RGB:
        return spaces.GetDeviceRGB();
    case SampleColorSpace::CMYK:
        return spaces.GetDeviceCMYK();
    case SampleColorSpace::None:
    case SampleColorSpace::Gray:
        break;
    }
    return spaces.GetDeviceGray();
}

void XObjectImage::LoadColorKey(const PDFObjectArray& mask)
{
    const int32_t n = m_colorSpace->GetComponentCount();
    // Two integers per component, or the array is no colour key.
    if (n <= 0 || n > ColorSpace::kMaxComponents || mask.Count() < 2 * n)
        return;
    const int32_t bits = std::clamp(m_bitsPerComponent, 1, 16);
    const float maxCode = static_cast<float>((1u << bits) - 1);
    const bool indexed = m_colorSpace->GetFamily() == ColorSpace::kFamilyIndexed;
    std::vector<float> low(static_cast<size_t>(n)), high(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
        const bool ranged = m_decode.size() >= static_cast<size_t>(2 * j + 2);
        const float dmin = ranged ? m_decode[2 * j] : 0.0f;
        const float dmax = ranged ? m_decode[2 * j + 1] : (indexed ? maxCode : 1.0f);
        for (int32_t end = 0; end < 2; ++end) {
            const auto* number = dynamic_cast<const PDFObjectNumber*>(mask.At(2 * j + end));
            if (!number)
                return;
            const float t = static_cast<float>(number->GetInteger());
            float value = dmin + (dmax - dmin) * t / maxCode;
            if (t <= 0.0f)
                value = dmin;
            else if (t >= maxCode)
                value = dmax;
            (end == 0 ? low : high)[static_cast<size_t>(j)] = value;
        }
    }
    m_colorKeyLow = m_colorSpace->MakeColorFromComponents(low);
    m_colorKeyHigh = m_colorSpace->MakeColorFromComponents(high);
}

ImageColorKind XObjectImage::GetColorKind() const
{
    if (!m_colorSpace)
        return ImageColorKind::Color;
    if (m_bitsPerComponent == 1 && m_colorSpace->GetComponentCount() == 1)
        return ImageColorKind::Bilevel;
    switch (m_colorSpace->GetFamily()) {
    case ColorSpace::kFamilyDeviceGray:
    case ColorSpace::kFamilyCalGray:
        return ImageColorKind::Gray;
    case ColorSpace::kFamilyIndexed: {
        if (m_bitsPerComponent == 1)
            return ImageColorKind::Bilevel;
        const std::shared_ptr<ColorSpace> base =
            static_cast<const ColorSpaceIndexed&>(*m_colorSpace).GetBase();
        if (base && (base->GetFamily() == ColorSpace::kFamilyDeviceGray ||
                     base->GetFamily() == ColorSpace::kFamilyCalGray))
            return ImageColorKind::Gray;
        return ImageColorKind::Color;
    }
    default:
        return ImageColorKind::Color;
    }
}

void XObjectImage::SetFilterKindFromStream(const PDFObjectStream& stream)
{
    if (stream.GetDataState() != StreamDataState::Decrypted || !stream.GetFilter())
        return;
    static constexpr std::array<const char*, 9> kNames = {
        "ASCIIHexDecode", "ASCII85Decode", "LZWDecode", "FlateDecode", "RunLengthDecode",
        "CCITTFaxDecode", "JBIG2Decode",   "DCTDecode", "JPXDecode"};
    const CAString& name = stream.GetFilter()->GetName();
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name.EqualsText(kNames[i]))
            m_filterKind = static_cast<FilterType>(i + 1);
}

void XObjectImage::Draw(const DrawContext& context, const GraphicsState& state)
{
    if (context.IsStopped() || !context.canvas)
        return;
    // A query inside another resource's query loads nothing (see LockLoaded).
    const bool nested = ResourceStateLock::IsHeldByThisThread();
    // An image given up by every page while an element still holds it is read again first.
    const ResourceStateLock lock = LockLoaded();
    // A picture held reduced to the size a page drew it at is read again for a larger drawing.
    if (!nested && m_drawnReduction > 1) {
        const DrawnSize drawn = DrawnSizeThrough(context.canvas->MatrixRef());
        if (HeldSmallerThanDrawn(drawn)) {
            const DrawnSizeScope size(drawn);
            LoadAgainNow();
        }
    }
    // A picture loaded for a page drawn once is decoded now (also after that reading again, which
    // leaves it waiting); drawn by anything else it is kept.
    if (m_waiting.load() || (m_letGoOnceDrawn.load() && !DecodeWhenDrawnScope::IsActive()))
        DecodeWaiting(DrawnSizeThrough(context.canvas->MatrixRef()), !DecodeWhenDrawnScope::IsActive());
    if (!m_samples || !m_samples->GetImage())
        return;
    PictureDrawing drawing;
    drawing.imageMask = m_imageMask;
    // A picture held reduced is smoothed as its own samples, past the size that smooths, would be,
    // however few its reduced samples.
    drawing.interpolate = m_interpolate || ReducesBilevel();
    if (m_imageMask) {
        if (const std::shared_ptr<Color>& fill = context.PaintColor(state.fillColor))
            SetStencilPaint(*context.canvas, fill, state.ctm, drawing);
    } else if (m_colorKeyLow && m_colorKeyHigh) {
        drawing.colorKeyLow = m_colorKeyLow->ToARGB(1.0f);
        drawing.colorKeyHigh = m_colorKeyHigh->ToARGB(1.0f);
    }
    // A canvas that writes pictures as they came gets the file's JPEG data, read again for it
    // alone: drawing on screen never holds them.
    if (!m_imageMask && context.canvas->TakesEncodedPictures()) {
        drawing.jpeg = FileJpegData();
        drawing.jpegId = m_serial;
    }
    DrawPicture(*context.canvas, *m_samples->GetImage(), std::move(drawing));
    if (m_letGoOnceDrawn.load()) {
        m_samples.reset();
        m_waiting = true;
    }
}

ImageSamples* XObjectImage::GetSamples() const
{
    KeepDecoded();
    return m_samples.get();
}

void XObjectImage::KeepDecoded() const
{
    if (!m_waiting.load() && !m_letGoOnceDrawn.load())
        return;
    const ResourceStateLock lock = LockLoaded();
    const_cast<XObjectImage*>(this)->DecodeWaiting(DrawnSize{}, true);
}

void XObjectImage::DecodeWaiting(DrawnSize drawn, bool keep)
{
    if (!m_waiting.load()) {
        if (keep)
            m_letGoOnceDrawn = false;
        return;
    }
    const auto width = static_cast<uint64_t>(std::max(m_width, 0));
    const auto height = static_cast<uint64_t>(std::max(m_height, 0));
    DrawnSize size{m_waitingWidth, m_waitingHeight};
    if (drawn.IsKnown() && DrawnReductionFor(width, height, drawn) < DrawnReductionFor(width, height, size))
        size = drawn;
    // A picture drawn again keeps its pixels: decoding it for every drawing costs more than
    // holding it.
    const bool letGo = !keep && !m_decodedWhenDrawn;
    m_decodedWhenDrawn = true;
    m_waiting = false;
    m_letGoOnceDrawn = letGo;
    // Read again from the file as the loading read it; its masks stay as they were loaded. A
    // stream that cannot be read leaves the picture undrawn, as data that cannot be decoded does.
    CPDF_File* file = m_maskRepository ? m_maskRepository->GetFile() : nullptr;
    const PDFObjectReference* reference = GetReference();
    if (!file || !reference)
        return;
    try {
        const std::shared_ptr<PDFObject> object = file->LoadObjByRef(*reference);
        auto* stream = ObjectCast<PDFObjectStream>(object.get());
        if (!stream)
            return;
        m_drawnReduction = DrawnReductionFor(width, height, size);
        // Pictures that wait carry no alpha of their own in their data.
        DecodePicture(*stream, *m_maskRepository);
        FinishPicture(false);
    } catch (const CZelk_Exception&) {
        m_samples.reset();
    }
}

std::vector<uint8_t> XObjectImage::FileJpegData() const
{
    // Only what the JPEG data say alone: 8-bit grey or RGB, every sample shown as it is decoded.
    if (m_changed || m_imageMask || m_bitsPerComponent != 8 || !m_decode.empty() || m_colorKeyLow ||
        m_maskImage || m_softMaskFromData || !m_colorSpace)
        return {};
    const int32_t family = m_colorSpace->GetFamily();
    const int32_t components = m_colorSpace->GetComponentCount();
    if ((family != ColorSpace::kFamilyDeviceGray && family != ColorSpace::kFamilyDeviceRGB &&
         family != ColorSpace::kFamilyICCBased) ||
        (components != 1 && components != 3))
        return {};
    CPDF_File* file = m_maskRepository ? m_maskRepository->GetFile() : nullptr;
    const PDFObjectReference* reference = GetReference();
    if (!file || !reference)
        return {};
    try {
        const std::shared_ptr<PDFObject> object = file->LoadObjByRef(*reference);
        auto* stream = ObjectCast<PDFObjectStream>(object.get());
        if (!stream)
            return {};
        // One DCTDecode filter whose colour transform is the data's own; the copy's data are
        // decrypted (as stored when the file is not encrypted).
        const PDFObjectName* filter = stream->GetFilter();
        if (const PDFObjectArray* filters = stream->GetFilterArray();
            !filter && filters && filters->Count() == 1)
            filter = ObjectCast<PDFObjectName>(filters->At(0));
        if (!filter || !filter->GetName().EqualsText("DCTDecode") || stream->Get("DecodeParms"))
            return {};
        std::vector<uint8_t> data;
        if (const std::unique_ptr<PDFObjectStream> copy = DecryptedCopy(*stream, file);
            copy && (copy->GetDataState() == StreamDataState::Decrypted ||
                     copy->GetDataState() == StreamDataState::Source)) {
            const std::span<const uint8_t> bytes = copy->GetDataBytes();
            data.assign(bytes.begin(), bytes.end());
        }
        if (stream->IsReleasable() && stream->GetDataPosition() != 0 &&
            stream->GetDataState() != StreamDataState::NotRead)
            stream->FreeData();
        const std::optional<JpegHeader> header = ReadJpegHeader(data);
        if (!header || header->components != components || header->width != static_cast<uint32_t>(m_width) ||
            header->height != static_cast<uint32_t>(m_height))
            return {};
        return data;
    } catch (const CZelk_Exception&) {
        return {};
    }
}

bool XObjectImage::MayWaitToBeDrawn(const PDFObjectStream& stream, bool asMask) const
{
    // An object of the file: the repository that reads it gives it its reference, which the
    // decoding reads it again from.
    if (asMask || m_isMask || (m_imageMask && !DecodeWhenDrawnScope::StencilsWait()) || !m_colorSpace ||
        m_sMaskInData != 0 || stream.GetObjectNumber() == 0)
        return false;
    const auto isJpx = [](const PDFObject* filter) {
        const auto* name = ObjectCast<PDFObjectName>(filter);
        return name && (name->GetName().EqualsText("JPXDecode"));
    };
    if (stream.GetFilter())
        return !isJpx(stream.GetFilter());
    if (const PDFObjectArray* filters = stream.GetFilterArray())
        for (int32_t i = 0; i < filters->Count(); ++i)
            if (isJpx(filters->At(i)))
                return false;
    return true;
}

Rectangle XObjectImage::GetBBox() const
{
    return Rectangle::ConstructFromValues(0.0f, 0.0f, 1.0f, 1.0f);
}

void XObjectImage::DoUnload()
{
    m_decode.clear();
    m_samples.reset();
    m_waiting = false;
    m_drawnReduction = 1;
    ReleaseMasks();
}

void XObjectImage::CountMaskUse(const std::shared_ptr<XObjectImage>& mask)
{
    if (mask)
        m_countedMasks.push_back(mask);
}

void XObjectImage::ReleaseMasks()
{
    std::vector<std::shared_ptr<XObjectImage>> masks = std::move(m_countedMasks);
    m_countedMasks.clear();
    for (const std::shared_ptr<XObjectImage>& mask : masks)
        m_maskRepository->GetXObjects().Release(mask.get());
}

std::unique_ptr<PDFObject> XObjectImage::DoSave(ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    if (!m_imageMask && NeedsOptimizing())
        return SaveOptimized(repository);
    if (!GetReference() || m_changed)
        return SaveNew(repository);
    RemoveMetadata(repository);
    return CloneReference();
}

void XObjectImage::RemoveMetadata(Repository& repository) const
{
    const MetadataOptimizeSettings& settings = MetadataOptimizeSettings::Instance();
    CPDF_File* file = repository.GetFile();
    if (!OptimizeSettingsBase::IsActive(settings) || !settings.GetImages() || !file)
        return;
    const std::shared_ptr<PDFObject> object = file->LoadObjByRef(*GetReference());
    auto* stream = ObjectCast<PDFObjectStream>(object.get());
    if (stream && stream->RemoveMetadata())
        file->MarkChanged(GetReference()->GetObjectNumber());
}

XObjectImage::WrittenPicture XObjectImage::PictureToWrite()
{
    WrittenPicture written;
    const std::shared_ptr<Image> bitmap = m_samples->GetImage();
    const ImageColorKind kind = m_samples->GetColorKind();
    // The samples as the colour kind makes them (RGB, grey or one bit), in kind's space.
    auto bySamples = [&](ImageColorKind asKind) {
        m_samples->SetColorKind(asKind);
        const std::span<const uint8_t> bytes = Zelk::GetSamples(*m_samples);
        written.samples.assign(bytes.begin(), bytes.end());
        m_samples->SetColorKind(kind);
        written.colorSpace = Name(asKind == ImageColorKind::Color ? "DeviceRGB" : "DeviceGray");
        written.bitsPerComponent = asKind == ImageColorKind::Bilevel ? 1 : 8;
    };

    if (m_imageMask) {
        bool inverted = false;
        written.samples = StencilBits(*bitmap, inverted);
        written.bitsPerComponent = 1;
        if (inverted) {
            auto decode = std::make_unique<PDFObjectArray>();
            decode->Add(Integer(1));
            decode->Add(Integer(0));
            written.decode = std::move(decode);
        }
        return written;
    }
    if (m_colorKeyLow && m_colorKeyHigh) {
        // The key range as RGB levels, which is how drawing compares the pixels with it.
        bySamples(ImageColorKind::Color);
        written.colorKeyMask = ColorKeyArray(*m_colorKeyLow, *m_colorKeyHigh);
        return written;
    }
    if (!IsIndexedFormat(bitmap->GetPixelFormat())) {
        bySamples(kind);
        return written;
    }

    // An indexed bitmap: its indices, in a space that gives them their palette's colours.
    const std::vector<uint32_t> palette = bitmap->GetPalette();
    const bool oneBit = bitmap->GetPixelFormat() == PixelFormat::Indexed1;
    const size_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    const size_t rowBytes = oneBit ? (width + 7) / 8 : width;
    auto takeIndices = [&] {
        ImageBitsLock lock(*bitmap, false);
        if (!lock)
            return;
        written.samples.resize(rowBytes * height);
        for (size_t y = 0; y < height; ++y)
            std::copy_n(lock.Row(static_cast<int32_t>(y)), rowBytes, written.samples.data() + y * rowBytes);
    };
    auto entry = [&](size_t i) { return i < palette.size() ? palette[i] & 0xFFFFFFu : 0u; };
    if (oneBit && palette.size() == 2 &&
        ((entry(0) == 0 && entry(1) == 0xFFFFFF) || (entry(0) == 0xFFFFFF && entry(1) == 0))) {
        // Black and white: the indices are grey samples, white first read through Decode [1 0].
        takeIndices();
        written.colorSpace = Name("DeviceGray");
        written.bitsPerComponent = 1;
        if (entry(0) != 0) {
            auto decode = std::make_unique<PDFObjectArray>();
            decode->Add(Integer(1));
            decode->Add(Integer(0));
            written.decode = std::move(decode);
        }
        return written;
    }
    if (IsGreyPalette(palette)) {
        bySamples(ImageColorKind::Gray);
        return written;
    }
    takeIndices();
    std::string lookup;
    for (uint32_t colour : palette) {
        lookup.push_back(static_cast<char>((colour >> 16) & 0xFF));
        lookup.push_back(static_cast<char>((colour >> 8) & 0xFF));
        lookup.push_back(static_cast<char>(colour & 0xFF));
    }
    auto space = std::make_unique<PDFObjectArray>();
    space->Add(Name("Indexed"));
    space->Add(Name("DeviceRGB"));
    space->Add(Integer(static_cast<int64_t>(palette.size()) - 1));
    space->Add(std::make_unique<PDFObjectHexString>(lookup.data(), static_cast<int32_t>(lookup.size())));
    written.colorSpace = std::move(space);
    written.bitsPerComponent = oneBit ? 1 : 8;
    return written;
}

std::unique_ptr<PDFObjectStream> XObjectImage::RunEncoder(const Encoder& encode)
{
    return encode();
}

void XObjectImage::BeginImageEntries(PDFObjectStream& stream, const Image& bitmap)
{
    stream.Set(CAString("Type"), Name("XObject"));
    stream.Set(CAString("Subtype"), Name("Image"));
    stream.Set(CAString("Width"), Integer(bitmap.GetWidth()));
    stream.Set(CAString("Height"), Integer(bitmap.GetHeight()));
}

void XObjectImage::SaveStencilMask(PDFObjectStream& stream, Repository& repository)
{
    if (!m_maskImage || m_imageMask)
        return;
    if (std::unique_ptr<PDFObject> mask = m_maskImage->Save(repository))
        stream.Set(CAString("Mask"), std::move(mask));
}

std::unique_ptr<PDFObject> XObjectImage::FinishImageStream(std::unique_ptr<PDFObjectStream> stream,
                                                           Repository& repository)
{
    stream->Set(CAString("Intent"), Name("RelativeColorimetric"));
    stream->Set(CAString("ImageMask"), std::make_unique<PDFObjectBool>(m_imageMask));
    // Data written anew carry no alpha: the data's own soft mask goes out as the SMask.
    stream->Set(CAString("SMaskInData"), Integer(m_softMaskFromData ? 0 : m_sMaskInData));
    if (m_softMask) {
        if (std::unique_ptr<PDFObject> softMask = m_softMask->Save(repository)) {
            if (const auto* reference = ObjectCast<PDFObjectReference>(softMask.get()))
                repository.Register(reference->GetObjectNumber(), m_softMask);
            stream->Set(CAString("SMask"), std::move(softMask));
        }
    }
    stream->Set(CAString("Interpolate"), std::make_unique<PDFObjectBool>(m_interpolate));
    m_changed = false;
    const std::shared_ptr<PDFObjectReference> reference = repository.GetFile()->Add_Object(std::move(stream));
    return reference ? reference->Clone() : nullptr;
}

std::unique_ptr<PDFObject> XObjectImage::SaveNew(Repository& repository)
{
    KeepDecoded();
    CPDF_File* file = repository.GetFile();
    const std::shared_ptr<Image> bitmap = m_samples ? m_samples->GetImage() : nullptr;
    if (!file || !bitmap || !bitmap->HasBitmap())
        return CloneReference(); // nothing to write anew: the image stays what the file holds

    // Plain pictures take the default encoding; indexed pictures (by their palette), colour
    // keys, stencil masks and the masks of other images keep exact samples in Flate.
    const bool exactSamples = m_imageMask || m_isMask || (m_colorKeyLow && m_colorKeyHigh) ||
                              IsIndexedFormat(bitmap->GetPixelFormat());
    WrittenPicture written;
    std::unique_ptr<PDFObjectStream> stream;
    if (exactSamples) {
        written = PictureToWrite();
        stream = RunEncoder([&] {
            std::string compressed;
            return FlateEncodeBytes(written.samples, compressed)
                       ? CCompressor::MakeEncodedStream(std::move(compressed), FilterType::FlateDecode)
                       : nullptr;
        });
    } else {
        stream = RunEncoder([&] { return EncodeDefault(m_samples.get()); });
        if (stream) {
            // The encoder says what its data are; the entries go in their place below.
            written.colorSpace = stream->GetDictionary().Detach("ColorSpace");
            if (const auto* bits = ObjectCast<PDFObjectInt>(stream->Get("BitsPerComponent")))
                written.bitsPerComponent = static_cast<int32_t>(bits->GetInteger());
            stream->GetDictionary().Detach("BitsPerComponent");
        }
    }
    if (!stream) {
        // The image the content names must reach the file: as it was, or as plain RGB.
        if (GetReference())
            return CloneReference();
        written = WrittenPicture{};
        written.samples = BitmapToRgb24(*bitmap);
        written.colorSpace = Name("DeviceRGB");
        std::string compressed;
        if (!FlateEncodeBytes(written.samples, compressed))
            return nullptr;
        stream = CCompressor::MakeEncodedStream(std::move(compressed), FilterType::FlateDecode);
    }
    SetFilterKindFromStream(*stream);

    BeginImageEntries(*stream, *bitmap);
    if (written.colorSpace)
        stream->Set(CAString("ColorSpace"), std::move(written.colorSpace));
    stream->Set(CAString("BitsPerComponent"), Integer(written.bitsPerComponent));
    if (written.decode)
        stream->Set(CAString("Decode"), std::move(written.decode));
    if (written.colorKeyMask)
        stream->Set(CAString("Mask"), std::move(written.colorKeyMask));
    else
        SaveStencilMask(*stream, repository);
    return FinishImageStream(std::move(stream), repository);
}

} // namespace Zelk
