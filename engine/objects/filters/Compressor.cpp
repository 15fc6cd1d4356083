#include "engine/objects/filters/Compressor.h"

#include <algorithm>
#include <limits>
#include <source_location>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

constexpr int32_t kFileInputBlock = 4096;
constexpr int32_t kFileOutputBlock = 1024;
constexpr int kCompressionLevel = 6;

struct FilterName
{
    const char* full;
    const char* shortName;
    FilterType type;
};

constexpr FilterName kFilterNames[] = {
    {"ASCIIHexDecode", "AHx", FilterType::ASCIIHexDecode},
    {"ASCII85Decode", "A85", FilterType::ASCII85Decode},
    {"LZWDecode", "LZW", FilterType::LZWDecode},
    {"FlateDecode", "Fl", FilterType::FlateDecode},
    {"RunLengthDecode", "RL", FilterType::RunLengthDecode},
    {"CCITTFaxDecode", "CCF", FilterType::CCITTFaxDecode},
    {"JBIG2Decode", nullptr, FilterType::JBIG2Decode},
    {"DCTDecode", "DCT", FilterType::DCTDecode},
    {"JPXDecode", nullptr, FilterType::JPXDecode},
};

// The filter a name stands for (compared byte for byte as a whole name); None for any other.
FilterType FilterFromName(const CAString& name)
{
    for (const FilterName& entry : kFilterNames) {
        if (name.EqualsText(entry.full) || (entry.shortName && name.EqualsText(entry.shortName)))
            return entry.type;
    }
    return FilterType::None;
}

bool IsImageCodec(FilterType type)
{
    return type == FilterType::DCTDecode || type == FilterType::JPXDecode;
}

// Both errors of the compressor carry the text of its decoding entry.
[[noreturn]] void ThrowFilterTypeIncorrect(std::source_location where = std::source_location::current())
{
    throw CObjects_Exception(kErrorWrongObjectType,
                             MakeExceptionMessage(15, where.file_name(), "Zelk::CCompressor::Decode",
                                                  static_cast<int32_t>(where.line()),
                                                  "Decode filter type incorrect"));
}

