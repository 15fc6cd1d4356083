// view_drive script: opens a file as the program does, with the V8 script host and a headless view
// (its scripting start runs), optionally runs the form's calculation pass once, evaluates script
// texts in the document's context, and saves.
//
//   view_drive script IN [--calculate] [--eval TEXT]... [--budget-ms N] [--out OUT]
//
// Prints "result: " and the completion value's text for each TEXT ("result: (none)" after a throw
// or a stop), then "stopped: N", the document's scripts the bounds stopped. Exit 1 when the file
// does not open or OUT cannot be written, 2 for wrong arguments.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/interactive/scripting/core/V8ScriptHost.h"
#include "tests/support/ScriptedDocument.h"
#include "tests/support/view_drive/ViewDrive.h"

namespace {

constexpr int kExitUsage = 2;

struct Arguments
{
    std::string in;
    bool calculate = false;
    std::vector<std::string> scripts;
    int32_t budgetMs = 0;
    std::string out;
};

bool Parse(int argc, char** argv, Arguments& args)
{
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--calculate")
            args.calculate = true;
        else if (arg == "--eval" && i + 1 < argc)
            args.scripts.push_back(argv[++i]);
        else if (arg == "--budget-ms" && i + 1 < argc) {
            if (!ParseWholeNumber(argv[++i], 1, args.budgetMs))
                return false;
        } else if (arg == "--out" && i + 1 < argc)
            args.out = argv[++i];
        else if (args.in.empty() && !arg.starts_with("--"))
            args.in = arg;
        else
            return false;
    }
    return !args.in.empty();
}

int Script(int argc, char** argv)
{
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::cerr
            << "usage: view_drive script IN [--calculate] [--eval TEXT]... [--budget-ms N] [--out OUT]\n";
        return kExitUsage;
    }
    Zelk::App::V8ScriptHost host;
    host.Initialize();
    if (args.budgetMs > 0)
        host.SetBudget(std::chrono::milliseconds(args.budgetMs));
    int result = 0;
    {
        ZelkTest::ScriptedDocument document(host, args.in);
        if (args.calculate)
            document.Core().RunCalculations();
        for (const std::string& script : args.scripts) {
            const auto value = host.Evaluate(document.Core(), Zelk::CUString::FromUtf8(script).View());
            std::cout << "result: " << (value ? Zelk::CUString(*value).ToUtf8() : "(none)") << "\n";
        }
        std::cout << "stopped: " << host.GetStoppedCount(document.Core()) << "\n";
        if (!args.out.empty())
            result = SaveOrTell(document.Engine(), args.out);
    }
    host.Shutdown();
    return result;
}

} // namespace

int RunScript(int argc, char** argv)
{
    return RunTellingErrors(Script, argc, argv);
}
