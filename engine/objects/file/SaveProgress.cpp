/*
 * Turns counted work into a percentage: entering a stage fixes the size of its step, and AddStep
 * then adds the step that belongs to the current stage.
 */
#include "engine/objects/file/SaveProgress.h"

#include <algorithm>

namespace Zelk {

SaveProgress& SaveProgress::Instance()
{
    static SaveProgress progress;
    return progress;
}

void SaveProgress::BeginCountedStage(int32_t stage, int32_t count)
{
    const float step = kPercentageComplete / static_cast<float>(std::max(1, count));
    if (stage == kStagePages)
        m_pageStep.store(step);
    else if (stage == kStageAttachments)
        m_attachmentStep.store(step);
    else
        m_step.store(step);
    m_percentage.store(kPercentageStart);
    // Stored last, so that a thread that sees the new stage and then reads the percentage gets
    // none left from the stage before.
    m_stage.store(stage);
}

void SaveProgress::AddStep()
{
    const int32_t stage = m_stage.load();
    const float step = stage == kStagePages         ? m_pageStep.load()
                       : stage == kStageAttachments ? m_attachmentStep.load()
                                                    : m_step.load();
    // Separate load and store: no step is lost only while one thread adds steps.
    m_percentage.store(std::min(kPercentageComplete, m_percentage.load() + step));
}

bool SaveProgress::IsStopRequested() const
{
    const std::atomic<bool>* flag = m_stopFlag.load();
    return flag && flag->load();
}

} // namespace Zelk
