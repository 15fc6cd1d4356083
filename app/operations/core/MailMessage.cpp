/*
 * Hands a copy of the document's file and a prepared message to xdg-email. SendDocumentByMail
 * makes sure there is a saved file, has MakeMailAttachmentCopy duplicate it under a name from
 * PlainMailAttachmentName, and spawns the arguments from BuildMailArguments. The message itself
 * goes through BuildMailtoUri, which cuts each field and then encodes it. A copy that fails comes
 * back as an empty path, and nothing is spawned.
 */
#include "app/operations/core/MailMessage.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "app/operations/core/AnsiCodePage.h"
#include "app/operations/core/Spawner.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk::App {

namespace {

constexpr std::string_view kMailProgram = "xdg-email";
constexpr std::string_view kMailtoScheme = "mailto:";

std::string FieldUtf8(std::u16string_view text)
{
    // The cut is made on raw UTF-8, before encoding, so it cannot split a %XX escape; the encoded
    // field can be up to three times as long.
    return CutUtf8(CUString(text).ToUtf8(), kMailFieldBytes);
}

// Everything but the unreserved characters and "@" is percent-encoded, so that no name or text
// can end a field, start another or leave the address.
std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // Unsigned, because a negative char would give a negative index into kHex below; byte 0xC3
        // has to yield %C3.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '@';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

// A mail body's line breaks are CR LF.
std::string WithMailLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An LF that already follows a CR is left alone, so text mixing both kinds gets no doubled
        // CR.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string EncodedList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) {
        // This comma stays literal as the separator, while one inside a name has become %2C.
        if (!list.empty())
            list += ',';
        list += PercentEncode(name);
    }
    return list;
}

} // namespace

std::vector<std::string> SplitRecipients(std::u16string_view list)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        // A missing separator gives npos, which min turns into the list's end; start then passes
        // size() and the loop ends. For "a;;b" the ranges are 0-1, 2-2 and 3-4, and the empty
        // middle one is dropped.
        const size_t end = std::min(list.find(u';', start), list.size());
        if (end > start)
            names.push_back(FieldUtf8(list.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

std::string BuildMailtoUri(const MailContent& content)
{
    const std::string to = EncodedList(SplitRecipients(content.to));
    std::string fields;
    const auto add = [&fields](std::string_view name, const std::string& value) {
        if (value.empty())
            return;
        // The first field that has a value opens with "?", whichever it is, and later ones with
        // "&".
        fields += fields.empty() ? '?' : '&';
        fields.append(name).append("=").append(value);
    };
    add("cc", EncodedList(SplitRecipients(content.cc)));
    add("bcc", EncodedList(SplitRecipients(content.bcc)));
    add("subject", PercentEncode(FieldUtf8(content.subject)));
    // Line breaks are completed after the cut, so the added CRs can take the body past
    // kMailFieldBytes.
    add("body", PercentEncode(WithMailLineBreaks(FieldUtf8(content.text))));
    if (to.empty() && fields.empty())
        return {};
    return std::string(kMailtoScheme) + to + fields;
}

std::string PlainMailAttachmentName(std::string_view name)
{
    std::string plain;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || c == '.' || c == '_' || c == '-';
        plain += kept ? c : '_';
    }
    // No hidden file, nothing that reads as an option.
    if (!plain.empty() && (plain.front() == '.' || plain.front() == '-'))
        plain.front() = '_';
    // A name made only of replaced characters, such as "é" turned into "__", says nothing, so the
    // fixed name stands in.
    if (plain.find_first_not_of("._-") == std::string::npos)
        return "document.pdf";
    if (plain.size() > kMailAttachmentNameLength) {
        const size_t dot = plain.rfind('.');
        // An extension counts only up to 10 characters, dot included: a 120-character name ending
        // in ".pdf" keeps its first 96 characters plus those 4.
        const std::string extension =
            dot != std::string::npos && plain.size() - dot <= 10 ? plain.substr(dot) : std::string();
        plain = plain.substr(0, kMailAttachmentNameLength - extension.size()) + extension;
    }
    return plain;
}

std::string MakeMailAttachmentCopy(const std::string& path)
{
    namespace fs = std::filesystem;
    try {
        std::string folder = PDFZelk::GetTempDirectory().ToUtf8() + "/mail-XXXXXX";
        // mkdtemp writes the unique name over the X's in folder itself and creates it with access
        // for the owner only.
        if (!::mkdtemp(folder.data()))
            return {};
        const fs::path copy = fs::path(folder) / PlainMailAttachmentName(fs::path(path).filename().string());
        std::error_code error;
        if (!fs::copy_file(path, copy, error) || error) {
            fs::remove_all(folder, error);
            return {};
        }
        // On success the folder stays, as the mail client may open the copy after this returns.
        return copy.string();
    } catch (const CZelk_Exception&) {
        return {};
    }
}

std::vector<std::string> BuildMailArguments(const std::string& path, const MailContent& content)
{
    std::vector<std::string> arguments = {std::string(kMailProgram), "--utf8", "--attach", path};
    std::string uri = BuildMailtoUri(content);
    if (!uri.empty()) {
        // Whatever the content, the one argument it reaches is a mailto address, never an option.
        if (!uri.starts_with(kMailtoScheme))
            return arguments;
        arguments.push_back(std::move(uri));
    }
    return arguments;
}

bool SendDocumentByMail(MailDocument& document, Spawner& spawner, const MailContent& content)
{
    if (document.GetPathName().empty() || document.IsModified()) {
        if (!document.AskSaveFirst() || !document.SaveAs())
            return false;
    }
    // Read only now, since SaveAs may have given the document a new path.
    const std::string path = document.GetPathName();
    if (path.empty())
        return false;
    document.ShowBusy(true);
    const std::string copy = MakeMailAttachmentCopy(path);
    const bool started = !copy.empty() && spawner.Spawn(BuildMailArguments(copy, content));
    document.ShowBusy(false);
    if (copy.empty())
        WriteExecutionLog(CAString("The document could not be copied for the mail client (xdg-email)"));
    else if (!started)
        WriteExecutionLog(CAString("The mail client (xdg-email) could not be started"));
    return started;
}

} // namespace Zelk::App
