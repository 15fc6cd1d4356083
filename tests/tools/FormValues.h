#pragma once

// For the tests of the commands that fill and export forms: a corpus file by name, and the value
// qpdf reads for each field of a file.
#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace ZelkTest
