#pragma once

// A ScriptUi that records what scripts asked of it and answers as told: the file to submit, the
// message box's button; work put off for the UI loop waits until RunLater.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/interactive/scripting/core/ScriptUi.h"

namespace ZelkTest {

class RecordingScriptUi : public Zelk::App::ScriptUi
{
public:
    struct AlertCall
    {
        std::u16string message;
        std::u16string caption;
        Zelk::App::AlertIcon icon;
        Zelk::App::AlertButtons buttons;
    };

    std::optional<std::string> ChooseFileToSubmit() override
    {
        ++asked;
        return answer;
    }
    Zelk::App::AlertAnswer Alert(std::u16string_view message, std::u16string_view caption,
                                 Zelk::App::AlertIcon icon, Zelk::App::AlertButtons buttons) override
    {
        alerts.push_back({std::u16string(message), std::u16string(caption), icon, buttons});
        return alertAnswer;
    }
    void Beep() override { ++beeps; }
    void Later(std::function<void()> work) override { later.push_back(std::move(work)); }

    // Runs the work put off so far, as the UI loop would.
    void RunLater()
    {
        std::vector<std::function<void()>> work = std::move(later);
        later.clear();
        for (const std::function<void()>& item : work)
            item();
    }

    std::optional<std::string> answer;
    int asked = 0;
    std::vector<AlertCall> alerts;
    Zelk::App::AlertAnswer alertAnswer = Zelk::App::AlertAnswer::Ok;
    int beeps = 0;
    std::vector<std::function<void()>> later;
};

} // namespace ZelkTest
