/*
 * Builds the auto-gain page: the number of gain selections, four gain value rows, the polarity of
 * the gain selection outputs, two default buttons and their captions. Each control is registered
 * with the FormBinder under its Form field and object name, and its events go to the engine's
 * Groups. The page is created without a parent and is left unsized, for the caller to place.
 */
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "engine/Engine.h"
#include "ui/Captions.h"
#include "ui/FormBinder.h"
#include "ui/Tabs.h"

namespace kv {

QWidget* buildAutoGainTab(Engine& e, FormBinder& b) {
    Form& f = e.form;
    Groups& g = e.groups;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabAutoGain"));

    FixedCaption(
        page, QStringLiteral("Automatic Gain Adjustments for Sensors with Gain Selection Inputs:"),
        {10, 8, 616, 22});

    FixedCaption(page, QStringLiteral("Number of Auto-Gain Selections:"), {10, 42, 220, 22});
    b.comboBox(f.cmbTGains, "cmbTGains", page, {236, 40, 70, 26}, [&g] { g.cmbTGains_Click(); });
    FixedCaption(page, QStringLiteral("Number of Gain ranges selectable on your sensor."),
                 {316, 42, 310, 22});

    QGroupBox* gains = new QGroupBox(QStringLiteral("Gain Values"), page);
    gains->setGeometry(10, 78, 300, 186);
    FixedCaption(gains, QStringLiteral("Enter gains; lowest to highest from top to bottom."),
                 {12, 20, 280, 36});
    // Each row holds references into the Form, so the loop binds the real fields and not copies.
    const struct {
        Label& label;
        const char* labelName;
        TextBox& box;
        const char* boxName;
    } rows[] = {{f.LabelGain1, "LabelGain1", f.TextG1, "TextG1"},
                {f.LabelGain2, "LabelGain2", f.TextG2, "TextG2"},
                {f.LabelGain3, "LabelGain3", f.TextG3, "TextG3"},
                {f.LabelGain4, "LabelGain4", f.TextG4, "TextG4"}};
    // Rows start at y 58 and step down 30 pixels each, giving 58, 88, 118 and 148.
    int y = 58;
    int n = 1;
    for (const auto& row : rows) {
        // The label sits 2 pixels lower than its box so that their text lines up.
        b.label(row.label, row.labelName, gains, {12, y + 2, 60, 22});
        // n is captured by value, so the box of row n reports its own n (1 to 4) to TextG_Change
        // rather than the loop's final count.
        b.textBox(row.box, row.boxName, gains, {76, y, 80, 26}, [&g, n] { g.TextG_Change(n); });
        y += 30;
        ++n;
    }
    // Placed at y 60, beside the first row, which the caption above asks to hold the lowest gain.
    FixedCaption(gains, QStringLiteral("Lowest Gain - Normally set to 1"), {164, 60, 130, 40});

    QGroupBox* outputs = new QGroupBox(QStringLiteral("Gain Selection Outputs:"), page);
    outputs->setGeometry(320, 78, 306, 84);
    // Both output options are given the same pair of fields, so they act as one choice between
    // normal and reversed.
    b.option(f.OptionNormGain, "OptionNormGain", outputs, {12, 24, 90, 22},
             {&f.OptionNormGain, &f.OptionRvrsGain}, [&g] { g.OptionNormGain_Click(); });
    FixedCaption(outputs, QStringLiteral(" High Outputs = Highest Gain"), {104, 24, 196, 22});
    b.option(f.OptionRvrsGain, "OptionRvrsGain", outputs, {12, 52, 90, 22},
             {&f.OptionNormGain, &f.OptionRvrsGain}, [&g] { g.OptionRvrsGain_Click(); });
    FixedCaption(outputs, QStringLiteral(" High Outputs = Lowest Gain"), {104, 52, 196, 22});

    // These three labels carry no handler; they only show what the engine writes into their
    // fields.
    b.label(f.lblAGGroup, "lblAGGroup", page, {10, 280, 300, 22});
    b.label(f.Label21, "Label21", page, {330, 176, 70, 22});
    b.label(f.LabelAGMode, "LabelAGMode", page, {400, 176, 226, 22});

    FixedCaption(
        page, QStringLiteral("Sets Gain values. Be sure to check warm up time and sensor voltage."),
        {320, 210, 306, 40});
    b.button(f.btnOrbelinDefault, "btnOrbelinDefault", page, {320, 252, 230, 32},
             [&g] { g.btnOrbelinDefault_Click(); });
    b.button(f.btnHQuarnDefault, "btnHQuarnDefault", page, {320, 290, 230, 32},
             [&g] { g.btnHQuarnDefault_Click(); });

    FixedCaption(
        page,
        QStringLiteral("Upon exiting this screen, any changes will be immediately sent to the "
                       "Keldervox, and applied to the calibration routines."),
        {10, 340, 616, 40});
    return page;
}

}  // namespace kv
