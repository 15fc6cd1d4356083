/*
 * Takes the inputs one at a time: asks the host whether to stop, settles the output name, copies
 * the input to a temporary file and converts the copy. A file that fails at one of these steps
 * adds nothing to the result and the loop moves on. The copies are removed after the loop, also
 * when the user stopped it.
 */
#include "app/operations/core/BatchWork.h"

#include <filesystem>
#include <system_error>

#include "app/operations/core/OfficeConverter.h"
#include "engine/objects/startup/PDFZelk.h"

namespace fs = std::filesystem;

namespace Zelk::App {

std::vector<std::string> RunBatchWork(const std::vector<std::string>& inputs, OutputMode mode,
                                      const std::string& folder, PDFUtilities* utilities, BatchHost& host)
{
    std::vector<std::string> outputs;
    std::vector<std::string> temporaries;
    int progress = 0;
    // Whole percents per file: three converted files add 33 each and end at 99. The test for an
    // empty list avoids a division by zero.
    const int step = inputs.empty() ? 0 : 100 / static_cast<int>(inputs.size());
    for (const std::string& input : inputs) {
        if (host.StopRequested())
            break;
        host.SetStatus(fs::path(input).filename().string() + " ");
        const std::string wanted = mode == OutputMode::Ask ? host.AskOutput(ProposedOutputName(input))
                                                           : BatchOutputPath(input, mode, folder);
        if (wanted.empty())
            continue;
        std::error_code error;
        const size_t dot = input.rfind('.');
        if (dot != std::string::npos && fs::is_regular_file(input, error)) {
            try {
                const std::string copy =
                    PDFZelk::MakeTempFileName(CUString::FromUtf8(input.substr(dot + 1))).ToUtf8();
                // Listed before the copy is made, so that a copy or conversion failing halfway is
                // still cleaned up below.
                temporaries.push_back(copy);
                const std::string output = FreeOutputPath(wanted);
                if (!output.empty() &&
                    fs::copy_file(input, copy, fs::copy_options::overwrite_existing, error) &&
                    ConvertToPdf(copy, output, utilities))
                    outputs.push_back(output);
            } catch (const std::exception&) {
            }
        }
        progress += step;
        host.SetProgress(progress);
    }
    for (const std::string& path : temporaries) {
        std::error_code error;
        fs::remove(path, error);
    }
    return outputs;
}

} // namespace Zelk::App
