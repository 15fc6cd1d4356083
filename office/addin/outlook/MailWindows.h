#pragma once

// Outlook's mail windows as the older Outlook build serves them: it watches for new windows and
// gives each mail window (not one edited with the word processor) the toolbar of its own, which
// goes with the window when it closes.
#include <memory>

#include "app/shell/core/Resources.h"
#include "office/addin/AddinBuild.h"
#include "office/automation/Applications.h"

namespace Zelk::Addin {

class NewWindowSink;

// Connected to the application's windows for as long as it lives; windows that got a toolbar
// keep it until they close, also after the watch is gone.
class MailWindowWatch
{
public:
    // Raises ComError when the application's windows cannot be watched.
    MailWindowWatch(const AddinBuild& build, App::ResourceModule resources,
                    Com::ComPtr<Com::IDispatch> application);
    ~MailWindowWatch();
    MailWindowWatch(const MailWindowWatch&) = delete;
    MailWindowWatch& operator=(const MailWindowWatch&) = delete;

    // Disconnects from the windows (also done by the destructor, whose failures are dropped).
    void Stop();

private:
    Com::ComPtr<Office::IConnectionPoint> m_point;
    Com::ComPtr<NewWindowSink> m_sink;
    uint32_t m_cookie = 0;
    bool m_connected = false;
};

} // namespace Zelk::Addin
