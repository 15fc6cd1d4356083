/*
 * Takes one save from the host's security settings through StartSave and RunSave to Finish, which
 * turns the result code into messages and the document's new state. An engine exception on that
 * way ends in an error box and false. The running flag is the only state kept between calls; the
 * host carries everything else. DescribeSaveProgress stands apart and translates a stage and
 * percentage for the progress dialog.
 */
#include "app/operations/core/SaveController.h"

#include <array>

#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/SaveProgress.h"

namespace Zelk::App {

namespace {

constexpr uint32_t kPrepareText = 450;
// Set beside the reason in the low 31 bits: 0x80000007 is reason 7 for a document that must also
// be closed.
constexpr uint32_t kTopBit = 0x80000000u;
// The status texts of the stages 1 to 9.
constexpr std::array<uint32_t, 9> kStageTexts = {451, 452, 453, 454, 455, 456, 457, 508, 458};

// Clears the running flag whatever way the save leaves.
class SavingScope
{
public:
    explicit SavingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~SavingScope() { m_flag = false; }
    SavingScope(const SavingScope&) = delete;
    SavingScope& operator=(const SavingScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

std::string SaveFileName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool SaveController::Save(SaveHost& host, const std::string& path, const DocumentInfoDefaults& defaults)
{
    // Tested before the scope exists: a refused second call must not build one, or its destructor
    // would clear the flag of the save still running.
    if (m_saving || !host.HasMainWindow())
        return false;
    SavingScope scope(m_saving);
    try {
        host.ApplySecuritySettings();
        // A save that does not start shows no message, but the host still gets its clean-up.
        if (!host.StartSave(path, defaults)) {
            host.EndSave();
            return false;
        }
        return Finish(host, host.RunSave(SaveFileName(path)));
    } catch (const CZelk_Exception& error) {
        host.ShowError(error.GetText().Str());
        return false;
    }
}

bool SaveController::Finish(SaveHost& host, uint32_t result)
{
    // The whole code is compared, so a result with the top bit set never counts as saved.
    if (result == static_cast<uint32_t>(Document::kSaved)) {
        host.EndSave();
        host.SetModified(false);
        const uint32_t commands[] = {kRedoCommand, kUndoCommand};
        host.RefreshCommands(commands);
        return true;
    }
    switch (static_cast<int32_t>(result & ~kTopBit)) {
    case Document::kSaveTargetNotWritable:
    case Document::kSaveFolderNotWritable:
        host.ShowMessage(kSaveCannotWriteText, {});
        break;
    case Document::kSaveCannotCreate:
    case Document::kSaveWriteFailed:
        host.ShowMessage(kSaveFailedText, {});
        break;
    case Document::kSaveFailed:
        host.ShowMessage(kSaveFailedText, host.GetSaveError());
        break;
    // Returns false although the document is now unmodified, since the requested path was not
    // written.
    case Document::kSaveRenameFailed:
        // The changes are in the engine's new file: the document goes on with it.
        host.ShowMessage(kSaveToTemporaryText, {});
        host.TakePath(host.GetEnginePath());
        host.SetModified(false);
        host.EndSave();
        return false;
    default: // stopped by the user, or saved but not read back
        break;
    }
    // Comes after the reason's own message, so the user may see two boxes. This branch closes the
    // document in place of calling EndSave.
    if (result & kTopBit) {
        // The saved file could not be read back: the document has nothing left to show.
        host.ShowMessage(kSaveClosedText, {});
        host.SetModified(false);
        host.CloseDocument();
        return false;
    }
    host.EndSave();
    return false;
}

SaveProgressTick DescribeSaveProgress(int32_t stage, float percentage)
{
    SaveProgressTick tick;
    if (stage == SaveProgress::kStagePrepare)
        tick.statusText = kPrepareText;
    // The finishing value is a marker, not a position, so it is handled before the bar is set.
    if (percentage == SaveProgress::kPercentageFinished) {
        tick.close = true;
        return tick;
    }
    // Stage 8 reads index 7, text 508. A stage outside 1 to 9 adds no text here, and the bar still
    // moves.
    if (stage >= 1 && stage <= static_cast<int32_t>(kStageTexts.size()))
        tick.statusText = kStageTexts[static_cast<size_t>(stage - 1)];
    tick.percentage = static_cast<int32_t>(percentage);
    return tick;
}

} // namespace Zelk::App
