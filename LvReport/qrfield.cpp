#include "qrfield.h"

#include "jsonread.h"
#include "lvlog.h"
#include "reportpage.h"

#include <qrcodegen.hpp>

#include <QDataStream>
#include <QJsonObject>
#include <QPainter>

#include <exception>

QrField::QrField()
    : qrPainter(4, QBrush(Qt::white, Qt::SolidPattern), QBrush(Qt::black, Qt::SolidPattern))
{
}

QrField::~QrField() = default;

void QrField::calculateGeometry()
{
    geometryCalculated = true;
}

void QrField::paint(QPainter &painter, double scale, double yOffset)
{
    scale = effectiveScale(scale);
    const QRectF rect(x * scale, y * scale - yOffset, width * scale, height * scale);
    if (rect.top() + rect.height() <= 0)
        return; // on an earlier page

    // The symbol encodes the raw text: no markup escaping here.
    const QString text = (page && page->replaceExpressions()) ? page->replaceFromVariables(id) : id;
    if (outsidePrintedPage(painter, rect))
        return; // on a later page
    if (!m_encoded || text != m_encodedText) {
        m_encodedText = text;
        m_encoded = true;
        m_symbol.reset();
        const QByteArray utf8 = text.toUtf8();
        try {
            m_symbol = std::make_shared<const qrcodegen::QrCode>(
                qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::HIGH));
        } catch (const std::exception &e) {
            // Too long for the largest symbol: draw nothing.
            if (!m_encodeFailureLogged) {
                LV_LOG << "QR code not drawn:" << e.what() << "bytes" << utf8.size();
                m_encodeFailureLogged = true;
            }
        }
    }
    if (m_symbol)
        qrPainter.paint(*m_symbol, painter, rect);
}

void QrField::writeDataToStream(QDataStream &stream) const
{
    AbstractField::writeDataToStream(stream);
    stream << id;
}

void QrField::readDataFromStream(QDataStream &stream)
{
    AbstractField::readDataFromStream(stream);
    stream >> id;
}

void QrField::readJson(const QJsonObject &json)
{
    AbstractField::readJson(json);
    id = jsonread::toString(json.value(QLatin1String("id")));
}

void QrField::writeJson(QJsonObject &json) const
{
    AbstractField::writeJson(json);
    json.insert(QLatin1String("id"), id);
}