// An integer parameter when the entry is an integer object (saturated to 32 bits); else the default.
int32_t IntegerParameter(const PDFObjectDictionary* parameters, const char* key, int32_t fallback)
{
    const auto* value = parameters ? ObjectCast<PDFObjectInt>(parameters->Get(key)) : nullptr;
    if (!value)
        return fallback;
    return static_cast<int32_t>(std::clamp<int64_t>(value->GetInteger(), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool FlagParameter(const PDFObjectDictionary* parameters, const char* key, bool fallback)
{
    const auto* value = parameters ? ObjectCast<PDFObjectBool>(parameters->Get(key)) : nullptr;
    return value ? value->GetValue() : fallback;
}

PredictorParameters PredictorParametersOf(const PDFObjectDictionary* parameters)
{
    return {IntegerParameter(parameters, "Predictor", 1), IntegerParameter(parameters, "Colors", 1),
            IntegerParameter(parameters, "BitsPerComponent", 8), IntegerParameter(parameters, "Columns", 1)};
}

// The JBIG2Globals segments in front of the stream's own. False when the globals are named but
// cannot be loaded (a page decoded without its symbols would be wrong, not merely incomplete).
bool JoinJBIG2Globals(const PDFObjectDictionary* parameters, const DecryptedStreamLoader& file,
                      std::span<const uint8_t> own, std::string& joined)
{
    const auto* reference =
        parameters ? ObjectCast<PDFObjectReference>(parameters->Get("JBIG2Globals")) : nullptr;
    std::shared_ptr<PDFObjectStream> globals;
    if (reference && file) {
        try {
            globals = file(*reference);
        } catch (const CZelk_Exception&) {
            return false;
        }
        if (globals && globals->GetDataState() != StreamDataState::Decoded)
            return false;
    }
    if (globals)
        joined.append(AsChars(globals->GetDataBytes()));
    joined.append(AsChars(own));
    // Only now: the globals may be this very stream in a damaged file.
    if (globals)
        globals->FreeData();
    return true;
}

} // namespace

FaxParameters FaxParametersOf(const PDFObjectDictionary* parameters, const PDFObjectStream& stream)
{
    FaxParameters fax;
    if (const auto* height = ObjectCast<PDFObjectInt>(stream.Get("Height")))
        fax.rows = static_cast<int32_t>(
            std::clamp<int64_t>(height->GetInteger(), 0, std::numeric_limits<int32_t>::max()));
    fax.k = IntegerParameter(parameters, "K", fax.k);
    fax.endOfLine = FlagParameter(parameters, "EndOfLine", fax.endOfLine);
    fax.encodedByteAlign = FlagParameter(parameters, "EncodedByteAlign", fax.encodedByteAlign);
    fax.columns = IntegerParameter(parameters, "Columns", fax.columns);
    fax.rows = IntegerParameter(parameters, "Rows", fax.rows);
    fax.endOfBlock = FlagParameter(parameters, "EndOfBlock", fax.endOfBlock);
    fax.blackIs1 = FlagParameter(parameters, "BlackIs1", fax.blackIs1);
    return fax;
}

bool CCompressor::Decode(PDFObjectStream& stream, const DecryptedStreamLoader& file,
                         std::unique_ptr<ImageSamples>* image, FilterType* kind, DecodeBudget* budget)
{
    DecodeBudget own;
    if (!budget)
        budget = &own;
    bool ok = true;
    bool filtered = false;
    bool imageDecoded = false; // an image decoder took the data: it must be read again next time
    // Data that lives only in memory cannot be read again: a failing filter must not eat it.
    std::string kept;
    if (!stream.IsReleasable())
        kept = AsChars(stream.GetDataBytes());
    FilterType last = FilterType::None;
    if (const PDFObjectName* filter = stream.GetFilter()) {
        // A single filter takes the DecodeParms dictionary, or the first element of an array.
        const PDFObjectDictionary* parameters = stream.GetDecodeParms();
        if (!parameters && stream.GetDecodeParmsArray())
            parameters = ObjectCast<PDFObjectDictionary>(stream.GetDecodeParmsArray()->At(0));
        ok = Decode_Filter(image, parameters, stream, file, filter->GetName(), last, budget);
        imageDecoded = IsImageCodec(last);
        filtered = true;
    } else if (const PDFObjectArray* filters = stream.GetFilterArray()) {
        // Checked before any filter runs, so that an error leaves the data as it was.
        for (const auto& element : *filters) {
            if (!ObjectCast<PDFObjectName>(element.get()))
                ThrowFilterTypeIncorrect();
        }
        // Each filter takes the DecodeParms array element of its index; a missing or
        // non-dictionary element (or a DecodeParms dictionary) means no parameters.
        const PDFObjectArray* parametersArray = stream.GetDecodeParmsArray();
        for (int32_t i = 0; ok && i < filters->Count(); ++i) {
            const auto* name = ObjectCast<PDFObjectName>(filters->At(i));
            const auto* parameters =
                parametersArray ? ObjectCast<PDFObjectDictionary>(parametersArray->At(i)) : nullptr;
            ok = Decode_Filter(image, parameters, stream, file, name->GetName(), last, budget);
            imageDecoded = imageDecoded || IsImageCodec(last);
            filtered = true;
        }
    }
    if (filtered && kind)
        *kind = last;
    if (!ok) {
        if (stream.IsReleasable())
            stream.FreeData();
        else
            stream.SetData(std::move(kept));
        return false;
    }
    if (imageDecoded) {
        // The filters before the image decoder replaced the data of a stream that cannot read it
        // again: it gets back the bytes its filters describe, so that the next decode and a
        // save find data and filters that agree.
        if (!stream.IsReleasable())
            stream.SetData(std::move(kept));
        return true;
    }
    stream.SetDataState(StreamDataState::Decoded);
    if (image) {
        // The samples take the decoded bytes over, so that they are never held twice; a stream
        // that keeps its data gives a copy.
        if (stream.IsReleasable()) {
            *image = ImageSamples::FromDecodedData(stream.TakeData());
        } else {
            *image = ImageSamples::FromBytes(stream.GetDataBytes());
            stream.FreeData();
        }
        return *image != nullptr;
    }
    return true;
}

bool CCompressor::Decode_Filter(std::unique_ptr<ImageSamples>* image, const PDFObjectDictionary* parameters,
                                PDFObjectStream& stream, const DecryptedStreamLoader& file,
                                const CAString& name, FilterType& kind, DecodeBudget* budget)
{
    DecodeBudget own;
    if (!budget)
        budget = &own;
    kind = FilterType::None;
    if (name.EqualsText("Crypt"))
        return true; // the security handler decrypted the data before
    const FilterType type = FilterFromName(name);
    if (type == FilterType::None)
        return false;
    const std::span<const uint8_t> data(stream.GetData(), stream.GetDataBytes().size());
    // The input stays in memory while the filter runs.
    DecodeBudget::Hold input(*budget, data.size());

    if (IsImageCodec(type)) {
        if (!image)
            return false;
        *image = DecodeImageData(data);
        stream.FreeData();
        kind = type;
        return *image != nullptr;
    }

    std::string out;
    bool ok = false;
    const size_t limit = budget->Available();
    // A predictor runs on the first stage's result, which it holds beside its own output.
    auto undoPredictor = [&](std::string& coded) {
        const PredictorState predictor(PredictorParametersOf(parameters));
        if (!predictor.IsActive()) {
            out = std::move(coded);
            return true;
        }
        // The first stage's result and the predictor's two working rows.
        DecodeBudget::Hold held(*budget, coded.size() + 2 * static_cast<size_t>(predictor.GetRowBytes()));
        return predictor.Apply(AsBytes(coded), out, budget->Available());
    };
    switch (type) {
    case FilterType::ASCIIHexDecode:
        ok = DecodeASCIIHex(data, out, limit);
        break;
    case FilterType::ASCII85Decode:
        ok = DecodeASCII85(data, out, limit);
        break;
    case FilterType::LZWDecode: {
        std::string coded;
        const bool complete =
            CLZW_Filter(IntegerParameter(parameters, "EarlyChange", 1)).Decode(data, coded, limit);
        ok = undoPredictor(coded) && complete;
        break;
    }
    case FilterType::FlateDecode: {
        // A zlib error after some output keeps that output; only no output at all fails.
        std::string inflated;
        const FlateStatus status = FlateDecode(data, inflated, limit);
        ok = status != FlateStatus::TooLarge && undoPredictor(inflated) && !out.empty();
        break;
    }
    case FilterType::RunLengthDecode:
        ok = DecodeRunLength(data, out, limit);
        break;
    case FilterType::CCITTFaxDecode:
        ok = DecodeCCITTFax(data, FaxParametersOf(parameters, stream), out, limit);
        break;
    case FilterType::JBIG2Decode: {
        std::string joined;
        ok = JoinJBIG2Globals(parameters, file, data, joined);
        DecodeBudget::Hold held(*budget, joined.size());
        ok = ok && DecodeJBIG2(AsBytes(joined), out, budget->Available());
        break;
    }
    default:
        break;
    }
    stream.SetData(std::move(out));
    kind = type;
    return ok;
}

bool CCompressor::DecodeToFile(const PDFObjectStream& stream, const CUString& path, CDisk_File& pdfFile)
{
    const PDFObjectName* filter = stream.GetFilter();
    if (!filter || !filter->GetName().EqualsText("FlateDecode"))
        ThrowFilterTypeIncorrect();
    CDisk_File target;
    if (!target.Create(path))
        return false;
    bool ok = false;
    {
        CFile_Output_Buffer out(target, kFileOutputBlock);
        CFile_Input_Buffer in(static_cast<int64_t>(stream.GetDataPosition()), pdfFile, kFileInputBlock);
        const FlateStatus status = FlateDecodeStream(in, out, GetMaxDecodedSize());
        out.WriteBlock();
        ok = status != FlateStatus::TooLarge && !out.HasFailed();
    }
    ok = target.Close() && ok;
    if (!ok)
        DeleteDiskFile(path); // never leave a cut-short file that looks finished
    return ok;
}

std::unique_ptr<PDFObjectStream> CCompressor::Encode(const ImageSamples& image, FilterType filter)
{
    const auto number = static_cast<int32_t>(filter);
    if (number < 1 || number > 9)
        return nullptr;
    std::string encoded;
    bool ok = false;
    FilterType label = filter;
    switch (filter) {
    case FilterType::ASCIIHexDecode:
        ok = EncodeASCIIHex(image.GetSampleBytes(), encoded);
        break;
    case FilterType::ASCII85Decode:
        ok = EncodeASCII85(image.GetSampleBytes(), encoded);
        break;
    case FilterType::RunLengthDecode:
        ok = EncodeRunLength(image, encoded);
        break;
    default: // there is no encoder for the other filters: Flate stands in
        ok = FlateEncodeBuffer(image, encoded);
        label = FilterType::FlateDecode;
        break;
    }
    if (!ok)
        return nullptr;
    return MakeEncodedStream(std::move(encoded), label);
}

std::unique_ptr<PDFObjectStream> CCompressor::MakeEncodedStream(std::string data, FilterType filter)
{
    auto stream = std::make_unique<PDFObjectStream>(std::move(data), filter);
    stream->SetDataState(StreamDataState::Decrypted);
    return stream;
}

std::unique_ptr<PDFObjectStream> CCompressor::EncodeFile(const CUString& path)
{
    CDisk_File file;
    if (!file.Open(path, true))
        return nullptr;
    if (file.GetSize() == 0)
        return MakeEncodedStream({}, FilterType::None);
    CMemory_Output_Buffer out(kFileOutputBlock);
    {
        CFile_Input_Buffer in(0, file, kFileInputBlock);
        if (!FlateEncodeStream(in, out, kCompressionLevel))
            return nullptr;
        out.WriteBlock();
    }
    std::string compressed = out.GetData();
    if (compressed.empty())
        return nullptr;
    return MakeEncodedStream(std::move(compressed), FilterType::FlateDecode);
}

std::unique_ptr<PDFObjectStream> CCompressor::EncodeBuffer(const OutputBuffer& buffer)
{
    const std::string data = buffer.GetData();
    std::string compressed;
    if (!FlateEncodeBytes(AsBytes(data), compressed))
        return nullptr;
    std::unique_ptr<PDFObjectStream> stream =
        MakeEncodedStream(std::move(compressed), FilterType::FlateDecode);
    stream->SetReleasable(false);
    return stream;
}

bool FlateEncodeBytes(std::span<const uint8_t> data, std::string& out)
{
    out.clear();
    if (data.empty())
        return false;
    out = FlateEncode(data, kCompressionLevel);
    return !out.empty();
}

bool FlateEncodeBuffer(const ImageSamples& image, std::string& out)
{
    return FlateEncodeBytes(image.GetSampleBytes(), out);
}

bool EncodeRunLength(const ImageSamples& image, std::string& out)
{
    return EncodeRunLength(image.GetSampleBytes(), out);
}

} // namespace Zelk
