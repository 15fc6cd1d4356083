#pragma once

// libjpeg's error handling for the JPEG decoder and encoder. libjpeg ends the process on an error
// unless its error exit returns elsewhere: ours keeps the message and jumps back to the call
// that started the failing step (the library's own documented way), so no error crosses C++
// frames. Messages are kept, never printed.
// libjpeg's header needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <csetjmp>

#include <jpeglib.h>

namespace Zelk {

struct JpegErrorManager
{
    jpeg_error_mgr library; // first: libjpeg's error pointer points here
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};

    // The library's error record of a compression or decompression, with our exits.
    jpeg_error_mgr* Install()
    {
        jpeg_error_mgr* errors = jpeg_std_error(&library);
        library.error_exit = Exit;
        library.output_message = Discard;
        return errors;
    }

private:
    static void Exit(j_common_ptr info)
    {
        auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
        (*info->err->format_message)(info, errors->message);
        std::longjmp(errors->jump, 1);
    }
    static void Discard(j_common_ptr) {}
};

} // namespace Zelk
