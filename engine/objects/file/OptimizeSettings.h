#pragma once

// The process-wide settings of an optimized save that the writers consult: the optimize switch,
// on while an optimized save runs, and the metadata settings, whose enabled flag means "Remove
// Metadata" and whose six flags name the kinds of object whose Metadata entry such a save drops.
// The user interface sets them before and after a save; a save only reads them, so plain atomics
// suffice.
#include <atomic>

namespace Zelk {

class OptimizeSettingsBase
{
public:
    void SetEnabled(bool enabled) { m_enabled.store(enabled); }
    bool IsEnabled() const { return m_enabled.load(); }
    // Whether the optimize switch is on and the settings are enabled.
    static bool IsActive(const OptimizeSettingsBase& settings);
    static bool IsOptimizeEnabled();
    static void SetOptimizeEnabled(bool enabled);

private:
    std::atomic<bool> m_enabled{false};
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
    std::atomic<bool> m_document{false};
    std::atomic<bool> m_pages{false};
    std::atomic<bool> m_forms{false};
    std::atomic<bool> m_images{false};
    std::atomic<bool> m_fonts{false};
    std::atomic<bool> m_colorSpaces{false};
};

} // namespace Zelk
