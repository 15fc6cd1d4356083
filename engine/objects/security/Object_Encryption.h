#pragma once

// Which strings of an object an encrypted file stores encrypted: every literal and hexadecimal
// string held in it, at any depth of its arrays and dictionaries (a stream's dictionary and
// decode parameters included), except the Contents of a signature dictionary, which holds the
// signature over the file's bytes and is stored in the clear. Reading and writing use the
// same walk, so a string is deciphered exactly when it was enciphered.
#include <functional>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

// Type Sig or DocTimeStamp, or a ByteRange entry.
bool IsSignatureDictionary(const PDFObjectDictionary& dictionary);

// Calls cipher for every such string of the object (the object itself when it is a string),
// all of them even after a failure; false when any call returned false. Iterative, so the
// depth of the object does not reach the call stack.
bool ForEachCipheredString(PDFObject& object, const std::function<bool(PDFObject& string)>& cipher);

} // namespace Zelk
