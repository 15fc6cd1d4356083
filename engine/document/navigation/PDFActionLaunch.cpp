/*
 * Reads Launch, URI and JavaScript actions into byte strings and writes them back; none of them is
 * carried out here. Each Save starts from SaveBase and sets S and the action's own keys from the
 * members. A Launch action takes one of two forms, either the strings of a Win dictionary with F
 * merely kept beside them, or a file specification made from F, and its Save tells them apart by
 * which members are set.
 */
#include "engine/document/navigation/PDFActionLaunch.h"

#include <string>

#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

// ---- Launch ----

PDFActionLaunch::PDFActionLaunch(const CPDF_Dictionary& source, const ActionCatalog& catalog)
    : PDFAction(kActionLaunch, source, catalog)
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = SourceDictionary();
    // A missing dictionary is let through as a null object: it yields no Win, and the check of F
    // below then raises.
    const ResolvedObject win(dictionary ? dictionary->Get("Win") : nullptr, File());
    if (const auto* windows = win.As<PDFObjectDictionary>()) {
        m_hasWin = true;
        // The default has to be set before O is read, so that an O string can replace it.
        m_winOperation = CAString("open");
        ActionStringBytes(windows->Get("F"), File(), m_winFile);
        ActionStringBytes(windows->Get("D"), File(), m_winDirectory);
        ActionStringBytes(windows->Get("O"), File(), m_winOperation);
        ActionStringBytes(windows->Get("P"), File(), m_winParameters);
        // F is only copied here and not made into a file specification, so GetFileSpecification
        // returns null for an action read with Win. The dictionary cannot be null, since Win was
        // found in it.
        if (const PDFObject* f = dictionary->Get("F"))
            m_readFile = f->Clone();
        return;
    }
    // A Win value that is not a dictionary counts as absent and also ends up here, where F is
    // required.
    const PDFObject* f = dictionary ? dictionary->Get("F") : nullptr;
    if (!f)
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedAction,
                                                     "Required Action.F (Launch Action)");
    m_specification = LoadActionFileSpecification(f, File());
}

// m_hasWin stays false, so Save writes F alone and no Win dictionary.
PDFActionLaunch::PDFActionLaunch(const CUString& path, const ActionCatalog& catalog)
    : PDFAction(kActionLaunch, CPDF_Dictionary(), catalog),
      m_specification(std::make_shared<PDFFileSpecification>(path))
{
}

PDFActionLaunch::~PDFActionLaunch() = default;

std::unique_ptr<PDFObjectDictionary> PDFActionLaunch::Save(const PDFObjectReference* next) const
{
    std::unique_ptr<PDFObjectDictionary> dictionary = SaveBase(next);
    dictionary->Set("S", std::make_unique<PDFObjectName>("Launch"));
    // At most one of the two is set: the constructors fill m_specification only without Win and
    // m_readFile only with it.
    if (m_specification)
        dictionary->Set("F", *m_specification->Save(File()));
    else if (m_readFile)
        dictionary->Set("F", *m_readFile);
    if (m_hasWin) {
        auto windows = std::make_unique<PDFObjectDictionary>();
        // F is written even when empty, while the other three are left out when empty, so an empty
        // D or P string that was read does not come back.
        windows->Set("F", std::make_unique<PDFObjectLiteral>(m_winFile));
        if (!m_winDirectory.IsEmpty())
            windows->Set("D", std::make_unique<PDFObjectLiteral>(m_winDirectory));
        if (!m_winOperation.IsEmpty())
            windows->Set("O", std::make_unique<PDFObjectLiteral>(m_winOperation));
        if (!m_winParameters.IsEmpty())
            windows->Set("P", std::make_unique<PDFObjectLiteral>(m_winParameters));
        dictionary->Set("Win", std::move(windows));
    }
    return dictionary;
}

// ---- URI ----

PDFActionURI::PDFActionURI(const CPDF_Dictionary& source, const ActionCatalog& catalog)
    : PDFAction(kActionURI, source, catalog)
{
    if (const std::shared_ptr<PDFObjectDictionary> dictionary = SourceDictionary())
        ActionStringBytes(dictionary->Get("URI"), File(), m_uri);
}

// The bytes are stored as given and Save puts them into the literal, so the caller has to supply
// the URI already encoded.
PDFActionURI::PDFActionURI(const CAString& uri, const ActionCatalog& catalog)
    : PDFAction(kActionURI, CPDF_Dictionary(), catalog), m_uri(uri)
{
}

std::unique_ptr<PDFObjectDictionary> PDFActionURI::Save(const PDFObjectReference* next) const
{
    std::unique_ptr<PDFObjectDictionary> dictionary = SaveBase(next);
    dictionary->Set("S", std::make_unique<PDFObjectName>("URI"));
    dictionary->Set("URI", std::make_unique<PDFObjectLiteral>(m_uri));
    return dictionary;
}

// ---- JavaScript ----

PDFActionJavaScript::PDFActionJavaScript(const CPDF_Dictionary& source, const ActionCatalog& catalog)
    : PDFAction(kActionJavaScript, source, catalog)
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = SourceDictionary();
    if (!dictionary)
        return;
    const ResolvedObject js(dictionary->Get("JS"), File());
    // The stream case is handled first, because what remains for ActionStringBytes below is a
    // plain string.
    if (const auto* stream = js.As<PDFObjectStream>()) {
        // A private copy is decoded: the stream itself stays as the file's cache holds it.
        std::string data;
        // When decoding fails, the script stays empty and the action still loads, without an
        // exception raised here.
        if (File().Read_Decoded_Data(*stream, data))
            m_script = CAString(std::move(data));
        return;
    }
    ActionStringBytes(js.object, File(), m_script);
}

PDFActionJavaScript::PDFActionJavaScript(const CAString& script, const ActionCatalog& catalog)
    : PDFAction(kActionJavaScript, CPDF_Dictionary(), catalog), m_script(script)
{
}

std::unique_ptr<PDFObjectDictionary> PDFActionJavaScript::Save(const PDFObjectReference* next) const
{
    std::unique_ptr<PDFObjectDictionary> dictionary = SaveBase(next);
    dictionary->Set("S", std::make_unique<PDFObjectName>("JavaScript"));
    // The text comes from m_script whichever form JS had, so a change made through SetScript is
    // what gets written.
    dictionary->Set("JS", std::make_unique<PDFObjectLiteral>(m_script));
    return dictionary;
}

} // namespace Zelk
