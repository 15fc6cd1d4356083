#pragma once

// view_drive: a test and check harness over the view's window-free edits and the engine, one
// command a run: "drag" drives a transformer over a picture of a page (ViewDriveDrag.cpp), "pages"
// deletes or moves a page (ViewDrivePages.cpp). Each opens a file, edits it as the view would,
// prints what it did and saves.

// argv as main gets it, argv[1] naming the command.
int RunDrag(int argc, char** argv);
int RunPages(int argc, char** argv);
