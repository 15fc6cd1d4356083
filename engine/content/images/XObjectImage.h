#pragma once

// XObjectImage: an image XObject, the resource an image stream becomes. It keeps the image
// dictionary's entries and the decoded picture (ImageSamples holding the bitmap, with the stencil
// or soft mask applied as alpha), draws the picture onto the unit square, and on save hands back
// its own reference when unchanged or writes the picture as a new image stream. The samples are
// owned; colour space, masks and colour-key colours are shared. Built empty by the XObject
// factory and loaded from the stream, or filled in memory by whoever makes a new picture.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/content/xobjects/XObject.h"
#include "engine/objects/filters/FilterType.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

class Color;
class ColorSpace;
struct CropParams;
struct DrawnSize;
class Image;
struct ImageEditValues;
struct MaskEdit;
class PDFObjectArray;
class PDFObjectStream;
class Rectangle;
class Repository;
struct ResolutionParams;

class XObjectImage : public XObject
{
public:
    // An empty image: no samples, no entries.
    XObjectImage();
    ~XObjectImage() override;

    // Nothing when stopped or without a picture. An image mask paints its black pixels in the
    // state's fill colour (nearest-neighbour, aliased); other pictures are sampled smoothly when
    // Interpolate asks for it or above 65,536 pixels, and their colour-key range is transparent.
    // The picture fills the unit square, its top row at y = 1.
    void Draw(const DrawContext& context, const GraphicsState& state) override;
    // The unit square.
    Rectangle GetBBox() const override;

    // 2 (bilevel) for one bit of one component, 1 (grey) for grey spaces and Indexed over one, 0
    // (colour) for every other space, also for none.
    ImageColorKind GetColorKind() const;
    // The filter of a stream that holds encoded (decrypted) data under a single Filter name.
    void SetFilterKindFromStream(const PDFObjectStream& stream);

    // The picture, decoded first when it waits for its drawing (see DecodeWhenDrawnScope), and
    // kept from then on.
    ImageSamples* GetSamples() const;
    // Whether the picture waits, undecoded, to be drawn.
    bool IsWaitingToBeDrawn() const { return m_waiting.load(); }
    // The samples become the picture (a new or edited one); width and height follow its bitmap.
    void SetSamples(std::unique_ptr<ImageSamples> samples);
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const std::shared_ptr<ColorSpace>& GetColorSpace() const { return m_colorSpace; }
    void SetColorSpace(std::shared_ptr<ColorSpace> space) { m_colorSpace = std::move(space); }
    int32_t GetBitsPerComponent() const { return m_bitsPerComponent; }
    void SetBitsPerComponent(int32_t bits) { m_bitsPerComponent = bits; }
    bool IsImageMask() const { return m_imageMask; }
    bool IsInterpolate() const { return m_interpolate; }
    const std::vector<float>& GetDecode() const { return m_decode; }
    const std::shared_ptr<XObjectImage>& GetMaskImage() const { return m_maskImage; }
    const std::shared_ptr<XObjectImage>& GetSoftMask() const { return m_softMask; }
    void SetSoftMask(std::shared_ptr<XObjectImage> softMask);
    const std::shared_ptr<Color>& GetColorKeyLow() const { return m_colorKeyLow; }
    const std::shared_ptr<Color>& GetColorKeyHigh() const { return m_colorKeyHigh; }
    int32_t GetSMaskInData() const { return m_sMaskInData; }
    FilterType GetFilterKind() const { return m_filterKind; }
    // The pictures decoded from image streams by every image of the process, for tests that
    // count decodes.
    static int64_t GetDecodeCount();
    // Set by an edit of the picture: the next save writes it anew.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    // Whether the image is another image's soft mask or stencil mask: it is then always written
    // as grey (or stencil) samples, never as RGB JPEG or JPEG 2000 data, which no mask may hold.
    bool IsMaskOfAnother() const { return m_isMask; }

    // ---- Crop and resolution change (the records are applied by the undoable actions) ----

    // Fills the record of a crop to the area (fractions of the picture, y from the top; see
    // CropInto) without touching the image: the cut-out picture as 32-bit ARGB,
    // DeviceRGB, 8 bits, changed; the soft mask and stencil mask cut to the same area. The
    // record's newBitmap stays empty when nothing can be cut (no picture, an empty area) or when
    // the picture or a mask is held reduced (too large to hold whole): an edit of the reduced
    // samples would be saved in place of the file's full picture.
    void Crop(const Rectangle& area, CropParams& record);
    // Fills the record of a resolution change to the resolutions (dots per inch) likewise, the
    // picture resampled with high-quality bicubic filtering, its masks by the same ratio; empty
    // as a crop's is for a picture held reduced.
    void Resample(uint32_t resolutionX, uint32_t resolutionY, ResolutionParams& record);
    // Puts the record's new values (toNew) or old values into the image, its samples and its
    // masks: width, height, colour space, bits per component, changed flag, colour kind and
    // bitmap.
    void ApplyEdit(const ImageEditValues& record, bool toNew);

