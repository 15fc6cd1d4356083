// zelkpdf-settings: drives the print server's settings through the PDFSettings class, as the
// other components do. Creates the class by its identity and runs the items in order:
//   NAME            read ChooseFile, OpenResultingPDF, PrintingEndNotification, ApplicationFolder
//                   or OutputFile
//   NAME=VALUE      write ChooseFile, OpenResultingPDF, SendMail or PrintingEndNotification (a
//                   number) or OutputFile (a text)
//   SetPDFPrinterAsDefault, ShellExecute=TEXT, ShellPrint=PATH
// Each item prints "ITEM -> 0xHHHHHHHH" and, for a read that succeeded, the value. Exits 0 when
// every item gave S_OK, 1 otherwise, 2 for items it does not know.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "printcom/settings/IPDFSettings.h"

using namespace Zelk::Com;
using namespace Zelk::Velmora;

namespace {

// The kind fixes which call shape an item needs, not which member. ShellExecute and ShellPrint
// count as WriteText because, like OutputFile, they take one text.
enum class Kind
{
    ReadFlag,
    ReadText,
    WriteFlag,
    WriteText,
    Method,
};

// Only the field that fits the kind is filled: number for WriteFlag, value for WriteText. The
// others keep their defaults.
struct Item
{
    std::string text; // as given, for the output line
    std::string name;
    Kind kind;
    ULONG number = 0;
    std::u16string value;
};

// Base 0 lets the prefix choose the radix: "16", "0x10" and "020" all give 16. The whole text must
// be consumed, so "12x" is refused, and a value too large for strtoull comes back as its maximum,
// which the range test also refuses.
std::optional<ULONG> ParseNumber(const std::string& text)
{
    // An empty text would otherwise pass as 0, since end would point at its terminator. strtoull
    // also accepts a minus sign and wraps the value, so "-18446744073709551615" would come out as
    // 1.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<ULONG>(value);
}

// Splits at the first "=", so "OutputFile=/tmp/a=b.pdf" gives the name OutputFile and the value
// "/tmp/a=b.pdf". Having "=" or not selects a separate list of names: plain "SendMail" is unknown
// because it can only be written, and "SetPDFPrinterAsDefault=1" because it takes no value.
std::optional<Item> ParseItem(const std::string& text)
{
    const size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);
    // Method is the preset kind, so SetPDFPrinterAsDefault passes the checks below without setting
    // one.
    Item item{text, name, Kind::Method, 0, {}};
    if (equals == std::string::npos) {
        if (name == "ChooseFile" || name == "OpenResultingPDF" || name == "PrintingEndNotification")
            item.kind = Kind::ReadFlag;
        else if (name == "ApplicationFolder" || name == "OutputFile")
            item.kind = Kind::ReadText;
        else if (name != "SetPDFPrinterAsDefault")
            return std::nullopt;
        return item;
    }
    const std::string value = text.substr(equals + 1);
    if (name == "ChooseFile" || name == "OpenResultingPDF" || name == "SendMail" ||
        name == "PrintingEndNotification") {
        const std::optional<ULONG> number = ParseNumber(value);
        if (!number)
            return std::nullopt;
        item.kind = Kind::WriteFlag;
        item.number = *number;
        return item;
    }
    // An empty value is accepted here, so "OutputFile=" sends an empty text, while "ChooseFile="
    // fails in ParseNumber.
    if (name == "OutputFile" || name == "ShellExecute" || name == "ShellPrint") {
        item.kind = Kind::WriteText;
        item.value = Zelk::Platform::AnsiToWide(value);
        return item;
    }
    return std::nullopt;
}

// Runs the item; the value read, when there is one, goes to shown.
HRESULT Run(IPDFSettings& settings, const Item& item, std::string& shown)
{
    // The last branch of each name choice is taken without a test and relies on ParseItem having
    // let only known names through. A new name must be added both there and here, or it would run
    // the last member of its kind.
    const std::string& name = item.name;
    switch (item.kind) {
    case Kind::ReadFlag: {
        ULONG value = 0;
        const HRESULT result = name == "ChooseFile"         ? settings.get_ChooseFile(&value)
                               : name == "OpenResultingPDF" ? settings.get_OpenResultingPDF(&value)
                                                            : settings.get_PrintingEndNotification(&value);
        if (result == S_OK)
            shown = std::to_string(value);
        return result;
    }
    case Kind::ReadText: {
        std::u16string value;
        const HRESULT result = name == "ApplicationFolder" ? settings.get_ApplicationFolder(&value)
                                                           : settings.get_OutputFile(&value);
        if (result == S_OK)
            shown = Zelk::Platform::WideToAnsi(value);
        return result;
    }
    case Kind::WriteFlag:
        return name == "ChooseFile"         ? settings.put_ChooseFile(item.number)
               : name == "OpenResultingPDF" ? settings.put_OpenResultingPDF(item.number)
               : name == "SendMail"         ? settings.put_SendMail(item.number)
                                            : settings.put_PrintingEndNotification(item.number);
    case Kind::WriteText:
        return name == "OutputFile"     ? settings.put_OutputFile(item.value)
               : name == "ShellExecute" ? settings.ShellExecute(item.value)
                                        : settings.ShellPrint(item.value);
    case Kind::Method:
        return settings.SetPDFPrinterAsDefault();
    }
    // Every enumerator returns above; this only answers a kind outside the enumeration.
    return E_FAIL;
}

} // namespace

int main(int argc, char** argv)
{
    // All items are parsed before the class is created, so a misspelt last item ends the run with
    // 2 before any earlier item has changed a setting.
    std::vector<Item> items;
    for (int index = 1; index < argc; ++index) {
        std::optional<Item> item = ParseItem(argv[index]);
        if (!item) {
            std::fprintf(stderr, "zelkpdf-settings: unknown item \"%s\"\n", argv[index]);
            return 2;
        }
        items.push_back(std::move(*item));
    }
    if (items.empty()) {
        std::fputs(
            "usage: zelkpdf-settings ITEM...\n"
            "  ChooseFile | OpenResultingPDF | PrintingEndNotification | ApplicationFolder | OutputFile\n"
            "  ChooseFile=N | OpenResultingPDF=N | SendMail=N | PrintingEndNotification=N\n"
            "  OutputFile=PATH | SetPDFPrinterAsDefault | ShellExecute=TEXT | ShellPrint=PATH\n",
            stderr);
        return 2;
    }

    ComPtr<IPDFSettings> settings;
    if (const HRESULT created = CoCreateInstance(CLSID_PDFSettings, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_IPDFSettings, settings.PutVoid());
        FAILED(created)) {
        std::fprintf(stderr, "cannot create PDFSettings: 0x%08X\n", static_cast<uint32_t>(created));
        return 1;
    }
    bool allOk = true;
    for (const Item& item : items) {
        // Fresh for each item, so a failed read or a write cannot print the value of an earlier
        // read.
        std::string shown;
        const HRESULT result = Run(*settings.Get(), item, shown);
        // A failure does not stop the later items, but it stays in allOk. Success codes other than
        // S_OK count as failures too.
        allOk = allOk && result == S_OK;
        std::printf("%s -> 0x%08X%s%s\n", item.text.c_str(), static_cast<uint32_t>(result),
                    shown.empty() ? "" : " ", shown.c_str());
        // Output to a pipe or file is buffered in blocks; flushing shows each result before the
        // next item starts, which may have to wait for the print server.
        std::fflush(stdout);
    }
    return allOk ? 0 : 1;
}
