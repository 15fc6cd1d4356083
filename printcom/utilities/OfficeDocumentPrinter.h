#pragma once

// The print jobs' drivers for Word, Excel and PowerPoint files: each attaches to the running
// application or creates one, opens the file and prints it towards the virtual printer, keeps the
// names of the documents it opened, and after the conversion closes them and quits an application
// that has nothing else open or is invisible. Failures inside PrintDocument give false;
// CloseDocument lets Excel's and PowerPoint's failures through (Word's are swallowed).
#include <memory>
#include <string>
#include <vector>

#include "office/automation/Activation.h"
#include "office/automation/Applications.h"
#include "printcom/settings/IPDFSettings.h"
#include "printcom/utilities/DocumentKind.h"

namespace Zelk::Quaddix {

class OfficeDocumentPrinter
{
public:
    virtual ~OfficeDocumentPrinter() = default;
    // Prints the file (an absolute path); true when it was printed.
    virtual bool PrintDocument(const std::string& path) = 0;
    // Closes the first document of that exact name in the running application, and quits it when
    // nothing is left open or it is invisible; nothing when the application does not run.
    virtual void CloseDocument(const std::string& name) = 0;
    // CloseDocument of every name opened, in order; the list is empty afterwards.
    void CloseAll();

    const std::vector<std::string>& OpenedNames() const { return m_opened; }

protected:
    std::vector<std::string> m_opened;
};

class WordPrinter : public OfficeDocumentPrinter
{
public:
    bool PrintDocument(const std::string& path) override;
    void CloseDocument(const std::string& name) override;
};

class ExcelPrinter : public OfficeDocumentPrinter
{
public:
    // settings: the library's link, through which the virtual printer becomes the default.
    explicit ExcelPrinter(Velmora::IPDFSettings& settings) : m_settings(settings) {}
    bool PrintDocument(const std::string& path) override;
    void CloseDocument(const std::string& name) override;

private:
    Velmora::IPDFSettings& m_settings;
};

class PowerPointPrinter : public OfficeDocumentPrinter
{
public:
    bool PrintDocument(const std::string& path) override;
    void CloseDocument(const std::string& name) override;
};

// The driver of the kind; null for the shell's kind.
std::unique_ptr<OfficeDocumentPrinter> MakeDocumentPrinter(DocumentKind kind,
                                                           Velmora::IPDFSettings& settings);

} // namespace Zelk::Quaddix
