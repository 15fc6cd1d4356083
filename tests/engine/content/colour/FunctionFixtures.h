#pragma once

// Functions for tests: a small file whose object 1 is the function under test (other objects
// as given), opened by the engine's reader and the function loaded through its reference, with
// the engine error the load raised.
#include <map>
#include <memory>
#include <string>

#include "engine/content/colour/PDF_Function.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// A stream object's body: the dictionary's entries and the stored bytes.
inline std::string StreamBody(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

struct LoadedFunction
{
    std::unique_ptr<OpenFile> open;
    std::unique_ptr<Zelk::CPDF_Function> function;
    RaisedError error;
};

inline LoadedFunction LoadFunctionFile(const std::map<int, std::string>& objects)
{
    static ScratchFolder folder("functions");
    static int counter = 0;
    PdfBuilder builder;
    for (const auto& [number, body] : objects)
        builder.SetObject(number, body);
    // A catalog the reader's trailer check is content with; the function is object 1.
    builder.SetObject(900, "<< /Type /Catalog >>");
    const auto path = folder / ("function-" + std::to_string(counter++) + ".pdf");
    WriteFile(path, builder.Build("/Root 900 0 R"));

    LoadedFunction loaded;
    loaded.open = Open(path.string());
    const Zelk::PDFObjectReference reference(1, 0);
    loaded.error =
        CatchEngineError([&] { loaded.function = Zelk::CPDF_Function::Load(&reference, loaded.open->file); });
    return loaded;
}

inline LoadedFunction LoadFunctionFile(const std::string& body)
{
    return LoadFunctionFile(std::map<int, std::string>{{1, body}});
}

} // namespace ZelkTest
