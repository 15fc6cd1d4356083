#pragma once

// What the image and annotation commands ask of the active view before they act: whether they may
// act on it, whether its gate allows or still offers an operation, and its document while loaded.
#include "app/commands/core/services/PermissionGate.h"

namespace Zelk::App {

class Action;
class DocumentView;
class PDFDocument;

// The active view when the command is enabled; null otherwise.
DocumentView* ViewToActOn(const Action& action);
// The gate's answer for the operation, its refusal shown when it refuses.
bool AllowedOn(DocumentView& view, PermissionOperation operation);
// Whether the gate still offers the operation: the enabled rule of the commands that ask it.
bool OfferedOn(DocumentView& view, PermissionOperation operation);
// The view's document while it is loaded; null otherwise.
PDFDocument* LoadedDocumentOf(const DocumentView& view);

} // namespace Zelk::App
