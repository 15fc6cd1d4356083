#pragma once

// The signatures a PDF file holds, found from its objects rather than from the fields a form
// loaded: every signature dictionary whose Contents holds signature bytes, reached through the
// form (V a reference or a direct dictionary, Contents a hex or a literal string) and, on request,
// through every object the cross-reference table lists (an update that drops the form, or the
// page holding a widget, leaves the signatures of earlier revisions in the file). Also the
// decision every save takes: whether the file must be changed by appending only.
#include <memory>
#include <vector>

#include "engine/interactive/signatures/SignatureData.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;

struct FileSignature
{
    // The field's full name (the partial names joined by "."); empty for a signature dictionary
    // no field names.
    CUString name;
    // The object that holds the signature dictionary: V's object, or the field's own when V is
    // a direct dictionary. The signature's gap lies inside it.
    PDFObjectReference holder;
    SignatureData data;
};

// The values of a signature dictionary: Contents (hex or literal), ByteRange (integers), Name,
// Reason, Location and M. False, with data untouched, when Contents is no string.
bool ReadSignatureData(const PDFObjectDictionary& signature, CPDF_File& file, SignatureData& data);

// The signature dictionary a field dictionary's V holds (resolved; kept alive by keep); null
// when V is no dictionary with a Contents string.
const PDFObjectDictionary* SignatureDictionaryOf(const PDFObjectDictionary& dictionary, CPDF_File& file,
                                                 std::shared_ptr<PDFObject>& keep);

// The file's signatures that hold signature bytes: those the current form reaches, in the
// order of its fields, then (when wholeFile) those only the cross-reference table lists, in
// rising object numbers. Placeholders (Contents all zeros) are left out. Damaged objects are
// skipped.
std::vector<FileSignature> FindFileSignatures(CPDF_File& file, bool wholeFile);

// True when the file as its form describes it must only be appended to: the form's SigFlags
// has AppendOnly (2), or a field of the form holds a signature (FT Sig with a V of any kind but
// a placeholder, or a V dictionary with a Contents string).
bool FileMustAppend(CPDF_File& file);
// True when a file of more than one revision holds a signature anywhere among the objects its
// cross-reference table lists (reading every one of them): an update may have dropped the form
// that reached it.
bool RevisionsHoldSignatures(CPDF_File& file);

} // namespace Zelk
