// PDFObject::Decrypt and PDFObject::Encrypt: the strings and streams of an encrypted file go
// through the file's security handler here, on reading and on writing.
#include "engine/objects/security/Object_Encryption.h"

#include <vector>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/security/Encoder_Revision.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {
namespace {

bool RunCipher(CEncoder_Revision_2& handler, bool encrypting, std::string_view data, uint32_t objectNumber,
               uint32_t generation, CAString& out)
{
    // Numbers above 2^31 cannot come from a file; they enter the key by their low three bytes.
    const auto number = static_cast<int32_t>(objectNumber & 0xFFFFFF);
    // Likewise the generation by its low two bytes, as the key derivation takes them: a damaged
    // file's generation above 65535 keys the cipher as its writer's did.
    const auto low = static_cast<int32_t>(generation & 0xFFFF);
    return encrypting ? handler.Encrypt(data, number, low, out) : handler.Decrypt(data, number, low, out);
}

template <class StringClass>
bool CipherString(StringClass& string, CEncoder_Revision_2& handler, bool encrypting, uint32_t objectNumber,
                  uint32_t generation)
{
    CAString out;
    if (!RunCipher(handler, encrypting, string.GetBytes().View(), objectNumber, generation, out))
        return false;
    string.SetBytes(std::move(out));
    return true;
}

bool CipherObject(PDFObject& object, CEncoder_Revision_2* handler, bool encrypting, uint32_t objectNumber,
                  uint32_t generation)
{
    if (!handler)
        return true;
    if (auto* stream = ObjectCast<PDFObjectStream>(&object)) {
        const StreamDataState state = stream->GetDataState();
        if (state == StreamDataState::NotRead)
            return false;
        if (!encrypting && state != StreamDataState::Source)
            return true;
        // Decoded data and a source file's content are encoded first: encrypted bytes must be
        // the bytes as stored.
        if (encrypting && (state == StreamDataState::Decoded || !stream->GetSourceFile().IsEmpty()))
            stream->EncodeData();
        CAString out;
        if (!RunCipher(*handler, encrypting, AsChars(stream->GetDataBytes()), stream->GetObjectNumber(),
                       stream->GetGeneration(), out))
            return false;
        stream->SetData(std::string(out.View()));
        stream->SetDataState(encrypting ? StreamDataState::Source : StreamDataState::Decrypted);
        return true;
    }
    if (auto* literal = ObjectCast<PDFObjectLiteral>(&object))
        return CipherString(*literal, *handler, encrypting, objectNumber, generation);
    if (auto* hex = ObjectCast<PDFObjectHexString>(&object))
        return CipherString(*hex, *handler, encrypting, objectNumber, generation);
    return true;
}

} // namespace

bool IsSignatureDictionary(const PDFObjectDictionary& dictionary)
{
    if (dictionary.Get("ByteRange"))
        return true;
    const auto* type = ObjectCast<PDFObjectName>(dictionary.Get("Type"));
    return type && (type->GetName().EqualsText("Sig") || type->GetName().EqualsText("DocTimeStamp"));
}

bool ForEachCipheredString(PDFObject& object, const std::function<bool(PDFObject& string)>& cipher)
{
    bool allDone = true;
    std::vector<PDFObject*> pending{&object};
    auto visitDictionary = [&pending](const PDFObjectDictionary& dictionary) {
        const bool signature = IsSignatureDictionary(dictionary);
        for (const auto& [key, value] : dictionary)
            if (!(signature && key.EqualsText("Contents")))
                pending.push_back(value.get());
    };
    while (!pending.empty()) {
        PDFObject* current = pending.back();
        pending.pop_back();
        if (!current)
            continue;
        switch (current->GetType()) {
        case EPOT_Literal:
        case EPOT_Hex_String:
            if (!cipher(*current))
                allDone = false;
            break;
        case EPOT_Array:
            for (const auto& element : static_cast<PDFObjectArray&>(*current))
                pending.push_back(element.get());
            break;
        case EPOT_Dictionary:
            visitDictionary(static_cast<PDFObjectDictionary&>(*current));
            break;
        case EPOT_Stream: {
            auto& stream = static_cast<PDFObjectStream&>(*current);
            visitDictionary(stream.GetDictionary());
            pending.push_back(stream.GetDecodeParms());
            pending.push_back(stream.GetDecodeParmsArray());
            pending.push_back(stream.GetFDecodeParms());
            pending.push_back(stream.GetFDecodeParmsArray());
            break;
        }
        default:
            break;
        }
    }
    return allDone;
}

bool PDFObject::Decrypt(CEncoder_Revision_2* handler, uint32_t objectNumber, uint32_t generation)
{
    // Strings read from object streams come with number 0: the stream was decrypted as a whole.
    if (objectNumber == 0 && GetType() != EPOT_Stream)
        return true;
    return CipherObject(*this, handler, false, objectNumber, generation);
}

bool PDFObject::Encrypt(CEncoder_Revision_2* handler, uint32_t objectNumber, uint32_t generation)
{
    return CipherObject(*this, handler, true, objectNumber, generation);
}

} // namespace Zelk
