#pragma once

// The process-wide settings of an optimized save that the writers consult: the optimize switch,
// on while an optimized save runs; the image settings, whose enabled flag means "optimize
// images" and whose three groups (colour, grey, bilevel images) choose downsampling and
// compression; and the metadata settings, whose enabled flag means "Remove Metadata" and whose
// six flags name the kinds of object whose Metadata entry such a save drops. A setting counts
// only while the switch and its enabled flag are both on (IsActive). The user interface sets
// them before and after a save; a save only reads them.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace Zelk {

class OptimizeSettingsBase
{
public:
    virtual ~OptimizeSettingsBase() = default;

    void SetEnabled(bool enabled) { m_enabled.store(enabled); }
    bool IsEnabled() const { return m_enabled.load(); }
    // Whether the optimize switch is on and the settings are enabled.
    static bool IsActive(const OptimizeSettingsBase& settings);
    static bool IsOptimizeEnabled();
    static void SetOptimizeEnabled(bool enabled);

protected:
    OptimizeSettingsBase() = default;
    OptimizeSettingsBase(const OptimizeSettingsBase&) = delete;
    OptimizeSettingsBase& operator=(const OptimizeSettingsBase&) = delete;

private:
    std::atomic<bool> m_enabled{false};
};

// How an optimized save treats the images of one colour kind. The bilevel group has no quality
// level or tile size; its two fields stay 0.
struct ImageOptimizeGroup
{
    int32_t downsampling = 0;        // 0 none, 1 average, 2 subsampling, 3 bicubic
    int32_t targetResolution = 0;    // dots per inch an image is brought down to
    int32_t thresholdResolution = 0; // only images above it are downsampled
    int32_t compression = 0;         // 0 keeps the image's own encoding
    int32_t quality = 0;             // 0 to 4
    int32_t tileSize = 0;            // JPEG 2000 tiles, in pixels

    friend bool operator==(const ImageOptimizeGroup&, const ImageOptimizeGroup&) = default;
};

class ImageOptimizeSettings : public OptimizeSettingsBase
{
public:
    // The colour kinds of images, as the image classes number them.
    enum Kind : int32_t
    {
        kColour = 0,
        kGrey = 1,
        kBilevel = 2,
    };

    // The one record of the process, made on first use with the defaults: colour and grey
    // images 150 dpi above 225 dpi, quality 2, tiles of 256; bilevel images 300 dpi above 450;
    // no downsampling method and no compression chosen; not enabled.
    static ImageOptimizeSettings& Instance();

    // A copy of the group of a colour kind; a kind outside 0 to 2 gives the colour group.
    ImageOptimizeGroup GetGroup(int32_t kind) const;
    // Replaces the group of a colour kind; a kind outside 0 to 2 changes nothing.
    void SetGroup(int32_t kind, const ImageOptimizeGroup& group);

private:
    ImageOptimizeSettings();

    // The groups are set by the user interface between saves and read by a save; the lock
    // keeps a group from being read half written.
    mutable std::mutex m_lock;
    ImageOptimizeGroup m_groups[3];
};

class MetadataOptimizeSettings : public OptimizeSettingsBase
{
public:
    // The one record of the process, made on first use with every flag false.
    static MetadataOptimizeSettings& Instance();

    bool GetDocument() const { return m_document.load(); }
    void SetDocument(bool value) { m_document.store(value); }
    bool GetPages() const { return m_pages.load(); }
    void SetPages(bool value) { m_pages.store(value); }
    bool GetForms() const { return m_forms.load(); }
    void SetForms(bool value) { m_forms.store(value); }
    bool GetImages() const { return m_images.load(); }
    void SetImages(bool value) { m_images.store(value); }
    bool GetFonts() const { return m_fonts.load(); }
    void SetFonts(bool value) { m_fonts.store(value); }
    bool GetColorSpaces() const { return m_colorSpaces.load(); }
    void SetColorSpaces(bool value) { m_colorSpaces.store(value); }

private:
    MetadataOptimizeSettings() = default;

    std::atomic<bool> m_document{false};
    std::atomic<bool> m_pages{false};
    std::atomic<bool> m_forms{false};
    std::atomic<bool> m_images{false};
    std::atomic<bool> m_fonts{false};
    std::atomic<bool> m_colorSpaces{false};
};

} // namespace Zelk
