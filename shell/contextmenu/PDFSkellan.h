#pragma once

// PDFSkellan: the file managers' "Convert to PDF" and "Convert to PDF and Email". The first
// selected file is printed to the virtual printer through PDFUtilities of quaddix.so, which has
// the print server write the PDF beside it (the same name with ".pdf").
#include <string>
#include <string_view>

#include "shell/contextmenu/ShellExtension.h"

namespace Zelk::Shell {

inline constexpr Com::CLSID CLSID_PDFSkellan = Com::MakeGuid("{6E5CCEC2-2BE5-42F8-9EF6-76E69946DE38}");
inline constexpr Com::IID IID_IPDFSkellan = Com::MakeGuid("{5CB61BBC-23A7-40F4-832C-56D62EF5FC43}");
inline constexpr Com::Guid kSkellanAppId = Com::MakeGuid("{5B9B3FDB-2CEA-434F-8F6A-879022DD2032}");
inline constexpr Com::Guid kSkellanTypeLib = Com::MakeGuid("{86764263-E222-4B07-BB29-D5204D323CD8}");
inline constexpr std::u16string_view kPDFSkellanProgId = u"Skellan.PDFSkellan.1";
inline constexpr std::u16string_view kPDFSkellanIndependentProgId = u"Skellan.PDFSkellan";

// The items' texts and icon names (icons of the desktop's theme).
inline constexpr std::u16string_view kConvertText = u"Convert to PDF";
inline constexpr std::u16string_view kConvertAndMailText = u"Convert to PDF and Email";
inline constexpr std::string_view kConvertIcon = "zelkpdf-convert";
inline constexpr std::string_view kConvertAndMailIcon = "zelkpdf-convert-mail";

// Command offsets of the items.
inline constexpr uint32_t kConvertOffset = 1;
inline constexpr uint32_t kConvertAndMailOffset = 2;

// The dual interface of the class; it has no members of its own.
class IPDFSkellan : public Com::IDispatch
{
};

// The PDF file a conversion of the path writes: the extension of the file name (from its last
// ".", when the name has one after its first character) replaced by ".pdf", else ".pdf" added.
// A "." in a folder name is never cut at.
std::string ConvertedPdfPath(std::string_view input);

// Makes an object as the class factory does (the class is not aggregated).
HRESULT CreatePDFSkellan(Com::IUnknown* outer, const Com::IID& iid, void** object);

} // namespace Zelk::Shell
