#pragma once

// WizardSteps: the steps of the New Form Assistant without its windows: the task panel's ten
// items (their ids, caption texts and states), the current and previous positions, and what Next,
// Back, a click on an item and the pages' choices do to them. An item counts as a step only when
// it is both visible and enabled; positions skip the items that do not count, -1 standing before
// the first and -2 past the last.
#include <cstdint>
#include <functional>
#include <vector>

namespace Zelk::App {

struct WizardItem
{
    int32_t id;       // the page's dialog id
    uint32_t caption; // the UI text of the item's caption
    bool visible;
    bool enabled;
};

class WizardSteps
{
public:
    static constexpr int32_t kBeforeFirst = -1;
    static constexpr int32_t kPastLast = -2;
    // Item ids.
    static constexpr int32_t kGettingStarted = 8003;
    static constexpr int32_t kDocumentSetup = 8004;
    static constexpr int32_t kCompanyName = 8005;
    static constexpr int32_t kCompanyLogo = 8006;
    static constexpr int32_t kAddress = 8007;
    static constexpr int32_t kContact = 8008;
    static constexpr int32_t kConferenceName = 8031;
    static constexpr int32_t kConferenceDate = 8029;
    static constexpr int32_t kConferenceLocation = 8027;
    static constexpr int32_t kReturnSetup = 8009;

    WizardSteps();

    const std::vector<WizardItem>& GetItems() const { return m_items; }
    // The index of the item of the id; -1 when there is none.
    int32_t IndexOf(int32_t id) const;
    bool Counts(int32_t index) const;
    // The next (previous) counting index after (before) the index; -2 (-1) when there is none.
    int32_t Advance(int32_t index) const;
    int32_t Retreat(int32_t index) const;

    int32_t GetCurrent() const { return m_current; }
    int32_t GetPrevious() const { return m_previous; }
    bool IsBackEnabled() const { return m_backEnabled; }
    // Whether the Next button reads "Finish".
    bool IsFinishShown() const { return m_finishShown; }

    enum class NextResult
    {
        Moved,    // to the new current step
        Finished, // every counting page agreed: the dialog ends with OK
        Refused,  // the refusing page is current again
    };
    // Next; past the last step each counting page from the first is asked (by its item id) and the
    // first refusal becomes current.
    NextResult Next(const std::function<bool(int32_t itemId)>& validate);
    void Back();
    // A click on an item: it becomes current without any page being asked.
    void Jump(int32_t index);

    // The pages' choices: a blank form (the template steps disabled, Next reads Finish) or a form
    // from a template (enabled again, Next reads Next).
    void ChooseBlank(bool blank);
    bool IsBasedOnTemplate() const { return m_basedOnTemplate; }
    // The template setup shown: its first showing reveals the four company steps.
    void DocumentSetupShown();
    // A template chosen by its list position: any but the second hides the conference steps.
    void TemplateChosen(int32_t position);
    // After the current page was shown: the captions and Back follow the position.
    void CurrentShown();

private:
    void SetEnabled(std::initializer_list<int32_t> ids, bool enabled);
    void SetVisible(std::initializer_list<int32_t> ids, bool visible);

    std::vector<WizardItem> m_items;
    int32_t m_current = 0;
    int32_t m_previous = kBeforeFirst;
    bool m_backEnabled = false;
    bool m_finishShown = false;
    bool m_basedOnTemplate = true;
    bool m_documentSetupShown = false;
};

} // namespace Zelk::App
