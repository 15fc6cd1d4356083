/*
 * Checks how SubmitForm actions are read, saved and sent. The first two tests look at the parsed
 * action: its flags, format, URL and field list, before and after a save. The others call Submit
 * with a sample form against servers on the loopback interface and judge it by its result and by
 * what those servers counted or received. The action and the form come from separate files, so a
 * field reference in the action is matched to the form by its object number alone.
 */
#include "engine/document/navigation/PDFActionSubmitForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/forms/FdfDocument.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "tests/engine/document/navigation/ActionFiles.h"
#include "tests/engine/interactive/forms/FormFiles.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackTlsServer.h"

using namespace Zelk;
using ZelkTest::ActionDocument;
using ZelkTest::LoopbackHttpServer;
using ZelkTest::StructureFile;

namespace {

// Object 20 holds the action; its file is kept open for the action's lifetime.
struct SubmitFile
{
    // The catalog's OpenAction points at object 20, and that is where OpenActionChain finds the
    // action.
    explicit SubmitFile(const std::string& action) : pdf("/OpenAction 20 0 R")
    {
        pdf.SetObject(20, action);
        document = std::make_unique<ActionDocument>(pdf.Open());
    }

    // Null when the first action of the chain is not a SubmitForm action.
    std::shared_ptr<PDFActionSubmitForm> Action() const
    {
        return std::dynamic_pointer_cast<PDFActionSubmitForm>(document->OpenActionChain()->GetFirstAction());
    }

    // Declared before document, so it is destroyed after it: the document works on the file that
    // pdf opened.
    StructureFile pdf;
    std::unique_ptr<ActionDocument> document;
};

// A form of four text fields, objects 31 to 34; c d has a value that needs escaping, e none.
ZelkTest::FormFile SampleForm()
{
    // The hex string of c d is UTF-16BE with a byte order mark: 0078 0020 0079 0026 007A 002F 00E9
    // is "x y&z/é". Its space, ampersand, slash and non-ASCII letter each need percent escapes in
    // the URL-encoded form.
    return ZelkTest::FormFile({{20, "<< /Fields [31 0 R 32 0 R 33 0 R 34 0 R] >>"},
                               {31, "<< /T (a) /FT /Tx /V (1) >>"},
                               {32, "<< /T (b) /FT /Tx /V (2) >>"},
                               {33, "<< /T (c d) /FT /Tx /V <FEFF0078002000790026007A002F00E9> >>"},
                               {34, "<< /T (e) /FT /Tx >>"}});
}

// A file specification whose file system is URL, so that F is taken as a web address and not as a
// file name.
std::string UrlTarget(const std::string& url)
{
    return "<< /FS /URL /F (" + url + ") >>";
}

const char* const kUserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US)AppleWebKit/523.15 (KHTML, like "
    "Gecko) Version/3.0 Safari/523.15";

} // namespace

