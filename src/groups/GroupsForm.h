#pragma once

#include "form/Controls.h"

namespace kv {

// The group fields of the "CALIBRATION" tab that the link engine locks, clears and guards.
// The rest of the tab comes with the group features.
struct GroupsForm {
    Frame frmCurveNum{{}, "Group Number", kRed};  // red border: no group selected
    ComboBox cmbCurveNum;
    Label lblSetMeFirst{{.fore = kRed}, "SET ME FIRST"};

    TextBox txtTitle{{.enabled = false}};
    TextBox txtEngUnits{{.enabled = false}};
    TextBox txtOrder3{{.enabled = false}};
    TextBox txtOrder2{{.enabled = false}};
    TextBox txtOrder1{{.enabled = false}};
    TextBox txtOrder0{{.enabled = false}};
    ComboBox cmbGain{{.enabled = false}};
    ComboBox cmbReading{{.enabled = false}};
    ComboBox cmbBursts{{.enabled = false}};
    OptionButton optmV{{.enabled = false}, "mV", true};
    OptionButton optmA{{.enabled = false}, "mA", false};
    OptionButton optDec{{.enabled = false}, "Dec.", false};
    OptionButton optSN{{.enabled = false}, "S.N.", true};

    // Quick-calibration copies of the title and units, confirmed with the group's title line.
    TextBox TextChName;
    ComboBox ComboQCunits;

    // Samples display, hidden at start-up.
    Frame fraSamples{{}, "Samples"};
    Label lblSamplesFormula{{}, " Readings/Burst * Bursts/Sample = Readings/Sample"};
    Label lblSamples;

    bool operator==(const GroupsForm&) const = default;
};

}  // namespace kv
