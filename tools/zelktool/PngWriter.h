#pragma once
// Writing a drawn page as a PNG file: 8-bit RGB, the image's pixels over white, deflated by zlib
// straight from the image's rows (no filter: a drawn page is mostly runs of one colour, which
// deflate takes as they are, faster than any filter would prepare them). The file is written
// beside its target and renamed into place only when it is whole.
#include <memory>
#include <string>

namespace Zelk {
class CReplacement_File;
class Image;
} // namespace Zelk

namespace ZelkTool {

// A PNG file being written: the new file is made beside the target when this is built, takes the
// picture with Write and the target's place with Commit; dropped uncommitted, it is deleted. For a
// caller that must know the new file's name while it is written (to remove it from elsewhere).
class PngReplacement
{
public:
    explicit PngReplacement(const std::string& path);
    ~PngReplacement();
    PngReplacement(const PngReplacement&) = delete;
    PngReplacement& operator=(const PngReplacement&) = delete;

    // False, with the reason, when the new file could not be made.
    bool IsOpen(std::string& error) const;
    // The new file's path until Commit; empty when it could not be made.
    const std::string& GetScratchPath() const;
    // Encodes the picture into the new file; false, with the reason, when that fails.
    bool Write(const Zelk::Image& image, std::string& error);
    // Renames the new file onto the target; false, with the reason (the new file deleted), when
    // that fails.
    bool Commit(std::string& error);

private:
    std::string m_path;
    std::unique_ptr<Zelk::CReplacement_File> m_output;
};

// False, with the reason, when the file cannot be written; the target is then left as it was.
bool WritePng(const std::string& path, const Zelk::Image& image, std::string& error);

} // namespace ZelkTool