TEST(PDFActionSubmitForm, ReadWrittenAndReadAgain)
{
    struct Case
    {
        std::string dictionary;
        int32_t flags;
        std::vector<std::string> names;
        std::vector<uint32_t> numbers;
        std::string url;
        int32_t format;
    };
    // Flags 292 is 256 + 32 + 4, and with no Fields entry the exclude bit 1 is added, giving 293.
    // An empty Fields array is not the same as a missing one: 36 stays 36. These addresses are
    // only read and written, as nothing is submitted here.
    const std::vector<Case> cases = {
        {"<< /S /SubmitForm /F << /FS /URL /F (https://example.org/form) >> /Fields [(a) 12 0 R] /Flags 12 "
         ">>",
         12,
         {"a"},
         {12},
         "https://example.org/form",
         PDFActionSubmitForm::kHtml},
        // Without Fields every field is sent: the exclude flag is set, and written.
        {"<< /S /SubmitForm /F (mailto:forms@example.org) >>",
         1,
         {},
         {},
         "mailto:forms@example.org",
         PDFActionSubmitForm::kFdf},
        {"<< /S /SubmitForm /F 21 0 R /Fields [] /Flags 36 >>",
         36,
         {},
         {},
         "https://example.org/x",
         PDFActionSubmitForm::kXfdf},
        {"<< /S /SubmitForm /Flags 292 >>", 293, {}, {}, "", PDFActionSubmitForm::kPdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        StructureFile pdf("/OpenAction 20 0 R");
        pdf.SetObject(20, c.dictionary);
        pdf.SetObject(21, UrlTarget("https://example.org/x"));
        CPDF_File& file = pdf.Open();
        ActionDocument document(file);
        auto tree = document.OpenActionChain();
        const auto out = pdf.Folder() / "out.pdf";
        ZelkTest::SaveAsOpenAction(file, *tree, out);
        EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
        // The saved file is opened as a new document, so the second chain can hold only what was
        // really written.
        auto reread = ZelkTest::Open(out.string());
        ActionDocument again(reread->file);
        auto rereadTree = again.OpenActionChain();

        // Both chains must meet the same expectations: the first shows how the dictionary is read,
        // the second that saving loses nothing, including an exclude flag that was added on
        // reading.
        for (const PDFActionTree* chain : {tree.get(), rereadTree.get()}) {
            auto action = std::dynamic_pointer_cast<PDFActionSubmitForm>(chain->GetFirstAction());
            ASSERT_TRUE(action);
            EXPECT_EQ(action->GetKind(), kActionSubmitForm);
            EXPECT_EQ(action->GetFlags(), c.flags);
            EXPECT_EQ(action->GetFormat(), c.format);
            EXPECT_EQ(action->GetURL().ToUtf8(), c.url);
            const ActionFieldSelection selection = ToFieldSelection(action->GetFields());
            std::vector<std::string> names;
            for (const CUString& name : selection.names)
                names.push_back(name.ToUtf8());
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(selection.objectNumbers, c.numbers);
            const std::string written = ZelkTest::WrittenAction(*action);
            EXPECT_NE(written.find("/S/SubmitForm"), std::string::npos) << written;
            // The space after /F keeps /Fields and /Flags from matching, so an action without a
            // target must be written without an F entry.
            EXPECT_EQ(written.find("/F ") != std::string::npos, !c.url.empty()) << written;
        }
    }
}

TEST(PDFActionSubmitForm, TheFormatFollowsTheFlags)
{
    // The higher bit wins: 0x124 has 0x100, 0x20 and 0x4 set and is PDF, 0x24 is XFDF, and 0x4
    // alone is HTML. Bit 0x8 does not change the format.
    const std::pair<int32_t, int32_t> cases[] = {
        {0x0, PDFActionSubmitForm::kFdf},   {0x8, PDFActionSubmitForm::kFdf},
        {0x4, PDFActionSubmitForm::kHtml},  {0xC, PDFActionSubmitForm::kHtml},
        {0x24, PDFActionSubmitForm::kXfdf}, {0x20, PDFActionSubmitForm::kXfdf},
        {0x124, PDFActionSubmitForm::kPdf}, {0x100, PDFActionSubmitForm::kPdf},
    };
    for (const auto& [flags, format] : cases) {
        SubmitFile file("<< /S /SubmitForm /Fields [] /Flags " + std::to_string(flags) + " >>");
        EXPECT_EQ(file.Action()->GetFormat(), format) << flags;
    }
}

// Each case submits the sample form to a real server on the loopback interface and looks at what
// arrived there.
TEST(PDFActionSubmitForm, SubmitSendsTheSelectedFieldsToTheServer)
{
    // One server takes the requests of every case and its list keeps growing, so the loop has to
    // track how many it has already seen.
    LoopbackHttpServer server;
    server.SetReply("/broken", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops");
    server.SetReply("/to-file",
                    "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
    server.SetReply("/to-web", "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + server.Url("/landed") +
                                   "\r\nContent-Length: 0\r\n\r\n");
    struct Case
    {
        std::string name;
        std::string target; // the F entry; empty for none
        std::string rest;   // Fields and Flags
        bool result;
        // A followed redirect counts twice, once for the redirecting path and once for the landing
        // path.
        int requests; // how many arrived
        std::string method{}, path{}, contentType{}, body{};
        std::vector<std::pair<std::string, std::string>> fdfFields{}; // instead of body, for FDF
    };
    const std::string fields = "/Fields [(a) (b)]";
    // Flags 12 is 4 + 8, URL-encoded by GET, so the fields go into the query and there is no body
    // or content type. Flags 5 is 4 + 1, all but the listed object 32, which leaves a, c d and e;
    // e has no value but is still sent as "e=". Flags 4 with an empty Fields array selects
    // nothing, yet an empty POST is made. With neither entry, the format is FDF and every field
    // goes out.
    const std::vector<Case> cases = {
        {"GET of a and b", UrlTarget(server.Url("/get")), fields + " /Flags 12", true, 1, "GET",
         "/get?a=1&b=2", "", ""},
        {"POST with no field", UrlTarget(server.Url("/post")), "/Fields [] /Flags 4", true, 1, "POST",
         "/post", "application/x-www-form-urlencoded", ""},
        {"POST of all but b, escaped", UrlTarget(server.Url("/post")), "/Fields [32 0 R] /Flags 5", true, 1,
         "POST", "/post", "application/x-www-form-urlencoded", "a=1&c%20d=x%20y%26z%2F%C3%A9&e="},
        {"FDF of every field",
         UrlTarget(server.Url("/fdf")),
         "",
         true,
         1,
         "POST",
         "/fdf",
         "application/vnd.fdf",
         "",
         {{"a", "1"}, {"b", "2"}, {"c d", "x y&z/\u00e9"}, {"e", ""}}},
        {"a redirect on the web is followed", UrlTarget(server.Url("/to-web")), fields + " /Flags 4", true, 2,
         "POST", "/landed", "application/x-www-form-urlencoded", "a=1&b=2"},
        // What is not sent.
        {"XFDF", UrlTarget(server.Url("/xfdf")), fields + " /Flags 36", false, 0},
        {"PDF", UrlTarget(server.Url("/pdf")), fields + " /Flags 256", false, 0},
        {"no target", "", fields + " /Flags 4", false, 0},
        // What fails.
        {"an error status", UrlTarget(server.Url("/broken")), fields + " /Flags 4", false, 1, "POST",
         "/broken", "application/x-www-form-urlencoded", "a=1&b=2"},
        {"a redirect to a local file", UrlTarget(server.Url("/to-file")), fields + " /Flags 4", false, 1,
         "POST", "/to-file", "application/x-www-form-urlencoded", "a=1&b=2"},
        {"a file name", "(form.cgi)", fields + " /Flags 4", false, 0},
    };
    ZelkTest::FormFile formFile = SampleForm();
    const AcroForm& form = formFile.Load();
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubmitFile file("<< /S /SubmitForm " + (c.target.empty() ? "" : "/F " + c.target) + " " + c.rest +
                        " >>");
        const auto action = file.Action();
        ASSERT_TRUE(action);
        EXPECT_EQ(action->Submit(form), c.result);
        const auto requests = server.Requests();
        // The total is compared, so a request that should not have been sent is caught too. After
        // the first four cases seen is 4, and the followed redirect makes it 6.
        ASSERT_EQ(requests.size(), seen + static_cast<size_t>(c.requests));
        seen = requests.size();
        // Without a request of its own, the case would be checked against the last request of an
        // earlier one.
        if (c.requests == 0)
            continue;
        // After a followed redirect this is the request at /landed, which shows that method,
        // headers and body survived the 307.
        const auto& request = requests.back();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.path);
        EXPECT_EQ(request.Header("Content-Type"), c.contentType);
        EXPECT_EQ(request.Header("User-Agent"), kUserAgent);
        EXPECT_EQ(request.Header("Connection"), "Keep-Alive");
        EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
        // What arrived is what the form exports for the action's selection: the URL-encoded text
        // without its last "&", or the FDF document's bytes.
        const ActionFieldSelection selection = ToFieldSelection(action->GetFields());
        // The same list means the fields to send or the fields to leave out, depending on this
        // flag; the export must be asked in the same sense as Submit.
        const bool include = (action->GetFlags() & PDFActionSubmitForm::kExclude) == 0;
        if (c.fdfFields.empty()) {
            EXPECT_EQ(request.body, c.body);
            // The export ends each pair with "&", so "a=1&b=2&" becomes "a=1&b=2". An empty
            // selection exports an empty text, on which pop_back would be undefined.
            std::string exported(form.ExportUrlEncoded(selection, include).View());
            if (!exported.empty())
                exported.pop_back();
            // For GET the fields are the part of the target after "?": "/get?a=1&b=2" gives
            // "a=1&b=2".
            EXPECT_EQ(c.method == "GET" ? request.target.substr(request.target.find('?') + 1) : request.body,
                      exported);
            continue;
        }
        // This relies on two exports of the same selection giving identical bytes. Parsing the
        // body afterwards checks the content itself, which equal bytes alone would not prove.
        EXPECT_EQ(request.body, form.ExportFdf(selection, include)->ToBytes());
        const std::unique_ptr<FdfDocument> fdf = FdfDocument::Parse(request.body);
        ASSERT_TRUE(fdf) << request.body;
        std::vector<std::pair<std::string, std::string>> received;
        // Field e has no value and is expected as an empty string, not left out.
        for (const FdfField& field : fdf->GetFields())
            received.emplace_back(field.name.ToUtf8(),
                                  field.values.empty() ? "" : field.values.front().ToUtf8());
        EXPECT_EQ(received, c.fdfFields);
    }
}

TEST(PDFActionSubmitForm, AServerThatCannotBeVerifiedIsRefused)
{
    ZelkTest::LoopbackTlsServer server;
    // The flags ask for a plain URL-encoded POST, a kind the previous test sees succeed, so the
    // refusal comes from the TLS connection and not from the format.
    SubmitFile file("<< /S /SubmitForm /F " + UrlTarget(server.Url("/form")) + " /Flags 4 >>");
    ZelkTest::FormFile form = SampleForm();
    EXPECT_FALSE(file.Action()->Submit(form.Load()));
    EXPECT_EQ(server.Connections(), 1); // the server was reached ...
    EXPECT_EQ(server.Handshakes(), 0);  // ... and its certificate refused before any data
    EXPECT_EQ(server.Requests(), 0);
}
