#include "TVCMainWindow.h"

#include "TVCApplication.h"

#include <graphics/matrix4.h>
#include <graphics/vec2.h>
#include <graphics/vec3.h>

#include <QStringList>

TVCMainWindow *TVCMainWindow::Get()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->GetMainWindow() : nullptr;
}

void TVCMainWindow::GetScaleAndCenterPos(int areaCX, int areaCY, uint32_t cx, uint32_t cy, int &x, int &y, float &scale)
{
    const double areaAspect = double(areaCX) / double(areaCY);
    const double baseAspect = double(cx) / double(cy);
    int fittedCX;
    int fittedCY;
    if (areaAspect > baseAspect) {
        scale = float(areaCY) / float(cy);
        fittedCX = int(double(areaCY) * baseAspect);
        fittedCY = areaCY;
    } else {
        scale = float(areaCX) / float(cx);
        fittedCX = areaCX;
        fittedCY = int(float(areaCX) / baseAspect);
    }
    x = areaCX / 2 - fittedCX / 2;
    y = areaCY / 2 - fittedCY / 2;
}

bool TVCMainWindow::MoveItemByOffset(obs_scene_t *scene, obs_sceneitem_t *item, void *param)
{
    const vec2 *offset = static_cast<vec2 *>(param);
    if (obs_sceneitem_locked(item))
        return true;
    if (obs_sceneitem_selected(item)) {
        vec2 pos;
        obs_sceneitem_get_pos(item, &pos);
        vec2_add(&pos, &pos, offset);
        obs_sceneitem_set_pos(item, &pos);
    } else if (obs_sceneitem_is_group(item)) {
        // The group's items live in its own space: the offset goes through the inverse of the
        // group's draw transform, without its translation.
        matrix4 transform;
        obs_sceneitem_get_draw_transform(item, &transform);
        vec4_set(&transform.t, 0.0f, 0.0f, 0.0f, 1.0f);
        matrix4_inv(&transform, &transform);
        vec3 inner;
        vec3_set(&inner, offset->x, offset->y, 0.0f);
        vec3_transform(&inner, &inner, &transform);
        vec2 groupOffset;
        vec2_set(&groupOffset, inner.x, inner.y);
        obs_sceneitem_group_enum_items(item, MoveItemByOffset, &groupOffset);
    }
    Q_UNUSED(scene)
    return true;
}

QString TVCMainWindow::supportLanguageOf(const QString &locale)
{
    const QString name = QString(locale).replace(QLatin1Char('-'), QLatin1Char('_'));
    static const QStringList kLanguages = {QStringLiteral("en_US"), QStringLiteral("ko_KR"), QStringLiteral("id_ID")};
    return kLanguages.contains(name) ? name.toLower() : QStringLiteral("en_us");
}

QString TVCMainWindow::getSupportLanguage()
{
    TVCApplication *app = TVCApplication::Get();
    return supportLanguageOf(QString::fromUtf8(app ? app->GetLocale() : ""));
}
