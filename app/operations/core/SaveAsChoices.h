#pragma once

// The choices of the Save As command: the name it proposes, the type list of its file dialog
// and what each type does with the chosen path (a PDF save, an optimized PDF save, an export of
// the pages as images, a Word document).
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelk::App {

// The 1-based indexes of the type list.
constexpr int32_t kSaveAsPdf = 1;
constexpr int32_t kSaveAsOptimizedPdf = 2;
constexpr int32_t kSaveAsBmp = 3;
constexpr int32_t kSaveAsJpeg = 4;
constexpr int32_t kSaveAsGif = 5;
constexpr int32_t kSaveAsPng = 6;
constexpr int32_t kSaveAsWord = 7;

// The title without its last extension, then " Copy": "Report.pdf" gives "Report Copy".
std::string ProposeCopyName(std::string_view title);
// The type list in the file dialog's "description|pattern|..." form; the Word entry last when
// asked for.
std::string BuildSaveAsFilter(bool withWord);
// The path the chosen type writes: ".pdf" appended when a PDF type was chosen for a name without
// it (any case), ".doc" for the Word type unless the name ends ".doc" or ".docx"; an image type's
// path as it is (its pictures go to a new folder).
std::string CompleteSaveAsPath(std::string_view path, int32_t typeIndex);

// What the chosen type runs.
class SaveAsTargets
{
public:
    virtual ~SaveAsTargets() = default;
    virtual bool SaveAs(const std::string& path) = 0;
    // The path, the file name part of it and the type index (3 to 6).
    virtual bool ExportImages(const std::string& path, const std::string& fileName, int32_t typeIndex) = 0;
    virtual void ExportToWord(const std::string& path) = 0;
};

// Runs the chosen type on the path. An optimized save turns the optimize switch and both
// optimize records on around the save; every PDF save leaves the three off, whatever its end.
// Whether something was written.
bool RunSaveAsChoice(SaveAsTargets& targets, const std::string& path, int32_t typeIndex);

} // namespace Zelk::App
