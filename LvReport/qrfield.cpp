#include "qrfield.h"

#include "jsonread.h"
#include "lvlog.h"
#include "reportpage.h"

#include <qrcodegen.hpp>

#include <QDataStream>
#include <QHash>
#include <QJsonObject>
#include <QPainter>

#include <deque>
#include <exception>

namespace {
// The most characters a symbol at level HIGH holds (digits alone, in the
// largest version); a longer text is not worth trying.
constexpr int kMaxEncodable = 3057;
// Texts kept with their symbols: a page of labels and a batch's current
// record fit many times over; a symbol is a few kilobytes.
constexpr int kKeptSymbols = 256;

int s_encodeCount = 0;
} // namespace

QrField::QrField()
    : qrPainter(4, QBrush(Qt::white, Qt::SolidPattern), QBrush(Qt::black, Qt::SolidPattern))
{
}

QrField::~QrField() = default;

std::shared_ptr<const qrcodegen::QrCode> QrField::symbolFor(const QString &text)
{
    static QHash<QString, std::shared_ptr<const qrcodegen::QrCode>> kept;
    static std::deque<QString> order; // oldest first
    const auto found = kept.constFind(text);
    if (found != kept.constEnd())
        return found.value();

    std::shared_ptr<const qrcodegen::QrCode> symbol;
    if (text.size() <= kMaxEncodable) {
        const QByteArray utf8 = text.toUtf8();
        ++s_encodeCount;
        try {
            symbol = std::make_shared<const qrcodegen::QrCode>(
                qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::HIGH));
        } catch (const std::exception &) {
            // Too long for the largest symbol: null, kept as such.
        }
    }
    if (int(order.size()) >= kKeptSymbols) {
        kept.remove(order.front());
        order.pop_front();
    }
    kept.insert(text, symbol);
    order.push_back(text);
    return symbol;
}

int QrField::encodeCount()
{
    return s_encodeCount;
}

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
    LayoutBudget *budget = page ? &page->paintBudget() : nullptr;
    if (budget
        && (!budget->enter(*page, this, painter.device(), yOffset) || !budget->qrSymbolAllowed()))
        return; // the page's budget is spent: left out

    const std::shared_ptr<const qrcodegen::QrCode> symbol = symbolFor(text);
    if (!symbol) {
        if (!m_encodeFailureLogged) {
            LV_LOG << "QR code not drawn: the text is too long for the largest symbol, bytes"
                   << text.toUtf8().size();
            m_encodeFailureLogged = true;
        }
        return;
    }
    if (budget)
        budget->takeQrModules(qint64(symbol->getSize()) * symbol->getSize());
    qrPainter.paint(*symbol, painter, rect);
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
