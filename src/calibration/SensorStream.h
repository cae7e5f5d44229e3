#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

class Engine;

// The readings stream a calibration runs on: "CAL" starts it, the logger then sends one
// four-digit millivolt reading per line until Ctrl-C.

inline constexpr int kMaxShownReadingMv = 5000;  // the converter's full scale
inline constexpr int kMilliampDivisor = 200;     // mV per mA of a current-output sensor

// "CAL " and the three digits: bursts per sample - 1, readings per burst - 1 (list values 1..8
// and 1..16), and the gain digit (gain number - 1, + 8 for reversed outputs). A gain number
// outside 1..4 (the quick calibration's pass after the last range, or no range chosen) leaves the
// gain digit out and the logger stays on its present range.
std::string CalLine(int burstsPerSample, int readingsPerBurst, int gainNumber, bool reversed);

// The millivolts of a completed line if it is a reading: four decimal digits and the CR.
std::optional<int> ParseReading(std::string_view line);

// A reading as the sensor-reading field shows it: "0000" in millivolts, or the current of a
// current-output sensor as "00.000" mA.
std::string ReadingText(int millivolts, bool milliamp);

class SensorStream {
public:
    explicit SensorStream(Engine& engine) : e_(engine) {}

    // Marks the stream requested and queues the CAL line for the present gain range.
    void SensorReadingsOn();
    // The reading handler: runs after every text-mode receive event has been split into lines.
    void ReadingsReceived(bool completedLine);

    // "Keldervox Sensor" and "Manual Entry" chosen.
    void OptAutoGather_Click();
    void optManualGather_Click();

    // Gain value of the range most recently requested; the quick calibration's slopes use it.
    double RangeGain = 0;
    // The reading the field shows, in millivolts whatever unit it is shown in: the quick
    // calibration works in millivolts, and the field's text is in milliamps in the "mA" view.
    int ReadingMv = 0;
    // The quick calibration's actions for a new reading (while it gathers blanks or standards).
    std::function<void()> onQuickCalReading;

    // Each main tick. In demo mode, where nothing streams, a running stream brings invented
    // readings of a linear sensor in the solution `demoSolution`, so that a quick calibration
    // can be tried through to its results.
    void DemoTick();
    double demoSolution = 0;

private:
    void ShowAutoLooks();
    // A reading in millivolts, shown and handed on as one from the logger is.
    void TakeReading(int millivolts);
    void ShowManualLooks();

    Engine& e_;
    int demoTicks_ = 0;
};

}  // namespace kv
