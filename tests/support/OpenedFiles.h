#pragma once

// Files opened through the engine's reader for tests, and what tells two opened files apart:
// the document reachable from Root and Info compared object by object, strings as decrypted
// and streams as decoded, so that a file written anew (encrypted or not) can be checked
// against the one it came from.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/RunProcess.h"

namespace ZelkTest {

struct OpenFile
{
    explicit OpenFile(Zelk::CriticalSection* lock = nullptr) : file(lock ? lock : &ownLock) {}
    Zelk::CriticalSection ownLock;
    Zelk::CPDF_File file;
};

inline std::unique_ptr<OpenFile> Open(const std::string& path, Zelk::CriticalSection* lock = nullptr)
{
    auto open = std::make_unique<OpenFile>(lock);
    open->file.Load(Zelk::CUString::FromUtf8(path));
    return open;
}

// Opened and its security settled with the password (raises as SettleFileSecurity does).
inline std::unique_ptr<OpenFile> OpenWithPassword(const std::string& path, const std::string& password)
{
    auto open = Open(path);
    Zelk::SettleFileSecurity(open->file, Zelk::CAString(password));
    return open;
}

inline std::string Written(Zelk::PDFObject& object)
{
    Zelk::CMemory_Output_Buffer out;
    object.Save(out);
    return out.GetData();
}

inline std::string DataOf(const Zelk::PDFObjectStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()),
                       static_cast<size_t>(stream.GetDataLength()));
}

// Brings a copy of a stream of the file to the state: its bytes as stored (Source), decrypted
// but still encoded, or decoded; false when the step fails.
inline bool BringCopyTo(Zelk::CPDF_File& file, Zelk::PDFObjectStream& copy, Zelk::StreamDataState state)
{
    switch (state) {
    case Zelk::StreamDataState::Source:
        return file.Read_Copy(copy);
    case Zelk::StreamDataState::Decrypted:
        return file.Decrypt_Copy(copy);
    default:
        return file.Decode_Copy(copy);
    }
}

// The bytes of a stream of the file in the state, read into a copy; "(unreadable)" when the step
// fails.
inline std::string StreamBytes(Zelk::CPDF_File& file, const Zelk::PDFObjectStream& stream,
                               Zelk::StreamDataState state = Zelk::StreamDataState::Source)
{
    std::unique_ptr<Zelk::PDFObjectStream> copy = file.Copy_Stream(stream);
    return BringCopyTo(file, *copy, state) ? DataOf(*copy) : "(unreadable)";
}

// Gives a stream the file's objects hold its data in the state (read into a copy), as an editor
// working on the data in memory leaves it; false when the data cannot be read.
inline bool HoldStreamData(Zelk::CPDF_File& file, Zelk::PDFObjectStream& stream, Zelk::StreamDataState state)
{
    std::unique_ptr<Zelk::PDFObjectStream> copy = file.Copy_Stream(stream);
    if (!BringCopyTo(file, *copy, state))
        return false;
    const Zelk::StreamDataState reached = copy->GetDataState();
    stream.SetData(copy->TakeData());
    stream.SetDataState(reached);
    return true;
}

// Every reference held in the value, at any depth.
inline void ReferencesIn(const Zelk::PDFObject& value, std::vector<Zelk::PDFObjectReference>& found)
{
    using namespace Zelk;
    if (const auto* reference = ObjectCast<PDFObjectReference>(&value))
        found.push_back(*reference);
    else if (const auto* array = ObjectCast<PDFObjectArray>(&value))
        for (const auto& element : *array)
            ReferencesIn(*element, found);
    else if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(&value))
        for (const auto& [key, entry] : *dictionary)
            ReferencesIn(*entry, found);
    else if (const auto* stream = ObjectCast<PDFObjectStream>(&value))
        ReferencesIn(stream->GetDictionary(), found);
}

// What differs between the document of one file and that of another: every object reachable
// from the first file's Root and Info must be in the second under its number, with the same
// written form (strings as decrypted) or, for a stream, the same dictionary and decoded data.
inline std::string DocumentDifference(Zelk::CPDF_File& first, Zelk::CPDF_File& second)
{
    using namespace Zelk;
    std::vector<PDFObjectReference> pending;
    for (const PDFObject* start : {first.GetXrefTable()->GetRoot(), first.GetXrefTable()->GetInfo()})
        if (const auto* reference = ObjectCast<PDFObjectReference>(start))
            pending.push_back(*reference);
    std::set<uint32_t> seen;
    std::string differences;
    while (!pending.empty()) {
        const PDFObjectReference next = pending.back();
        pending.pop_back();
        if (!seen.insert(next.GetObjectNumber()).second)
            continue;
        std::shared_ptr<PDFObject> a = first.LoadObjByRef(next);
        std::shared_ptr<PDFObject> b = second.LoadObjByRef(next);
        if (a->GetType() == EPOT_Null || a->GetType() == EPOT_Keyword)
            continue;
        ReferencesIn(*a, pending);
        const std::string number = std::to_string(next.GetObjectNumber()) + ": ";
        auto* streamA = ObjectCast<PDFObjectStream>(a.get());
        auto* streamB = ObjectCast<PDFObjectStream>(b.get());
        if (streamA && streamB) {
            if (Written(*streamA->GetDictionary().Clone()) != Written(*streamB->GetDictionary().Clone()))
                differences += number + "stream dictionary\n";
            std::unique_ptr<PDFObjectStream> copyA = first.Copy_Stream(*streamA);
            std::unique_ptr<PDFObjectStream> copyB = second.Copy_Stream(*streamB);
            first.Decode_Copy(*copyA);
            second.Decode_Copy(*copyB);
            if (DataOf(*copyA) != DataOf(*copyB))
                differences += number + "stream data\n";
        } else if (streamA || streamB || Written(*a->Clone()) != Written(*b->Clone())) {
            differences += number + Written(*a->Clone()).substr(0, 200) + " / " +
                           Written(*b->Clone()).substr(0, 200) + "\n";
        }
    }
    return differences;
}

// The "R = n" line qpdf shows for a file, or its note that the file is not encrypted.
inline std::string QpdfEncryption(const std::filesystem::path& path, const std::string& password)
{
    std::string shown =
        RunProcess({"qpdf", "--password=" + password, "--show-encryption", path.string()}).output;
    return shown.substr(0, shown.find('\n'));
}

} // namespace ZelkTest
