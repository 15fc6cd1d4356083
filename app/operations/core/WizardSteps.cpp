/*
 * Keeps the position of an assistant that walks a fixed list of ten items, with no window of its
 * own. Counts decides which items are steps; Advance and Retreat search with it, and Next and Back
 * move m_current by their results. The pages' choices change the visible and enabled flags, so the
 * route can change while the user is on it. CurrentShown then derives the Back and Finish states
 * from the new position.
 */
#include "app/operations/core/WizardSteps.h"

namespace Zelk::App {

// Seven items start hidden, so the first route is 0, 1, 9: Advance(1) skips 2 to 8 and gives 9.
// Once DocumentSetupShown has run, Advance(1) gives 2.
WizardSteps::WizardSteps()
    : m_items{
          {kGettingStarted, 8062, true, true},
          {kDocumentSetup, 8063, true, true},
          {kCompanyName, 8064, false, true},
          {kCompanyLogo, 8065, false, true},
          {kAddress, 8066, false, true},
          {kContact, 8067, false, true},
          {kConferenceName, 8068, false, true},
          {kConferenceDate, 8069, false, true},
          {kConferenceLocation, 8070, false, true},
          {kReturnSetup, 8071, true, true},
      }
{
    CurrentShown();
}

int32_t WizardSteps::IndexOf(int32_t id) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

bool WizardSteps::Counts(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_items.size()) && m_items[index].visible &&
           m_items[index].enabled;
}

int32_t WizardSteps::Advance(int32_t index) const
{
    const int32_t count = static_cast<int32_t>(m_items.size());
    // Starting from kBeforeFirst or kPastLast also works: the index climbs through negative
    // values, which Counts rejects, until it reaches 0.
    for (++index; index < count; ++index)
        if (Counts(index))
            return index;
    return kPastLast;
}

int32_t WizardSteps::Retreat(int32_t index) const
{
    for (--index; index >= 0; --index)
        if (Counts(index))
            return index;
    return kBeforeFirst;
}

void WizardSteps::CurrentShown()
{
    // The two sentinel positions are negative and have no page, so the button states stay as they
    // were.
    if (m_current < 0)
        return;
    m_backEnabled = m_current != 0;
    m_finishShown = m_current + 1 == static_cast<int32_t>(m_items.size());
}

WizardSteps::NextResult WizardSteps::Next(const std::function<bool(int32_t itemId)>& validate)
{
    m_previous = m_current;
    m_backEnabled = true;
    m_current = Advance(m_current);
    if (m_current + 1 == static_cast<int32_t>(m_items.size()))
        m_finishShown = true;
    if (m_current != kPastLast) {
        CurrentShown();
        return NextResult::Moved;
    }
    m_previous = kPastLast;
    // Advance ends the loop with its negative kPastLast. Index 0 is entered without Advance, hence
    // the Counts test in the body.
    for (int32_t index = 0; index >= 0; index = Advance(index)) {
        if (Counts(index) && validate && !validate(m_items[index].id)) {
            m_current = index;
            CurrentShown();
            return NextResult::Refused;
        }
    }
    return NextResult::Finished;
}

void WizardSteps::Back()
{
    m_previous = m_current;
    m_finishShown = false;
    m_current = Retreat(m_current);
    if (m_current == 0)
        m_backEnabled = false;
    if (m_current >= 0)
        CurrentShown();
}

void WizardSteps::Jump(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_items.size()))
        return;
    m_previous = m_current;
    m_current = index;
    CurrentShown();
}

void WizardSteps::ChooseBlank(bool blank)
{
    m_basedOnTemplate = !blank;
    // Set directly, because CurrentShown goes by the last list index, 9, and a blank form is
    // chosen at an earlier one.
    m_finishShown = blank;
    // Visibility is a separate flag, so enabling these again does not reveal company steps that
    // are still hidden.
    SetEnabled({kDocumentSetup, kReturnSetup, kCompanyName, kCompanyLogo, kAddress, kContact}, !blank);
}

void WizardSteps::DocumentSetupShown()
{
    if (m_documentSetupShown)
        return;
    m_documentSetupShown = true;
    SetVisible({kCompanyName, kCompanyLogo, kAddress, kContact}, true);
}

void WizardSteps::TemplateChosen(int32_t position)
{
    if (position != 1)
        SetVisible({kConferenceName, kConferenceDate, kConferenceLocation}, false);
}

void WizardSteps::SetEnabled(std::initializer_list<int32_t> ids, bool enabled)
{
    for (const int32_t id : ids)
        if (const int32_t index = IndexOf(id); index >= 0)
            m_items[index].enabled = enabled;
}

void WizardSteps::SetVisible(std::initializer_list<int32_t> ids, bool visible)
{
    for (const int32_t id : ids)
        if (const int32_t index = IndexOf(id); index >= 0)
            m_items[index].visible = visible;
}

} // namespace Zelk::App
