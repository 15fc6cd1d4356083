#pragma once

// Where the tests find their sources, the outside corpus and the programs they run. The values
// live in one generated source of the build (zelk_test_paths) rather than in the compiler's
// command line, so that no test's compiled object depends on the checkout's folder and a clone
// elsewhere compiles from the compiler cache a previous build filled.
namespace ZelkTestPaths {

const char* TestSourceDir();   // the tests/ folder of the checkout
const char* SourceDir();       // the checkout's root
const char* CorpusDir();       // the outside PDF files and their MANIFEST.tsv
const char* ToolPath();        // zelktool
const char* PageComparePath(); // the page-picture comparison
const char* ProgramPath();     // zelkpdf, where the application is built
const char* ScreenshotPath();  // the X screen grabber, where the application is built
const char* ShellPeerPath();   // the peer that plays a second instance of the shell
const char* TextsPeerPath();   // the program that looks UI texts up before main and at exit
const char* ViewDrivePath();   // the program that drives a transformer over a picture and saves
const char* EventToolPath();   // zelkpdf-event
const char* RegsvrPath();      // zelkpdf-regsvr
const char* TestClassesPath(); // the class library of the class layer's tests
const char* DrennickPath();    // the print server
const char* FakeGhostscriptPath(); // the stand-in for Ghostscript's library
const char* ThumbnailerPath(); // zelkpdf-thumbnailer

} // namespace ZelkTestPaths

#define ZELK_TEST_SOURCE_DIR (::ZelkTestPaths::TestSourceDir())
#define ZELK_SOURCE_DIR (::ZelkTestPaths::SourceDir())
#define ZELK_CORPUS_DIR (::ZelkTestPaths::CorpusDir())
#define ZELK_TOOL_PATH (::ZelkTestPaths::ToolPath())
#define ZELK_PAGE_COMPARE_PATH (::ZelkTestPaths::PageComparePath())
#define ZELK_PROGRAM_PATH (::ZelkTestPaths::ProgramPath())
#define ZELK_SCREENSHOT_PATH (::ZelkTestPaths::ScreenshotPath())
#define ZELK_SHELL_PEER_PATH (::ZelkTestPaths::ShellPeerPath())
#define ZELK_TEXTS_PEER_PATH (::ZelkTestPaths::TextsPeerPath())
#define ZELK_VIEW_DRIVE_PATH (::ZelkTestPaths::ViewDrivePath())
#define ZELK_EVENT_TOOL_PATH (::ZelkTestPaths::EventToolPath())
#define ZELK_REGSVR_PATH (::ZelkTestPaths::RegsvrPath())
#define ZELK_TEST_CLASSES_PATH (::ZelkTestPaths::TestClassesPath())
#define ZELK_DRENNICK_PATH (::ZelkTestPaths::DrennickPath())
#define ZELK_FAKE_GHOSTSCRIPT_PATH (::ZelkTestPaths::FakeGhostscriptPath())

#define ZELK_THUMBNAILER_PATH (::ZelkTestPaths::ThumbnailerPath())
