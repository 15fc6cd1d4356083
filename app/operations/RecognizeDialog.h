#pragma once

// RecognizeDialog: "Recognize", the text of a picture. A read-only text box the user selects and
// copies from, the status line, the bar and Stop (while it works) or Cancel (once it has ended).
// Everything it shows comes from its RecognizeSession, which runs the worker; the dialog passes
// it the 100 ms timer's ticks, the worker's notices, Stop and the close, and shows the result.
// The document is never changed.
#include "app/operations/core/RecognizeSession.h"
#include "app/shell/dialogs/SkinDialog.h"
#include "app/shell/timers/Timer.h"

class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace Zelk {
class Image;
}

namespace Zelk::App {
class CTextProgressCtrl;
}

namespace Zelk::Gui {

class RecognizeDialog final : public App::SkinDialog, public App::TimerEventHandler
{
public:
    static constexpr int kTemplateId = 5304;
    static constexpr int kStopButtonId = 5300;
    static constexpr int kProgressBarId = 5301;
    static constexpr int kTextBoxId = 5302;
    static constexpr int kStatusId = 5303;
    static constexpr uint32_t kStopTextId = 5305;
    static constexpr uint32_t kCancelTextId = 301;

    explicit RecognizeDialog(wxWindow* parent, App::Recognizer recognizer = App::RecognizeWithTesseract);
    // Stops and joins the worker before the windows go.
    ~RecognizeDialog() override;

    // Keeps a copy of the picture and starts the worker, which begins once the dialog has opened.
    void Start(const Zelk::Image& picture);

    wxTextCtrl* GetTextBox() const { return m_text; }
    wxStaticText* GetStatus() const { return m_status; }
    App::CTextProgressCtrl* GetProgressBar() const { return m_bar; }
    wxButton* GetStopButton() const { return m_stop; }
    wxButton* GetCancelButton() const { return m_cancel; }
    const App::RecognizeSession& GetSession() const { return m_session; }

    void OnTimer(App::Timer& timer) override;

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    // Reads the session's new state into the controls and the timer.
    void ShowSession();
    void End();

    App::RecognizeSession m_session;
    App::Timer m_timer{this};
    wxTextCtrl* m_text = nullptr;
    wxStaticText* m_status = nullptr;
    App::CTextProgressCtrl* m_bar = nullptr;
    wxButton* m_stop = nullptr;
    wxButton* m_cancel = nullptr;
    bool m_textShown = false;
};

// Runs the dialog modally over a copy of the picture: what the recognize command shows.
void RunRecognizeDialog(const Zelk::Image& picture, wxWindow* parent);

} // namespace Zelk::Gui
