#pragma once

// CCMap: a CMap read from CMap text: the codespace ranges that tell how many bytes a code takes,
// and the mapping of codes of one to four bytes to values (CIDs for a Type 0 font's encoding,
// UTF-16 units for a ToUnicode map). The predefined "Identity-H" is built in; other predefined
// names are read from the CMap folder. Owned by the font that read it; a parent is shared.
// Complete once loaded, then only read.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fonts/cmaps/Code_Runs.h"
#include "engine/fonts/resources/Object_Access.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/syntax/Tokens.h"

namespace Zelk {

class CInput_Buffer;
class PDFObject;
class PDFObjectStream;

// The low and high code of a codespace range, most significant byte first; both hold n bytes,
// n being the byte length of the high code as written.
struct CodespaceRange
{
    std::vector<uint8_t> low;
    std::vector<uint8_t> high;
};

// A word of CMap text that is no other token ("begincidrange", "def", "(Adobe)"), with its code
// in the CMap keyword table, 0 for a word that is not listed. The CMap lexer's keywords have
// the Keyword kind; the operator keywords of the PDF lexer never reach a CMap.
class CToken_CMap_Keyword : public CToken
{
public:
    explicit CToken_CMap_Keyword(CAString bytes);
    int32_t GetCode() const { return m_code; }
    const CAString& GetBytes() const { return m_bytes; }

private:
    int32_t m_code;
    CAString m_bytes;
};

class CCMap
{
public:
    // How deep CMaps may include one another (usecmap); a deeper parent is left out, so that a
    // CMap naming itself, or a cycle of them, ends.
    static constexpr int32_t kMaxParentDepth = 8;
    // Most values one code maps to; a longer destination is cut.
    static constexpr size_t kMaxValues = 256;

    // The empty CMap: no codespace, every code maps to itself.
    CCMap();
    ~CCMap();
    CCMap(CCMap&&) noexcept;
    CCMap& operator=(CCMap&&) noexcept;
    // The predefined CMap of that name (LoadPredefined).
    explicit CCMap(std::string_view name);
    // A CMap given as a PDF object (Load).
    CCMap(PDFObject* object, const ReferenceResolver& resolve, const StreamDecoder& decode);

    // A reference is first resolved; a name gives the predefined CMap of that name, a stream the
    // embedded CMap (LoadStream); anything else leaves the CMap empty.
    void Load(PDFObject* object, const ReferenceResolver& resolve, const StreamDecoder& decode);
    // An embedded CMap: its UseCMap entry (a name or a stream, directly or by reference) is
    // loaded as the parent, then the stream is decoded and read (LoadStreamContent); the
    // decoded data is released again unless the stream keeps its data.
    void LoadStream(PDFObjectStream& stream, const ReferenceResolver& resolve, const StreamDecoder& decode);

    // "Identity-H" becomes the identity CMap without reading anything. Any other name is read
    // from its file in the CMap folder; a name that is not a plain file name (see
    // IsSafeCMapName), a missing or unreadable file, or a parent too deep leaves the CMap empty.
    void LoadPredefined(std::string_view name);

    // An embedded CMap from its stream: CMapName (a name), CIDSystemInfo (kept as a copy) and
    // WMode (an integer) from the dictionary, entries of other types left out; then the parent
    // that the stream's UseCMap names, loaded by the caller (IncludeParent); then the stream's
    // data, when it holds decoded data. What reaches the file (resolving the UseCMap entry and
    // decoding the data) is the caller's.
    void LoadStreamContent(const PDFObjectStream& stream, std::shared_ptr<const CCMap> parent);

    // Reads CMap text into this CMap. A "/Name usecmap" in the text includes that predefined
    // CMap at that point: its codespace and mappings become this CMap's, and entries that follow
    // override them. Raises nothing for malformed text; what cannot be read is skipped.
    void Parse(CInput_Buffer& input);
    // The next token of CMap text; null at the end of the data. Comments, names (ended by
    // white space only), integers (digits only, saturating at 2^32 - 1), hex strings (decoded;
    // "<<" opens one that runs to the first ">"), array brackets and CMap keywords (any other
    // word). White space is NUL, TAB, LF, CR and space.
    static std::unique_ptr<CToken> Parse_Token(CInput_Buffer& input);

