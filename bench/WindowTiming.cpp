// bench-window TREE FIND REPLACE TARN_CLI [RUNS]: times the 批量替换 window's
// preview of TREE against tarn-cli's dry run of the same tree, in the same
// process run, alternating the two: from the start to the first file shown
// (the window: its first row painted; tarn-cli: the first byte of its output)
// and to the whole list (the window: the preview's end with its list painted;
// tarn-cli: its exit). Both match case and take git-ignored files, as
// `tarn-cli replace -r -n --match-case --no-ignore` does. Prints each run and
// the medians, and how long the window's event loop went without a turn at
// most while the list filled (what a user feels as the window not
// answering).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "batchui/BatchWindow.h"
#include "batchui/FileListModel.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Timing {
    double first = 0;
    double full = 0;
    int files = 0;
    double longestStall = 0; // the window: the longest time between two turns of its event loop
};

Timing timeWindow(const QString& tree, const QString& find, const QString& replacement)
{
    batchui::BatchWindow w;
    w.setFolder(tree);
    w.findBox()->setEditText(find);
    w.replaceBox()->setEditText(replacement);
    w.matchCaseBox()->setChecked(true);
    w.gitIgnoreBox()->setChecked(false);
    w.show();
    QCoreApplication::processEvents();

    Timing t;
    bool seen = false;
    const Clock::time_point start = Clock::now();
    QObject::connect(w.model(), &QAbstractItemModel::rowsInserted, &w, [&](const QModelIndex& parent) {
        if (seen || parent.isValid() || w.model()->fileCount() == 0)
            return;
        seen = true;
        w.fileList()->viewport()->repaint();
        t.first = msSince(start);
    });
    // A timer that wants a turn every 5 ms measures how long the loop was held up.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    Clock::time_point lastTick = start;
    QObject::connect(&ticker, &QTimer::timeout, &w, [&] {
        const Clock::time_point now = Clock::now();
        t.longestStall = std::max(t.longestStall, std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
    });
    ticker.start(5);
    QEventLoop loop;
    QObject::connect(&w, &batchui::BatchWindow::runFinished, &loop, [&] {
        w.fileList()->viewport()->repaint();
        t.full = msSince(start);
        loop.quit();
    });
    w.preview();
    loop.exec();
    t.files = w.model()->fileCount();
    return t;
}

Timing timeCli(const std::string& tarn, const std::string& tree, const std::string& find, const std::string& replacement)
{
    int out[2];
    if (::pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{tarn, "replace", "-r", "-n", "--match-case", "--no-ignore", "--", find, replacement, tree};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    Timing t;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, tarn.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    static char buffer[1 << 16];
    bool seen = false;
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (!seen) {
            seen = true;
            t.first = msSince(start);
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    t.full = msSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "bench-window: tarn-cli ended with status %d\n", status);
        std::exit(1);
    }
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench-window TREE FIND REPLACE TARN_CLI [RUNS]\n");
        return 2;
    }
    const std::string tree = argv[1], find = argv[2], replacement = argv[3], tarn = argv[4];
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
    // The window's remembered fields go to a folder of its own.
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    const QString qtree = QString::fromLocal8Bit(tree.c_str());
    const QString qfind = QString::fromLocal8Bit(find.c_str());
    const QString qreplacement = QString::fromLocal8Bit(replacement.c_str());

    // One of each first, untimed: the tree in the page cache, the code loaded.
    timeWindow(qtree, qfind, qreplacement);
    timeCli(tarn, tree, find, replacement);

    std::vector<double> wFirst, wFull, cFirst, cFull;
    double stall = 0;
    int files = 0;
    for (int r = 0; r < runs; ++r) {
        const Timing w = timeWindow(qtree, qfind, qreplacement);
        const Timing c = timeCli(tarn, tree, find, replacement);
        files = w.files;
        stall = std::max(stall, w.longestStall);
        wFirst.push_back(w.first);
        wFull.push_back(w.full);
        cFirst.push_back(c.first);
        cFull.push_back(c.full);
        std::printf("  run %d: window first %7.1f ms, full %7.1f ms, longest stall %5.1f ms;  tarn-cli -n first %7.1f ms, "
                    "full %7.1f ms\n",
                    r + 1, w.first, w.full, w.longestStall, c.first, c.full);
    }
    const double first = median(wFirst), full = median(wFull), cliFirst = median(cFirst), cliFull = median(cFull);
    std::printf("files listed by the window: %d; the longest its event loop waited for a turn: %.1f ms\n", files, stall);
    std::printf("median of %d runs          %10s %10s %8s\n", runs, "window", "tarn-cli", "ratio");
    std::printf("  to the first file shown  %7.1f ms %7.1f ms %7.2fx\n", first, cliFirst, first / cliFirst);
    std::printf("  to the full list         %7.1f ms %7.1f ms %7.2fx   goal <= 1.5x: %s\n", full, cliFull,
                full / cliFull, full / cliFull <= 1.5 ? "met" : "MISSED");
    return 0;
}
