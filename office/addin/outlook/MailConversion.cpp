/*
 * Goes from Outlook's application object to its active window and the item shown there, and
 * touches the print settings only once that item has answered as a mail.
 */
#include "office/addin/outlook/MailConversion.h"

#include <atomic>

#include "office/addin/Settings.h"
#include "office/automation/Applications.h"
#include "platform/codepage/CodePage.h"

namespace Zelk::Addin {
namespace {

using namespace Office;

// Conversions of this process; 64 bits, so that a name never carries a negative number.
std::atomic<int64_t> g_conversions{0};

} // namespace

std::u16string MailOutputName(int64_t number)
{
    return u"OutlookLetter~" + Platform::AnsiToWide(std::to_string(number)) + u".pdf";
}

bool ConvertMail(IDispatch* application, Velmora::IPDFSettings& settings)
{
    const auto outlook = Query<IOutlookApplication>(application, IID_IOutlookApplication);
    ComPtr<IInspector> inspector;
    Check(outlook->get_ActiveInspector(inspector.Put()), IID_IOutlookApplication);
    if (!inspector)
        return false;
    ComPtr<IDispatch> item;
    Check(inspector->get_CurrentItem(item.Put()), IID_IInspector);
    const ComPtr<IMailItem> mail = item.As<IMailItem>(IID_IMailItem);
    if (!mail)
        return false;
    // PrintOut takes neither a file name nor a printer, so both must be set before it. The number
    // is used up even when a later step throws; the first one gives OutlookLetter~1.pdf.
    CheckSettings(settings.put_OutputFile(MailOutputName(++g_conversions)));
    CheckSettings(settings.SetPDFPrinterAsDefault());
    Check(mail->PrintOut(), IID_IMailItem);
    return true;
}

} // namespace Zelk::Addin