    // ---- Optimised save ----

    // Whether an optimised save re-encodes the image: the save is active with images enabled
    // and the group of the image's colour kind asks for downsampling or a compression.
    bool NeedsOptimizing() const;
    // Downsamples the picture by the group of its colour kind (method, target, threshold); the
    // width and height follow the new bitmap.
    void DownsampleForSave();
    // The picture encoded by the group of its colour kind (see the source for the table); null
    // when the group's compression is unknown or the encoder fails.
    std::unique_ptr<PDFObjectStream> EncodeOptimized();
    // The image written by the optimised save as a new image stream, downsampled and encoded
    // by its group; its reference. When that stream cannot be made the image is written as a
    // new or changed image is (or its own reference stays): it never goes missing.
    std::unique_ptr<PDFObject> SaveOptimized(Repository& repository);

protected:
    // Reads the image dictionary and decodes the stream's data into the picture (steps in the
    // source). A Decode entry that refers to anything but an array raises CObjects_Exception 21
    // "Reference is not Array"; colour-space and mask look-ups raise what the repository raises.
    // Data that cannot be decoded leaves the image without a picture.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // An image (not a stencil mask) that the optimised save re-encodes: SaveOptimized. An
    // unchanged image read from the file: its own reference (its Metadata dropped when an
    // optimized save removes the metadata of images). A new or changed image: a reference to a
    // new image stream of its picture (EncodeDefault, or Flate samples for indexed
    // pictures, colour keys and masks); when that cannot be made, its own reference or, without
    // one, the picture as Flate-compressed RGB; null without a picture and without a reference.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // Frees the picture and the Decode array; the other entries stay.
    void DoUnload() override;

    // Every encoding of the picture for a save runs through here: the encoder's stream (state
    // Decrypted, Filter set), null when it fails.
    using Encoder = std::function<std::unique_ptr<PDFObjectStream>()>;
    virtual std::unique_ptr<PDFObjectStream> RunEncoder(const Encoder& encode);

private:
    struct WrittenPicture;

