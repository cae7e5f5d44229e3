#pragma once

#include "form/Controls.h"

namespace kv {

// The group fields of the "CALIBRATION" tab and the "AUTO-GAIN" tab.
struct GroupsForm {
    Frame frmCurveNum{{}, "Group Number", kRed};  // red border: no group selected
    ComboBox cmbCurveNum;
    Label lblSetMeFirst{{.fore = kRed}, "SET ME FIRST"};

    TextBox txtTitle{{.enabled = false}};
    TextBox txtEngUnits{{.enabled = false}};
    Label PgmDate;  // under "Last update to this group number:"
    TextBox txtOrder3{{.enabled = false}};
    TextBox txtOrder2{{.enabled = false}};
    TextBox txtOrder1{{.enabled = false}};
    TextBox txtOrder0{{.enabled = false}};
    Label O3Label{{}, "* mV^3"};
    Label O2Label{{}, "* mV^2"};
    Label O1Label{{}, "* mV"};
    Label Label5;  // equation heading: the units and " ="
    ComboBox cmbGain{{.enabled = false}};
    ComboBox cmbReading{{.enabled = false}};
    ComboBox cmbBursts{{.enabled = false}};
    OptionButton optmV{{.enabled = false}, "mV", true};
    OptionButton optmA{{.enabled = false}, "mA", false};
    OptionButton optDec{{.enabled = false}, "Dec.", false};
    OptionButton optSN{{.enabled = false}, "S.N.", true};
    Label lblHitEnter3{{.visible = false, .fore = kRed}, "Hit \"Enter\" key when done typing"};
    // The assisted calibration's button; the group fetch shows on it whether a group is loading,
    // and until a group is chosen it asks for one.
    Button Command1{{.back = kCollectButton}, "-- Please Select a Group Number --"};

    // Quick-calibration copies of the group, kept in step with it.
    TextBox TextChName;
    ComboBox ComboQCunits;
    ComboBox cmbQCch;
    Button CommandQC1;
    TextBox TextQC1;  // "Gain Values:" at the first step: the gains summary
    // Assisted calibration: the unit beside the value (the group's units) and of the reading.
    Label Label1;
    Label Label13{{}, "mV"};

    // Samples display, hidden at start-up.
    Frame fraSamples{{}, "Samples"};
    Label lblSamplesFormula{{}, " Readings/Burst * Bursts/Sample = Readings/Sample"};
    Label lblSamples;

    // "AUTO-GAIN" tab.
    Label lblAGGroup;    // the group whose settings the tab edits
    ComboBox cmbTGains;  // number of gain ranges, entries "1" to "4"
    OptionButton OptionNormGain{{}, "Normal", true};
    OptionButton OptionRvrsGain{{}, "Reverse", false};
    Label LabelGain1{{}, "Gain 1:"};
    Label LabelGain2{{}, "Gain 2:"};
    Label LabelGain3{{}, "Gain 3:"};
    Label LabelGain4{{}, "Gain 4:"};
    TextBox TextG1;
    TextBox TextG2;
    TextBox TextG3;
    TextBox TextG4;
    Label Label21{{.visible = false}, "Set For:"};
    Label LabelAGMode{{.visible = false}};
    Button btnOrbelinDefault{{}, "Orbelin-7  DEFAULT  Settings"};
    Button btnHQuarnDefault{{.enabled = false, .visible = false}, "H-Quarn  DEFAULT  Settings"};

    bool operator==(const GroupsForm&) const = default;
};

}  // namespace kv
