#pragma once
// Resolution texts of the video settings, and the small save and mark steps the audio, video and
// stream pages share.

#include <QString>

#include <cstdint>

class QAbstractButton;
class QComboBox;
class QObject;
class QSpinBox;
class QWidget;
class Ui_TVCBasicSettings;
struct config_data;

// "1920x1080" (spaces and the case of the "x" do not matter) into its sizes: true when both lie
// between 4 and the device's maximum texture size and nothing follows. A size out of range
// leaves both at 0.
bool ParseResolutionText(const QString &text, uint32_t &cx, uint32_t &cy);
QString ResolutionText(uint32_t cx, uint32_t cy);
// The row (0 landscape, 1 portrait) and position of a preset size, largest first.
bool FindPresetResolution(uint32_t cx, uint32_t cy, int &row, int &position);
// The largest texture the graphics device takes, read once (16384 when it reports none).
int MaxTextureSize();

namespace tvc::settings {

// least form until setframe lands: the frame's SaveCombo, SaveComboData, SaveSpinBox
// and EnableApplyButton
bool WidgetChanged(const QObject *widget);
void SaveCombo(config_data *config, QComboBox *combo, const char *section, const char *key);
void SaveComboData(config_data *config, QComboBox *combo, const char *section, const char *key);
void SaveSpinBox(config_data *config, QSpinBox *spin, const char *section, const char *key);
void EnableApplyButton(Ui_TVCBasicSettings *ui);
// Connects a tracked control's signal to the dialog's change slot once and clears its mark.
void TrackControl(QWidget *widget, const char *signal, QObject *dialog, const char *slot);

} // namespace tvc::settings
