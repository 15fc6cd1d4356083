#pragma once

// A one-page PDF file for the benchmarks that time mutool drawing the same page as the canvas:
// the page's content and resources, further page entries (a crop box), and further objects
// numbered from 5 on (stream data included as it is given). BenchMain is the main of such a benchmark: with --write-pdf FOLDER it writes
// its pages there instead of running.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace ZelkBench {

inline void WriteOnePagePdf(const std::string& path, float width, float height, const std::string& content,
                            const std::string& resources = "<< >>",
                            const std::vector<std::string>& extraObjects = {},
                            const std::string& extraPageEntries = "")
{
    char mediaBox[64];
    std::snprintf(mediaBox, sizeof mediaBox, "[0 0 %.3f %.3f]", width, height);
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + mediaBox + " /Resources " + resources +
            " " + extraPageEntries + " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    objects.insert(objects.end(), extraObjects.begin(), extraObjects.end());
    std::ofstream out(path, std::ios::binary);
    std::string head = "%PDF-1.7\n";
    size_t offset = 0;
    std::vector<size_t> offsets;
    out << head;
    offset += head.size();
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::string object = std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        offsets.push_back(offset);
        out << object;
        offset += object.size();
    }
    out << "xref\n0 " << objects.size() + 1 << "\n0000000000 65535 f\r\n";
    for (size_t at : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", at);
        out << line;
    }
    out << "trailer\n<< /Size " << objects.size() + 1 << " /Root 1 0 R >>\nstartxref\n"
        << offset << "\n%%EOF\n";
}

template <class WritePdfs> int BenchMain(int argc, char** argv, WritePdfs&& writePdfs)
{
    if (argc == 3 && std::string(argv[1]) == "--write-pdf") {
        writePdfs(std::string(argv[2]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace ZelkBench
