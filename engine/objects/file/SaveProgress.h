#pragma once

// SaveProgress: the process-wide record through which the save that is running reports how far
// it got, and learns that it should stop. One save writes it at a time, on whichever thread runs
// it; the user interface reads it from another thread, so every member is atomic. The stop flag
// belongs to whoever runs the save; the record only borrows it, and it must outlive the save.
#include <atomic>
#include <cstdint>

namespace Zelk {

class SaveProgress
{
public:
    // The stages of a save, in the order a save passes them. The user interface shows a phase
    // text for each from its own tables.
    static constexpr int32_t kStagePrepare = 0;     // before the first stage
    static constexpr int32_t kStagePages = 1;       // page preparation, one step per page
    static constexpr int32_t kStageAttachments = 2; // embedded files, one step per file
    static constexpr int32_t kStageStructure = 3;   // catalog and document structure
    static constexpr int32_t kStageFile = 4;        // start of writing
    // The stages the whole-file writer reports; the document's own save reports the others.
    static constexpr int32_t kStageHeader = 5;
    static constexpr int32_t kStageObjects = 6; // one step per written object
    static constexpr int32_t kStageTable = 7;
    static constexpr int32_t kStageSigning = 8;
    static constexpr int32_t kStageDone = 9;

    // The percentages a stage starts and ends with, and the one a save thread leaves behind
    // when it ends, whether the save succeeded, failed or was stopped.
    static constexpr float kPercentageStart = 0.0f;
    static constexpr float kPercentageComplete = 100.0f;
    static constexpr float kPercentageFinished = 101.0f;

    // The one record of the process, made on first use with every member 0 and no stop flag.
    static SaveProgress& Instance();

    SaveProgress() = default;
    SaveProgress(const SaveProgress&) = delete;
    SaveProgress& operator=(const SaveProgress&) = delete;

    int32_t GetStage() const { return m_stage.load(); }
    void SetStage(int32_t stage) { m_stage.store(stage); }
    // Enters a stage that advances by steps (pages, attachments or objects): the stage, its step
    // of 100 divided by the count (a count below 1 counts as 1) and a percentage of 0.
    void BeginCountedStage(int32_t stage, int32_t count);
    // 0 to 100 within a stage; 101 once a save thread has finished.
    float GetPercentage() const { return m_percentage.load(); }
    void SetPercentage(float percentage) { m_percentage.store(percentage); }
    // What one written object adds to the percentage.
    float GetStep() const { return m_step.load(); }
    void SetStep(float step) { m_step.store(step); }
    // What one prepared page, and one saved attachment, add to the percentage.
    float GetPageStep() const { return m_pageStep.load(); }
    void SetPageStep(float step) { m_pageStep.store(step); }
    float GetAttachmentStep() const { return m_attachmentStep.load(); }
    void SetAttachmentStep(float step) { m_attachmentStep.store(step); }
    // Adds the current stage's step to the percentage: the page step in the page stage, the
    // attachment step in the attachment stage, the object step otherwise. The percentage never
    // passes 100 (a save may write more objects than it counted when it chose the step).
    void AddStep();

    // The stop flag of the save that is running; null when no save can be stopped.
    const std::atomic<bool>* GetStopFlag() const { return m_stopFlag.load(); }
    void SetStopFlag(const std::atomic<bool>* flag) { m_stopFlag.store(flag); }
    // True when there is a stop flag and it is set.
    bool IsStopRequested() const;

private:
    std::atomic<int32_t> m_stage{0};
    std::atomic<float> m_percentage{0.0f};
    std::atomic<float> m_pageStep{0.0f};
    std::atomic<float> m_attachmentStep{0.0f};
    std::atomic<float> m_step{0.0f};
    std::atomic<const std::atomic<bool>*> m_stopFlag{nullptr};
};

} // namespace Zelk
