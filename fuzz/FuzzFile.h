#pragma once

// What the fuzz targets that open the input as a document share: the engine started once (decoded
// streams bounded to 4 MB), the input written to a scratch file of the process's own, and a step
// run on that file whose engine errors, the expected outcome of bad input, are ignored.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/startup/PDFZelk.h"

namespace ZelkFuzz {

// Runs the step on the path of a file holding the bytes; the file is gone afterwards. The name
// tells the targets' files apart.
template <class Step> int RunOnFile(const char* name, const uint8_t* data, size_t size, const Step& step)
{
    static const std::string path = "/tmp/zelk-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()) + ".pdf";
    static bool started = false;
    if (!started) {
        Zelk::SetMaxDecodedSize(size_t{4} << 20);
        Zelk::PDFZelk::Initialize({}, {}, {}, {}, Zelk::CUString(u"Zelk PDF"));
        started = true;
    }
    {
        Zelk::CDisk_File in;
        if (!in.Create(Zelk::CUString::FromUtf8(path)) || !in.Write(data, static_cast<int64_t>(size)) ||
            !in.Close())
            return 0;
    }
    try {
        step(path);
    } catch (const Zelk::CZelk_Exception&) {
    } catch (...) {
        // Nothing the step raises for bad input may end the run, whatever its type.
    }
    ::unlink(path.c_str());
    return 0;
}

} // namespace ZelkFuzz
