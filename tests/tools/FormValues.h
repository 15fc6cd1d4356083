#pragma once

// For the tests of the commands that fill and export forms: a corpus file by name, the value qpdf
// reads for each field of a file, and refused command lines that must leave OUT as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"
#include "tests/tools/ToolOutput.h"

namespace ZelkTest {

inline std::optional<CorpusFile> FindCorpusFile(const std::string& name)
{
    for (const CorpusFile& file : CorpusFiles())
        if (file.file == name)
            return file;
    return std::nullopt;
}

// The value qpdf reads for each field of the file, by full name: a text string as its text, a
// name with its "/", "null" for none, other values as Python prints them.
inline std::map<std::string, std::string> QpdfValues(const std::filesystem::path& pdf,
                                                     const std::string& password = "")
{
    // qpdf's JSON of the fields, read by python: one "name<TAB>value" line each. Warnings (exit
    // status 3) leave the JSON whole.
    const std::string script =
        "import json,subprocess,sys\n"
        "r=subprocess.run(['qpdf','--json','--json-key=acroform']+sys.argv[2:]+[sys.argv[1]],"
        "capture_output=True,timeout=120)\n"
        "if r.returncode not in (0,3): sys.exit(r.stderr.decode(errors='replace'))\n"
        "for f in json.loads(r.stdout)['acroform']['fields']:\n"
        "    v=f['value']\n"
        "    print(f['fullname']+'\\t'+('null' if v is None else (v[2:] if "
        "isinstance(v,str) and v.startswith('u:') else str(v))))\n";
    std::vector<std::string> args = {"python3", "-c", script, pdf.string()};
    if (!password.empty())
        args.push_back("--password=" + password);
    const ProcessResult read = RunProcess(args, 180);
    EXPECT_EQ(read.exitCode, 0) << read.errorOutput;
    std::map<std::string, std::string> values;
    for (const std::string& line : Lines(read.output)) {
        const std::vector<std::string> columns = Columns(line);
        if (columns.size() == 2)
            values[columns[0]] = columns[1];
    }
    return values;
}

// A command line the tool refuses: the arguments after the leading ones, the exit status and the
// first line on standard error (not compared when empty).
struct ToolRefusal
{
    std::vector<std::string> args;
    int exitCode;
    std::string error;
};

// Runs the tool with the leading arguments and each refusal's, OUT holding "as it was" before
// each run: the tool exits as told, prints nothing on standard output and leaves OUT as it was.
inline void ExpectRefusalsKeepOut(const std::vector<std::string>& leading,
                                  const std::vector<ToolRefusal>& refusals, const std::filesystem::path& out)
{
    for (const ToolRefusal& refusal : refusals) {
        SCOPED_TRACE(refusal.error);
        std::ofstream(out) << "as it was";
        std::vector<std::string> args = leading;
        args.insert(args.end(), refusal.args.begin(), refusal.args.end());
        const ProcessResult result = RunTool(args);
        EXPECT_EQ(result.exitCode, refusal.exitCode) << result.errorOutput;
        EXPECT_EQ(result.output, "");
        if (!refusal.error.empty()) {
            EXPECT_EQ(Lines(result.errorOutput).at(0), refusal.error);
        }
        std::ifstream kept(out);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "as it was");
    }
}

} // namespace ZelkTest
