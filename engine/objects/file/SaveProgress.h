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
    // The stages the whole-file writer reports; the document's own save reports the others.
    static constexpr int32_t kStageHeader = 5;
    static constexpr int32_t kStageObjects = 6;
    static constexpr int32_t kStageTable = 7;
    static constexpr int32_t kStageSigning = 8;

    // The one record of the process, made on first use with every member 0 and no stop flag.
    static SaveProgress& Instance();

    SaveProgress() = default;
    SaveProgress(const SaveProgress&) = delete;
    SaveProgress& operator=(const SaveProgress&) = delete;

    int32_t GetStage() const { return m_stage.load(); }
    void SetStage(int32_t stage) { m_stage.store(stage); }
    // 0 to 100.
    float GetPercentage() const { return m_percentage.load(); }
    void SetPercentage(float percentage) { m_percentage.store(percentage); }
    // What one written object adds to the percentage.
    float GetStep() const { return m_step.load(); }
    void SetStep(float step) { m_step.store(step); }
    // Adds the step to the percentage, which never passes 100 (a save may write more objects
    // than it counted when it chose the step).
    void AddStep();

    // The stop flag of the save that is running; null when no save can be stopped.
    const std::atomic<bool>* GetStopFlag() const { return m_stopFlag.load(); }
    void SetStopFlag(const std::atomic<bool>* flag) { m_stopFlag.store(flag); }
    // True when there is a stop flag and it is set.
    bool IsStopRequested() const;

private:
    std::atomic<int32_t> m_stage{0};
    std::atomic<float> m_percentage{0.0f};
    std::atomic<float> m_step{0.0f};
    std::atomic<const std::atomic<bool>*> m_stopFlag{nullptr};
};

} // namespace Zelk
