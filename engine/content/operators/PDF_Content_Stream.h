#pragma once

// CPDF_Content_Stream: the only place where content syntax is read. A content stream (a page's
// Contents, a form XObject, a tiling pattern, a Type 3 glyph procedure, an appearance stream)
// becomes an operator list, one operator object per keyword with its operands checked; and an
// operator list becomes a new Flate-compressed content stream object of a file.
//
// Each keyword with the objects before it (since the previous keyword) as its operands becomes
// an operator as soon as it is read, and its operands are dropped then: only one operator's
// operands are held at a time. A damaged operator does not end the stream: a lexer fault
// (CToken_Exception) or a fault of an operator or its operands (CObjects_Exception 15,
// COperator_Exception 51, 52, the ZelkListException of ObjectList) drops that operator with its
// operands and the reading goes on. The list holds every operator made, and the first fault is
// raised after the whole input has been read, so that callers know the content is not whole.
// Callers own the operator list.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CInput_Buffer;
class CPDF_File;
class PDFObjectStream;
class CPOP_BI;

class CPDF_Content_Stream
{
public:
    // Objects of a stream in the order read (one operator's operands and keyword); the list owns
    // them.
    using ObjectList = ZelkList<std::unique_ptr<PDFObject>>;

    // A page's Contents value: a reference is resolved first; an array goes to ReadStreamArray,
    // a stream to ReadStream. Any other value leaves the list untouched.
    static void Read(PDFObject& content, CPDF_File& file, OperatorList& operators);
    // The stream's data, decoded, read into operators; the stream's copy of the data is released
    // afterwards (unless it lives only in memory). Raises CObjects_Exception 21 when the data
    // cannot be read or decoded.
    static void ReadStream(CPDF_File& file, PDFObjectStream& stream, OperatorList& operators);
    // The streams of the array's references joined in order, one line feed between two, and read
    // as one content; elements that are not references are skipped. A reference to anything but a
    // stream raises CObjects_Exception 19.
    static void ReadStreamArray(CPDF_File& file, const PDFObjectArray& streams, OperatorList& operators);
    // The decoded bytes ReadStreamArray reads.
    static std::string JoinStreams(CPDF_File& file, const PDFObjectArray& streams);
    // A page's Contents value (resolved as Read does) as the one content it reads as: a stream's
    // decoded bytes, or an array's streams joined as JoinStreams joins them; none for any other
    // value. Raises what reading them raises (CObjects_Exception 19, 21).
    static std::string DecodedContent(PDFObject& content, CPDF_File& file);
    // The parser proper: reads the input to its end, then empties the list and fills it.
    static void ReadObjects(OperatorList& operators, CInput_Buffer& in, CPDF_File& file);

    // The operators' text as a new stream object of the file (Flate at level 6; no data and no
    // filter when nothing is written); a copy of the new object's reference.
    static std::shared_ptr<PDFObjectReference> WriteOperators(const OperatorList& operators, CPDF_File& file);

    // The operator of the keyword at keywordIndex with the objects from first as its operands;
    // null for a keyword that makes none (ID, EI). An inline image moves keywordIndex to its EI.
    static std::unique_ptr<PDFOperator> Make_Operation(ObjectList& objects, int32_t first,
                                                       int32_t& keywordIndex);

private:
    // The groups of the keyword table, tried in this order. Each answers false for a code that is
    // not its own, else true with the operator (or none) in op.
    using Group = bool (*)(int32_t code, int32_t first, ObjectList& objects, int32_t& keywordIndex,
                           std::unique_ptr<PDFOperator>& op);
    static bool Make_Graphics_State_Operation(int32_t code, int32_t first, ObjectList& objects,
                                              int32_t& keywordIndex, std::unique_ptr<PDFOperator>& op);
    static bool Make_Path_Construction_Operation(int32_t code, int32_t first, ObjectList& objects,
                                                 int32_t& keywordIndex, std::unique_ptr<PDFOperator>& op);
    static bool Make_Path_Painting_Operation(int32_t code, int32_t first, ObjectList& objects,
                                             int32_t& keywordIndex, std::unique_ptr<PDFOperator>& op);
    static bool Make_Text_Objects_And_State_Operation(int32_t code, int32_t first, ObjectList& objects,
                                                      int32_t& keywordIndex,
                                                      std::unique_ptr<PDFOperator>& op);
    static bool Make_Text_Other_Operation(int32_t code, int32_t first, ObjectList& objects,
                                          int32_t& keywordIndex, std::unique_ptr<PDFOperator>& op);
    static bool Make_Color_Operation(int32_t code, int32_t first, ObjectList& objects, int32_t& keywordIndex,
                                     std::unique_ptr<PDFOperator>& op);
    static bool Make_Marked_Content_Operation(int32_t code, int32_t first, ObjectList& objects,
                                              int32_t& keywordIndex, std::unique_ptr<PDFOperator>& op);
    static bool Make_Other_Operation(int32_t code, int32_t first, ObjectList& objects, int32_t& keywordIndex,
                                     std::unique_ptr<PDFOperator>& op);
    static std::unique_ptr<CPOP_BI> Load_Inline_Image(int32_t first, const ObjectList& objects,
                                                      int32_t& keywordIndex);

    // The operand at first + offset as a float (an integer converted); anything else raises
    // CObjects_Exception 15 "Wrong object. Expected real or int object".
    static float Get_Real_Or_Int_Parameter(int32_t offset, const ObjectList& objects, int32_t first);
    // The one operand of the keyword (a count other than one raises COperator_Exception 52 with
    // the text given) as the low 32 bits of an integer, or as a name's text.
    static int32_t Get_Int_Parameter(const char* countError, int32_t first, const ObjectList& objects,
                                     int32_t keywordIndex);
    static CAString Get_Name_Parameter(const char* countError, int32_t first, const ObjectList& objects,
                                       int32_t keywordIndex);
};

} // namespace Zelk
