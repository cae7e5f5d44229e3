#pragma once

class QWidget;

namespace kv {

class Engine;
class FormBinder;

// One builder per tab page: each makes the page's widgets for its Form controls and wires the
// user's actions to the engine's handlers.
QWidget* buildSetupTab(Engine& engine, FormBinder& binder);
QWidget* buildRecordsTab(Engine& engine, FormBinder& binder);
QWidget* buildCalibrationTab(Engine& engine, FormBinder& binder);
QWidget* buildAutoGainTab(Engine& engine, FormBinder& binder);
// The quick-calibration wizard, laid over the calibration page's group editor.
QWidget* buildQuickCalibrationPanel(Engine& engine, FormBinder& binder, QWidget* page);
// Panels laid over the calibration tab's page (of its final size): the assisted calibration's
// data point creator, and its graph page over that.
QWidget* buildAssistedCalibrationPanel(Engine& engine, FormBinder& binder, QWidget* page);
QWidget* buildGraphPage(Engine& engine, FormBinder& binder, QWidget* page);

// The settings-file panels laid over the setup tab (SettingsFilePanels.cpp).
void buildSettingsSavePanel(Engine& engine, FormBinder& binder, QWidget* page);
void buildSettingsLoadPanel(Engine& engine, FormBinder& binder, QWidget* page);

}  // namespace kv
