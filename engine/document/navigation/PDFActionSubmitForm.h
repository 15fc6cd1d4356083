#pragma once

// PDFActionSubmitForm: the action that sends the values of the document's form to a web server,
// as URL-encoded text (HTML form format, by GET or POST) or as an FDF document. The user
// interface asks first, showing GetURL, and runs Submit away from its own thread: the transfer
// blocks until the server has answered. The target specification is shared with whoever asks.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/navigation/ActionFormServices.h"
#include "engine/document/navigation/PDFActionForm.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class PDFFileSpecification;

class PDFActionSubmitForm : public PDFAction
{
public:
    // Flag bits, as the Flags entry holds them.
    static constexpr int32_t kExclude = 0x1;    // the listed fields are the ones left out
    static constexpr int32_t kHtmlFormat = 0x4; // URL-encoded name=value pairs
    static constexpr int32_t kGetMethod = 0x8;  // HTML format sent by GET instead of POST
    static constexpr int32_t kXfdfFormat = 0x20;
    static constexpr int32_t kPdfFormat = 0x100;

    // What GetFormat gives.
    enum Format : int32_t
    {
        kHtml = 0,
        kFdf = 1,
        kXfdf = 2,
        kPdf = 3,
    };

    // Reads F (the target), Flags (when a number) and Fields (when an array); without Fields the
    // flags get kExclude, so that every field is sent.
    PDFActionSubmitForm(const CPDF_Dictionary& source, const ActionCatalog& catalog);
    ~PDFActionSubmitForm() override;

    std::shared_ptr<PDFFileSpecification> GetFileSpecification() const { return m_target; }
    const std::vector<ActionFieldEntry>& GetFields() const { return m_fields; }
    int32_t GetFlags() const { return m_flags; }
    // kPdf when kPdfFormat is set, else kXfdf when kXfdfFormat is, else kHtml when kHtmlFormat
    // is, else kFdf.
    int32_t GetFormat() const;
    // The target resolved against the document's own file: a URL as written; empty without a
    // target.
    CUString GetURL() const;

    // Sends the fields of the form that the action selects to the target, and waits for the
    // answer. True when the server took them (a status below 400). False without a request
    // when there is no target or no body can be made, and for the XFDF and PDF formats, which
    // this action does not send; false when the transfer fails or the server answers with an
    // error status.
    bool Submit(const ActionFormServices& form) const;

    // S SubmitForm, F when there is a target, Fields and Flags as WriteActionFieldSelection
    // writes them.
    std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const override;

private:
    std::shared_ptr<PDFFileSpecification> m_target;
    std::vector<ActionFieldEntry> m_fields;
    int32_t m_flags = 0;
};

} // namespace Zelk
