#pragma once

// FormFill: a person filling a test document's text fields, event by event as the text widgets
// dispatch them: a Keystroke per character typed over the field's whole text, the committing
// Keystroke, the Validate of the new value, the value taken, the calculation pass and the
// field's Format. What the field shows is its first text widget's text. The dialogs and beeps
// the scripts cause go to a recording ScriptUi for the filler's lifetime.
#include <memory>
#include <string>

#include "engine/interactive/widgets/TextWidgetAnnotation.h"
#include "tests/app/interactive/scripting/RecordingScriptUi.h"
#include "tests/app/interactive/scripting/ScriptEval.h"

namespace ZelkTest {

class FormFill
{
public:
    explicit FormFill(ScriptedDocument& document) : m_document(document)
    {
        ScriptHostForTests().SetScriptUi(&ui);
    }
    ~FormFill() { ScriptHostForTests().SetScriptUi(nullptr); }
    FormFill(const FormFill&) = delete;
    FormFill& operator=(const FormFill&) = delete;

    // Selects the field's whole text, types the text one character at a time and leaves the
    // field (Tab). Whether the field took the value.
    bool Type(const std::string& name, const std::string& typed)
    {
        Zelk::FormField& field = m_document.Field(name);
        std::u16string text = field.GetValue().Str();
        int32_t start = 0;
        int32_t end = static_cast<int32_t>(text.size());
        const std::u16string characters = Zelk::CUString::FromUtf8(typed).Str();
        for (const char16_t c : characters) {
            Zelk::App::FormEvent event = Zelk::App::FormEvent{};
            event.name = u"Keystroke";
            event.target = &field;
            event.value = Zelk::CUString(text);
            event.change = Zelk::CUString(std::u16string(1, c));
            event.selStart = start;
            event.selEnd = end;
            event.willCommit = false;
            std::u16string change(1, c);
            if (const auto& keystroke = field.GetAdditionalActions().keystroke) {
                const Zelk::App::ScriptEventResult result =
                    m_document.Core().DispatchFieldEvent(event, *keystroke);
                if (!result.rc)
                    continue;
                change = result.change.Str();
            }
            text =
                text.substr(0, static_cast<size_t>(start)) + change + text.substr(static_cast<size_t>(end));
            start = end = start + static_cast<int32_t>(change.size());
        }
        return Commit(field, Zelk::CUString(text));
    }

    // Leaves the field with the text in it without typing it (as a paste the keystrokes did not
    // see): only the committing Keystroke judges it.
    bool CommitText(const std::string& name, const std::string& text)
    {
        return Commit(m_document.Field(name), Zelk::CUString::FromUtf8(text));
    }

    // What the field shows.
    std::string Shown(const std::string& name)
    {
        for (const auto& widget : m_document.Field(name).GetWidgets())
            if (auto* text = dynamic_cast<Zelk::TextWidgetAnnotation*>(widget.get()))
                return text->GetText().ToUtf8();
        return "<no text widget>";
    }

    RecordingScriptUi ui;

private:
    bool Commit(Zelk::FormField& field, const Zelk::CUString& text)
    {
        Zelk::App::DocumentCore& core = m_document.Core();
        Zelk::CUString value = text;
        bool taken = true;
        if (const auto& keystroke = field.GetAdditionalActions().keystroke) {
            Zelk::App::FormEvent event;
            event.name = u"Keystroke";
            event.target = &field;
            event.value = text;
            event.willCommit = true;
            const Zelk::App::ScriptEventResult result = core.DispatchFieldEvent(event, *keystroke);
            taken = result.rc;
            value = result.value;
        }
        taken = taken && core.RunValidate(field, value);
        if (taken) {
            field.SetValueFrom(value, nullptr);
            core.RunCalculations();
        }
        // Refused or taken, the field shows its value formatted again.
        core.RunFormat(field);
        return taken;
    }

    ScriptedDocument& m_document;
};

} // namespace ZelkTest
