/*
 * Tests the assisted calibration pages through the form's controls and click handlers, with a
 * recorder of the message boxes, a fake port and a fake report printer. The fixture loads group 3
 * on an identified logger. startManual opens the data point creator and switches to typed
 * readings. point fills the reading and concentration fields and presses "Make Datapoint". column
 * reads the graph's data table, and curveAt evaluates the fitted equation. The tests check the
 * message texts, the form's state, the queued command and the bytes written to the port. Points
 * must be made before butCreateCurve_Click, and a fit must exist before a point is picked,
 * adjusted or accepted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calibration/AssistedCalibration.h"
#include "calibration/CalibrationFit.h"
#include "calibration/EvidenceText.h"
#include "groups/NumberText.h"
#include "support/EngineFixture.h"
#include "support/FakeReportPrinter.h"

namespace kv::test {
namespace {

// Group 3 ("Nitrate", ppm) loaded on an identified logger; readings typed by hand unless a test
// starts the stream.
class AssistedCalibrationTest : public EngineFixture {
protected:
    // listIndex is zero-based: 2 is the group the heading calls "Group # 3". The order boxes are
    // enabled because Command1_Click refuses with "select a Group Number" while txtOrder0 is
    // disabled. The date label feeds the report title and its document name.
    void SetUp() override {
        loggerIdentified();
        engine.groups.InitialiseLists();
        f.cmbCurveNum.listIndex = 2;
        f.cmbGain.clear();
        f.cmbGain.addItem("x1", 1);
        f.cmbGain.listIndex = 0;
        f.cmbBursts.listIndex = 0;
        f.cmbReading.listIndex = 0;
        for (TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
            box->enabled = true;
        }
        f.txtTitle.text = "Nitrate";
        f.txtEngUnits.text = "ppm";
        f.dateLabel.caption = "02/03/24";
        // Printing and PDF saving hand their jobs to this fake, which keeps each report and any
        // PDF path for the assertions.
        cal.printer = &printer;
    }
    // Opens the data point creator with readings typed by hand.
    void startManual() {
        // Command1_Click starts the stream ("CAL 000") before the switch to typed readings.
        // Clearing the written bytes and the transmitter lets a test see only the bytes its own
        // steps send, such as the Ctrl-C that accepting or cancelling must send first.
        cal.Command1_Click();
        engine.sensor.optManualGather_Click();
        port.written.clear();
        engine.xmt.ResetTransmitter();
    }
    // Both fields are set before the press. The handler reads them and then empties both, so each
    // point needs fresh text.
    void point(const std::string& x, const std::string& y) {
        f.txtSensorReading.text = x;
        f.Text10.text = y;
        cal.butDatapoint_Click();
    }
    // Rows are 1-based up to PointCount. Column 0 holds the reading and column 1 the
    // concentration. Column 2 holds the plotted ordinate, which equals column 1 when no forcing
    // has moved it.
    std::vector<double> column(int c) const {
        std::vector<double> v;
        for (int p = 1; p <= cal.PointCount; ++p) v.push_back(cal.graph.DataCell(p, c));
        return v;
    }
    // Series 2 is the curve the graph labels "Result of Equation". Its coefficients are evaluated
    // at a reading to check where the fit passes.
    double curveAt(double x) const { return EvaluatePolynomial(cal.graph.fitOf(2).c, x); }
    // The position text is what the graph's cursor would report. CurveClick parses the X value
    // from it to choose a point.
    void pick(const std::string& position) {
        cal.PositionText(position);
        cal.CurveClick();
    }

    Form& f = engine.form;
    AssistedCalibration& cal = engine.assisted;
    FakeReportPrinter printer;
};

// Three starts. The first is refused while a group is loading. The second is refused because
// txtOrder0 is disabled, meaning no group has been chosen. The third opens the page and forces
// automatic gathering back on, although manual gathering was set. It also defaults the order to
// 2nd.
TEST_F(AssistedCalibrationTest, StartChecksTheGroupAndStartsTheStream) {
    engine.CurveLoad = true;
    cal.Command1_Click();
    f.txtOrder0.enabled = false;
    engine.CurveLoad = false;
    cal.Command1_Click();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, "Please wait until group data has finished loading");
    EXPECT_EQ(dialogs.shown[0].title, "Communications Error:");
    EXPECT_EQ(dialogs.shown[1].text,
              "You must first select a Group Number,\rthen wait while it loads.");
    EXPECT_EQ(dialogs.shown[1].title, "Warning:");
    EXPECT_FALSE(f.frmDataPointCreator.visible);

    f.txtOrder0.enabled = true;
    f.optManualGather.value = true;
    f.OptAutoGather.value = false;
    cal.Command1_Click();
    EXPECT_TRUE(f.frmDataPointCreator.visible);
    EXPECT_FALSE(f.frmGraphPage.visible);
    EXPECT_EQ(f.lblCreatorHeading.caption, "Create Data Points for Group # 3:  Nitrate");
    EXPECT_EQ(f.butDatapoint.caption, "Make Datapoint 1");
    EXPECT_EQ(f.butDatapoint.back, kPaleGreen);
    EXPECT_EQ(f.butCreateCurve.back, kButtonGrey);
    EXPECT_TRUE(f.opt2ndOrder.value);
    EXPECT_TRUE(f.OptAutoGather.value);
    EXPECT_TRUE(engine.ReadingsOn);
    EXPECT_EQ(engine.xmt.xmtString, "CAL 000");
    EXPECT_FALSE(engine.FlagLoad);
}

// A reading left in the field from before the page opened is never recorded: the page opens
// with the field empty, and a point needs a reading of this calibration.
TEST_F(AssistedCalibrationTest, TheDataPointPageOpensWithoutAStaleReading) {
    // Each case has a different refusal, because an empty field means something different with and
    // without a stream.
    struct Case {
        const char* name;
        bool demo;
        const char* refusal;
    };
    const Case cases[] = {
        {"streaming, before the first reading", false, "Please wait for the first sensor reading."},
        {"demo mode, typed readings", true, "You must first enter a Sensor Value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.DemoMode = c.demo;
        engine.ReadingsOn = false;
        engine.xmt.ResetTransmitter();
        dialogs.shown.clear();
        // A leftover mA reading like this must be cleared when the page opens, or it would become
        // point 1.
        f.txtSensorReading.text = "00.510";  // the mA view's last reading
        cal.Command1_Click();
        EXPECT_EQ(f.txtSensorReading.text, "");
        EXPECT_EQ(f.OptAutoGather.value, !c.demo);
        EXPECT_EQ(f.optManualGather.value, c.demo);
        EXPECT_EQ(f.txtSensorReading.locked, !c.demo);  // typed only where nothing streams
        f.Text10.text = "5";
        dialogs.shown.clear();
        cal.butDatapoint_Click();
        EXPECT_EQ(cal.PointCount, 0);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.last().text, c.refusal);
    }
}

// The two readings of 100 keep the order they were entered, 10 before 11, so the sort is stable.
// The button caption counts on to the next point number. "View Graph" turns cyan once points
// exist, instead of the grey it shows on an empty page.
TEST_F(AssistedCalibrationTest, PointsAreSortedStablyByReading) {
    startManual();
    point("300", "30");
    point("100", "10");
    point("200", "20");
    point("100", "11");
    EXPECT_EQ(column(0), (std::vector<double>{100, 100, 200, 300}));
    EXPECT_EQ(column(1), (std::vector<double>{10, 11, 20, 30}));
    EXPECT_EQ(column(2), column(1));
    EXPECT_EQ(f.butDatapoint.caption, "Make Datapoint 5");
    EXPECT_EQ(f.butCreateCurve.back, kLightCyan);
    EXPECT_EQ(f.Text10.text, "");
    EXPECT_EQ(f.txtSensorReading.text, "");  // typed readings are used up too
    EXPECT_TRUE(dialogs.shown.empty());
}

// With streaming off, the sign check runs before the empty-field checks: "" with "-5" reports the
// negative number, not the missing reading. No failing entry adds a row.
TEST_F(AssistedCalibrationTest, EntryErrorsLeaveThePointsAlone) {
    struct Case {
        std::string x, y;
        bool streaming;
        std::string message;
    };
    const std::vector<Case> cases{
        {"-1", "5", false, "Please; No Netagive Numbers."},
        {"100", "-5", false, "Please; No Netagive Numbers."},
        {"", "-5", false, "Please; No Netagive Numbers."},
        {"100", "", false, "You must first enter a Concentration Value."},
        {"", "5", false, "You must first enter a Sensor Value."},
    };
    startManual();
    for (const Case& c : cases) {
        dialogs.shown.clear();
        engine.ReadingsOn = c.streaming;
        point(c.x, c.y);
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.x << "/" << c.y;
        EXPECT_EQ(dialogs.last().text, c.message);
        EXPECT_EQ(cal.PointCount, 0);
    }
    // While streaming, the field is empty only before the first reading: no point is made of it.
    dialogs.shown.clear();
    // The same empty field while streaming gets the wait message instead of "enter a Sensor
    // Value".
    engine.ReadingsOn = true;
    point("", "5");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Please wait for the first sensor reading.");
    EXPECT_EQ(cal.PointCount, 0);
    // A reading of 0 is a reading.
    point("0", "5");
    EXPECT_EQ(cal.PointCount, 1);
    EXPECT_EQ(cal.graph.DataCell(1, 0), 0);
}

// Readings 0 to 254 fill rows 1 to 255, so row 255 holds 254. The 256th press is refused and
// leaves the table as it was.
TEST_F(AssistedCalibrationTest, TheCountStopsAt255Points) {
    startManual();
    for (int i = 0; i < 255; ++i) point(std::to_string(i), "1");
    EXPECT_EQ(cal.PointCount, 255);
    point("999", "1");
    EXPECT_EQ(cal.PointCount, 255);
    EXPECT_EQ(dialogs.last().text, "A calibration holds at most 255 Data Points.");
    EXPECT_EQ(cal.graph.DataCell(255, 0), 254);
}

// The order follows the count of points: 2 points give 1st order, 3 give 2nd and 4 give 3rd. A
// single point is refused and the graph page stays closed.
TEST_F(AssistedCalibrationTest, ViewGraphChoosesTheOrderFromTheCount) {
    startManual();
    point("100", "10");
    cal.butCreateCurve_Click();
    EXPECT_EQ(dialogs.last().text, "A minimum of two Data Points is required to make a Graph.");
    EXPECT_EQ(dialogs.last().title, "Graph Error:");
    EXPECT_FALSE(f.frmGraphPage.visible);

    point("300", "50");
    cal.butCreateCurve_Click();
    EXPECT_TRUE(f.frmGraphPage.visible);
    EXPECT_EQ(cal.EqOrder, 1);
    EXPECT_TRUE(f.opt1stOrder.value);
    EXPECT_TRUE(f.optForceYes.value);
    // Forced through point 1, and with two points through both.
    EXPECT_NEAR(curveAt(100), 10, 1e-9);
    EXPECT_NEAR(curveAt(300), 50, 1e-9);
    EXPECT_EQ(cal.graph.title, "Group # 3 - Nitrate");
    EXPECT_EQ(cal.graph.series(1).legend, "Data Points   ");
    EXPECT_EQ(cal.graph.series(2).legend, "Result of Equation");
    EXPECT_EQ(cal.graph.yTitle, "ppm");

    point("200", "25");
    cal.butCreateCurve_Click();
    EXPECT_EQ(cal.EqOrder, 2);
    point("400", "80");
    cal.butCreateCurve_Click();
    EXPECT_EQ(cal.EqOrder, 3);
    EXPECT_TRUE(f.opt3rdOrder.value);
}

// Each case is {points, order asked, order kept}, with points at x = 100, 200, ... and y = i². For
// example, 3 points with 3rd order asked falls back to 2nd, with one "more Data Points" box. The
// radio buttons are set by hand first because the handlers read them.
TEST_F(AssistedCalibrationTest, OrdersNeedEnoughPoints) {
    struct Case {
        int points;
        int chosen;
        int endsOn;
    };
    for (const Case c : {Case{3, 3, 2}, Case{2, 3, 1}, Case{2, 2, 1}, Case{4, 3, 3}}) {
        startManual();
        for (int i = 0; i < c.points; ++i)
            point(std::to_string(100 * (i + 1)), std::to_string(i * i));
        cal.butCreateCurve_Click();
        dialogs.shown.clear();
        f.opt1stOrder.value = c.chosen == 1;
        f.opt2ndOrder.value = c.chosen == 2;
        f.opt3rdOrder.value = c.chosen == 3;
        if (c.chosen == 2) cal.opt2ndOrder_Click();
        if (c.chosen == 3) cal.opt3rdOrder_Click();
        EXPECT_EQ(cal.EqOrder, c.endsOn) << c.points << " points, order " << c.chosen;
        EXPECT_EQ(f.opt1stOrder.value, c.endsOn == 1);
        EXPECT_EQ(f.opt2ndOrder.value, c.endsOn == 2);
        EXPECT_EQ(f.opt3rdOrder.value, c.endsOn == 3);
        const bool refused = c.endsOn != c.chosen;
        EXPECT_EQ(dialogs.shown.size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_EQ(dialogs.last().text, "You'll need more Data Points");
        }
    }
}

// Forced through the first point, the line passes exactly through (100, 12). Turning forcing off
// must give the same coefficients as FitPoints called directly without forcing. Turning it back on
// must match FitPoints with forcing.
TEST_F(AssistedCalibrationTest, ForcingNoShowsThePlainFit) {
    startManual();
    const std::vector<FitPoint> pts{{100, 12}, {200, 19}, {300, 31}, {400, 38}};
    for (const FitPoint& p : pts) point(NumberText(p.x), NumberText(p.y));
    cal.butCreateCurve_Click();
    f.opt1stOrder.value = true;
    f.opt3rdOrder.value = false;
    cal.opt1stOrder_Click();
    EXPECT_NEAR(curveAt(100), 12, 1e-9);  // forced

    f.optForceYes.value = false;
    f.optForceNo.value = true;
    cal.optForceNo_Click();
    const PolynomialFit plain = FitPoints(pts, 1, false);
    EXPECT_NEAR(cal.graph.FitCoef(0), plain.c[0], 1e-9);
    EXPECT_NEAR(cal.graph.FitCoef(1), plain.c[1], 1e-12);
    EXPECT_EQ(cal.graph.DataCell(1, 2), 12);  // point 1's ordinate back to its concentration

    f.optForceYes.value = true;
    f.optForceNo.value = false;
    cal.optForceYes_Click();
    const PolynomialFit forced = FitPoints(pts, 1, true);
    EXPECT_NEAR(cal.graph.FitCoef(1), forced.c[1], 1e-12);
}

// Through (100, 0) and (300, 100) the slope is 100 / 200 = 0.5 and the intercept is 0 - 0.5 × 100
// = -50. The unused orders 2 and 3 show "0.00". The boxes stay white until the logger's reply is
// fetched, and FetchNum 3 names that fetch. The page, the points and the graph rows are all
// cleared.
TEST_F(AssistedCalibrationTest, AcceptFirstOrderSendsZerosAboveIt) {
    startManual();
    point("100", "0");
    point("300", "100");
    cal.butCreateCurve_Click();
    cal.Command7_Click();
    EXPECT_EQ(f.txtOrder3.text, "0.00");
    EXPECT_EQ(f.txtOrder2.text, "0.00");
    f.optDec.value = true;
    EXPECT_EQ(BoxNumber(f.txtOrder1.text), 0.5);
    EXPECT_EQ(BoxNumber(f.txtOrder0.text), -50);
    for (const TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
        EXPECT_EQ(box->back, kWhite);
    }
    EXPECT_FALSE(f.frmDataPointCreator.visible);
    EXPECT_FALSE(f.frmGraphPage.visible);
    EXPECT_EQ(cal.PointCount, 0);
    EXPECT_EQ(cal.graph.rowCount(), 0);
    EXPECT_EQ(engine.FetchNum, 3);
    EXPECT_EQ(engine.xmt.xmtString, "SCV 23 0000000000");
    EXPECT_EQ(port.written.substr(0, 2), "\x03\r");  // the stream stopped first
    EXPECT_FALSE(engine.CurveLoad);
}

// Demo mode writes nothing to the port and fetches nothing. The accepted boxes are marked in step
// at once.
TEST_F(AssistedCalibrationTest, DemoModeAcceptsWithoutALogger) {
    engine.DemoMode = true;
    cal.Command1_Click();
    point("100", "0");
    point("300", "100");
    cal.butCreateCurve_Click();
    cal.Command7_Click();
    EXPECT_EQ(BoxNumber(f.txtOrder1.text), 0.5);
    EXPECT_EQ(f.txtOrder1.back, kInStep);
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_TRUE(port.written.empty());
    EXPECT_FALSE(f.frmDataPointCreator.visible);
}

// Four points fit a cubic exactly, so the accepted coefficients are the cubic's own. In decimal
// view each order is written with its own number of places: order 1 loses the digits after
// 0.123456789, and order 3 keeps 1e-9 as "0.000000001".
TEST_F(AssistedCalibrationTest, AcceptUsesThePrecisionsOfEachOrder) {
    startManual();
    // y = 1e-9 x^3 - 2e-6 x^2 + 0.123456789123 x + 0.5 through four points: an exact cubic.
    for (const double x : {100.0, 1000.0, 2500.0, 4000.0}) {
        const double y = 1e-9 * x * x * x - 2e-6 * x * x + 0.123456789123 * x + 0.5;
        point(NumberText(x), NumberText(y));
    }
    cal.butCreateCurve_Click();
    ASSERT_EQ(cal.EqOrder, 3);
    f.optSN.value = false;
    f.optDec.value = true;
    cal.Command7_Click();
    EXPECT_EQ(f.txtOrder3.text, "0.000000001");
    EXPECT_EQ(f.txtOrder2.text, "-0.000002");
    EXPECT_EQ(f.txtOrder1.text, "0.123456789");
    EXPECT_EQ(f.txtOrder0.text, "0.5");
}

// Two points with the same reading give no equation. The status caption says so, and accepting is
// refused with a Graph Error box. Nothing is queued, the boxes keep their text and the points are
// kept.
TEST_F(AssistedCalibrationTest, AFitWithoutAnEquationIsNeverSent) {
    startManual();
    point("100", "5");
    point("100", "9");
    cal.butCreateCurve_Click();
    EXPECT_FALSE(f.lblFitStatus.caption.empty());
    dialogs.shown.clear();
    cal.Command7_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "Graph Error:");
    EXPECT_TRUE(engine.xmt.xmtString.empty());
    EXPECT_EQ(f.txtOrder1.text, "");
    EXPECT_EQ(cal.PointCount, 2);
}

// With no points, cancelling closes the page at once. With a point, the caution panel asks first,
// and "continue" keeps the point. Confirming clears the table. Because the stream was flagged on,
// confirming also sends exactly Ctrl-C and CR.
TEST_F(AssistedCalibrationTest, CancelAsksOnlyWhenPointsWouldBeLost) {
    startManual();
    cal.butCancelCal_Click();
    EXPECT_FALSE(f.frmDataPointCreator.visible);
    EXPECT_FALSE(f.frmCaution.visible);

    startManual();
    point("100", "5");
    cal.butCancelCal_Click();
    EXPECT_TRUE(f.frmCaution.visible);
    EXPECT_EQ(f.lblCaution.caption,
              "CAUTION\r\nCancelling  the Calibration now will cause\r\nthe loss of Datapoints "
              "already created.\r\n");
    cal.butContinueCal_Click();
    EXPECT_FALSE(f.frmCaution.visible);
    EXPECT_TRUE(f.frmDataPointCreator.visible);
    EXPECT_EQ(cal.PointCount, 1);

    engine.ReadingsOn = true;
    cal.butCancelCal_Click();
    cal.butCancelCalConfirm_Click();
    EXPECT_FALSE(f.frmCaution.visible);
    EXPECT_FALSE(f.frmDataPointCreator.visible);
    EXPECT_EQ(cal.PointCount, 0);
    EXPECT_EQ(cal.graph.rowCount(), 0);
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_EQ(port.written, "\x03\r");
}

// The stream is stopped by hand, so these readings are typed in the stream's four-digit form. "Add
// Data Points" (Command8) must start the stream again with "CAL 000" as it returns to the creator.
TEST_F(AssistedCalibrationTest, AddDataPointsReturnsToTheCreatorAndRestartsTheStream) {
    cal.Command1_Click();  // "Keldervox Sensor"
    engine.xmt.SendCtrlC();
    port.written.clear();
    f.txtSensorReading.text = "0100";
    f.Text10.text = "1";
    cal.butDatapoint_Click();
    f.txtSensorReading.text = "0200";
    f.Text10.text = "2";
    cal.butDatapoint_Click();
    cal.butCreateCurve_Click();
    cal.Command8_Click();
    EXPECT_FALSE(f.frmGraphPage.visible);
    EXPECT_TRUE(f.frmDataPointCreator.visible);
    EXPECT_TRUE(engine.ReadingsOn);
    EXPECT_EQ(engine.xmt.xmtString, "CAL 000");
}

// A pick needs an X value followed by more text: "X: 1234", where the digits end the text, and
// text without "X:" select nothing. X = 250 is 50 from both 200 and 300, and the tie goes to the
// lower point number.
TEST_F(AssistedCalibrationTest, PickingAPointByItsReading) {
    startManual();
    point("100", "10");
    point("200", "20");
    point("300", "35");
    cal.butCreateCurve_Click();

    pick("X: 1234");  // the digits end the text
    pick("nothing here");
    EXPECT_FALSE(f.frmDPAdjust.visible);
    EXPECT_EQ(cal.SelPoint, 0);

    pick("X: 9000.00  Y: 1");  // no point within 5000 yet: nothing to adjust
    EXPECT_FALSE(f.frmDPAdjust.visible);

    pick("X: 250.00  Y: 30");  // a tie between points 2 and 3 goes to 2
    EXPECT_EQ(cal.SelPoint, 2);
    EXPECT_TRUE(f.frmDPAdjust.visible);
    EXPECT_EQ(f.frmDPAdjust.caption, "Delete or Adjust Data Point # 2");
    EXPECT_EQ(f.txtDPx.text, "200");
    EXPECT_EQ(f.txtDPy.text, "20");
    EXPECT_EQ(f.lblDPxUnit.caption, "mV");
    EXPECT_EQ(f.lblDPyUnit.caption, "ppm");

    pick("X: 299.99  Y: 30");
    EXPECT_EQ(cal.SelPoint, 3);
    pick("X: 9000.00");  // far away: the earlier pick stays
    EXPECT_EQ(cal.SelPoint, 3);
}

// With 3 points at 2nd order, deleting point 2 leaves 2 points, and the order drops to 1st so the
// fit stays possible. Deleting again leaves one point: the graph page closes and "View Graph"
// greys again.
TEST_F(AssistedCalibrationTest, DeletingLowersTheOrderAndHidesTheGraphBelowTwoPoints) {
    startManual();
    point("100", "10");
    point("200", "20");
    point("300", "35");
    cal.butCreateCurve_Click();
    ASSERT_EQ(cal.EqOrder, 2);
    pick("X: 200.00  Y: 20");
    cal.butDeleteDP_Click();
    EXPECT_EQ(cal.PointCount, 2);
    EXPECT_EQ(column(0), (std::vector<double>{100, 300}));
    EXPECT_EQ(cal.EqOrder, 1);
    EXPECT_TRUE(f.opt1stOrder.value);
    EXPECT_TRUE(f.frmGraphPage.visible);
    EXPECT_FALSE(f.frmDPAdjust.visible);
    EXPECT_EQ(f.butDatapoint.caption, "Make Datapoint 3");
    EXPECT_EQ(cal.graph.rowCount(), 2);

    pick("X: 300.00  Y: 35");
    cal.butDeleteDP_Click();
    EXPECT_EQ(cal.PointCount, 1);
    EXPECT_FALSE(f.frmGraphPage.visible);
    EXPECT_EQ(f.butCreateCurve.back, kButtonGrey);

    // The pick now points beyond the last point: nothing more is deleted.
    cal.butDeleteDP_Click();
    EXPECT_EQ(cal.PointCount, 1);
}

// Point 1 moved from 100 to 400 is sorted to the end. The point at 200 becomes point 1, and the
// forced fit now passes through it.
TEST_F(AssistedCalibrationTest, SetNewValueMovesThePointAndSortsAgain) {
    startManual();
    point("100", "10");
    point("200", "20");
    point("300", "35");
    cal.butCreateCurve_Click();
    pick("X: 100.00  Y: 10");
    ASSERT_EQ(cal.SelPoint, 1);
    f.txtDPx.text = "400";
    f.txtDPy.text = "44";
    cal.butSetNewVaule_Click();
    EXPECT_EQ(column(0), (std::vector<double>{200, 300, 400}));
    EXPECT_EQ(column(1), (std::vector<double>{20, 35, 44}));
    EXPECT_FALSE(f.frmDPAdjust.visible);
    EXPECT_NEAR(curveAt(200), 20, 1e-9);  // forced through the new point 1
    cal.butCancelDPAdj_Click();
    EXPECT_FALSE(f.frmDPAdjust.visible);
}

// The equation box lists each order's coefficient, then the equation in the form "units = (slope *
// mV) - offset", the same text GetEquation returns.
TEST_F(AssistedCalibrationTest, ViewEquationShowsCoefficientsAndEquation) {
    startManual();
    point("100", "0");
    point("300", "100");
    cal.butCreateCurve_Click();
    dialogs.shown.clear();
    cal.Command9_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "Coefficients and Equation:");
    EXPECT_EQ(dialogs.last().text, "Order 0:   -50\rOrder 1:   0.5\r\rppm = (0.5 * mV) - 50");
    EXPECT_EQ(cal.GetEquation(), "ppm = (0.5 * mV) - 50");
}

// The graph page says how well the curve fits and what it replaces; the report says the same.
TEST_F(AssistedCalibrationTest, TheGraphPageShowsTheEvidenceAndTheEquationReplaced) {
    // The coefficients in the boxes before the page opens are the equation shown as replaced.
    f.txtOrder0.text = "-12.25";
    f.txtOrder1.text = "0.5";
    f.txtOrder2.text = "0.00";
    f.txtOrder3.text = "0.00";
    startManual();
    point("100", "10");
    point("200", "22");
    cal.butCreateCurve_Click();
    EXPECT_EQ(f.lblFitEvidence.caption, kPassesThroughEveryPoint);
    EXPECT_EQ(f.lblOldEquation.caption, "Before:  ppm = (0.5 * mV) - 12.25");
    EXPECT_EQ(f.lblNewEquation.caption, "New:  " + cal.GetEquation());

    point("300", "29");
    point("400", "41");
    cal.butCreateCurve_Click();  // 3rd order through 4 points: still exact
    EXPECT_EQ(f.lblFitEvidence.caption, kPassesThroughEveryPoint);
    f.opt1stOrder.value = true;
    f.opt3rdOrder.value = false;
    cal.opt1stOrder_Click();
    const FitQuality q = cal.Quality();
    ASSERT_FALSE(q.exact);
    // Four points and two coefficients, with the constant fixed by forcing through point 1, leave
    // 4 - 1 = 3 degrees of freedom. The forced point's residual is exactly 0.
    EXPECT_EQ(q.degreesOfFreedom, 3);  // forced through the first: one coefficient fixed
    EXPECT_EQ(q.residuals[0], 0);
    EXPECT_EQ(f.lblFitEvidence.caption.rfind("R² = 0.98", 0), 0u) << f.lblFitEvidence.caption;
    EXPECT_NE(f.lblFitEvidence.caption.find("\rStandard error = "), std::string::npos);

    cal.butPrintCalGraph_Click();
    ASSERT_EQ(printer.jobs.size(), 1u);
    const CalibrationReport& r = printer.jobs[0].report;
    EXPECT_EQ(r.evidenceText, ReportEvidenceText(q, "ppm", 4, true));
    EXPECT_EQ(r.previousText,
              "Equation Replaced:\r\n\r\nOrder 0:   -12.25\r\nOrder 1:   0.5\r\n"
              "ppm = (0.5 * mV) - 12.25\r\n");
    EXPECT_NE(r.dataText.find("\tResidual\r\n"), std::string::npos);
}

// Readings close together far from 0 and a cubic: the forcing loop's mismatch stays at the
// fit's rounding and does not shrink, nearly every round "grows". One box for the fit says so.
TEST_F(AssistedCalibrationTest, AForcingLoopThatDoesNotSettleShowsOneBoxPerFit) {
    // Eight readings within 35 mV of 4000, fitted with a cubic. butCreateCurve_Click fits once and
    // DoGraph fits again, and each fit must add exactly one "getting larger" box, however many
    // rounds grow.
    startManual();
    const char* const points[][2] = {
        {"4000", "1000"},
        {"4005", "1099.1664810452469"},
        {"4010", "974.4458897973168"},
        {"4015", "907.4185317672268"},
        {"4020", "1049.4113351138608"},
        {"4025", "1079.8487112623488"},
        {"4030", "930.01253124064579"},
        {"4035", "938.18628877629658"},
    };
    for (const auto& p : points) point(p[0], p[1]);
    const auto growthBoxes = [this] {
        return std::count_if(dialogs.shown.begin(), dialogs.shown.end(), [](const auto& s) {
            return s.text.starts_with("it's getting larger  ");
        });
    };
    cal.butCreateCurve_Click();  // 3rd order, forced through the first point
    ASSERT_TRUE(f.opt3rdOrder.value);
    EXPECT_EQ(growthBoxes(), 1);
    cal.DoGraph();
    EXPECT_EQ(growthBoxes(), 2);
}

// Points made in one view and then in the other are kept in the unit shown, never mixed.
TEST_F(AssistedCalibrationTest, PointsFollowTheMilliampView) {
    // The numbers imply 200 mV per mA: 100 mV shows as 0.5, 300 mV as 1.5, and the typed "01.000"
    // mA is 200 mV. Switching back to mV converts every row, not only the typed one.
    startManual();
    point("100", "0");
    point("300", "100");
    f.optmA.value = true;
    f.optmV.value = false;
    point("01.000", "40");  // 200 mV
    EXPECT_EQ(column(0), (std::vector<double>{0.5, 1, 1.5}));
    cal.butCreateCurve_Click();
    EXPECT_EQ(column(0), (std::vector<double>{0.5, 1, 1.5}));
    f.optmA.value = false;
    f.optmV.value = true;
    cal.DoGraph();
    EXPECT_EQ(column(0), (std::vector<double>{100, 200, 300}));
}

TEST_F(AssistedCalibrationTest, TheStartButtonAsksForAGroupUntilOneIsChosen) {
    // A fresh Form starts with this caption before any group is chosen.
    EXPECT_EQ(Form{}.Command1.caption, "-- Please Select a Group Number --");
}

TEST_F(AssistedCalibrationTest, PrintingHandsOverTheReportAndRestoresTheScreen) {
    // The serial number "2900123" and the firmware "3.16" in the report are taken from this
    // identification text. The report title and the document name are built from group 3 and the
    // date label.
    engine.SNstring = "Varsko Designs, Inc.; Firmware Ver. 3.16 05/20/09 ; S/N 2900123";
    startManual();
    point("100", "0");
    point("300", "100");
    point("200", "40");
    cal.butCreateCurve_Click();
    cal.butPrintCalGraph_Click();
    ASSERT_EQ(printer.jobs.size(), 1u);
    const CalibrationReport& r = printer.jobs[0].report;
    EXPECT_EQ(printer.jobs[0].pdfPath, "");
    EXPECT_EQ(r.title, "Keldervox Calibration for Graph: Group # 3:  Nitrate   02/03/24");
    EXPECT_EQ(r.graph.title, r.title);
    EXPECT_EQ(r.graph.titleColour, kBlack);
    EXPECT_EQ(r.serialNumber, "2900123");
    EXPECT_EQ(r.firmware, "3.16");
    EXPECT_EQ(r.groupNumber, 3);
    EXPECT_EQ(r.groupTitle, "Nitrate");
    EXPECT_EQ(r.printedAt, "2024-02-03 09:05");
    EXPECT_EQ(r.order, 2);
    EXPECT_TRUE(r.forcedThroughFirst);
    EXPECT_EQ(r.dataText,
              "Data Points:\r\n\r\nDP#  \tmV\tppm\tResidual\r\n1:\t100\t0\t0\r\n2:\t200\t40\t0\r\n"
              "3:\t300\t100\t0\r\n");
    EXPECT_EQ(r.evidenceText,
              std::string("Fit Evidence:\r\n\r\n") + kPassesThroughEveryPoint + "\r\n");
    EXPECT_EQ(r.documentName, "KVcal_G03_20240203");
    EXPECT_EQ(r.coefficientText.substr(0, 26), "Equation Coefficients:\r\n\r\n");
    EXPECT_EQ(r.equation, cal.GetEquation());
    EXPECT_EQ(r.graph.rows().size(), 3u);
    // The screen graph has its own title back.
    EXPECT_EQ(cal.graph.title, "Group # 3 - Nitrate");
    // Printing gives the report graph the report's title in black. The screen graph must get its
    // own title and colour back afterwards.
    EXPECT_EQ(cal.graph.titleColour, 0x000000B0u);

    // A failed print outcome is shown to the user with the printer's own text.
    printer.outcome = {PrintOutcome::Result::Failed, "The file could not be written."};
    cal.SaveGraphPdf("/tmp/x.pdf");
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(printer.jobs[1].pdfPath, "/tmp/x.pdf");
    EXPECT_EQ(dialogs.last().text, "The file could not be written.");

    // The button asks for the name first; a cancelled dialog writes nothing.
    printer.outcome = {};
    // No file is queued in the fake dialogs, so the save dialog returns nothing and no job is
    // made. With a path queued, the next press writes the PDF there.
    cal.butSaveCalGraphPdf_Click();
    EXPECT_EQ(printer.jobs.size(), 2u);
    dialogs.files.push_back("/tmp/y.pdf");
    cal.butSaveCalGraphPdf_Click();
    ASSERT_EQ(printer.jobs.size(), 3u);
    EXPECT_EQ(printer.jobs[2].pdfPath, "/tmp/y.pdf");
}

}  // namespace
}  // namespace kv::test
