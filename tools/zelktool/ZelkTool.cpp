// zelktool: a command-line inspector over the engine, used as a test and benchmark harness.
//
//   zelktool info FILE [--password PW]
//   zelktool object FILE NUM [GEN] [--password PW] [--data raw|decoded]
//   zelktool resave FILE OUT [--password PW]
//                   [--decrypt | --encrypt R [--user-password U] [--owner-password O]]
//
// resave keeps the file's encryption unless told otherwise: --decrypt writes it without,
// --encrypt writes it encrypted anew with the revision (2 to 5) and passwords given.
//
// Exit status: 0 success; 1 the file was refused or could not be written (one line
// "error: <message>" on standard error); 2 wrong arguments. resave writes OUT beside itself and
// renames it into place only when the whole file was written, so a failed save leaves OUT as
// it was.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/structure/PDF_Document.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/security/SecuritySettings.h"
#include "engine/objects/startup/PDFZelk.h"
#include "engine/objects/syntax/Keyword_Tables.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "engine/objects/syntax/Tokens.h"

using namespace Zelk;

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: zelktool info FILE [--password PW]\n"
    "       zelktool object FILE NUM [GEN] [--password PW] [--data raw|decoded]\n"
    "       zelktool resave FILE OUT [--password PW]\n"
    "                [--decrypt | --encrypt R [--user-password U] [--owner-password O]]\n";

struct Arguments
{
    std::string command;
    std::string path;
    std::string outPath;
    uint32_t number = 0;
    uint32_t generation = 0;
    std::string password;
    std::string data; // "", "raw" or "decoded"
    // resave: the encryption of the file written.
    bool decrypt = false;
    int32_t encryptRevision = 0; // 0: keep the file's
    std::string userPassword;
    std::string ownerPassword;
};

// A decimal number within [0, max]; nothing for anything else.
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t max)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

// Reads the command line; false (after a message on standard error) when it is wrong.
bool ParseArguments(int argc, char** argv, Arguments& args)
{
    auto fail = [](const std::string& message) {
        std::cerr << "zelktool: " << message << "\n" << kUsage;
        return false;
    };
    if (argc < 2)
        return fail("no command given");
    args.command = argv[1];
    if (args.command != "info" && args.command != "object" && args.command != "resave")
        return fail("unknown command '" + args.command + "'");

    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto takeValue = [&](std::string_view option, std::string& value) {
            if (arg.size() > option.size() && arg.substr(0, option.size()) == option &&
                arg[option.size()] == '=') {
                value = std::string(arg.substr(option.size() + 1));
                return true;
            }
            if (arg == option && i + 1 < argc) {
                value = argv[++i];
                return true;
            }
            return false;
        };
        if (arg.substr(0, 10) == "--password") {
            if (!takeValue("--password", args.password))
                return fail("--password needs a value");
        } else if (arg.substr(0, 6) == "--data" && args.command == "object") {
            if (!takeValue("--data", args.data) || (args.data != "raw" && args.data != "decoded"))
                return fail("--data takes raw or decoded");
        } else if (arg == "--decrypt" && args.command == "resave") {
            args.decrypt = true;
        } else if (arg.substr(0, 9) == "--encrypt" && args.command == "resave") {
            std::string revision;
            auto value = takeValue("--encrypt", revision) ? ParseNumber(revision, 5) : std::nullopt;
            if (!value || *value < 2)
                return fail("--encrypt takes a revision from 2 to 5");
            args.encryptRevision = static_cast<int32_t>(*value);
        } else if (arg.substr(0, 15) == "--user-password" && args.command == "resave") {
            if (!takeValue("--user-password", args.userPassword))
                return fail("--user-password needs a value");
        } else if (arg.substr(0, 16) == "--owner-password" && args.command == "resave") {
            if (!takeValue("--owner-password", args.ownerPassword))
                return fail("--owner-password needs a value");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option '" + std::string(arg) + "'");
        } else {
            positional.emplace_back(arg);
        }
    }

    if (args.decrypt && args.encryptRevision != 0)
        return fail("--decrypt and --encrypt exclude each other");
    const bool passwordsGiven = !(args.userPassword.empty() && args.ownerPassword.empty());
    if (args.encryptRevision == 0 && passwordsGiven)
        return fail("passwords for the written file need --encrypt");
    // Two empty passwords would mean no encryption at all.
    if (args.encryptRevision != 0 && !passwordsGiven)
        return fail("--encrypt needs a user or an owner password");

    size_t wanted = args.command == "info" ? 1 : 2;
    size_t most = args.command == "object" ? 3 : wanted;
    if (positional.size() < wanted || positional.size() > most)
        return fail("wrong number of arguments");
    args.path = positional[0];
    if (args.command == "resave")
        args.outPath = positional[1];
    if (args.command == "object") {
        auto number = ParseNumber(positional[1], UINT32_MAX);
        if (!number)
            return fail("NUM must be an object number");
        args.number = static_cast<uint32_t>(*number);
        if (positional.size() == 3) {
            auto generation = ParseNumber(positional[2], UINT32_MAX);
            if (!generation)
                return fail("GEN must be a generation number");
            args.generation = static_cast<uint32_t>(*generation);
        }
    }
    return true;
}

