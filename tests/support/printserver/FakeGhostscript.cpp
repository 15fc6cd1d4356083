// A stand-in for Ghostscript's interpreter library, loaded by the print server in place of libgs
// through ZELK_PDF_GHOSTSCRIPT. It records every call in the file FAKE_GS_RECORD, one line each
// ("new", "init" and "run" followed by the arguments separated by "|", line breaks written as "\\n",
// "exit", "delete"), plays
// the results FAKE_GS_RESULTS gives as "<init> <run> <exit>" (by default "0 -101 0"), and on a
// successful init copies the input file to the output file, so that a test can tell jobs apart.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Results
{
    int init = 0;
    int run = -101;
    int exit = 0;
};

Results Scripted()
{
    Results results;
    if (const char* text = std::getenv("FAKE_GS_RESULTS"))
        std::sscanf(text, "%d %d %d", &results.init, &results.run, &results.exit);
    return results;
}

void Record(const std::string& line)
{
    if (const char* file = std::getenv("FAKE_GS_RECORD")) {
        std::ofstream out(file, std::ios::app);
        out << line << '\n';
    }
}

int g_instance = 0;

} // namespace

extern "C" {

__attribute__((visibility("default"))) int gsapi_new_instance(void** instance, void*)
{
    Record("new");
    *instance = &g_instance;
    return 0;
}

__attribute__((visibility("default"))) void gsapi_delete_instance(void*)
{
    Record("delete");
}

__attribute__((visibility("default"))) int gsapi_init_with_args(void*, int argc, char** argv)
{
    std::string line = "init";
    std::string output;
    for (int index = 0; index < argc; ++index) {
        line += "|";
        line += argv[index];
        if (std::strncmp(argv[index], "-sOutputFile=", 13) == 0)
            output = argv[index] + 13;
    }
    Record(line);
    const Results results = Scripted();
    if (results.init == 0 && argc > 0 && !output.empty()) {
        std::ifstream in(argv[argc - 1], std::ios::binary);
        std::ofstream out(output, std::ios::binary);
        out << in.rdbuf();
    }
    return results.init;
}

__attribute__((visibility("default"))) int gsapi_run_string(void*, const char* text, int, int* exitCode)
{
    std::string line = std::string("run|") + text;
    for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at))
        line.replace(at, 1, "\\n");
    Record(line);
    *exitCode = 0;
    return Scripted().run;
}

__attribute__((visibility("default"))) int gsapi_exit(void*)
{
    Record("exit");
    return Scripted().exit;
}

} // extern "C"
