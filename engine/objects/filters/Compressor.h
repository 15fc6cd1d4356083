#pragma once

// CCompressor: the engine's one entry to the stream filters. Decode runs a stream's Filter (a
// name or an array of names) with its DecodeParms, in order, and replaces the stream's data with
// the result; DecodeToFile inflates a Flate stream from the PDF file straight into a new file;
// Encode makes a new stream from image samples. The compressor holds no state: every call makes
// its own filter objects and frees them before it returns. The codecs it runs are declared in
// the headers included below and are used directly by the lexer, the CMaps and the writer.
// Pictures encoded from their bitmap (JPEG, JPEG 2000) are the images' own
// (engine/content/images/encoding/CompressorImages.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/objects/filters/ASCII_Codecs.h"
#include "engine/objects/filters/CCITT_Fax.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/filters/FilterType.h"
#include "engine/objects/filters/Flate.h"
#include "engine/objects/filters/JBIG2.h"
#include "engine/objects/filters/LZW_Filter.h"
#include "engine/objects/filters/Predictor.h"
#include "engine/objects/filters/RunLength.h"

namespace Zelk {

class CAString;
class CDisk_File;
class CUString;
class OutputBuffer;
class ImageSamples;
class PDFObjectDictionary;
class PDFObjectReference;
class PDFObjectStream;

// How the compressor reaches other streams of the file: the stream of a reference with its data
// decoded through its own filters (the open file's Load_JBIG2_Globals), null when there is none;
// a stream in another state than Decoded is one whose data could not be decoded. Only JBIG2
// streams need it, for their JBIG2Globals.
using DecryptedStreamLoader = std::function<std::shared_ptr<PDFObjectStream>(const PDFObjectReference&)>;

// The CCITTFaxDecode parameters of a DecodeParms dictionary (null: none), each absent entry at
// its default; Rows defaults to the stream's Height.
FaxParameters FaxParametersOf(const PDFObjectDictionary* parameters, const PDFObjectStream& stream);

class CCompressor
{
public:
    // Decodes the stream's data through its filters and gives whether every filter succeeded.
    // The data then is the decoded bytes in state Decoded; a stream without Filter keeps its
    // bytes. With an image target: DCT and JPX data become the image layer's samples, any other
    // result is copied into new samples, and the stream's data is released either way; data
    // that went through an image decoder is never marked decoded, so that the next use reads it
    // again (data kept in memory gets back the bytes it had before the first filter). On failure the data is
    // released; data kept in memory (not releasable) is left as it was. kind receives the number of the last
    // filter applied (None after "Crypt" or an unknown name; untouched without Filter). Raises
    // CObjects_Exception 15 "Decode filter type incorrect" for a Filter array element that is
    // not a name, before any filter runs. budget is the document's (lent; null: one of the
    // call's own), which what the decode holds counts against.
    static bool Decode(PDFObjectStream& stream, const DecryptedStreamLoader& file = {},
                       std::unique_ptr<ImageSamples>* image = nullptr, FilterType* kind = nullptr,
                       DecodeBudget* budget = nullptr);

    // Applies one filter, by full or short name, with its parameters (or none) to the stream's
    // data, which the result replaces whether the filter succeeded or not. An unknown name, and
    // DCT or JPX data without an image target, change nothing and give false.
    static bool Decode_Filter(std::unique_ptr<ImageSamples>* image, const PDFObjectDictionary* parameters,
                              PDFObjectStream& stream, const DecryptedStreamLoader& file,
                              const CAString& name, FilterType& kind, DecodeBudget* budget = nullptr);

    // Inflates the stream's data, read from the PDF file at the stream's data position until the
    // zlib stream ends, into a new file at the path (emptied when it exists), without holding it
    // in memory. False when the file cannot be created, a write fails, or the data passes the
    // decoded-size bound; the file is then removed. Raises CObjects_Exception 15 "Decode filter
    // type incorrect" unless the stream's Filter is the single name FlateDecode.
    static bool DecodeToFile(const PDFObjectStream& stream, const CUString& path, CDisk_File& pdfFile);

    // A new stream in state Decrypted holding the image's samples encoded with the filter:
    // ASCIIHex, ASCII85 and RunLength as themselves, every other filter as Flate (labelled so).
    // Null for a number outside 1 to 9 or when the encoder fails (no samples).
    static std::unique_ptr<PDFObjectStream> Encode(const ImageSamples& image, FilterType filter);

    // The whole file at the path as a Flate stream, read and compressed a block at a time; an
    // empty file gives an empty stream without filter. Null when the file cannot be read or
    // compressed.
    static std::unique_ptr<PDFObjectStream> EncodeFile(const CUString& path);
    // The buffer's data as a Flate stream that keeps its data in memory (no file holds it); null
    // for no data or a failed compression.
    static std::unique_ptr<PDFObjectStream> EncodeBuffer(const OutputBuffer& buffer);

    // A new stream of data already encoded by the filter, in state Decrypted (ready to write).
    static std::unique_ptr<PDFObjectStream> MakeEncodedStream(std::string data, FilterType filter);
};

// Flate at level 6 of the bytes, or of the image's samples; false when there is nothing to
// compress.
bool FlateEncodeBytes(std::span<const uint8_t> data, std::string& out);
bool FlateEncodeBuffer(const ImageSamples& image, std::string& out);

// RunLength encoding of the image's samples; false when there are none.
bool EncodeRunLength(const ImageSamples& image, std::string& out);

} // namespace Zelk
