/*
 * Turns the type index picked in the file dialog into a finished path and then into one call on
 * the SaveAsTargets. RunSaveAsChoice passes its path on unchanged, so a missing extension has to
 * be added by CompleteSaveAsPath beforehand. Both read the index by the order of the entries in
 * the filter text.
 */
#include "app/operations/core/SaveAsChoices.h"

#include <algorithm>
#include <cctype>

#include "app/operations/core/ConvertManager.h"
#include "app/operations/core/SaveController.h"
#include "engine/objects/file/OptimizeSettings.h"

namespace Zelk::App {

namespace {

// A description and its pattern make one entry, so these are indexes 1 and 2, the images 3 to 6
// and Word 7. The bar before the Word entry belongs to kWordType, so a list without Word has no
// trailing bar.
constexpr std::string_view kPdfTypes =
    "Zelk PDF Files (*.pdf)|*.pdf|Zelk PDF Files, Optimized (*.pdf)|*.pdf|";
constexpr std::string_view kImageTypes = "BITMAP image (*.bmp)|*.bmp|JPEG image (*.jpeg, *.jpg)|*.jpeg;*.jpg|"
                                         "GIF image (*.gif)|*.gif|PNG image (*.png)|*.png";
constexpr std::string_view kWordType = "|MS Word Files (*.doc, *.docx)|*.doc;*.docx";

// Sets the optimize switch and both records, and clears them again when it goes.
class OptimizeSwitch
{
public:
    explicit OptimizeSwitch(bool on) { Set(on); }
    // Switches off rather than back to the earlier state, also when the save throws.
    ~OptimizeSwitch() { Set(false); }
    OptimizeSwitch(const OptimizeSwitch&) = delete;
    OptimizeSwitch& operator=(const OptimizeSwitch&) = delete;

private:
    static void Set(bool on)
    {
        ImageOptimizeSettings::Instance().SetEnabled(on);
        MetadataOptimizeSettings::Instance().SetEnabled(on);
        OptimizeSettingsBase::SetOptimizeEnabled(on);
    }
};

// Only the text's characters are lowered, so end must be given in lower case. The size test keeps
// the start iterator from falling before the text.
bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() &&
           std::equal(
               end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
               [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

} // namespace

std::string ProposeCopyName(std::string_view title)
{
    // Only the last dot counts: "Plan.v2.pdf" gives "Plan.v2 Copy".
    const size_t dot = title.rfind('.');
    return std::string(dot == std::string_view::npos ? title : title.substr(0, dot)) + " Copy";
}

std::string BuildSaveAsFilter(bool withWord)
{
    std::string filter(kPdfTypes);
    filter += kImageTypes;
    if (withWord)
        filter += kWordType;
    return filter;
}

std::string CompleteSaveAsPath(std::string_view path, int32_t typeIndex)
{
    if (typeIndex == kSaveAsWord)
        return WordTargetPath(path);
    std::string completed(path);
    if ((typeIndex == kSaveAsPdf || typeIndex == kSaveAsOptimizedPdf) && !EndsWithNoCase(path, ".pdf"))
        completed += ".pdf";
    return completed;
}

bool RunSaveAsChoice(SaveAsTargets& targets, const std::string& path, int32_t typeIndex)
{
    switch (typeIndex) {
    case kSaveAsPdf:
    case kSaveAsOptimizedPdf: {
        // Built for a plain save too, where it turns the switches off before SaveAs runs.
        OptimizeSwitch optimize(typeIndex == kSaveAsOptimizedPdf);
        return targets.SaveAs(path);
    }
    case kSaveAsBmp:
    case kSaveAsJpeg:
    case kSaveAsGif:
    case kSaveAsPng: {
        return targets.ExportImages(path, SaveFileName(path), typeIndex);
    }
    case kSaveAsWord:
        targets.ExportToWord(path);
        return true;
    default:
        return false;
    }
}

} // namespace Zelk::App
