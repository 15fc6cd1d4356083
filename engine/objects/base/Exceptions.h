#pragma once

// The engine's exception family: a numeric error code (what went wrong) thrown as a class
// (where it went wrong). Constructing one appends its text to the execution log. Throw
// through ThrowDecorated (the usual form: message, file, function, line and version) or
// ThrowPlain (message alone), picking the code and class that the error table gives.
#include <cstdint>
#include <exception>
#include <functional>
#include <source_location>
#include <string_view>

#include "engine/objects/base/AString.h"

namespace Zelk {

class CUString;

class CZelk_Exception : public std::exception
{
public:
    // Builds the stored text ("Exception thrown: \n", the text, "Error code: ", the code)
    // and writes it to the execution log.
    CZelk_Exception(int32_t code, const CAString& text);

    int32_t GetCode() const { return m_code; }
    const CAString& GetText() const { return m_text; }
    const char* what() const noexcept override { return m_text.GetData(); }

private:
    int32_t m_code;
    CAString m_text;
};

#define ZELK_EXCEPTION_CLASS(Name, Base)                                                                     \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    }

ZELK_EXCEPTION_CLASS(CFile_Level_Exception, CZelk_Exception);
ZELK_EXCEPTION_CLASS(CBuffer_Exception, CFile_Level_Exception);
ZELK_EXCEPTION_CLASS(CFile_Exception, CFile_Level_Exception);
ZELK_EXCEPTION_CLASS(CToken_Exception, CFile_Level_Exception);
ZELK_EXCEPTION_CLASS(CObjects_Exception, CFile_Level_Exception);
ZELK_EXCEPTION_CLASS(CPDF_File_Structure_Exception, CFile_Level_Exception);
ZELK_EXCEPTION_CLASS(CTrailer_Exception, CPDF_File_Structure_Exception);
ZELK_EXCEPTION_CLASS(CDocument_Structure_Exception, CZelk_Exception);
ZELK_EXCEPTION_CLASS(CRoot_Exception, CDocument_Structure_Exception);
ZELK_EXCEPTION_CLASS(CDocument_Exception, CDocument_Structure_Exception);
ZELK_EXCEPTION_CLASS(CPage_Labels_Exception, CDocument_Exception);
ZELK_EXCEPTION_CLASS(PDFActionException, CDocument_Exception);
ZELK_EXCEPTION_CLASS(COutline_Hierarchy_Exception, CDocument_Exception);
ZELK_EXCEPTION_CLASS(CPages_Tree_Exception, CDocument_Exception);
ZELK_EXCEPTION_CLASS(CPages_Tree_Root_Exception, CPages_Tree_Exception);
ZELK_EXCEPTION_CLASS(CPages_Tree_Element_Exception, CPages_Tree_Exception);
ZELK_EXCEPTION_CLASS(CPages_Tree_Leaf_Exception, CPages_Tree_Element_Exception);
ZELK_EXCEPTION_CLASS(CAnnotations_Exception, CPages_Tree_Leaf_Exception);
ZELK_EXCEPTION_CLASS(CResources_Exception, CPages_Tree_Leaf_Exception);
ZELK_EXCEPTION_CLASS(CFont_Exception, CResources_Exception);
ZELK_EXCEPTION_CLASS(CContent_Stream_Exception, CPages_Tree_Leaf_Exception);
ZELK_EXCEPTION_CLASS(COperand_Exception, CContent_Stream_Exception);
ZELK_EXCEPTION_CLASS(COperation_Exception, CContent_Stream_Exception);
ZELK_EXCEPTION_CLASS(COperator_Exception, CContent_Stream_Exception);
ZELK_EXCEPTION_CLASS(CGUI_Interaction_Exception, CZelk_Exception);
ZELK_EXCEPTION_CLASS(CRendering_Exception, CGUI_Interaction_Exception);
ZELK_EXCEPTION_CLASS(AbsentProperSystemFontException, CGUI_Interaction_Exception);

#undef ZELK_EXCEPTION_CLASS

// The product version as the application reports it (wide text).
using VersionCallback = std::function<CUString()>;

// Sets (or, with an empty callback, clears) where the product version comes from.
void SetVersionCallback(VersionCallback callback);

// The product version as UTF-8: the version callback's text, or the build's version when the
// engine has been given no callback.
CAString GetProductVersionText();

// The decorated message: "Message: ", the message, "\nIn file: " and the source file's base
// name, "\nIn function: ", "\nIn line: ", "\nProduct Version: " and "\n". The code is unused.
CAString MakeExceptionMessage(int32_t code, std::string_view sourceFile, std::string_view function,
                              int32_t line, std::string_view message);

// The qualified name of a function ("Zelk::OutputBuffer::Flush") from a compiler signature
// such as "void Zelk::OutputBuffer::Flush(int)".
std::string_view QualifiedFunctionName(std::string_view signature);

// Throws E with the code and the decorated message of the throw site.
template <class E>
[[noreturn]] void ThrowDecorated(int32_t code, std::string_view message,
                                 std::source_location where = std::source_location::current())
{
    throw E(code, MakeExceptionMessage(code, where.file_name(), QualifiedFunctionName(where.function_name()),
                                       static_cast<int32_t>(where.line()), message));
}

// Throws E decorated as raised in the named source file: for a class whose code is split over
// several files while its errors name one of them.
template <class E>
[[noreturn]] void ThrowDecoratedIn(std::string_view sourceFile, int32_t code, std::string_view message,
                                   std::source_location where = std::source_location::current())
{
    throw E(code, MakeExceptionMessage(code, sourceFile, QualifiedFunctionName(where.function_name()),
                                       static_cast<int32_t>(where.line()), message));
}

// Throws E with the code and the message alone, as the sites without decoration do.
template <class E>
[[noreturn]] void ThrowPlain(int32_t code, std::string_view message)
{
    throw E(code, CAString(message));
}

} // namespace Zelk

// The list and its exception, one of the family, come with this header, so that every site that
// catches the engine's exceptions can name it. Included last: they need CZelk_Exception whole.
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/base/ZelkListException.h"
