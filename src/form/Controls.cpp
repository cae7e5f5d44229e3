/*
 * ComboBox keeps listIndex on the same entry as items are removed, and its readers give empty text
 * or 0 for any index outside the list, -1 included.
 */
#include "form/Controls.h"

namespace kv {

void ComboBox::removeItem(int index) {
    if (index < 0 || index >= listCount()) return;
    items.erase(items.begin() + index);
    // With A, B, C and C selected (2), removing A moves the selection to 1, still C; removing the
    // selected entry leaves nothing selected.
    if (listIndex == index) {
        listIndex = -1;
    } else if (listIndex > index) {
        --listIndex;
    }
}

std::string ComboBox::text() const {
    if (listIndex < 0 || listIndex >= listCount()) return {};
    return items[static_cast<size_t>(listIndex)].text;
}

int ComboBox::itemData() const {
    if (listIndex < 0 || listIndex >= listCount()) return 0;
    return items[static_cast<size_t>(listIndex)].value;
}

}  // namespace kv
