// The frame's steps shared by the pages: the audio bit-rate lists over the AAC bit-rate map.
#include "TVCBasicSettings.h"

#include "TVCBasicSettingsForm.h"
#include "TVCBasicSettings_OutputAudio.h"
#include "frontkit-outputs.h"

#include <obs.h>

#include <QComboBox>
#include <QSignalBlocker>

void FillAudioBitrateList(QComboBox *box)
{
    const std::map<int, const char *> &rates = GetAudioBitrateMap();
    if (!box || rates.empty())
        return;
    // The same text is chosen again: refilling is no edit.
    const QSignalBlocker blocker(box);
    const QString current = box->currentText();
    box->clear();
    for (const auto &[rate, encoder] : rates) {
        box->addItem(QString::number(rate));
        box->setItemData(box->count() - 1, QString::fromUtf8(obs_encoder_get_display_name(encoder)), Qt::ToolTipRole);
    }
    // A list that had no text keeps the first rate, as a fresh one does.
    const int index = box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}

void TVCBasicSettings::FillAudioBitrateLists()
{
    if (tvc_is_immersive_audio()) {
        for (QComboBox *box : {ui->simpleOutputABitrate, ui->advOutTrackStereoBitrate, ui->advOutTrackImmersiveBitrate})
            FillAudioBitrateList(box);
        return;
    }
    FillAudioBitrateList(ui->simpleOutputABitrate);
    for (QComboBox *box : ui->advOutTrackBitrate)
        FillAudioBitrateList(box);
}
