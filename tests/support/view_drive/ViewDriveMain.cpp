/*
 * Compares the first argument with each mode word and passes argc and argv on whole, so the chosen
 * mode still sees its own word at argv[1], and its result becomes the exit code.
 */
#include <string>

#include "tests/support/view_drive/ViewDrive.h"

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "pages")
        return RunPages(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "retain")
        return RunRetain(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "clip")
        return RunClip(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "multi")
        return RunMulti(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "type")
        return RunType(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "make")
        return RunMake(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "click")
        return RunClick(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "script")
        return RunScript(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "fill")
        return RunFill(argc, argv);
    // Reached with no argument or an unmatched word, so a mistyped mode also lands here.
    return RunDrag(argc, argv);
}
