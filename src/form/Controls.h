#pragma once

#include <string>
#include <vector>

#include "form/Colours.h"

namespace kv {

// Value types for the controls of the window. The engine reads and writes these; the ui renders
// them. Only properties the program really uses are here.
struct Control {
    bool enabled = true;
    bool visible = true;
    Colour back = kWhite;
    Colour fore = kBlack;
    std::string tooltip;

    bool operator==(const Control&) const = default;
};

struct Label : Control {
    std::string caption;

    bool operator==(const Label&) const = default;
};

struct Button : Control {
    std::string caption;

    bool operator==(const Button&) const = default;
};

struct TextBox : Control {
    std::string text;
    int maxLength = 0;  // 0: no limit
    bool locked = false;
    bool border = true;

    bool operator==(const TextBox&) const = default;
};

struct OptionButton : Control {
    std::string caption;
    bool value = false;

    bool operator==(const OptionButton&) const = default;
};

struct CheckBox : Control {
    std::string caption;
    bool value = false;

    bool operator==(const CheckBox&) const = default;
};

struct Frame : Control {
    std::string caption;
    Colour border = kBlack;

    bool operator==(const Frame&) const = default;
};

struct ComboBox : Control {
    struct Item {
        std::string text;
        int value = 0;  // ItemData

        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;
    int listIndex = -1;  // -1: nothing selected

    int listCount() const { return static_cast<int>(items.size()); }
    void clear() {
        items.clear();
        listIndex = -1;
    }
    void addItem(std::string text, int value = 0) { items.push_back({std::move(text), value}); }
    void removeItem(int index);
    // The selected entry's text, or empty.
    std::string text() const;
    // The selected entry's item value, or 0.
    int itemData() const;

    bool operator==(const ComboBox&) const = default;
};

struct ProgressBar : Control {
    int value = 0;
    int maximum = 0;  // 0: nothing to show yet
};

struct TabControl : Control {
    std::vector<std::string> captions;
    int tab = 0;

    bool operator==(const TabControl&) const = default;
};

}  // namespace kv
