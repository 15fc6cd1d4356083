#pragma once

// Engine objects for the security tests, made from what qpdf reports of a file: its Encrypt
// dictionary and trailer ID as the engine's objects, and the written form of any object.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/PdfPeek.h"
#include "tests/support/RunProcess.h"

namespace ZelkTest {

inline void SetHex(Zelk::PDFObjectDictionary& dictionary, const char* key, const std::string& bytes)
{
    dictionary.Set(Zelk::CAString(key), std::make_unique<Zelk::PDFObjectHexString>(Zelk::CAString(bytes)));
}

inline void SetName(Zelk::PDFObjectDictionary& dictionary, const char* key, std::string name)
{
    if (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    dictionary.Set(Zelk::CAString(key), std::make_unique<Zelk::PDFObjectName>(Zelk::CAString(name)));
}

// The Encrypt dictionary that qpdf showed, as engine objects.
inline std::unique_ptr<Zelk::PDFObjectDictionary> EncryptDictionary(const EncryptValues& values)
{
    using namespace Zelk;
    auto encrypt = std::make_unique<PDFObjectDictionary>();
    SetName(*encrypt, "Filter", "Standard");
    SetHex(*encrypt, "O", values.o);
    SetHex(*encrypt, "U", values.u);
    encrypt->Set(CAString("P"), std::make_unique<PDFObjectInt>(values.p));
    encrypt->Set(CAString("R"), std::make_unique<PDFObjectInt>(values.r));
    encrypt->Set(CAString("V"), std::make_unique<PDFObjectInt>(values.v));
    if (values.lengthBits >= 0)
        encrypt->Set(CAString("Length"), std::make_unique<PDFObjectInt>(values.lengthBits));
    if (!values.encryptMetadata)
        encrypt->Set(CAString("EncryptMetadata"), std::make_unique<PDFObjectBool>(false));
    if (!values.cryptFilterMethod.empty()) {
        auto standard = std::make_unique<PDFObjectDictionary>();
        SetName(*standard, "CFM", values.cryptFilterMethod);
        auto filters = std::make_unique<PDFObjectDictionary>();
        filters->Set(CAString("StdCF"), std::move(standard));
        encrypt->Set(CAString("CF"), std::move(filters));
    }
    if (!values.stringFilter.empty())
        SetName(*encrypt, "StrF", values.stringFilter);
    if (!values.streamFilter.empty())
        SetName(*encrypt, "StmF", values.streamFilter);
    if (values.r >= 5) {
        SetHex(*encrypt, "UE", values.ue);
        SetHex(*encrypt, "OE", values.oe);
        SetHex(*encrypt, "Perms", values.perms);
    }
    return encrypt;
}

// A trailer ID array of two copies of the string.
inline std::unique_ptr<Zelk::PDFObjectArray> IdArray(const std::string& id)
{
    auto ids = std::make_unique<Zelk::PDFObjectArray>();
    ids->Add(std::make_unique<Zelk::PDFObjectHexString>(Zelk::CAString(id)));
    ids->Add(std::make_unique<Zelk::PDFObjectHexString>(Zelk::CAString(id)));
    return ids;
}

// The object as the engine writes it.
inline std::string WrittenForm(Zelk::PDFObject& object)
{
    Zelk::CMemory_Output_Buffer out(4096);
    object.Save(out);
    return out.GetData();
}

// Writes an encrypted copy of the file with qpdf: the user and owner passwords (UTF-8; qpdf gives
// revisions below 5 their PDFDocEncoding form), the key length ("128", "256") and any further
// options ("--use-aes=y", "--force-R5"). RC4 files need qpdf's consent to weak crypto. qpdf's
// error output, empty when it succeeded.
inline std::string EncryptWithQpdf(const std::string& source, const std::string& target,
                                   const std::string& user, const std::string& owner, const std::string& bits,
                                   const std::vector<std::string>& options = {})
{
    std::vector<std::string> arguments{"qpdf", "--allow-weak-crypto", "--encrypt", user, owner, bits};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--", source, target});
    const ProcessResult result = RunProcess(arguments, 60);
    return result.exitCode == 0 ? std::string() : "qpdf: " + result.errorOutput + result.output;
}

// An AES-256 file of qpdf's whose security handler is renamed to one no reader knows ("/Sundries",
// as long as "/Standard", so that the file's offsets stay right). The error, empty when it succeeded.
inline std::string EncryptWithUnknownHandler(const std::string& source, const std::string& target)
{
    if (std::string error = EncryptWithQpdf(source, target, "", "owner", "256"); !error.empty())
        return error;
    std::string bytes;
    {
        std::ifstream in(target, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t handler = bytes.find("/Standard");
    if (handler == std::string::npos)
        return "no /Standard handler in " + target;
    bytes.replace(handler, 9, "/Sundries");
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << bytes;
    return out ? std::string() : "cannot write " + target;
}

} // namespace ZelkTest
