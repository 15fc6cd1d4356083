#pragma once

// The actions that reach outside the document: launching a file (Launch), opening a URI (URI)
// and running a script (JavaScript). They are only read, kept and written here; whoever runs
// them asks the user first, starts programs from an argument vector without a shell, and opens
// only URIs of allowed schemes.
#include <memory>

#include "engine/document/navigation/PDFAction.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

class PDFFileSpecification;

class PDFActionLaunch : public PDFAction
{
public:
    // With a Win dictionary (also by reference), its F, D, O and P strings, and no file
    // specification; without one, F becomes the file specification. Raises
    // COutline_Hierarchy_Exception 39 "Required Action.F (Launch Action)" with neither.
    PDFActionLaunch(const CPDF_Dictionary& source, const ActionCatalog& catalog);
    // A new action that launches the file at the path, with empty Win strings.
    PDFActionLaunch(const CUString& path, const ActionCatalog& catalog);
    ~PDFActionLaunch() override;

    std::shared_ptr<PDFFileSpecification> GetFileSpecification() const { return m_specification; }
    const CAString& GetWinFile() const { return m_winFile; }
    const CAString& GetWinDirectory() const { return m_winDirectory; }
    const CAString& GetWinOperation() const { return m_winOperation; }
    const CAString& GetWinParameters() const { return m_winParameters; }

    // S Launch; F: the file specification written as a new object, or for an action read with
    // Win, the F it was read with; Win with its strings when the action was read with one.
    std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const override;

private:
    std::shared_ptr<PDFFileSpecification> m_specification;
    CAString m_winFile;
    CAString m_winDirectory;
    CAString m_winOperation;
    CAString m_winParameters;
    bool m_hasWin = false;
    std::unique_ptr<PDFObject> m_readFile; // F beside Win, written back as read
};

class PDFActionURI : public PDFAction
{
public:
    // URI when it is a string (also by reference); empty otherwise.
    PDFActionURI(const CPDF_Dictionary& source, const ActionCatalog& catalog);
    PDFActionURI(const CAString& uri, const ActionCatalog& catalog);

    CAString GetURI() const { return m_uri; }
    // S URI and URI, a literal string also when empty.
    std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const override;

private:
    CAString m_uri;
};

class PDFActionJavaScript : public PDFAction
{
public:
    // JS (also by reference): a string's bytes, or a stream's decoded bytes; empty otherwise.
    PDFActionJavaScript(const CPDF_Dictionary& source, const ActionCatalog& catalog);
    PDFActionJavaScript(const CAString& script, const ActionCatalog& catalog);

    CAString GetScript() const { return m_script; }
    void SetScript(const CAString& script) { m_script = script; }
    // S JavaScript and JS as a literal string (a script read from a stream included).
    std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const override;

private:
    CAString m_script;
};

} // namespace Zelk
