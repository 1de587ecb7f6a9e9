#pragma once

#include "layoutbudget.h"
#include "lvreport_global.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QString>
#include <QVariant>

class AbstractField;

// One report template with the run-time data that fills it: page set-up,
// fields, report variables, table models and the printer it is rendered on.
// Names of variables and models are kept trimmed and lower-cased.
class LVREPORT_EXPORT ReportPage : public QObject
{
    Q_OBJECT
public:
    explicit ReportPage(QObject *parent = nullptr);
    // A page that prints on printer, which the caller owns and keeps alive
    // for the page's lifetime. A batch gives all its pages one printer: a
    // new QPrinter asks the print server for its queues, which costs more
    // than printing a page.
    ReportPage(QObject *parent, QPrinter *sharedPrinter);
    ~ReportPage() override;

    // A printer set up as every page's own printer is at first.
    static QPrinter *newPrinter();

    // Registers model under name (replacing, never deleting, an earlier one);
    // with takeOwnership the page becomes its parent. Table fields re-bind.
    virtual void addModel(const QString &name, QAbstractItemModel *model, bool takeOwnership);

    int orientation() const { return mOrientation; }
    void setOrientation(QPrinter::Orientation o);
    int pagesCount() const { return mPagesCount; }
    void setPagesCount(int n) { mPagesCount = n; }
    int pageSize() const { return mPageSize; }
    void setPageSize(QPagedPaintDevice::PageSize s);
    QPrinter *printer() const { return mPrinter; }
    bool replaceExpressions() const { return mReplaceExpressions; }
    // Device pixels per millimetre of the page's printer.
    double scaleFromMM() const;
    // A copy of the first background picture.
    QPixmap pixmap() const { return backgroundImage; }

    void setReportVariable(const QString &name, const QVariant &value);
    // text with its "$V{name}" placeholders replaced; afterwards the two
    // characters backslash and "n" become a line break. With escapeValues
    // the inserted values have "<" and ">" escaped, for text that is read as
    // HTML.
    QString replaceFromVariables(const QString &text, bool escapeValues = false);
    // "<" and ">" as character references; "&" stays, so entities work.
    static QString escapeMarkup(const QString &value);
    QAbstractItemModel *getModel(const QString &name) const;
    void clearDataManager();
    static QString normalizedName(const QString &name) { return name.trimmed().toLower(); }

    // Template files.
    bool loadFromFile(const QString &fileName);
    // Without withPictures the background pictures are left undecoded (and
    // the page has none): for printing that shows no background, where
    // decoding them is most of the loading.
    bool loadFromFile(const QString &fileName, bool withPictures);
    bool saveToFile(const QString &fileName);
    void readJson(const QJsonObject &json);
    void writeJson(QJsonObject &json) const;
    QPixmap pixmapFromJsonVal(const QJsonValue &value) const;
    QJsonValue jsonValFromPixmap(const QPixmap &pixmap) const;
    bool setBackgroundImage(const QString &fileName);
    bool setBackgroundImage2(const QString &fileName);

    // Printing. printBackground > 0 switches background printing on, < 0 off,
    // 0 keeps the template's choice. pageIndex >= 0 prints that page alone
    // without prompts; -1 prints all pages with the prompts between them.
    // Returns false when a print job could not be started or failed (the
    // reason is logged); true otherwise, also when the user declined.
    bool previewReport(bool replaceExpressions, int printBackground, bool showDialog,
                       int pageIndex = -1);
    // Prints or previews the page currentPage and, for a negative pageIndex,
    // the pages after it. The first argument is unused (the member governs).
    bool previewPage(bool replaceExpressions, bool showDialog, int pageIndex);

    QList<AbstractField *> fields; // owned
    bool cancelled = false;
    QPixmap backgroundImage;
    QPixmap backgroundImage2;
    bool printBackgroundImage = false;
    QFont defaultFont;
    QMap<QString, QVariant> variables;
    QMap<QString, QPointer<QAbstractItemModel>> models;
    QMarginsF margins;
    int currentPage = 0;
    QPointer<QPrintPreviewDialog> previewDialog;

    // What one pass over the fields may measure (table layouts) and draw.
    LayoutBudget &layoutBudget() { return m_layoutBudget; }
    LayoutBudget &paintBudget() { return m_paintBudget; }

    // Upper bound of a page count read from a template file.
    static constexpr int maxPagesCount = 64;

public slots:
    // Renders the page currentPage onto printer as one print job; also the
    // receiver of the preview window's paintRequested. False on failure.
    bool print(QPrinter *printer);
    void onPreviewFinished(int pageIndex);
    void closePreviewLater();

signals:
    void dataUpdated();

private:
    // Lays every field out and tells whether a table does not fit its areas.
    bool tablesOverflow();
    bool askBackground();
    void showTurnOverPrompt(int page);
    bool askOverflow();
    bool loadBackground(const QString &fileName, QPixmap &target);
    void applyPrinterSetup();

    bool mReplaceExpressions = false;
    int mOrientation = QPrinter::Landscape;
    int mPagesCount = 1;
    QPrinter *mPrinter = nullptr;
    bool mOwnsPrinter = true;
    int mPageSize = QPagedPaintDevice::A4;
    bool mPrintFailed = false;
    LayoutBudget m_layoutBudget;
    LayoutBudget m_paintBudget;
};
