// zelkpdf-topdf [--mail] INPUT OUTPUT: turns a file into a PDF through the print server, as the
// other components do: creates PDFUtilities by its identity and calls Print (PrintAndSendMail with
// --mail). Prints the result as 0xHHHHHHHH; exits 0 for S_OK, 1 otherwise, 2 for a wrong call.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "printcom/utilities/IPDFUtilities.h"

using namespace Zelk::Com;
using namespace Zelk::Quaddix;

int main(int argc, char** argv)
{
    std::vector<std::string> paths;
    bool mail = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--mail" && paths.empty() && !mail)
            mail = true;
        else
            paths.emplace_back(argument);
    }
    if (paths.size() != 2) {
        std::fputs("usage: zelkpdf-topdf [--mail] INPUT OUTPUT\n", stderr);
        return 2;
    }

    ComPtr<IPDFUtilities> utilities;
    if (const HRESULT created = CoCreateInstance(CLSID_PDFUtilities, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_IPDFUtilities, utilities.PutVoid());
        FAILED(created)) {
        std::printf("cannot create PDFUtilities: 0x%08X\n", static_cast<uint32_t>(created));
        return 1;
    }
    const std::u16string input = Zelk::Platform::AnsiToWide(paths[0]);
    const std::u16string output = Zelk::Platform::AnsiToWide(paths[1]);
    const HRESULT result =
        mail ? utilities->PrintAndSendMail(input, output) : utilities->Print(input, output);
    std::printf("0x%08X\n", static_cast<uint32_t>(result));
    return result == S_OK ? 0 : 1;
}
