#pragma once

// FdfDocument: form data in an FDF file (the /FDF dictionary's Fields, with their Kids), read and
// written by the engine's own object layer. Reading takes FDF files as they come, with or
// without a cross-reference table: objects are found by scanning "n g obj" ... "endobj". Only a
// file that begins with the FDF header and carries an FDF dictionary opens. Import-data actions
// read it, form export writes it. The caller owns the document.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/objects/base/UString.h"

namespace Zelk {

struct FdfField
{
    enum class Kind : int32_t
    {
        Text,  // a string value
        Name,  // a name value (a check box's or radio button's state)
        Array, // several strings (a list box with several selected)
    };

    CUString name; // fully qualified: the partial names of the field and its parents, joined by "."
    Kind kind = Kind::Text;
    std::vector<CUString> values; // one value for Text and Name
};

class FdfDocument
{
public:
    // FDF files larger than this are not read: form data is a few kilobytes, and a file named by
    // a document must not make the reader gather gigabytes.
    static constexpr int64_t kMaxFileSize = 64 * 1024 * 1024;
    // Fields nested deeper than this are not followed.
    static constexpr int32_t kMaxFieldDepth = 64;

    // The FDF file at the path; null when it cannot be read or is not FDF (no "%FDF-" header in
    // its first 1024 bytes, or no FDF dictionary under the trailer's Root).
    static std::unique_ptr<FdfDocument> Open(const CUString& path);
    // The same over bytes in memory.
    static std::unique_ptr<FdfDocument> Parse(std::string_view bytes);
    // A new empty document.
    static std::unique_ptr<FdfDocument> Create() { return std::make_unique<FdfDocument>(); }

    // The fields with a value, in the order of the file (depth first through Kids), each name
    // once: a name the file gives again keeps its first place and takes the later value. A T
    // adds a part to the name (an empty T an empty part); a field without T shares its parent's.
    const std::vector<FdfField>& GetFields() const { return m_fields; }
    // The name of the field after the one given (the first field's for an empty name); empty
    // after the last field.
    CUString NextFieldName(const CUString& previous) const;
    // The value of the named field (the first of an array); none when there is no such field.
    std::optional<CUString> GetValue(const CUString& name) const;

    // Adds the field's value, or replaces the value of a field of that name.
    void SetValue(const CUString& name, const CUString& value, bool isName = false);
    void SetValue(const FdfField& field);

    // The document as FDF bytes: the header, one object holding the FDF dictionary, the trailer.
    // A dotted name is written as nested fields (Kids, T each partial name), as form fields nest;
    // V a text string, a name or an array of text strings.
    std::string ToBytes() const;
    // Writes the document to the path, beside it first and renamed over it once complete. False
    // when it cannot be written (the path is then left as it was).
    bool Save(const CUString& path) const;

private:
    std::vector<FdfField> m_fields;
};

} // namespace Zelk
