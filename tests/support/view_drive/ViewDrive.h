#pragma once

// view_drive: a test and check harness over the view's window-free edits and the engine, one
// command a run: "drag" drives a transformer over a picture of a page (ViewDriveDrag.cpp), "pages"
// deletes or moves a page (ViewDrivePages.cpp), "retain" makes a header/footer block of a selection
// (ViewDriveRetain.cpp), "clip" and "multi" drive the clipping mode and the group frame
// (ViewDriveGroups.cpp), "type" replays keys at a caret placed in the text (ViewDriveType.cpp),
// "make" makes an annotation or form field through the view's tools (ViewDriveMake.cpp), "click"
// drives the pointer through the interaction modes (ViewDriveClick.cpp), "script" opens a file with
// the script host and runs its scripts (ViewDriveScript.cpp).
// Each opens a file, edits it as the view would, prints what it did and saves.

#include <cstdint>
#include <string>

namespace Zelk {
class Document;
class GraphicsObject;
class Page;
struct Point;
} // namespace Zelk

// argv as main gets it, argv[1] naming the command.
int RunDrag(int argc, char** argv);
int RunPages(int argc, char** argv);
int RunRetain(int argc, char** argv);
int RunClip(int argc, char** argv);
int RunMulti(int argc, char** argv);
int RunType(int argc, char** argv);
int RunMake(int argc, char** argv);
int RunClick(int argc, char** argv);
int RunScript(int argc, char** argv);
// Fills a form through the widget manager and saves (ViewDriveFill.cpp).
int RunFill(int argc, char** argv);

// "X,Y" as two numbers; false for anything else.
bool ParsePoint(const std::string& text, Zelk::Point& point);
// Saves the document to the path; 0, or 1 after "error: cannot write ..." on the error stream.
int SaveOrTell(Zelk::Document& document, const std::string& out);
// Runs the command; an exception it lets out ends it with 1 after "error: ..." on the error stream.
int RunTellingErrors(int (*command)(int, char**), int argc, char** argv);

// A whole number of the text, at least least (and at most a million); false for anything else.
bool ParseWholeNumber(const char* text, int32_t least, int32_t& value);

// The K-th picture of the page (inline or not) in content order, from 1; null when none.
Zelk::GraphicsObject* FindImage(Zelk::Page& page, int32_t number);
