#include "TVCBasicSourceSelect.h"

#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCMessageBox.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

bool nameTaken(const QString &name)
{
    OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
    return source != nullptr;
}

// The type's display name, with " 2", " 3", … until no source has it.
QString freeName(const char *id)
{
    const char *display = strcmp(id, "group") == 0 ? nullptr : obs_source_get_display_name(id);
    const QString base = display ? QString::fromUtf8(display)
                                 : TVCApp::LocaleText(strcmp(id, "group") == 0 ? "Group" : "Source");
    QString name = base;
    for (int i = 2; nameTaken(name); ++i)
        name = QStringLiteral("%1 %2").arg(base).arg(i);
    return name;
}

} // namespace

TVCBasicSourceSelect::TVCBasicSourceSelect(QWidget *parent, const char *id)
    : QDialog(parent), m_id(id ? id : "")
{
    setObjectName(QStringLiteral("TVCBasicSourceSelect"));
    setWindowTitle(TVCApp::LocaleText("Basic.SourceSelect"));
    setModal(true);

    m_createNew = new QRadioButton(TVCApp::LocaleText("Basic.SourceSelect.CreateNew"), this);
    m_createNew->setObjectName(QStringLiteral("createNew"));
    m_name = new QLineEdit(freeName(m_id.constData()), this);
    m_name->setObjectName(QStringLiteral("sourceName"));
    m_selectExisting = new QRadioButton(TVCApp::LocaleText("Basic.SourceSelect.AddExisting"), this);
    m_selectExisting->setObjectName(QStringLiteral("selectExisting"));
    m_existing = new QListWidget(this);
    m_existing->setObjectName(QStringLiteral("existingList"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_createNew);
    layout->addWidget(m_name);
    layout->addWidget(m_selectExisting);
    layout->addWidget(m_existing);
    layout->addWidget(buttons);

    // Existing sources of the type; groups and scenes are not offered again.
    if (m_id != "group" && m_id != "scene") {
        obs_enum_sources(
            [](void *param, obs_source_t *source) {
                auto *dialog = static_cast<TVCBasicSourceSelect *>(param);
                const char *unversioned = obs_source_get_unversioned_id(source);
                const char *sourceId = obs_source_get_id(source);
                if ((sourceId && dialog->m_id == sourceId) || (unversioned && dialog->m_id == unversioned))
                    dialog->m_existing->addItem(QString::fromUtf8(obs_source_get_name(source)));
                return true;
            },
            this);
    }
    m_selectExisting->setEnabled(m_existing->count() > 0);
    m_existing->setEnabled(false);
    m_createNew->setChecked(true);
    connect(m_selectExisting, &QRadioButton::toggled, this, [this](bool existing) {
        m_existing->setEnabled(existing);
        m_name->setEnabled(!existing);
        if (existing && !m_existing->currentItem() && m_existing->count())
            m_existing->setCurrentRow(0);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &TVCBasicSourceSelect::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TVCBasicSourceSelect::reject);
}

bool TVCBasicSourceSelect::addExisting(obs_scene_t *scene)
{
    QListWidgetItem *chosen = m_existing->currentItem();
    if (!chosen)
        return false;
    OBSSourceAutoRelease source = obs_get_source_by_name(chosen->text().toUtf8().constData());
    if (!source)
        return false;
    obs_scene_add(scene, source);
    return true;
}

bool TVCBasicSourceSelect::createNew(obs_scene_t *scene)
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || nameTaken(name)) {
        TVCMessageBox::warning(this, TVCApp::LocaleText("NameExists.Title"),
                               TVCApp::LocaleText(name.isEmpty() ? "NoNameEntered.Text" : "NameExists.Text"));
        return false;
    }
    const QByteArray utf8 = name.toUtf8();
    if (m_id == "group") {
        obs_sceneitem_t *group = obs_scene_add_group(scene, utf8.constData());
        if (!group)
            return false;
        m_newSource = OBSSource(obs_sceneitem_get_source(group));
        return true;
    }
    OBSSourceAutoRelease source = obs_source_create(m_id.constData(), utf8.constData(), nullptr, nullptr);
    if (!source)
        return false;
    obs_scene_add(scene, source);
    m_newSource = source.Get();
    return true;
}

void TVCBasicSourceSelect::accept()
{
    TVCBasic *main = qobject_cast<TVCBasic *>(parentWidget());
    if (!main)
        main = TVCBasic::Get();
    obs_scene_t *scene = main ? main->currentScene() : nullptr;
    if (!scene)
        return;
    const bool done = m_selectExisting->isChecked() ? addExisting(scene) : createNew(scene);
    if (done)
        QDialog::accept();
}
