#pragma once
// Routes Qt's text translation through the application's text lookup.

#include <QTranslator>

class TVCTranslator : public QTranslator {
    Q_OBJECT

public:
    explicit TVCTranslator(QObject *parent = nullptr) : QTranslator(parent) {}

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The lookup key of a source text: without "&", white space and bytes 0x80..0xFE.
    static QByteArray lookupKey(const char *sourceText);
};
