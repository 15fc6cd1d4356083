#pragma once

// The engine's error codes: what went wrong (the exception's class says where). Each is raised
// with the texts listed beside it; the numbers are those the program has always reported, so
// logs and callers that test them keep their meaning. A code may be raised by more than one
// class, and two meanings share a number where the program gave them one.
#include <cstdint>

namespace Zelk {

// 0: a save cancelled by the stop flag of its thread; "Abort save thread".
inline constexpr int32_t kErrorSaveAborted = 0;
// 0 (CDocument_Exception): no source of random bytes for a new file identifier; "No random source".
inline constexpr int32_t kErrorNoRandomSource = 0;
// 1: an operation not available on this object; "Object keyword save is not implemented yet", "Indirect
// objects can not be cloned".
inline constexpr int32_t kErrorNotAvailable = 1;
// 2: an index outside an indexed list; "Index outside the list".
inline constexpr int32_t kErrorIndexOutsideList = 2;
// 5: an output buffer cannot reach its file; "Flush buffer. Cannot open file.", "Flush buffer. Cannot write
// to the file".
inline constexpr int32_t kErrorBufferCannotReachFile = 5;
// 6: an engine folder cannot be found or made; "No data directory found", "No temporary directory found".
inline constexpr int32_t kErrorNoEngineFolder = 6;
// 7: a PDF file cannot be opened for reading; "File is blocked for reading", or "no such file" when the
// path names nothing.
inline constexpr int32_t kErrorFileBlocked = 7;
// 8: the PDF header cannot be read; "Error while ReadFile WinAPI function", "PDF header id missing".
inline constexpr int32_t kErrorHeaderUnreadable = 8;
// 9: a security handler this engine does not support; "Unsupported encryption: the ... security handler (R..
// V..) is not supported".
inline constexpr int32_t kErrorUnsupportedEncryption = 9;
// 10: a password that cannot be prepared for the handler; "Password rejected: " and the reason.
inline constexpr int32_t kErrorPasswordRejected = 10;
// 11: a save that cannot encrypt what it writes; "Cannot encrypt: " and the reason.
inline constexpr int32_t kErrorCannotEncrypt = 11;
// 12: no trailer; "There is no trailer in file".
inline constexpr int32_t kErrorNoTrailer = 12;
// 13: a trailer that is not a dictionary; "Dictionary".
inline constexpr int32_t kErrorTrailerNotDictionary = 13;
// 14: a password that opens neither as user nor as owner; "Wrong password".
inline constexpr int32_t kErrorWrongPassword = 14;
// 15: an object of the wrong type; "Object type isn't ...", "Wrong object. Expected ... object" and the like.
inline constexpr int32_t kErrorWrongObjectType = 15;
// 16: a wrong object value; "PDFObjectStream", "Page Labels: Object value is not PageLabel".
inline constexpr int32_t kErrorWrongObjectValue = 16;
// 17: an indirect object header that does not match its reference; "Reference and object number mismatch".
inline constexpr int32_t kErrorObjectNumberMismatch = 17;
// 18: a malformed stream dictionary; "Wrong stream format" and "Wrong stream format. Type ...".
inline constexpr int32_t kErrorWrongStreamFormat = 18;
// 19: a stream data source that is not a reference to a stream; "Reference".
inline constexpr int32_t kErrorStreamNotReference = 19;
// 21: an object that cannot be loaded; "Reference is not Dictionary", "Reference is not Array", "Can't load
// stream", "Error while loading function", "Error while loading shading".
inline constexpr int32_t kErrorObjectCannotLoad = 21;
// 22: a dictionary wrapper that cannot be saved; "Can't save dictionary. Wrong format".
inline constexpr int32_t kErrorDictionaryCannotSave = 22;
// 24: the "obj" keyword expected; "Wrong token instead of obj".
inline constexpr int32_t kErrorObjKeywordExpected = 24;
// 25: a token that cannot become an object; "Cannot make object from token".
inline constexpr int32_t kErrorTokenNotObject = 25;
// 26: a token missing, unreadable or cut off by the end of the data; "Cannot load token", "Load Token",
// "Dictionary end not found", "Unexpected end of token stream" and the like.
inline constexpr int32_t kErrorTokenMissing = 26;
// 27: an unknown keyword or lexer state; "Unknown keyword", "Unknown state", "Unknown token loading state".
inline constexpr int32_t kErrorUnknownLexerState = 27;
// 28: a token longer than the lexer's limit; "Token too long".
inline constexpr int32_t kErrorTokenTooLong = 28;
// 29: a keyword not in the keyword table; "Unknown Keyword".
inline constexpr int32_t kErrorKeywordNotInTable = 29;
// 30: a token of the wrong kind here, or malformed; "Invalid token", "Load token int", "Unexpected token ..."
// and the like.
inline constexpr int32_t kErrorInvalidToken = 30;
// 31: a dictionary value of the wrong token type; "Type other than Int", "Type other than Reference".
inline constexpr int32_t kErrorWrongValueToken = 31;
// 33: no catalog; "Document Catalog root entry not found".
inline constexpr int32_t kErrorNoCatalog = 33;
// 34: a malformed catalog; "Root object type isn't dictionary", "Root key /... isn't ..." and the like.
inline constexpr int32_t kErrorMalformedCatalog = 34;
// 35: a catalog that cannot be saved; "CPDF_Document::Save".
inline constexpr int32_t kErrorCatalogCannotSave = 35;
// 36: a malformed outline tree; "Outlines not dictionary", "First without Last", "Wrong Last Node" and the
// like.
inline constexpr int32_t kErrorMalformedOutlines = 36;
// 37: an outline link that is not a reference; "Next not EPOT_Reference", "Prev not EPOT_Reference".
inline constexpr int32_t kErrorOutlineLinkNotReference = 37;
// 38: a malformed destination; "Destination array is broken", "Unknown Destination format" and the like.
inline constexpr int32_t kErrorMalformedDestination = 38;
// 39: a malformed action, or one without its target; "Required Action.S (Type)", "Required Action.D (GoToR
// Action)" and the like.
inline constexpr int32_t kErrorMalformedAction = 39;
// 40: page labels that cannot be read; "Cannot load page labels".
inline constexpr int32_t kErrorPageLabelsUnreadable = 40;
// 42: no page tree; "Missing pages tree root".
inline constexpr int32_t kErrorNoPageTree = 42;
// 43: a page tree root that is absent; "Pages tree root not found".
inline constexpr int32_t kErrorPageTreeRootAbsent = 43;
// 44: a page tree root that cannot be read; "Can't load pages tree root".
inline constexpr int32_t kErrorPageTreeRootUnreadable = 44;
// 45: a malformed page tree node; "Page tree node type isn't Node", "Inheritable MediaBox", "Parent", "Count"
// and the like.
inline constexpr int32_t kErrorMalformedPageTreeNode = 45;
// 46: a kid that is not a reference; "Kid is not a reference".
inline constexpr int32_t kErrorKidNotReference = 46;
// 48: a malformed page tree element, or a page not found for an edit; "Wrong pages tree node format", "Must
// be a dictionary", "Cannot find page for deleting" and the like.
inline constexpr int32_t kErrorMalformedPageTreeElement = 48;
// 49: a malformed page entry; "Page object format error: " and the entry.
inline constexpr int32_t kErrorMalformedPageEntry = 49;
// 50: text objects nested or unbalanced; "Text blocks can't be nested", "ET without BT".
inline constexpr int32_t kErrorTextObjectNesting = 50;
// 50 also: a path of more points or subpaths than a page draws, cut short as the content is read;
// "A path of more points or subpaths than a page draws was cut". The page keeps its own content.
inline constexpr int32_t kErrorPathCut = 50;
// 50 also: content the loader leaves out of the elements it builds, raised once the content is
// loaded: a path past the point or subpath budget, dropped whole ("A path of more points or
// subpaths than a page draws was dropped"), or q nested past the saved-state budget, whose Q then
// restore nothing ("Graphics states nested too deeply"). The page keeps its own content.
inline constexpr int32_t kErrorContentDropped = 50;
// 51: an unknown operator; "Unknown Content Stream Operator".
inline constexpr int32_t kErrorUnknownOperator = 51;
// 52: an operator out of sequence or with a wrong operand count; "Wrong operator sequence EKN_..." and the
// like, or the operator's tag alone.
inline constexpr int32_t kErrorOperatorSequence = 52;
// 53: a TJ operand that cannot be used; "Load_TJ".
inline constexpr int32_t kErrorTJOperand = 53;
// 55: a malformed matrix operand; "EEC_Wrong_Matrix Set from array", "EEC_Wrong_Matrix Array element".
inline constexpr int32_t kErrorMatrixOperand = 55;
// 56: a malformed rectangle operand; "EEC_Wrong_Rectangle_Format Array.Count() != 4", "Wrong Rectangle Format
// type isn't match".
inline constexpr int32_t kErrorRectangleOperand = 56;
// 58: an operation of the wrong kind given to an element; "Operation type mismatch ...", "Load CPhrase",
// "CZelk_Font constructing" and the like.
inline constexpr int32_t kErrorOperationKind = 58;
// 59: an annotation popup missing; "Missing markup annotation Popup", "Missing text annotation Popup".
inline constexpr int32_t kErrorPopupMissing = 59;
// 60: an annotation without its document or page; "Doc is missing", "Page is missing".
inline constexpr int32_t kErrorAnnotationWithoutPage = 60;
// 65: a font descriptor entry of the wrong type; the entry's name.
inline constexpr int32_t kErrorFontDescriptorEntry = 65;
// 66: a font dictionary entry of the wrong type; "BaseFont", "ToUnicode", "Subtype", "DW" and the like.
inline constexpr int32_t kErrorFontDictionaryEntry = 66;
// 67: a simple font entry of the wrong type; "FirstChar", "LastChar", "Name".
inline constexpr int32_t kErrorSimpleFontEntry = 67;
// 71: the font rasteriser cannot start; "FreeType failed initialization".
inline constexpr int32_t kErrorRasteriserCannotStart = 71;
// 72: a code outside 0 to 255 given to an encoding's table; "Encoding table", "Glyph table".
inline constexpr int32_t kErrorEncodingCode = 72;
// 73: an encoding's BaseEncoding or Differences of the wrong type; "BaseEncoding", "Differences".
inline constexpr int32_t kErrorEncodingEntry = 73;
// 76: a page that cannot be drawn or copied to the screen; "Page drawing to device context error", "Page
// image bit-block transfer".
inline constexpr int32_t kErrorPageCannotDraw = 76;
// 77: a drawing surface that cannot be made; "Create new m_Drawing.DC for page drawing".
inline constexpr int32_t kErrorSurfaceCannotBeMade = 77;
// 79: a rendered image that cannot be copied; "Full copying error", "Partialy copying error".
inline constexpr int32_t kErrorImageCannotCopy = 79;
// 79 (CDocument_Exception): a page range outside the documents compared; "Wrong page range to compare".
inline constexpr int32_t kErrorWrongPageRange = 79;
// 86: text measuring failed; "GetTextExtentPoint ERROR".
inline constexpr int32_t kErrorTextMeasuring = 86;
// 87: no system font can show the typed character; an empty text.
inline constexpr int32_t kErrorNoSystemFont = 87;
// 88: a named destination of a go-to action not found; "Cant find destination".
inline constexpr int32_t kErrorDestinationNotFound = 88;

} // namespace Zelk
