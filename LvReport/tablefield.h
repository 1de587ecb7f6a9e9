#pragma once

#include "abstractfield.h"

#include <QAbstractItemModel>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class FieldText;
class QFontMetrics;
class QTextDocument;

// A table field: the rows of a named table model of the page as a grid of
// cells, continued in further areas of the page when the rows do not fit.
class LVREPORT_EXPORT TableField : public AbstractField
{
    Q_OBJECT
public:
    TableField();
    ~TableField() override;

    int type() const override { return 2; }
    void calculateGeometry() override;
    void paint(QPainter &painter, double scale, double yOffset) override;
    void writeDataToStream(QDataStream &stream) const override;
    void readDataFromStream(QDataStream &stream) override;
    void readJson(const QJsonObject &json) override;
    void writeJson(QJsonObject &json) const override;

    QString modelName() const { return mModelName; }
    void setModelName(const QString &name);
    // Binds the page's model of mModelName; false without page or model.
    bool getModel();
    QString getModelCell(const QString &column, int row) const;
    // A column expression evaluated for one row.
    QString replaceFromModel(const QString &text, int row);
    void fillModelData();
    void updateRowsHeight(const QFontMetrics &metrics);

    QPointF paintHeader(QPainter &painter, QPointF start);
    QPointF paintHeaderCell(QPainter &painter, int column, QPointF at);
    QPointF paintRow(QPainter &painter, int row, QPointF start);
    QPointF paintCell(QPainter &painter, int row, int column, QPointF at);
    // A new document for one cell; the caller owns it.
    QTextDocument *makeTextDoc(const QString &text, double width, Qt::Alignment flags) const;

    // The widths the table draws with (automatic or declared).
    const QVector<double> &effectiveColumnsWidth() const { return actualColumnsWidth; }
    QAbstractItemModel *boundModel() const { return model; }

    // Stored in the template.
    bool headerIsVisible = true;
    bool autoWidth = false;
    quint8 columnCount = 0;
    quint8 previewRowCount = 1;
    double headerHeight = 0.0;
    double rowHeight = 0.0;
    QVector<double> columnsWidth;
    QVector<QString> headerNames;
    QVector<QString> columnIds;
    QVector<quint8> columnsAlign;
    bool drawBorders = true;
    int splitsCount = 0;
    QVector<double> maxSplitHeight;
    QVector<double> splitX;
    QVector<double> splitY;
    QString mModelName;

    // Run time.
    bool replaceExpressions = false;
    double minColumnWidth = 10.0;
    int rowCount = 0;
    QVector<double> actualColumnsWidth;
    QVector<double> rowsHeight;
    double actualHeaderHeight = 0.0;
    double totalHeight = 0.0;
    double totalWidth = 0.0;
    double scale = 0.0;
    QPointer<QAbstractItemModel> model;
    QMap<QString, int> columnIndex;
    QVector<QVector<QString>> modelData;
    bool dataOverflow = false;
    double cellPadding = 1.0;

private:
    // A cell's text as updateRowsHeight laid it out to measure its row,
    // kept for painting the same text; used only while every input of the
    // layout is still the same.
    struct LaidOutCell
    {
        QString text;
        QFont font;
        int align = 0;
        bool wrap = false;
        double width = 0;
        std::shared_ptr<FieldText> layout;
    };
    std::vector<LaidOutCell> m_laidOutCells; // row-major, columnCount a row
    std::shared_ptr<FieldText> m_spareCell; // the last cell painted outside that grid

    std::shared_ptr<FieldText> cellText(
        const QString &text, const QFont &font, int align, double width) const;
    FieldText *laidOutCell(
        int row, int column, const QString &text, const QFont &font, int align, double width);
    static QString cellOpenTag(const QString &text);
    bool takeFromBudget(QString &text) const;
    QFont measuringFont() const;
    double columnWidth(int column) const;
    double splitValue(const QVector<double> &list, int k) const;
    QString columnText(const QVector<QString> &list, int column) const;
    int columnAlign(int column) const;
};
