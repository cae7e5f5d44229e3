#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ports/ReportPrinter.h"

namespace kv {

class Engine;

// --- Pure pieces of the quick calibration (QuickCalculations.cpp) ---

inline constexpr int kQCRanges = 4;
// The standard reading's usable band on a gain range, in mV: at or below the low edge the next
// higher gain is tried, above the high edge the next lower one.
inline constexpr double kStdLowMv = 350;
inline constexpr double kStdHighMv = 4750;
// "RFUB" units: the standard is taken as this value at this reading, on gain 1.
inline constexpr double kRfubValue = 64000;
inline constexpr double kRfubReading = 5000;
// Each gain range's stream stops this many main ticks before the range ends.
inline constexpr int kStreamStopTicks = 2;
// Added to every range's warm-up, in main ticks.
inline constexpr int kRangeExtraTicks = 2;

// Gains 1..n must be non-zero and rising; n is the number of gain ranges (1 to 4).
bool GainValuesValid(int ranges, const std::array<int, kQCRanges>& gains);

// A range's gathering time in 100 ms ticks for the warm-up choice at `position`, two ticks
// more than the warm-up; `current` stands for the warm-up when the list has no such position.
int RangeTicks(double firmwareVersion, int position, int current);

// "00:15.5": whole minutes, then seconds with one decimal, of a count of 100 ms ticks.
std::string RemainingTimeText(int ticks);

// Where the standard's range search goes from `gainNum` (1..ranges) with the reading v (mV).
enum class RangeMove { Up, Down, Stay };
RangeMove NextRange(double v, int gainNum, int ranges);

// x rounded to 15 significant digits.
double RoundSignificant15(double x);

// One gain range's result: slope in engineering units per mV, offset in engineering units.
struct QCResult {
    double slope = 0;
    double offset = 0;
};
// The first-order equation of gain range n from the standard reading S at the standard's range
// gain Gs, the standard value C, the blank Bn and the gain Gn. Nothing when S - Bn is 0.
bool CalculateRangeResult(double S, double C, double Gs, double Gn, double Bn, QCResult& out);

// What result item `item` (1 to 16) of the transfer writes: the slot and whether it is an
// offset (order 0), a slope (order 1) of `gain` (1 to 4), or one of the zero orders 2 and 3.
struct QCResultItem {
    int slot = 0;
    int order = 0;
    int gain = 0;
};
QCResultItem ResultItem(int item);

// --- The wizard ---

// The four-step quick calibration: a blank and one standard gathered over the sensor's gain
// ranges, then a slope and an offset per range sent as 16 SCV lines.
class QuickCalibration {
public:
    explicit QuickCalibration(Engine& engine);

    // Window initialisation: the units list and step 1.
    void Form_Initialize();

    // Shows step QCstepNum = step and performs its entry actions.
    void QCstep(int step);
    void UpdateStdButton();
    void SetRangeTime();
    // False when a range has no equation (the user has been told and the wizard is at step 1).
    bool CalculateSlopes();
    void AnnounceToHistory(double standardReading);
    // The sixteen result lines, once the history has what it needs of the group.
    void SendResults(double standardReading);
    void SendQCResults();
    // What a stop now would leave undone, while the results are on their way.
    std::string HalfDoneText() const;

    // Buttons and fields of the wizard.
    void CommandQC1_Click();  // the main button
    void CommandQC2_Click();  // the return button
    void CommandQC3_Click();  // "ADVANCED CALIBRATON"
    void cmdReturnToQC_Click();
    void cmbQCch_Click();
    void TextChName_Change();
    void TextChName_Enter();
    void ComboQCunits_Click();
    void TextQC1_Change();

    // The countdown and range changes, first thing in every main tick.
    void GatheringTick();
    // A reading recognised by the sensor stream while gathering (step 2 or 4).
    void ReadingArrived();
    // The watchdog's resumption of a stalled result transfer: the failed line again.
    void ResumeResults();

    // A group was chosen (0..15): the results of a calibration of another group leave the
    // wizard, with their report button.
    void GroupChosen(int group);
    // The step the wizard shows, 1 to 4.
    int ShownStep() const;

    // The report of the last completed calibration, "Save Report as PDF", and its default name.
    CalibrationReport BuildReport() const;
    void CommandQCReport_Click();
    void SaveReportPdf(const std::string& path);
    std::string DefaultPdfName() const;
    // Where the report goes; the window sets it (no PDF without one).
    ReportPrinter* printer = nullptr;

    // Whether gain range n (1 to 4) is in use (its label on the AUTO-GAIN tab is enabled).
    bool GainInUse(int n) const;
    // The number of gain ranges chosen (1 to 4).
    int Ranges() const;

    int RangeTime = 0;
    int TotalTime = 0;
    std::array<double, kQCRanges> Blank{};
    double StdValue = 0;
    std::array<double, kQCRanges> CalcSlope{};
    std::array<double, kQCRanges> CalcOffset{};

private:
    bool Busy() const;
    bool UnitsRfub() const;
    void ClearGathering();
    void StopStream();
    void StartStream();
    void ShowRemainingTime();
    void FinishStandardSearch();
    void FinishBlanks();
    void Finalize();
    void CompleteResults();
    void WatchResults();
    void AbandonResults();

    Engine& e_;
    // The result item last offered to the transmitter, resent when its line fails.
    int lastItem_ = 0;
    // Silent resumptions of the current result line before the user is asked.
    int resultResumes_ = 0;
    // Result items the encoder refused and that were not sent.
    std::vector<int> refusedItems_;
    bool inResults_ = false;

    // What a completed calibration sent, for its summary and its report.
    struct Completed {
        int group = 0;  // 1 to 16
        std::string title;
        std::string units;
        std::string at;  // date and time, as the user reads them
        std::array<bool, kQCRanges> inUse{};
        std::array<int, kQCRanges> gains{};
        std::array<double, kQCRanges> blanks{};
        std::array<double, kQCRanges> slopes{};
        std::array<double, kQCRanges> offsets{};
        double standard = 0;
        double standardReading = 0;
        double standardGain = 0;
        std::vector<int> refused;
    };
    std::optional<Completed> completed_;
    void RememberCompleted();
    std::string ResultsText() const;
};

}  // namespace kv
