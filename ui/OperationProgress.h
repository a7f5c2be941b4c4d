#pragma once

#include <cstdint>

#include "platform/ProgressBox.h"
#include "textops/Progress.h"

// Lets the engine report to the progress box (its progress, a wait for
// another Tarn) and hear its 取消.
class OperationProgress final : public textops::Progress {
public:
    explicit OperationProgress(CProgressBox& box) : m_box(box) {}

    void advanced(std::uint64_t done, std::uint64_t total) override { m_box.SetProgress(done, total); }
    bool cancelRequested() override { return m_box.CancelRequested(); }
    void waitingForFile() override { m_box.SetWaiting(); }

private:
    CProgressBox& m_box;
};
