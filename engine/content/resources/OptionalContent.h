#pragma once

// OptionalContent: which optional content groups the document's default configuration (the
// catalog's OCProperties, its D dictionary: BaseState, ON, OFF) hides, and whether an OC entry
// (of marked content, an XObject or an annotation: a group, or a membership dictionary with its
// policy or visibility expression) is hidden by it. Made once when the document opens and kept
// by its repository; read by any thread, never changed.
#include <cstdint>
#include <optional>
#include <unordered_set>

namespace Zelk {

class CPDF_File;
class PDFObject;

class OptionalContent
{
public:
    // From the catalog's OCProperties value (a reference is loaded through the file); a value
    // that is missing or cannot be read hides nothing.
    OptionalContent(const PDFObject* properties, CPDF_File& file);

    // Whether content marked with the OC value is hidden. A value naming no group, or one that
    // cannot be read, hides nothing (as other readers draw it).
    bool IsHidden(const PDFObject* value, CPDF_File& file) const;

private:
    // Whether the value (a group, a membership dictionary or a visibility expression) is shown;
    // none for what cannot be read. depth guards against cycles.
    std::optional<bool> IsShown(const PDFObject* value, CPDF_File& file, int32_t depth) const;
    std::optional<bool> IsExpressionShown(const PDFObject* value, CPDF_File& file, int32_t depth) const;

    // The object numbers of the groups the configuration turns off.
    std::unordered_set<uint32_t> m_hidden;
};

} // namespace Zelk
