#include "TVCDialogSavePCM.h"

#include "TVCApplication.h"
#include "TVCThemeManager.h"
#include "frontkit.h"
#include "obs-test-ext.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <obs.h>

#include <cstring>
#include <vector>

namespace {

// The audio input and output capture types of this platform, as the application maps them.
bool isAudioCaptureSource(obs_source_t *source)
{
    TVCApplication *app = TVCApplication::Get();
    const char *id = obs_source_get_id(source);
    if (!app || !id)
        return false;
    return std::strcmp(id, app->InputAudioSource()) == 0 || std::strcmp(id, app->OutputAudioSource()) == 0;
}

} // namespace

TVCDialogSavePCM::TVCDialogSavePCM(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    buildForm();

    // Sheets of the frontend library; setCss skips indexes this build has no sheet for.
    dpiHelper.setCss(this, QList<TVCThemeManager::CssIndex>{static_cast<TVCThemeManager::CssIndex>(16),
                                                           static_cast<TVCThemeManager::CssIndex>(26),
                                                           static_cast<TVCThemeManager::CssIndex>(13)});
    dpiHelper.setFixedSize(this, QSize(480, 200));
    dpiHelper.setFixedSize(pcmSaveDuration, QSize(30, 30));
    dpiHelper.setFixedSize(label, QSize(80, 30));
    dpiHelper.setFixedSize(btnStartSavePCM, QSize(150, 40));

    pcmSaveDuration->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]+$")), pcmSaveDuration));
    pcmSaveDuration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(QStringLiteral("seconds"));

    connect(btnStartSavePCM, &QPushButton::clicked, this, &TVCDialogSavePCM::OnStartSaveClicked);
    fillSources();
}

TVCDialogSavePCM::~TVCDialogSavePCM() = default;

void TVCDialogSavePCM::buildForm()
{
    setWindowTitle(QStringLiteral("TVCDialogSavePCM"));
    auto *outer = new QVBoxLayout(content());
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    auto *column = new QVBoxLayout();
    column->setSpacing(6);
    outer->addLayout(column);

    column->addItem(new QSpacerItem(349, 34, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *row = new QHBoxLayout();
    audioSourceList = new QComboBox(content());
    audioSourceList->setObjectName(QStringLiteral("audioSourceList"));
    pcmSaveDuration = new QLineEdit(QStringLiteral("20"), content());
    pcmSaveDuration->setObjectName(QStringLiteral("pcmSaveDuration"));
    label = new QLabel(content());
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(audioSourceList);
    row->addWidget(pcmSaveDuration);
    row->addWidget(label);
    column->addLayout(row);

    column->addItem(new QSpacerItem(349, 34, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *buttonRow = new QHBoxLayout();
    btnStartSavePCM = new QPushButton(QStringLiteral("Start Save PCM"), content());
    btnStartSavePCM->setObjectName(QStringLiteral("btnStartSavePCM"));
    buttonRow->addWidget(btnStartSavePCM);
    column->addLayout(buttonRow);
}

void TVCDialogSavePCM::fillSources()
{
    if (!obs_initialized())
        return;
    std::vector<obs_source_t *> sources;
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            if (isAudioCaptureSource(source))
                if (obs_source_t *ref = obs_source_get_ref(source))
                    static_cast<std::vector<obs_source_t *> *>(param)->push_back(ref);
            return true;
        },
        &sources);
    for (obs_source_t *source : sources) {
        const char *name = obs_source_get_name(source);
        if (name && *name)
            audioSourceList->addItem(QString::fromUtf8(name));
        obs_source_release(source);
    }
}

void TVCDialogSavePCM::OnStartSaveClicked()
{
    bool ok = false;
    const int duration = pcmSaveDuration->text().toInt(&ok, 10);
    if (!ok || duration < 1) {
        pcmSaveDuration->setFocus();
        return;
    }
    const QString name = audioSourceList->currentText();
    if (name.isEmpty())
        return;

    obs_source_t *source = tvc_get_source_by_name(name.toUtf8().constData());
    if (!source)
        return;
    // A name now held by a source of another kind is not the source that was chosen.
    if (!isAudioCaptureSource(source)) {
        obs_source_release(source);
        return;
    }
    obs_data_t *command = obs_data_create();
    obs_data_set_string(command, "method", "save_pcm");
    obs_data_set_int(command, "duration_seconds", static_cast<long long>(duration));
    obs_source_set_private_data(source, command);
    obs_data_release(command);
    obs_source_release(source);
    accept();
}
