#pragma once

#include "form/Controls.h"

namespace kv {

// The "SAVE KELDERVOX RECORDS " tab: the controls the main tick fills in when the tab is chosen.
// The download and deletion controls come with the records features.
struct RecordsForm {
    TextBox txtfilename;
    OptionButton optAllRecords{{}, "All Records, as Stored", true};
    OptionButton optSequential{{}, "All Records, Sequentially", false};
    OptionButton optSelectedGroup{{}, "Selected Group Only -->", false};

    bool operator==(const RecordsForm&) const = default;
};

}  // namespace kv
