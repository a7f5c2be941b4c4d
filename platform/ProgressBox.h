// CProgressBox: a long operation run on a worker thread and followed in a modal box, shown once it takes a while.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class CWnd;

// Runs a long operation on a worker thread while the windows keep painting,
// and follows it in a modal box: the file's name, the bytes done of all, and
// 取消, which asks the operation to stop; after the reading, each later stage
// of the operation in words of its own. The box shows only when the
// operation takes longer than kShowDelay: a short one shows nothing but the
// busy cursor. Until the box shows, the user's input waits, as it would while
// the operation ran on the user-interface thread; it is not lost.
class CProgressBox {
public:
    static constexpr std::chrono::milliseconds kShowDelay{500};

    // What the operation is doing: reading the file (the bytes done of all),
    // flushing the new content to the disk, copying it onto the file's own
    // disk (the bytes copied of all), or putting it in the file's place.
    enum class Stage { Reading, Flushing, Copying, Replacing };

    // `fileName` is a file-system name; `owner` the dialog the box belongs to.
    explicit CProgressBox(std::string fileName, CWnd* owner = nullptr);
    ~CProgressBox();
    CProgressBox(const CProgressBox&) = delete;
    CProgressBox& operator=(const CProgressBox&) = delete;

    // Runs `work` on a worker thread and returns when it has returned. An
    // exception that escapes `work` is thrown here.
    void Run(const std::function<void()>& work);

    // From the worker: how far the operation got in its stage.
    void SetProgress(std::uint64_t done, std::uint64_t total);
    // From the worker: a stage starts, with nothing of it done yet.
    void SetStage(Stage stage);
    // From the worker: the operation waits for another program to let go of
    // the file; the box says so until progress is reported again.
    void SetWaiting() { m_waiting.store(true); }
    // From the worker: whether the user asked to stop.
    bool CancelRequested() const { return m_cancel.load(); }
    // Whether the box was on the screen during the last Run.
    bool WasShown() const { return m_shown; }

    // Test seam: while set, the worker calls it at each SetProgress and
    // SetStage (with nothing done) before anything else, so that a test can
    // hold the operation at a known point. Returns the previous one.
    using StepHook = std::function<void(Stage stage, std::uint64_t done, std::uint64_t total)>;
    static StepHook SetStepHook(StepHook hook);

private:
    std::string m_fileName;
    CWnd* m_pOwner;
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_waiting{false};
    std::atomic<Stage> m_stage{Stage::Reading};
    bool m_shown = false;
};
