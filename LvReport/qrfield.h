#pragma once

#include "abstractfield.h"
#include "qtqrcodepainter.h"

#include <QString>

#include <memory>

// A QR-code field: its text, with report variables substituted, encoded at
// error-correction level HIGH in a square at the field's top-left corner.
class LVREPORT_EXPORT QrField : public AbstractField
{
    Q_OBJECT
public:
    QrField();
    ~QrField() override;

    int type() const override { return 3; }
    void calculateGeometry() override;
    void paint(QPainter &painter, double scale, double yOffset) override;
    void writeDataToStream(QDataStream &stream) const override;
    void readDataFromStream(QDataStream &stream) override;
    void readJson(const QJsonObject &json) override;
    void writeJson(QJsonObject &json) const override;

    QString id; // text to encode, with placeholders
    QtQrCodePainter qrPainter;

private:
    // The symbol of the text last painted: a batch prints the same text on
    // every repaint of a page, and encoding at level HIGH is the costly part.
    QString m_encodedText;
    std::shared_ptr<const qrcodegen::QrCode> m_symbol;
    bool m_encoded = false;
    bool m_encodeFailureLogged = false;
};
