#pragma once

// pdfimages as the image tests' peer: the images of a corpus file as pdfimages -list lists them,
// with the options that open an encrypted file, and the object each listed image comes from.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/content/images/PdfImagesList.h"
#include "tests/support/Corpus.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/RunProcess.h"

namespace ZelkTest {

// The owner password when it is known, else the user password.
inline std::optional<std::string> PasswordOf(const CorpusFile& entry)
{
    const auto owner = CorpusFile::Password(entry.ownerPassword);
    return owner ? owner : CorpusFile::Password(entry.userPassword);
}

inline std::vector<std::string> PasswordOptions(const CorpusFile& entry)
{
    if (!entry.IsEncrypted() || !PasswordOf(entry))
        return {};
    const bool owner = CorpusFile::Password(entry.ownerPassword).has_value();
    return {owner ? "-opw" : "-upw", *PasswordOf(entry)};
}

// The file opened through the engine's reader, with its password when it is encrypted; null when
// the password is not known. Raises as the reader does for a file it refuses.
inline std::unique_ptr<OpenFile> OpenCorpusFile(const CorpusFile& entry)
{
    if (!entry.IsEncrypted())
        return Open(CorpusPath(entry));
    const auto password = PasswordOf(entry);
    return password ? OpenWithPassword(CorpusPath(entry), *password) : nullptr;
}

inline std::vector<ListedImage> ListImages(const CorpusFile& entry)
{
    return ListImagesAt(CorpusPath(entry), PasswordOptions(entry));
}

// The object of a listed image: pdfimages lists a soft mask under the number of the image that
// refers to it.
inline uint32_t ObjectOf(Zelk::CPDF_File& file, const ListedImage& image)
{
    if (image.type != "smask" || !image.object)
        return image.object;
    std::shared_ptr<Zelk::PDFObject> parent = file.LoadObjByRef(image.object, 0);
    const auto* stream = parent ? Zelk::ObjectCast<Zelk::PDFObjectStream>(parent.get()) : nullptr;
    const auto* mask = stream ? Zelk::ObjectCast<Zelk::PDFObjectReference>(stream->Get("SMask")) : nullptr;
    return mask ? mask->GetObjectNumber() : 0;
}

} // namespace ZelkTest
