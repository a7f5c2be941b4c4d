// OperationProgress: the engine's progress of an operation told to the progress box, and its 取消 heard.
#pragma once

#include <cstdint>

#include "platform/ProgressBox.h"
#include "textops/base/Progress.h"

// Lets the engine report to the progress box (its progress, a wait for
// another Tarn, the phases after the reading) and hear its 取消.
class OperationProgress final : public textops::Progress {
public:
    explicit OperationProgress(CProgressBox& box) : m_box(box) {}

    void advanced(std::uint64_t done, std::uint64_t total) override { m_box.SetProgress(done, total); }
    bool cancelRequested() override { return m_box.CancelRequested(); }
    void waitingForFile() override { m_box.SetWaiting(); }
    void phaseStarted(Phase phase) override { m_box.SetStage(stageOf(phase)); }
    void copied(std::uint64_t done, std::uint64_t total) override { m_box.SetProgress(done, total); }

private:
    static CProgressBox::Stage stageOf(Phase phase)
    {
        switch (phase) {
        case Phase::Flushing:
            return CProgressBox::Stage::Flushing;
        case Phase::Copying:
            return CProgressBox::Stage::Copying;
        case Phase::Replacing:
            break;
        }
        return CProgressBox::Stage::Replacing;
    }

    CProgressBox& m_box;
};
