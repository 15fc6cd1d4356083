#pragma once

// Sending the document by e-mail: the document's file goes to the desktop's mail composer as the
// attachment of a new message, through xdg-email. Whatever the recipients, subject and text are
// (a document's script may choose them), they travel only inside the one mailto address, percent-
// encoded, never as options of their own; the only attachment is a copy of the document's file
// under a plain name in a private temporary folder, since some mail clients take the attachment's
// path into a command text of their own where a quote or a comma in a name would add to it.
// MailDocument is what the sending needs of the document and its windows; tests answer with fakes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::App {

class Spawner;

// What the message carries besides the attachment. Each recipient list is a list of names
// separated by ";".
struct MailContent
{
    std::u16string_view to = {};
    std::u16string_view cc = {};
    std::u16string_view bcc = {};
    std::u16string_view subject = {};
    std::u16string_view text = {};
};

// The longest subject, text or recipient handed on, in bytes of UTF-8.
inline constexpr size_t kMailFieldBytes = 511;

// The names of a ";"-separated list, UTF-8, each cut to kMailFieldBytes: runs of separators count as
// one and no empty name is kept; blanks stay part of the names.
std::vector<std::string> SplitRecipients(std::u16string_view list);
// The mailto address of the content (to, then cc, bcc, subject and body as header fields), every
// name and text percent-encoded; empty when the content has no recipient and no text.
std::string BuildMailtoUri(const MailContent& content);
// The longest name of the attachment's copy, in characters.
inline constexpr size_t kMailAttachmentNameLength = 100;
// The file name reduced to ASCII letters, digits, ".", "_" and "-" (every other character, and each
// byte of a longer one, becomes "_"), cut to kMailAttachmentNameLength with its extension kept;
// "document.pdf" when nothing plain is left. Never begins with "." or "-".
std::string PlainMailAttachmentName(std::string_view name);
// Copies the file into a new private folder under the plain form of its name; the copy's path,
// empty when it could not be made.
std::string MakeMailAttachmentCopy(const std::string& path);
// The argument vector that hands the file (a path, UTF-8) and the content to xdg-email.
std::vector<std::string> BuildMailArguments(const std::string& path, const MailContent& content);

class MailDocument
{
public:
    virtual ~MailDocument() = default;
    // The document's file (UTF-8); empty while it has none.
    virtual std::string GetPathName() const = 0;
    virtual bool IsModified() const = 0;
    // Asks text 245 (OK and Cancel, a warning); whether the user chose OK.
    virtual bool AskSaveFirst() = 0;
    // Saves under a path the user chooses; whether it was saved.
    virtual bool SaveAs() = 0;
    // Shows the wait cursor while busy is true.
    virtual void ShowBusy(bool busy) = 0;
};

// Saves first when the document has no file or unsaved changes (after the user agreed; a
// refusal or a failed save ends quietly), then starts xdg-email with a plain-named copy of the
// file attached and returns without waiting for the mail client. Without xdg-email, or when the
// copy cannot be made, one line goes to the execution log and nothing else happens. Whether the
// mail client was started.
bool SendDocumentByMail(MailDocument& document, Spawner& spawner, const MailContent& content);

} // namespace Zelk::App
