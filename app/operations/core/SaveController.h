#pragma once

// SaveController: the window-free course of one save of a document. The host does the window's
// part (the engine's save thread under its progress dialog, the message boxes, the document's
// state); the controller decides, from the result code the save answers, what the user is told
// and what becomes of the document: its modified flag, its path, whether it stays open.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/document/structure/PDF_File_Info.h"

namespace Zelk::App {

// UI texts of the save.
constexpr uint32_t kSaveCannotWriteText = 503;
constexpr uint32_t kSaveFailedText = 504;
constexpr uint32_t kSaveToTemporaryText = 505;
constexpr uint32_t kSaveClosedText = 506;
constexpr uint32_t kSaveTitleText = 459;
// The commands whose state a save changes: it empties the undo history.
constexpr uint32_t kUndoCommand = 57643;
constexpr uint32_t kRedoCommand = 57644;

class SaveHost
{
public:
    virtual ~SaveHost() = default;

    virtual bool HasMainWindow() const = 0;
    // Hands the document's requested passwords and permissions to the engine; throws the
    // engine's exception when it refuses them.
    virtual void ApplySecuritySettings() = 0;
    // Starts the engine's save thread; false when it does not start (a save already runs).
    virtual bool StartSave(const std::string& path, const DocumentInfoDefaults& defaults) = 0;
    // Runs the progress dialog (modal, its timer following the save) until the save has ended,
    // and answers the save's result code. The save has ended when it returns, whatever the user
    // pressed.
    virtual uint32_t RunSave(std::string_view fileName) = 0;
    // The engine's text of the error behind a failed save (result 7).
    virtual std::string GetSaveError() const = 0;
    // The file the engine document reads now (after result 5 the one holding the changes).
    virtual std::string GetEnginePath() const = 0;
    // A message box with the UI text, and the detail under it when there is one.
    virtual void ShowMessage(uint32_t textId, std::string_view detail) = 0;
    // An error box with the text, titled with the product's name.
    virtual void ShowError(std::string_view text) = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void RefreshCommands(std::span<const uint32_t> commands) = 0;
    // The document takes the path as its own (its tab, the title, the recent files).
    virtual void TakePath(const std::string& path) = 0;
    virtual void CloseDocument() = 0;
    // The clean-up of a save that leaves the document open: its views are laid out again.
    virtual void EndSave() = 0;
};

class SaveController
{
public:
    // Saves the document to the path (UTF-8) through the host of this save. Whether it was saved;
    // false without a message while another save of this controller runs.
    bool Save(SaveHost& host, const std::string& path, const DocumentInfoDefaults& defaults);
    bool IsSaving() const { return m_saving; }

private:
    static bool Finish(SaveHost& host, uint32_t result);

    bool m_saving = false;
};

// The part of a path after its last '/' (the whole path without one).
std::string SaveFileName(std::string_view path);

// What one tick of the progress dialog shows for a save's stage and percentage.
struct SaveProgressTick
{
    bool close = false;                 // the save has ended: the dialog closes
    std::optional<uint32_t> statusText; // the stage's text, when there is one
    std::optional<int32_t> percentage;  // moves the bar
};
SaveProgressTick DescribeSaveProgress(int32_t stage, float percentage);

} // namespace Zelk::App
