/*
 * Picks the printing program from the file name alone, without opening the file.
 */
#include "printcom/utilities/DocumentKind.h"

#include "platform/paths/WindowsForms.h"

namespace Zelk::Quaddix {

DocumentKind DocumentKindOf(std::string_view path)
{
    const std::string_view name = Platform::FileNamePart(path);
    // The last dot counts: "report.v2.docx" is Word, "report.docx.bak" is Shell. A trailing dot
    // leaves an empty extension, also Shell.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return DocumentKind::Shell;
    const std::string_view extension = name.substr(dot + 1);
    if (extension == "doc" || extension == "docx")
        return DocumentKind::Word;
    if (extension == "xls" || extension == "xlsx")
        return DocumentKind::Excel;
    if (extension == "ppt" || extension == "pptx")
        return DocumentKind::PowerPoint;
    return DocumentKind::Shell;
}

} // namespace Zelk::Quaddix