// The message of an engine error, on one line: the "Message: " line of a decorated text, or
// the text between the first line and "Error code: " of a plain one; with the code.
std::string ErrorLine(const CZelk_Exception& error)
{
    std::string text = error.GetText().Str();
    std::string message;
    size_t at = text.find("\nMessage: ");
    if (at != std::string::npos) {
        at += 10;
        message = text.substr(at, text.find('\n', at) - at);
    } else {
        size_t start = text.find('\n');
        size_t end = text.rfind("Error code: ");
        start = start == std::string::npos ? 0 : start + 1;
        message = end != std::string::npos && end >= start ? text.substr(start, end - start) : text;
    }
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    return message + " (code " + std::to_string(error.GetCode()) + ")";
}

std::string Written(PDFObject& object)
{
    CMemory_Output_Buffer out;
    object.Save(out);
    return out.GetData();
}

// A stream's dictionary as the file states it: its steering entries (Length as written, a
// number or a reference) and every other entry.
std::string StreamDictionary(const PDFObjectStream& stream)
{
    PDFObjectDictionary dictionary;
    for (const auto& [key, value] : stream.GetDictionary())
        dictionary.Set(key, *value);
    if (const PDFObjectReference* length = stream.GetLengthReference())
        dictionary.Set(CAString("Length"), *length);
    else
        dictionary.Set(CAString("Length"), std::make_unique<PDFObjectInt>(stream.GetLength()));
    auto setEither = [&](const char* key, const PDFObject* single, const PDFObject* array) {
        if (single || array)
            dictionary.Set(CAString(key), single ? *single : *array);
    };
    setEither("Filter", stream.GetFilter(), stream.GetFilterArray());
    setEither("DecodeParms", stream.GetDecodeParms(), stream.GetDecodeParmsArray());
    setEither("F", stream.GetF(), nullptr);
    setEither("FFilter", stream.GetFFilter(), stream.GetFFilterArray());
    setEither("FDecodeParms", stream.GetFDecodeParms(), stream.GetFDecodeParmsArray());
    if (stream.GetDL() != 0)
        dictionary.Set(CAString("DL"), std::make_unique<PDFObjectInt>(stream.GetDL()));
    return Written(dictionary);
}

// "table", "stream" or "hybrid" (both kinds of section in the chain).
std::string XrefKind(CPDF_File& file)
{
    bool tables = false;
    bool streams = false;
    for (uint64_t offset : file.Get_Xref_Offsets()) {
        CFile_Input_Buffer in(static_cast<int64_t>(offset), file.GetDiskFile());
        bool isTable = false;
        try {
            isTable = CToken::Check_Next_Token(in, TokenKind::Keyword, EKN_xref);
        } catch (const CZelk_Exception&) {
        }
        (isTable ? tables : streams) = true;
    }
    if (tables && streams)
        return "hybrid";
    return streams ? "stream" : "table";
}

void PrintInfo(CPDF_File& file)
{
    // The catalog and the page tree are read first, as the document reads them: a file whose
    // catalog or page tree cannot be read is refused before anything is printed.
    const CPDF_Document document(file, DocumentInfoDefaults{});
    CPDF_Xref_Table& table = *file.GetXrefTable();
    std::cout << "version: " << int(file.GetMajorVersion()) << "." << int(file.GetMinorVersion()) << "\n";
    std::cout << "xref: " << XrefKind(file) << "\n";
    std::cout << "objects: " << table.Count_In_Use() << "\n";
    EncryptionSummary encryption = DescribeEncryption(file);
    if (encryption.encrypted)
        std::cout << "encrypted: R" << encryption.revision << " V" << encryption.version << "\n";
    else
        std::cout << "encrypted: no\n";
    std::cout << "root: ";
    if (const PDFObject* root = table.GetRoot()) {
        auto copy = root->Clone();
        std::cout << Written(*copy);
    } else {
        std::cout << "none";
    }
    std::cout << "\n";
    std::cout << "pages: " << document.CountPages() << "\n";
}

