#include "frontkit-masking.h"

#include <QLocale>

namespace {

QString maskText(const QString &text)
{
    int letters = 0;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            ++letters;
    const int keepFirst = letters >= 3 ? 1 : 0;
    const int keepLast = letters >= 5 ? 1 : 0;

    QString masked = text;
    int seen = 0;
    for (int i = 0; i < masked.size(); ++i) {
        if (!masked.at(i).isLetterOrNumber())
            continue;
        ++seen;
        const bool keep = seen <= keepFirst || seen > letters - keepLast;
        if (!keep)
            masked[i] = QLatin1Char('*');
    }
    return masked;
}

} // namespace

QString tvc_masking_person_info(const QString &text) { return maskText(text); }
QString tvc_masking_user_id_info(const QString &text) { return maskText(text); }
QString tvc_masking_email_info(const QString &text) { return maskText(text); }
QString tvc_masking_address_info(const QString &text) { return maskText(text); }
QString tvc_masking_ip_info(const QString &text) { return maskText(text); }
QString tvc_masking_name_info(const QString &text) { return maskText(text); }
QString tvc_masking_bank_card_info(const QString &text) { return maskText(text); }
QString tvc_masking_Region_info(const QString &text) { return maskText(text); }
QString tvc_masking_passport_info(const QString &text) { return maskText(text); }
QString tvc_masking_datetime_info(const QString &text) { return maskText(text); }
QString tvc_masking_identify_info(const QString &text) { return maskText(text); }

QString tvc_masking_int_info(qint64 value)
{
    return maskText(QString::number(value));
}

QString tvc_masking_double_info(double value)
{
    return maskText(QString::number(value, 'g', QLocale::FloatingPointShortest));
}
