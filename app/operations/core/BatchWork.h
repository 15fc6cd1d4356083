#pragma once

// BatchWork: batch conversion of Office and text files into PDF files, window-free. It runs on
// the worker of the progress dialog; the host shows the status and progress and, in ask mode,
// the save dialog on the UI thread while the worker waits. Paths are UTF-8.
#include <string>
#include <string_view>
#include <vector>

#include "app/operations/core/ConvertList.h"

namespace Zelk::App {

class PDFUtilities;

class BatchHost
{
public:
    virtual ~BatchHost() = default;
    virtual void SetStatus(const std::string& text) = 0;
    // The bar, 0 to 100.
    virtual void SetProgress(int percent) = 0;
    // Ask mode: the output chosen for the proposed name; empty skips the file.
    virtual std::string AskOutput(std::string_view proposedName) = 0;
    // Whether the user pressed Stop: the work ends before the next file.
    virtual bool StopRequested() = 0;
};

// Converts each input in turn into the output its mode names (a free "~N" variant when that file
// exists, so nothing is overwritten), through a private copy of the input. Returns the outputs
// written, in order; the temporary copies are deleted at the end.
std::vector<std::string> RunBatchWork(const std::vector<std::string>& inputs, OutputMode mode,
                                      const std::string& folder, PDFUtilities* utilities, BatchHost& host);

} // namespace Zelk::App
