#include <gtest/gtest.h>

#include "engine/document/navigation/FormTransfer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// An FDF file with every kind of byte a form export holds: text, line ends, binary.
std::string FdfBytes()
{
    std::string bytes = "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n1 0 obj\n<< /FDF << /Fields [";
    bytes += PatternBytes(3000);
    bytes += "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    return bytes;
}

} // namespace

TEST(PdfFilePostFdf, PostsTheFileWithItsHeaders)
{
    ScratchFolder folder("fdf");
    const std::string bytes = FdfBytes();
    WriteFile(folder / "form.fdf", bytes);
    LoopbackHttpServer server;
    ASSERT_TRUE(PdfFilePostFdf(CAString(server.Url("/submit?form=1")), WidePath(folder / "form.fdf")));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/submit?form=1");
    EXPECT_EQ(request.body, bytes);
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(bytes.size()));
    // The four header lines, in this order.
    const std::vector<std::string> wanted = {
        "Content-Type: application/vnd.fdf",
        "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US)AppleWebKit/523.15 (KHTML, like Gecko) "
        "Version/3.0 Safari/523.15",
        "Connection: Keep-Alive", "Cache-Control: no-cache"};
    auto at = request.headerLines.begin();
    for (const std::string& line : wanted) {
        at = std::find(at, request.headerLines.end(), line);
        ASSERT_NE(at, request.headerLines.end()) << line;
    }
}

// Nothing is sent when there is nothing to send or no web server to send it to.
TEST(PdfFilePostFdf, RefusesWithoutSending)
{
    ScratchFolder folder("fdf");
    WriteFile(folder / "form.fdf", FdfBytes());
    WriteFile(folder / "empty.fdf", "");
    LoopbackHttpServer server;
    const std::string port = std::to_string(server.Port());
    struct Case
    {
        std::string url;
        const char* file;
    };
    const Case cases[] = {
        {server.Url("/"), "missing.fdf"},
        {server.Url("/"), "empty.fdf"},
        {"", "form.fdf"},
        {"ftp://127.0.0.1:" + port + "/", "form.fdf"},
        {"file://" + (folder / "form.fdf").string(), "form.fdf"},
        {"gopher://127.0.0.1:" + port + "/", "form.fdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.file);
        EXPECT_FALSE(PdfFilePostFdf(CAString(c.url), WidePath(folder / c.file)));
    }
    EXPECT_EQ(server.Connections(), 0);
}

TEST(PdfFilePostFdf, RedirectsStayOnTheWebAndErrorsAreFailures)
{
    ScratchFolder folder("fdf");
    WriteFile(folder / "form.fdf", FdfBytes());
    LoopbackHttpServer server;
    // ftp is a protocol that a redirect could otherwise lead to: the client would then call on
    // this server a second time.
    server.SetReply("/to-ftp", "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1:" +
                                   std::to_string(server.Port()) + "/x\r\nContent-Length: 0\r\n\r\n");
    server.SetReply("/to-file",
                    "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
    server.SetReply("/to-web", "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + server.Url("/landed") +
                                   "\r\nContent-Length: 0\r\n\r\n");
    server.SetReply("/broken", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops");

    EXPECT_FALSE(PdfFilePostFdf(CAString(server.Url("/to-ftp")), WidePath(folder / "form.fdf")));
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_FALSE(PdfFilePostFdf(CAString(server.Url("/to-file")), WidePath(folder / "form.fdf")));
    EXPECT_FALSE(PdfFilePostFdf(CAString(server.Url("/broken")), WidePath(folder / "form.fdf")));
    EXPECT_TRUE(PdfFilePostFdf(CAString(server.Url("/to-web")), WidePath(folder / "form.fdf")));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests.back().target, "/landed");
    EXPECT_EQ(requests.back().method, "POST"); // 307 keeps the method and the body
    EXPECT_EQ(requests.back().body, FdfBytes());

    // No server at all: the connection is refused, and that is a failure too.
    std::string closedUrl;
    {
        LoopbackHttpServer gone;
        closedUrl = gone.Url("/");
    }
    EXPECT_FALSE(PdfFilePostFdf(CAString(closedUrl), WidePath(folder / "form.fdf")));
}