int PrintObject(CPDF_File& file, const Arguments& args)
{
    std::shared_ptr<PDFObject> object = file.LoadObjByRef(args.number, args.generation);
    auto* stream = ObjectCast<PDFObjectStream>(object.get());
    if (!args.data.empty()) {
        if (!stream) {
            std::cerr << "error: object " << args.number << " " << args.generation << " is not a stream\n";
            return kExitRefused;
        }
        bool ok = args.data == "raw" ? file.Load_Stream_Data(*stream) : file.Load_Decoded_Stream(*stream);
        if (!ok) {
            std::cerr << "error: the data of object " << args.number << " " << args.generation
                      << " cannot be read\n";
            return kExitRefused;
        }
        // An empty stream holds no buffer at all: there is nothing to write.
        if (stream->GetDataLength() > 0)
            std::fwrite(stream->GetData(), 1, static_cast<size_t>(stream->GetDataLength()), stdout);
        stream->FreeData();
        return 0;
    }
    std::cout << (stream ? StreamDictionary(*stream) : Written(*object->Clone())) << "\n";
    return 0;
}

// Writes the opened file anew to the output path: into a new file beside it, which replaces it
// only when the save succeeded. False (after the message) when the file could not be written.
// The encryption of the file to write, when the command line asks for another than the file's.
void SetSaveEncryption(CPDF_File& file, const Arguments& args)
{
    SecuritySettings& settings = file.GetSecuritySettings();
    if (args.decrypt) {
        settings.SetPasswords(CAString(), CAString(), CAString(), kDefaultPermissions, true, 0, 0);
        return;
    }
    if (args.encryptRevision == 0)
        return;
    // New keys are made with the first string of the file's ID, which the save writes.
    CAString id;
    if (const auto* ids = ObjectCast<PDFObjectArray>(file.GetXrefTable()->GetID()))
        if (const auto* first = dynamic_cast<const PDFObjectString*>(ids->At(0)))
            id = first->GetString();
    const int32_t keyLength = args.encryptRevision == 2 ? 5 : args.encryptRevision == 5 ? 32 : 16;
    settings.SetPasswords(CAString(args.userPassword), CAString(args.ownerPassword), id, kDefaultPermissions,
                          true, keyLength, args.encryptRevision);
}

bool Resave(CPDF_File& file, const Arguments& args)
{
    const std::string& outPath = args.outPath;
    SetSaveEncryption(file, args);
    // The document saves every file as version 1.7.
    file.SetVersion(1, 7);
    struct stat info
    {
    };
    uint32_t mode = ::fstat(file.GetDiskFile().GetDescriptor(), &info) == 0 ? info.st_mode & 0777 : 0644;
    CReplacement_File output(CUString::FromUtf8(outPath), mode);
    if (!output.IsOpen()) {
        std::cerr << "error: cannot replace " << outPath << ": " << output.GetError() << "\n";
        return false;
    }
    if (!file.Save(output.GetFile()) || !output.Commit()) {
        std::cerr << "error: cannot write " << outPath << "\n";
        return false;
    }
    return true;
}

// The engine started as the program starts it, for the tool's whole run: its errors land in
// the execution log of the data folder, its temporary files in its private folder.
class EngineSession
{
public:
    EngineSession() { PDFZelk::Initialize({}, {}, {}, {}, CUString(u"Zelk PDF")); }
    ~EngineSession() { PDFZelk::Shutdown(); }
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
};

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!ParseArguments(argc, argv, args))
        return kExitUsage;
    // A limit on the size of files ends a write with an error, not the process.
    ::signal(SIGXFSZ, SIG_IGN);
    EngineSession engine;
    try {
        CriticalSection lock;
        CPDF_File file(&lock);
        file.Load(CUString::FromUtf8(args.path));
        SettleFileSecurity(file, CAString(args.password));
        if (args.command == "info") {
            PrintInfo(file);
            return 0;
        }
        if (args.command == "resave")
            return Resave(file, args) ? 0 : kExitRefused;
        return PrintObject(file, args);
    } catch (const CZelk_Exception& error) {
        std::cerr << "error: " << ErrorLine(error) << "\n";
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
    }
    return kExitRefused;
}