    // A mapped code gives its first value, any other code itself. A CMap that includes the
    // identity keeps its own entries: they win over the identity's.
    uint32_t MapCodeToCid(uint32_t code) const;
    // The smallest code whose entry is exactly that one value, or the value itself when there is
    // none (as the identity gives it).
    uint32_t FindCodeForValue(uint32_t value) const;
    // Every code whose entry is exactly that one value, smallest first, at most limit of them.
    std::vector<uint32_t> FindCodesForValue(uint32_t value, size_t limit) const;
    // All values of a code's entry; false (values empty) for a code without an entry of its own.
    bool GetValues(uint32_t code, std::vector<uint32_t>& values) const;
    // The first of GetValues' values (the one a run of single values counts on), without
    // making the list; false, value unchanged, when the code maps to nothing.
    bool GetFirstValue(uint32_t code, uint32_t& value) const;
    // When the code's entry holds more than one value (a ligature's letters, a surrogate pair),
    // appends them all as UTF-16 units and returns true; otherwise appends nothing.
    bool AppendMultipleValues(uint32_t code, std::u16string& text) const;

    // Whether a one-, two-, three- or four-byte code lies in a codespace range of that many bytes.
    // The identity takes every code as two bytes, beside the ranges of the CMap's own.
    bool IsInOneByteCodespace(uint8_t byte) const;
    bool IsInTwoByteCodespace(uint16_t code) const;
    bool IsInThreeByteCodespace(uint32_t code) const;
    bool IsInFourByteCodespace(uint32_t code) const;

    bool IsIdentity() const { return m_identity; }
    const CAString& GetName() const { return m_name; }
    int32_t GetWritingMode() const { return m_writingMode; }
    const std::vector<CodespaceRange>& GetCodespace() const { return m_codespace; }
    const std::shared_ptr<const CCMap>& GetParent() const { return m_parent; }
    // The copy of the stream's CIDSystemInfo, null when there was none.
    const PDFObject* GetSystemInfo() const { return m_systemInfo.get(); }
    // Number of stored runs of consecutive codes (each run is held once, whatever its length).
    size_t GetRunCount() const { return m_runs.Count(); }

    // Nesting depth of this CMap below the one a font asked for (0 for that one).
    void SetDepth(int32_t depth) { m_depth = depth; }
    int32_t GetDepth() const { return m_depth; }
    void SetName(const CAString& name) { m_name = name; }
    void SetWritingMode(int32_t mode) { m_writingMode = mode; }
    // Includes a parent (usecmap or a stream's UseCMap): its identity, codespace and mappings
    // become this CMap's, beside its own; later entries of this CMap override them. The parent
    // is kept.
    void IncludeParent(std::shared_ptr<const CCMap> parent);

private:
    // Codes of a run mapped from origin on: code c gets values with the last one raised by
    // c - origin. The origin stays with each part of a run that a later entry cuts.
    struct Mapping
    {
        uint32_t origin;
        std::vector<uint32_t> values;
    };
    class TokenSource;

    void AddRun(uint32_t low, uint32_t high, uint32_t origin, std::vector<uint32_t> values);
    void ReadCodespace(TokenSource& tokens);
    void ReadBfChar(TokenSource& tokens);
    void ReadBfRange(TokenSource& tokens);
    void ReadCidChar(TokenSource& tokens);
    void ReadCidRange(TokenSource& tokens);
    void IncludePredefined(std::string_view name);

    std::vector<CodespaceRange> m_codespace;
    CodeRuns<Mapping> m_runs;
    bool m_identity = false;
    CAString m_name;
    std::unique_ptr<PDFObject> m_systemInfo;
    int32_t m_writingMode = 0;
    std::shared_ptr<const CCMap> m_parent;
    int32_t m_depth = 0;
};

} // namespace Zelk
