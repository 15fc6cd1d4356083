/*
 * Reads a picture file whole into memory, chooses a decoder by its leading bytes and provides the
 * image that decoders write into. LoadPictureFile checks the file before allocating, then passes
 * what it read to DecodePicture, which also serves bytes already in memory. A decoder calls
 * PicturePixels::Begin to create and lock the image, fills it through Row, and calls Finish to
 * unlock it and hand it over. Failures travel back as a PictureLoad with no image and a sentence
 * for the user.
 */
#include "engine/content/images/pictures/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/content/images/ImageDecoder.h"
#include "engine/content/images/pictures/PicturePixels.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

namespace {

bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> signature)
{
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

PictureLoad FileFailure(const std::string& reason)
{
    return PictureLoad{nullptr, "The picture file cannot be read: " + reason};
}

// Closes the descriptor when the read ends, however it ends.
struct Descriptor
{
    // Negative when the open failed; there is then nothing to close.
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

PictureLoad DecodePicture(std::span<const uint8_t> bytes)
{
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
        return DecodePng(bytes);
    if (StartsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return DecodeJpegPicture(bytes);
    if (StartsWith(bytes, {'G', 'I', 'F', '8'}))
        return DecodeGif(bytes);
    // II marks little-endian and MM big-endian files; 42 is classic TIFF and 43 is BigTIFF.
    if (StartsWith(bytes, {'I', 'I', 42, 0}) || StartsWith(bytes, {'M', 'M', 0, 42}) ||
        StartsWith(bytes, {'I', 'I', 43, 0}) || StartsWith(bytes, {'M', 'M', 0, 43}))
        return DecodeTiff(bytes);
    if (StartsWith(bytes, {'B', 'M'}))
        return DecodeBmp(bytes);
    if (StartsWith(bytes, {0, 0, 1, 0}))
        return DecodeIco(bytes);
    // Empty input matches no signature above, so it arrives here and gets its own message.
    if (bytes.empty())
        return PictureLoad{nullptr, "The picture file is empty"};
    return PictureLoad{nullptr,
                       "The file is not a picture of a known format (PNG, JPEG, GIF, TIFF, BMP or ICO)"};
}

PictureLoad LoadPictureFile(const CUString& path)
{
    const std::string name = path.ToUtf8();
    Descriptor file{::open(name.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return FileFailure(std::strerror(errno));
    struct stat status = {};
    if (::fstat(file.fd, &status) != 0)
        return FileFailure(std::strerror(errno));
    // The buffer below is sized from st_size, which gives the length of the content only for
    // regular files.
    if (!S_ISREG(status.st_mode))
        return FileFailure("it is not a regular file");
    // A picture larger than the decode bound could not be decoded anyway.
    if (static_cast<uint64_t>(status.st_size) > GetMaxDecodedSize())
        return FileFailure("it is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    size_t done = 0;
    // A single read may return fewer bytes than asked for, so reading goes on from done until the
    // buffer is full. A read interrupted by a signal is simply repeated.
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FileFailure(std::strerror(errno));
        if (got == 0)
            break; // the file shrank meanwhile: decode what there is
        done += static_cast<size_t>(got);
    }
    // Cuts off the zero bytes left at the end when the file turned out shorter than st_size said.
    bytes.resize(done);
    return DecodePicture(bytes);
}

// Members are destroyed in reverse order of declaration, so a decoder that returns early releases
// the lock before the image.
PicturePixels::~PicturePixels() = default;

bool PicturePixels::Begin(int64_t width, int64_t height, bool alpha, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "the picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    // Checked before anything is allocated, at four bytes a pixel: 1000 x 500 counts as 2,000,000
    // bytes.
    if (width > Image::kMaxSide || height > Image::kMaxSide ||
        !FitsDecodeLimit(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 4)) {
        error = "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    m_image = Image::Create(static_cast<int32_t>(width), static_cast<int32_t>(height),
                            alpha ? PixelFormat::Argb32 : PixelFormat::Rgb32);
    if (!m_image || !m_image->HasBitmap()) {
        error = "no memory for the picture";
        m_image.reset();
        return false;
    }
    // The lock is ARGB for both image formats, so decoders write the same kind of words with or
    // without alpha.
    m_lock = std::make_unique<ImageBitsLock>(*m_image, true, PixelFormat::Argb32);
    if (!*m_lock) {
        error = "no memory for the picture";
        m_lock.reset();
        m_image.reset();
        return false;
    }
    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    // Opaque black for pictures without alpha, transparent for the others, until written.
    for (int32_t y = 0; y < m_height; ++y)
        std::fill_n(Row(y), m_width, alpha ? 0u : 0xFF000000u);
    return true;
}

// Needs the lock, which exists only after a successful Begin and until Finish.
uint32_t* PicturePixels::Row(int32_t y) const
{
    return m_lock->Pixels(y);
}

void PicturePixels::SetResolution(double dpiX, double dpiY)
{
    // NaN fails the first comparison, and the upper bound keeps the casts to float in range. One
    // unusable axis leaves both at the default.
    const auto usable = [](double dpi) { return dpi > 0.0 && dpi <= std::numeric_limits<float>::max(); };
    if (m_image && usable(dpiX) && usable(dpiY))
        m_image->SetResolution(static_cast<float>(dpiX), static_cast<float>(dpiY));
}

PictureLoad PicturePixels::Finish()
{
    // The lock must end before the image leaves, or the receiver would get it still locked.
    m_lock.reset();
    return PictureLoad{std::move(m_image), {}};
}

PictureLoad PictureFailure(const char* format, const std::string& reason)
{
    return PictureLoad{nullptr, std::string("The ") + format + " picture cannot be decoded: " + reason};
}

} // namespace Zelk
