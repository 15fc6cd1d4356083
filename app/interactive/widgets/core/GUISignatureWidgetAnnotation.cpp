/*
 * Builds a file path from a signature's revision numbers and writes that revision there.
 * GetSignedRevisionPath gathers the validator's revision pair, the open document's file name and
 * the temporary folder, and passes them to the static SignedRevisionPath; a missing validator,
 * document, revision or folder ends it with an empty string. SaveSignedRevision starts from that
 * path and stops when it is empty. It then writes under a partial name, sets the file mode,
 * renames and, if asked, opens the result, in that order.
 */
#include "app/interactive/widgets/core/GUISignatureWidgetAnnotation.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/widgets/core/WidgetHost.h"
#include "engine/interactive/signatures/SignatureValidator.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk::Gui {

namespace fs = std::filesystem;

GUISignatureWidgetAnnotation::GUISignatureWidgetAnnotation(std::shared_ptr<SignatureWidgetAnnotation> widget,
                                                           BasePage* page, WrapperHost* view)
    : GUIWidgetAnnotation(std::move(widget), page, view)
{
}

SignatureWidgetAnnotation& GUISignatureWidgetAnnotation::GetSignatureWidget() const
{
    return static_cast<SignatureWidgetAnnotation&>(GetWidget());
}

SignatureValidator* GUISignatureWidgetAnnotation::GetSignatureValidator() const
{
    return GetSignatureWidget().GetSignatureValidator();
}

std::u16string GUISignatureWidgetAnnotation::FormatRevisionOf(int32_t revision, int32_t revisions)
{
    return CUString::FromUtf8(std::to_string(revision) + " of " + std::to_string(revisions)).Str();
}

std::u16string GUISignatureWidgetAnnotation::SignedRevisionPath(const std::u16string& folder,
                                                                const std::u16string& title, int32_t revision,
                                                                int32_t revisions)
{
    // Only the title is changed, not the folder: "a/b" as revision 2 of 3 in "/tmp" gives
    // "/tmp/a_b(Revision 2 of 3).pdf".
    std::u16string name = title;
    std::replace(name.begin(), name.end(), u'/', u'_');
    return folder + u"/" + name + u"(Revision " + FormatRevisionOf(revision, revisions) + u").pdf";
}

std::u16string GUISignatureWidgetAnnotation::GetSignedRevisionPath() const
{
    SignatureValidator* validator = GetSignatureValidator();
    App::PDFDocument* document = GetLoadedDocument();
    if (!validator || !document)
        return {};
    const auto [revision, revisions] = validator->GetRevision();
    if (revision <= 0)
        return {};
    const std::u16string title = CUString::FromUtf8(fs::path(document->GetPathName()).stem().string()).Str();
    std::u16string folder;
    try {
        folder = PDFZelk::GetTempDirectory().Str();
    } catch (const CZelk_Exception&) {
        return {};
    }
    // SignedRevisionPath adds its own slash, so "/tmp/" is cut to "/tmp"; the size check keeps a
    // lone "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    return SignedRevisionPath(folder, title, revision, revisions);
}

std::u16string GUISignatureWidgetAnnotation::SaveSignedRevision(bool open)
{
    // A path that is not empty also proves that the validator exists, which is why it is used
    // below without a null check.
    const std::u16string path = GetSignedRevisionPath();
    if (path.empty())
        return {};
    const fs::path target(CUString(path).ToUtf8());
    fs::path partial = target;
    partial += ".part";
    std::error_code error;
    fs::remove(partial, error);
    // Written beside the final name and renamed over it: a file of that name, read-only from an
    // earlier look, is replaced whole or not at all.
    if (!GetSignatureValidator()->SaveSignedRevision(CUString::FromUtf8(partial.string()))) {
        fs::remove(partial, error);
        return {};
    }
    // The mode is set before the rename, so the file does not wait under its final name for it.
    // The rename sets error afresh, so only its own outcome decides what follows.
    fs::permissions(partial, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace, error);
    fs::rename(partial, target, error);
    if (error) {
        fs::remove(partial, error);
        return {};
    }
    // When the view cannot open the file the result is empty, but the written file stays in the
    // folder.
    if (open) {
        WidgetHost* host = GetWidgetHost();
        if (!host || !host->OpenDocumentFile(target.string()))
            return {};
    }
    return path;
}

} // namespace Zelk::Gui
