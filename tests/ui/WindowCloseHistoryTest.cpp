#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "QtApp.h"
#include "support/MemoryHistoryStore.h"
#include "support/VirtualLoggerRig.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

// The window closed while an equation is on its way, the user having said to close anyway: the
// history records the lines the logger took, as incomplete.
class WindowCloseHistoryTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    void SetUp() override {
        qtApp();
        logger.memory().loadFactorySettings();
        engine.history.store = &store;
        engine.Form_Initialize();
        window = std::make_unique<MainWindow>(engine);
        window->show();
        engine.Form_Load();
        ASSERT_TRUE(settle());
        engine.form.tabControl.tab = 2;
        run(200);
        engine.form.cmbCurveNum.listIndex = 1;
        engine.groups.cmbCurveNum_Click();
        ASSERT_TRUE(settle());
    }
    void TearDown() override { engine.history.store = nullptr; }

    MemoryHistoryStore store;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowCloseHistoryTest, AnEquationCutByClosingIsRecordedAsFarAsItGot) {
    Form& f = engine.form;
    f.txtOrder3.text = "0";
    f.txtOrder2.text = "0";
    f.txtOrder1.text = "0.25";
    f.txtOrder0.text = "1.5";
    engine.groups.SendEquation();
    // Until the logger has taken two of the four coefficient lines.
    ASSERT_TRUE(runUntilCoefficientsAccepted(2));
    ASSERT_TRUE(store.entries.empty());

    dialogs.answers.push_back(Dialogs::Answer::Yes);  // "Close the program anyway?"
    EXPECT_TRUE(window->close());
    ASSERT_EQ(store.entries.size(), 1u);
    const auto& c = std::get<history::Calibration>(store.entries[0].detail);
    EXPECT_FALSE(c.complete);
    EXPECT_EQ(c.linesAccepted, 2);
    EXPECT_EQ(c.group, 2);
}

}  // namespace
}  // namespace kv::test
