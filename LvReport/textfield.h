#pragma once

#include "abstractfield.h"

#include <QString>

// A text field: a text or HTML fragment with "$V{name}" placeholders.
class LVREPORT_EXPORT TextField : public AbstractField
{
    Q_OBJECT
public:
    TextField();
    ~TextField() override;

    int type() const override { return 1; }
    void calculateGeometry() override;
    void paint(QPainter &painter, double scale, double yOffset) override;
    void writeDataToStream(QDataStream &stream) const override;
    void readDataFromStream(QDataStream &stream) override;
    void readJson(const QJsonObject &json) override;
    void writeJson(QJsonObject &json) const override;

    // The paragraph HTML painted for content at the given line height and
    // indent in device pixels.
    static QString paragraphHtml(const QString &content, int lineHeightPx, int indentPx,
                                 bool wordWrap);
    static QString paragraphOpenTag(int lineHeightPx, int indentPx);

    QString id;              // content with placeholders
    double indent = 0.0;     // first-line indent, mm
    double lineHeight = 0.0; // mm; 0 = the font's natural line height
};
