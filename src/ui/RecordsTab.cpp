#include <QLabel>
#include <QWidget>

#include "engine/Engine.h"
#include "ui/FormBinder.h"
#include "ui/Tabs.h"

namespace kv {

// The record download and deletion come with the records features; the choice of records and
// the data file name box are here already because the main tick fills them in.
QWidget* buildRecordsTab(Engine& e, FormBinder& b) {
    Form& f = e.form;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabRecords"));
    const std::vector<OptionButton*> choice{&f.optAllRecords, &f.optSequential,
                                            &f.optSelectedGroup};
    b.option(f.optAllRecords, "optAllRecords", page, {20, 20, 260, 22}, choice);
    b.option(f.optSequential, "optSequential", page, {20, 48, 260, 22}, choice);
    b.option(f.optSelectedGroup, "optSelectedGroup", page, {20, 76, 260, 22}, choice);
    auto* name = new QLabel(QStringLiteral("Data file"), page);
    name->setGeometry(20, 116, 100, 22);
    b.textBox(f.txtfilename, "txtfilename", page, {20, 140, 480, 26});
    return page;
}

}  // namespace kv
