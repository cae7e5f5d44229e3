#include <gtest/gtest.h>

#include <string>

#include "support/MemoryHistoryStore.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// Before an equation's first line the history reads what it lacks of the group. A choice made
// meanwhile is refused with what is really happening: nothing has been sent yet.
class SurveyRefusalTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    void SetUp() override {
        logger.memory().loadFactorySettings();
        engine.history.store = &store;
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(settle());
        f.tabControl.tab = 2;
        run(200);
        f.cmbCurveNum.listIndex = 2;
        engine.groups.cmbCurveNum_Click();
        ASSERT_TRUE(settle());
        // A typed coefficient is an equation of one line: the group is read first.
        f.txtOrder1.text = "0.5";
        engine.groups.txtOrder_Enter(1);
        ASSERT_TRUE(engine.survey.Running());
        dialogs.shown.clear();
    }

    MemoryHistoryStore store;
    Form& f = engine.form;
};

TEST_F(SurveyRefusalTest, AChoiceDuringTheReadsSaysTheGroupIsBeingRead) {
    const std::string reading =
        "Please wait until group 3 has been read for the calibration history.";
    struct Case {
        const char* name;
        void (*choose)(Engine&);
    };
    const Case cases[] = {
        {"another group",
         [](Engine& e) {
             e.form.cmbCurveNum.listIndex = 5;
             e.groups.cmbCurveNum_Click();
         }},
        {"another gain range",
         [](Engine& e) {
             e.form.cmbGain.listIndex = 1;
             e.groups.cmbGain_Click();
         }},
        {"the date and time", [](Engine& e) { e.setup.optDateTime_Click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(engine.survey.Running());
        dialogs.shown.clear();
        c.choose(engine);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.last().text, reading);
        EXPECT_EQ(f.cmbCurveNum.listIndex, 2);
    }
    // Once the equation's own lines go, the refusal says so again.
    for (int guard = 0; guard < 3000 && engine.survey.Running(); ++guard) run(10);
    ASSERT_FALSE(engine.survey.Running());
    ASSERT_TRUE(engine.groups.EquationRunning());
    dialogs.shown.clear();
    f.cmbCurveNum.listIndex = 5;
    engine.groups.cmbCurveNum_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "Please wait until the equation has been sent to the Keldervox.");
}

}  // namespace
}  // namespace kv::test