    void LoadColorKey(const PDFObjectArray& mask);
    // The colour space an image without a ColorSpace entry takes.
    std::shared_ptr<ColorSpace> ImpliedColorSpace(Repository& repository) const;
    // Decodes the picture; returns the alpha samples of JPEG 2000 data that carry the image's soft
    // mask (SMaskInData, no SMask), null otherwise.
    std::unique_ptr<ImageSamples> DecodePicture(PDFObjectStream& stream, Repository& repository);
    // The number of FlateDecode stages of stream data that are inflated and reduced a row at a
    // time (a picture over the budget of held pixels, of 8-bit samples, predicted if at all by
    // rows of its own samples in the last stage); 0 for data decoded whole.
    int32_t ReducibleFlateStages(const PDFObjectStream& copy) const;
    // Whether the picture is of 1-bit samples of one component (a stencil mask; grey, a colorant
    // or a two-colour palette read without Decode) over the budget of held pixels: its packed
    // bits are reduced to one byte a sample, the share of 1 bits in each block (or the block's
    // first index), before they become a bitmap.
    bool ReducesBilevel() const;
    // The factor by which such a picture is reduced: the budget's, or more when the page that
    // loaded it draws it smaller (a side of the reduced picture keeps two samples for each pixel
    // it is drawn over).
    int32_t BilevelReduction() const;
    // Whether the picture, read from the file and held reduced for a smaller drawing than this
    // one, would be held larger for it.
    bool HeldSmallerThanDrawn(DrawnSize drawn) const;
    // The alpha of the data becomes the soft mask, which drawing applies and a save that writes
    // the picture anew writes as the SMask (the new data carry no alpha).
    void TakeSoftMaskFromData(std::unique_ptr<ImageSamples> alpha, Repository& repository);
    // How the picture is written: its samples, their space and depth.
    WrittenPicture PictureToWrite();
    std::unique_ptr<PDFObject> SaveNew(Repository& repository);
    // Type, Subtype, Width and Height first; after the caller's colour entries, the entries every
    // written image ends with (Intent, ImageMask, SMaskInData, SMask, Interpolate); then the
    // stream becomes a new object of the file and the image counts as unchanged.
    static void BeginImageEntries(PDFObjectStream& stream, const Image& bitmap);
    std::unique_ptr<PDFObject> FinishImageStream(std::unique_ptr<PDFObjectStream> stream,
                                                 Repository& repository);
    // The Mask entry of a stencil mask image, when the image has one.
    void SaveStencilMask(PDFObjectStream& stream, Repository& repository);
    void RemoveMetadata(Repository& repository) const;
    // The record's values that both edits compute alike from the old and the new bitmap.
    void FillEditValues(ImageEditValues& record) const;
    // A mask's part of an edit: its new bitmap made by the function from its current one.
    static void EditMask(const std::shared_ptr<XObjectImage>& mask, MaskEdit& edit,
                         const std::function<std::shared_ptr<Image>(Image&)>& makeBitmap);
    static void ApplyMaskEdit(const MaskEdit& edit, bool toNew);
    // A mask of the file (MaskImage counted a use of it for this image), and the uses given back.
    void CountMaskUse(const std::shared_ptr<XObjectImage>& mask);
    void ReleaseMasks();
    // The decoded samples become the picture's bitmap, its masks applied.
    void FinishPicture(bool asMask);
    // Whether the picture being loaded may wait for its drawing: one of the file's, wanted for
    // itself (not as a mask), of a colour space named by its dictionary and not of JPEG 2000
    // data, whose decoding may bring its own space and alpha.
    bool MayWaitToBeDrawn(const PDFObjectStream& stream, bool asMask) const;
    // A picture that waits is decoded now from its stream (its masks stay as loaded), held for the
    // drawn size it loaded for or, when that holds it smaller, the given one (unknown: the loaded
    // one); with keep, or when it was decoded so before, it is kept from then on. Under the state
    // lock.
    void DecodeWaiting(DrawnSize drawn, bool keep);
    // The JPEG data of the picture, read again from its file, when they show it as its samples
    // do: an unchanged picture of the file, 8 bits of grey or RGB (device or ICC) without Decode,
    // colour key or stencil mask, of one DCTDecode filter without parameters, the data's size
    // and components the picture's. Empty otherwise.
    std::vector<uint8_t> FileJpegData() const;
    // Decodes a waiting picture for whoever asks for its samples, and keeps it (nothing for one
    // that does not wait and is not let go once drawn).
    void KeepDecoded() const;

    std::unique_ptr<ImageSamples> m_samples;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::shared_ptr<ColorSpace> m_colorSpace;
    int32_t m_bitsPerComponent = 0;
    bool m_imageMask = false;
    std::shared_ptr<XObjectImage> m_maskImage;
    std::shared_ptr<Color> m_colorKeyLow;
    std::shared_ptr<Color> m_colorKeyHigh;
    std::vector<float> m_decode;
    bool m_interpolate = false;
    std::shared_ptr<XObjectImage> m_softMask;
    int32_t m_sMaskInData = 0;
    // The soft mask is the data's own alpha (SMaskInData), not an SMask of the file.
    bool m_softMaskFromData = false;
    bool m_changed = false;
    bool m_isMask = false;
    FilterType m_filterKind = FilterType::None;
    // The reduction that the size the picture was drawn at allowed when it loaded (1: none).
    int32_t m_drawnReduction = 1;
    // The masks this image counted a use of, in the repository it was loaded through.
    std::vector<std::shared_ptr<XObjectImage>> m_countedMasks;
    Repository* m_maskRepository = nullptr;
    // The picture was loaded for a page drawn once and is decoded only when drawn (see
    // DecodeWhenDrawnScope); the drawn size it was loaded for.
    std::atomic<bool> m_waiting{false};
    float m_waitingWidth = 0.0f;
    float m_waitingHeight = 0.0f;
    // Its pixels go once such a drawing has drawn them; cleared for good when it is drawn a
    // second time or asked for otherwise.
    std::atomic<bool> m_letGoOnceDrawn{false};
    bool m_decodedWhenDrawn = false;
    // Names the picture for a canvas that writes it once however often it is drawn.
    const uint64_t m_serial;
};

// The Mask array of a colour key range as RGB levels, which is how drawing compares the pixels
// with it, for pictures written as RGB samples.
std::unique_ptr<PDFObject> ColorKeyArray(const Color& low, const Color& high);

} // namespace Zelk
