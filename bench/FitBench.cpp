// Fit benchmark: the least-squares cubic of a full calibration (255 points, readings 0 to
// 5000 mV, concentrations up to about 1e6), plain and forced through the first point. Every
// redraw of the calibration graph runs one of them, so they must stay far below a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "calibration/CalibrationFit.h"
#include "calibration/PolynomialFit.h"

namespace {

constexpr int kPoints = 255;

struct Calibration {
    std::vector<double> x;
    std::vector<double> y;
};

Calibration fullCalibration() {
    Calibration c;
    for (int i = 0; i < kPoints; ++i) {
        const double x = 5000.0 * i / (kPoints - 1);
        c.x.push_back(x);
        c.y.push_back(800 + 20 * x + 0.01 * x * x + 4e-6 * x * x * x + 900 * std::sin(i * 1.3));
    }
    return c;
}

void BM_PlainCubic(benchmark::State& state) {
    const Calibration c = fullCalibration();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::FitLeastSquares(c.x, c.y, 3));
    }
}
BENCHMARK(BM_PlainCubic);

void BM_CubicForcedThroughFirst(benchmark::State& state) {
    const Calibration c = fullCalibration();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::FitThroughFirst(c.x, c.y, 3));
    }
}
BENCHMARK(BM_CubicForcedThroughFirst);

}  // namespace

BENCHMARK_MAIN();
