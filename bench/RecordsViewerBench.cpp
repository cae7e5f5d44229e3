// Records viewer benchmark: a data file of 100,000 and of 1,000,000 record lines opened in the
// records viewer, each in a process of its own, side by side with `keldervox-cli records` on the
// same file. For the viewer: the time until its window is shown (the plot painted once) and until
// it is idle (its event loop waits for the user), the time of a zoom step with its repaint, the
// CPU time and the peak memory of the process. Goal at 1,000,000 lines: shown in under 1.5 s,
// under 150 MB, and a zoom step far under a tenth of a second.
// Usage: bench_records_viewer [KELDERVOX-CLI] [LINES...]
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QChart>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RecordBenchProcess.h"
#include "ui/RecordsChartView.h"
#include "ui/RecordsViewer.h"

namespace {

constexpr double kShownGoalSeconds = 1.5;
constexpr double kMemoryGoalMb = 150;
constexpr int kZoomSteps = 10;
constexpr double kZoomFactor = 1.5;

// Notes when the plot has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// The viewer's figures, written by the child for the parent to print.
int measureViewer(const std::string& file, const char* figures) {
    int argc = 1;
    char name[] = "bench_records_viewer";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();

    kv::RecordsViewer viewer;
    viewer.onError = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    };
    PaintWatch watch;
    viewer.chartView()->viewport()->installEventFilter(&watch);
    if (!viewer.openFile(QString::fromStdString(file))) return 1;
    viewer.show();
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double shown = clock.nsecsElapsed() / 1e9;

    // Idle: the event loop has nothing left to do and is about to wait.
    double idle = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &app, [&] {
                         if (idle == 0) idle = clock.nsecsElapsed() / 1e9;
                         app.quit();
                     });
    QTimer::singleShot(0, &app, [] {});
    app.exec();

    // Zoom steps in, each painted before the next, as a user turning the wheel sees them.
    double slowest = 0, total = 0;
    for (int i = 0; i < kZoomSteps; ++i) {
        QElapsedTimer step;
        step.start();
        viewer.chartView()->zoomBy(kZoomFactor);
        viewer.chartView()->viewport()->repaint();
        const double seconds = step.nsecsElapsed() / 1e9;
        slowest = std::max(slowest, seconds);
        total += seconds;
    }
    FILE* out = std::fopen(figures, "w");
    if (!out) return 1;
    std::fprintf(out, "%.3f %.3f %.4f %.4f %zu\n", shown, idle, total / kZoomSteps, slowest,
                 viewer.recordFile().records.size());
    std::fclose(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cli = argc > 1 ? argv[1] : "";
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {100'000, 1'000'000};
    const auto folder = std::filesystem::temp_directory_path();
    int failures = 0;
    for (const int lines : sizes) {
        const auto file = folder / "kv-bench-viewer.txt";
        const auto figures = folder / "kv-bench-viewer.figures";
        kv::bench::writeDataFile(file, lines);
        const kv::bench::ProcessFigures viewer =
            kv::bench::inChild([&] { return measureViewer(file.string(), figures.c_str()); });
        double shown = 0, idle = 0, zoom = 0, slowest = 0;
        std::size_t records = 0;
        if (FILE* in = std::fopen(figures.c_str(), "r")) {
            if (std::fscanf(in, "%lf %lf %lf %lf %zu", &shown, &idle, &zoom, &slowest, &records) !=
                5) {
                records = 0;
            }
            std::fclose(in);
        }
        std::printf(
            "viewer, %d lines: %zu records shown after %.2f s, idle after %.2f s; "
            "zoom step %.0f ms (slowest %.0f ms); %.2f s of CPU, peak %.0f MB\n",
            lines, records, shown, idle, zoom * 1000, slowest * 1000, viewer.cpuSeconds,
            viewer.peakMb);
        if (viewer.exitCode != 0 || records == 0) {
            std::printf("viewer, %d lines: failed (exit %d)\n", lines, viewer.exitCode);
            ++failures;
        } else if (lines >= 1'000'000 &&
                   (shown > kShownGoalSeconds || viewer.peakMb > kMemoryGoalMb)) {
            std::printf("viewer, %d lines: goal missed (shown < %.1f s, < %.0f MB)\n", lines,
                        kShownGoalSeconds, kMemoryGoalMb);
            ++failures;
        }
        if (!cli.empty()) {
            const auto summary = kv::bench::program({cli, "records", file.string(), "--json"});
            std::printf(
                "keldervox-cli records, %d lines: %.2f s wall, %.2f s of CPU, peak %.0f MB "
                "(exit %d)\n",
                lines, summary.wallSeconds, summary.cpuSeconds, summary.peakMb, summary.exitCode);
        }
        std::filesystem::remove(file);
        std::filesystem::remove(figures);
    }
    return failures == 0 ? 0 : 2;
}
