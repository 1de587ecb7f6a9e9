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

    // The symbol of text at level HIGH, null when the text is too long for
    // the largest symbol. Encoding is the costly part, and a batch prints the
    // same texts on every page: the symbols of recent texts are kept for the
    // process and shared. Exported for the tests only.
    static std::shared_ptr<const qrcodegen::QrCode> symbolFor(const QString &text);
    // How many texts were encoded so far (a kept symbol is not counted).
    static int encodeCount();

private:
    bool m_encodeFailureLogged = false;
};
