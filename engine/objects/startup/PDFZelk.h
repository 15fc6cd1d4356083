#pragma once

// PDFZelk: the engine's process-wide entry. The application starts the engine once with its
// callbacks and product name and stops it at exit; in between the engine names its folders
// (documents, data, temporary files), makes GUID-based temporary names and reaches back into
// the application through the callbacks. The font callbacks look fonts up among the installed
// system fonts until the application supplies its own; warnings go to the log when it has none.
#include <cstdint>
#include <functional>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/Engine_Warning.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

// A PDF font name (a family and style words, "Family Bold Italic" or "Family,BoldItalic") to
// the path of an installed font file that provides it; empty when no such font is installed.
using FontPathCallback = std::function<CAString(const CAString& fontName)>;
// The same lookup; also stores in faceNumber the number of the chosen (face, style) file, and
// leaves it alone when the face is unknown.
using FontFileCallback = std::function<CAString(const CAString& fontName, int32_t& faceNumber)>;
// The face inside the font file at the path that the font-path callback gave for the font name:
// its index in a collection (.ttc), 0 for a file of one face.
using FontFaceCallback = std::function<int32_t(const CAString& fontName, const CAString& path)>;
// Shows the application's text with this message id as a warning.
using WarningCallback = EngineWarningHandler;

class PDFZelk
{
public:
    // Deletes this process's temporary files and the folders of engine processes that ended,
    // opens the execution log in the data folder, keeps the callbacks (an empty font or warning
    // callback keeps the built-in one) and the product name, and starts the HTTP library. The
    // classes the resource factories build are registered by the content layer when the first
    // document's resources are made. An application with its own font catalogue also gives the
    // face of a collection its paths name (empty: the built-in GetFontFaceIndex answers). Returns
    // true; nothing here fails.
    static bool Initialize(FontPathCallback fontPath, FontFileCallback fontFile, VersionCallback version,
                           WarningCallback warning, const CUString& productName,
                           FontFaceCallback fontFace = {});
    // Forgets the version callback, runs the shutdown steps (the HTTP library's stop among them),
    // deletes this process's temporary files (and its temporary folder when nothing else is left
    // in it) and closes the log.
    static void Shutdown();
    // Adds a step that every later Shutdown runs, the step added last first: for the parts of
    // the engine above this layer that start process-wide state on first use (the HTTP library
    // that forms are sent through). The step stays for later shutdowns.
    static void AddShutdownStep(std::function<void()> step);

    // The user's documents folder, "/", the product name and " Files"; created when absent.
    // Raises CFile_Exception 6 "No data directory found" when there is no documents folder or
    // the folder cannot be made because its parent cannot.
    static CUString GetDocumentsDirectory();
    // The user's data folder followed by "/Ostvik"; created when absent. Raises as above.
    static CUString GetDataDirectory();
    // This process's private folder for temporary files; created when absent. Raises
    // CFile_Exception 6 "No temporary directory found" when no safe folder can be had.
    static CUString GetTempDirectory();

    // A new GUID: 36 characters, upper-case hexadecimal digits in groups 8-4-4-4-12.
    static CUString NewGuidString();
    // NewGuidString without the hyphens: 32 hexadecimal digits.
    static CUString NewGuidName();
    // The temporary folder, "/", NewGuidName, "." and the extension. The name is reserved by
    // creating the file, empty, with mode 0600 (exclusively: an existing name is never reused).
    static CUString MakeTempFileName(const CUString& extension);
    static CUString MakeTempFileName(const char16_t* extension)
    {
        return MakeTempFileName(CUString(extension));
    }
    // Deletes every file (not folder) directly inside this process's temporary folder, and
    // removes the temporary folders of engine processes that no longer run. Never raises.
    static void DeleteTempFiles();

    // Replaces the two font callbacks; an empty one leaves the engine without that callback
    // (its lookups then find nothing) until the next call or start-up. An empty face callback
    // leaves the faces to the built-in GetFontFaceIndex.
    static void SetFontCallbacks(FontPathCallback fontPath, FontFileCallback fontFile,
                                 FontFaceCallback fontFace = {});

    // The engine's side of the callbacks.
    static CAString GetFontPath(const CAString& fontName);
    static CAString GetFontFile(const CAString& fontName, int32_t& faceNumber);
    // The face callback's index for the font name and the path the font-path callback gave;
    // without a face callback, GetFontFaceIndex.
    static int32_t GetFontFace(const CAString& fontName, const CAString& path);
    // The face inside the font file at the path that the system font catalogue lists for the
    // font name: its index in a collection (.ttc). 0 for a file of one face, and when the
    // catalogue lists the name under another file (an application's callback chose it) or not
    // at all: the callbacks name files, and a collection's first face is its default.
    static int32_t GetFontFaceIndex(const CAString& fontName, const CAString& path);
    // Hands the message id to the warning callback (ReportEngineWarning).
    static void ShowWarning(int32_t messageId);
    static CUString GetProductName();

    // The built-in callbacks. The face number of a system font file is its family's number in
    // the catalogue times 4 plus the style taken (0 regular, 1 bold, 2 italic, 3 bold italic).
    static CAString FindSystemFontPath(const CAString& fontName);
    static CAString FindSystemFontFile(const CAString& fontName, int32_t& faceNumber);
    static void LogWarning(int32_t messageId);
};

// Appends to the list the full paths (folder, "/", name) of the files in the folder whose names
// match the pattern ("*" and "?" wildcards, letter case ignored; "*.*" matches every name), and
// searches each matching subfolder the same way; links to folders are not entered. Returns
// true when the folder could be listed and held a matching entry.
bool ListFilesRecursive(ZelkList<CUString>& list, const CUString& folder, const CUString& pattern);

} // namespace Zelk
