#include "engine/objects/base/Exceptions.h"

#include <mutex>

#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/base/UString.h"
#include "zelk_version.h"

namespace Zelk {
namespace {

std::mutex g_versionMutex;
VersionCallback g_versionCallback;

} // namespace

void SetVersionCallback(VersionCallback callback)
{
    std::lock_guard lock(g_versionMutex);
    g_versionCallback = std::move(callback);
}

CAString GetProductVersionText()
{
    // The application's callback runs outside the lock: it may raise an engine exception of its
    // own, whose text asks for the version again.
    VersionCallback callback;
    {
        std::lock_guard lock(g_versionMutex);
        callback = g_versionCallback;
    }
    if (!callback)
        return CAString(ZELK_PRODUCT_VERSION);
    return CAString::ConstructFromWide(callback());
}

std::string_view QualifiedFunctionName(std::string_view signature)
{
    // Cut the parameter list at the first "(" outside template brackets, then drop the return
    // type: what is left after the last blank at bracket depth 0.
    int depth = 0;
    size_t end = signature.size();
    for (size_t i = 0; i < signature.size(); ++i) {
        char c = signature[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == '(' && depth == 0) {
            // "operator()" keeps its own parentheses.
            if (i >= 8 && signature.substr(i - 8, 8) == "operator" && i + 1 < signature.size() &&
                signature[i + 1] == ')') {
                ++i;
                continue;
            }
            end = i;
            break;
        }
    }
    std::string_view head = signature.substr(0, end);
    depth = 0;
    size_t begin = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            begin = i + 1;
    }
    return head.substr(begin);
}

CAString MakeExceptionMessage(int32_t /*code*/, std::string_view sourceFile, std::string_view function,
                              int32_t line, std::string_view message)
{
    // The file's base name without its folder and extension ("Output_Buffer").
    size_t slash = sourceFile.find_last_of("/\\");
    if (slash != std::string_view::npos)
        sourceFile.remove_prefix(slash + 1);
    size_t dot = sourceFile.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        sourceFile = sourceFile.substr(0, dot);

    CAString text("Message: ");
    text.AppendBytes(message);
    text.AppendText("\nIn file: ");
    text.AppendBytes(sourceFile);
    text.AppendText("\nIn function: ");
    text.AppendBytes(function);
    text.AppendText("\nIn line: ");
    text.Append(CAString::ConstructFromInt(line));
    text.AppendText("\nProduct Version: ");
    text.Append(GetProductVersionText());
    text.AppendText("\n");
    return text;
}

CZelk_Exception::CZelk_Exception(int32_t code, const CAString& text) : m_code(code)
{
    m_text = CAString("Exception thrown: \n");
    m_text.Append(text);
    m_text.AppendText("Error code: ");
    m_text.Append(CAString::ConstructFromInt(code));
    WriteExecutionLog(m_text);
}

} // namespace Zelk
