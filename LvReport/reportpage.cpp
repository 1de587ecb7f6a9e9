/*
 * Keeps a template's fields, background pictures, variables and models, reads and writes the
 * template as JSON, and prints or previews its pages. Loading replaces the fields and sets the
 * printer's paper; variables are looked up when a text is replaced. previewReport() sets up a run,
 * previewPage() loops over its pages, and print() paints the page that currentPage names, called
 * directly or by a preview dialog. The flags cancelled and mPrintFailed, cleared by
 * previewReport(), end the loop.
 */
#include "reportpage.h"

#include "abstractfield.h"
#include "jsonread.h"
#include "lvlog.h"
#include "picturecheck.h"
#include "qrfield.h"
#include "savefilecommit.h"
#include "tablefield.h"
#include "textfield.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>

#include <iterator>

namespace {
const QString kVariableOpener = QStringLiteral("$V{");

bool validOrientation(int o)
{
    return o == QPrinter::Portrait || o == QPrinter::Landscape;
}

bool validPageSize(int s)
{
    // Custom is shut out because the id alone gives the printer no dimensions.
    return s >= 0 && s <= int(QPageSize::LastPageSize) && s != int(QPageSize::Custom);
}

// The arrays of the field kinds in a template, by type() - 1, in the order
// the page reads them.
const char *const kFieldKinds[] = { "textFields", "tableFields", "qrFields" };

// A field of type kind read from object, on page.
AbstractField *newField(int kind, const QJsonObject &object, ReportPage *page)
{
    // Kinds 1 and 2 are text and table; any other number makes a QR field. The caller owns the
    // result and puts it into fields, which the destructor deletes.
    AbstractField *field = kind == 1 ? static_cast<AbstractField *>(new TextField)
        : kind == 2                  ? static_cast<AbstractField *>(new TableField)
                                     : static_cast<AbstractField *>(new QrField);
    field->readJson(object);
    // Set after readJson(), so a field's reading code can't count on this page yet.
    field->page = page;
    return field;
}

} // namespace

ReportPage::ReportPage(QObject *parent)
    : QObject(parent)
    , defaultFont(QStringLiteral("Times New Roman"), 14)
{
    mPrinter = newPrinter();
}

ReportPage::ReportPage(QObject *parent, QPrinter *sharedPrinter)
    : QObject(parent)
    , defaultFont(QStringLiteral("Times New Roman"), 14)
{
    // Without a shared printer the page makes its own, as the other constructor does. A shared one
    // stays with its owner: mOwnsPrinter keeps the destructor from deleting it.
    if (!sharedPrinter) {
        mPrinter = newPrinter();
        return;
    }
    mPrinter = sharedPrinter;
    mOwnsPrinter = false;
    // The set-up a page's own printer starts with; the template applies its
    // own paper and orientation over it.
    mPrinter->setPageSize(QPageSize(QPageSize::A4));
    mPrinter->setPageOrientation(QPageLayout::Landscape);
    mPrinter->setFullPage(true);
}

QPrinter *ReportPage::newPrinter()
{
    auto *printer = new QPrinter(QPrinter::ScreenResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setFullPage(true);
    return printer;
}

ReportPage::~ReportPage()
{
    // The dialog was built on mPrinter, so it has to go before the printer does.
    if (previewDialog)
        delete previewDialog.data();
    qDeleteAll(fields);
    fields.clear();
    if (mOwnsPrinter)
        delete mPrinter;
}

void ReportPage::setOrientation(QPrinter::Orientation o)
{
    // The value is stored even when it names no orientation; applyPrinterSetup() decides what
    // reaches the printer.
    mOrientation = o;
    applyPrinterSetup();
}

void ReportPage::setPageSize(QPagedPaintDevice::PageSize s)
{
    mPageSize = s;
    applyPrinterSetup();
}

// Values that name no orientation or paper size are kept for writing the
// template back but never given to the printer.
void ReportPage::applyPrinterSetup()
{
    if (validPageSize(mPageSize))
        mPrinter->setPageSize(QPageSize(QPageSize::PageSizeId(mPageSize)));
    if (validOrientation(mOrientation))
        mPrinter->setPageOrientation(QPageLayout::Orientation(mOrientation));
}

double ReportPage::scaleFromMM() const
{
    // Device pixels per millimetre: at 96 dpi about 3.78. print() divides by the same number, so
    // both places must change together, or positions worked out here would no longer match the
    // printed ones.
    return double(mPrinter->logicalDpiX()) / 25.399931;
}

void ReportPage::setReportVariable(const QString &name, const QVariant &value)
{
    // Names are normalized here and at each lookup, for variables and models alike; a lookup that
    // skipped this could miss the entry.
    variables.insert(normalizedName(name), value);
    emit dataUpdated();
}

QString ReportPage::escapeMarkup(const QString &value)
{
    // Only the two angle brackets are replaced. An ampersand passes through, so an entity already
    // in the value is not escaped a second time. A value without brackets is returned as it came.
    if (!value.contains(QLatin1Char('<')) && !value.contains(QLatin1Char('>')))
        return value;
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar ch : value) {
        if (ch == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (ch == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += ch;
    }
    return out;
}

QString ReportPage::replaceFromVariables(const QString &text, bool escapeValues)
{
    QString result = text;
    int pos = 0;
    for (;;) {
        // In "No. $V{n}!" with n = 17, open is 4 and close is 8; the name is the one character
        // between them, five characters are replaced, and pos becomes 6, giving "No. 17!".
        const int open = result.indexOf(kVariableOpener, pos);
        if (open < 0)
            break;
        const int close = result.indexOf(QLatin1Char('}'), open + kVariableOpener.size());
        if (close < 0)
            return result; // unterminated: no line-break conversion either
        const QString name =
            normalizedName(result.mid(open + kVariableOpener.size(), close - open - kVariableOpener.size()));
        auto it = variables.find(name);
        // An unknown name is entered with an empty value: the placeholder vanishes from the text
        // and the name is listed in variables from then on. This is why the method changes the
        // page.
        if (it == variables.end())
            it = variables.insert(name, QVariant());
        QString value = it.value().toString();
        if (escapeValues)
            value = escapeMarkup(value);
        result.replace(open, close - open + 1, value);
        // The search goes on behind the inserted value, so a value that itself holds a placeholder
        // is not expanded and can't make the loop endless.
        pos = open + value.size();
    }
    // Runs over the finished text, so a backslash followed by n inside a variable's value becomes
    // a line break as well.
    result.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return result;
}

QAbstractItemModel *ReportPage::getModel(const QString &name) const
{
    // Null means either that no model has this name or that the model was deleted meanwhile, since
    // the map holds guarded pointers.
    const auto it = models.constFind(normalizedName(name));
    if (it == models.constEnd())
        return nullptr;
    return it.value().data();
}

void ReportPage::addModel(const QString &name, QAbstractItemModel *model, bool takeOwnership)
{
    // A model already under this name is replaced in the map but not deleted. With takeOwnership
    // the new one becomes a child of the page and dies with it; otherwise the caller keeps it, and
    // the map's pointer turns null when it is deleted.
    models.insert(normalizedName(name), QPointer<QAbstractItemModel>(model));
    if (takeOwnership && model)
        model->setParent(this);
    for (AbstractField *field : qAsConst(fields)) {
        // Tables may have been loaded before their model was added, so each looks its model up
        // again. The cast relies on type() 2 being a TableField.
        if (field && field->type() == 2)
            static_cast<TableField *>(field)->getModel();
    }
    emit dataUpdated();
}

void ReportPage::clearDataManager()
{
    variables.clear();
    // Only the map is emptied: models the page owns remain its children until the page is
    // destroyed.
    models.clear();
    emit dataUpdated();
}

// ---------------------------------------------------------------- template files

bool ReportPage::loadFromFile(const QString &fileName)
{
    return loadFromFile(fileName, true);
}

bool ReportPage::loadFromFile(const QString &fileName, bool withPictures)
{
    // The failure returns all come before readJson(), so a file that can't be opened or parsed
    // leaves the page's present fields and settings untouched.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Couldn't open save file.");
        LV_LOG << "cannot open template" << fileName << file.errorString();
        return false;
    }
    // The file's bytes go as soon as they are parsed: a template of many
    // fields holds them, its parsed form and its fields at once otherwise.
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError) {
        LV_LOG << "template is not JSON:" << fileName << error.errorString() << "at offset"
               << error.offset;
        return false;
    }
    if (!doc.isObject()) {
        LV_LOG << "template holds no JSON object:" << fileName;
        return false;
    }
    QJsonObject json = doc.object();
    if (!withPictures) {
        // readJson() changes only pictures whose keys are present, so without them the page keeps
        // the backgrounds it already has.
        json.remove(QLatin1String("backgroundImage"));
        json.remove(QLatin1String("backgroundImage2"));
    }
    // The fields are read from arrays taken out of the object, each field's
    // object dropped once read: a template of many fields then never holds
    // its parsed form and all its fields at once.
    doc = QJsonDocument();
    QJsonArray kinds[std::size(kFieldKinds)];
    for (size_t k = 0; k < std::size(kFieldKinds); ++k)
        kinds[k] = json.take(QLatin1String(kFieldKinds[k])).toArray();
    // Must come before the new fields are added, because it deletes those the page holds.
    readJson(json); // the page, and no fields
    for (size_t k = 0; k < std::size(kFieldKinds); ++k) {
        QList<AbstractField *> read;
        while (!kinds[k].isEmpty()) {
            // Taken from the end, where removal moves no other element, and put in front to
            // restore the order: A, B, C are read as C, then B, then A, and the list ends as A, B,
            // C. An element that is no object counts as an empty one and still makes a field.
            const QJsonObject object = kinds[k].last().toObject();
            kinds[k].removeLast();
            read.prepend(newField(int(k) + 1, object, this));
        }
        fields << read;
    }
    return true;
}

bool ReportPage::saveToFile(const QString &fileName)
{
    // Written beside the old file and renamed over it on success, so a
    // failed save leaves the old template intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Couldn't open save file.");
        LV_LOG << "cannot write template" << fileName << file.errorString();
        return false;
    }
    QJsonObject json;
    writeJson(json);
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Indented);
    // Cleared so that a cause found after a short write stems from this write and not from an
    // earlier call.
    errno = 0;
    if (file.write(text) != text.size()) {
        const QString why = writeFailure(file, errno);
        LV_LOG << "template not written:" << fileName << why;
        file.cancelWriting();
        return false;
    }
    QString error;
    if (!commitSaveFile(file, &error)) {
        LV_LOG << "template not saved:" << fileName << error;
        return false;
    }
    return true;
}

void ReportPage::readJson(const QJsonObject &json)
{
    using namespace jsonread;
    // A missing key keeps the page's present value, while a key of the wrong type reads as 0 or
    // false. The fields differ: they are replaced even when the template names none.
    if (json.contains(QLatin1String("orientation")))
        mOrientation = toInt(json.value(QLatin1String("orientation")));
    if (json.contains(QLatin1String("printBackgroundImage")))
        printBackgroundImage = toBool(json.value(QLatin1String("printBackgroundImage")));
    if (json.contains(QLatin1String("backgroundImage")))
        backgroundImage = pixmapFromJsonVal(json.value(QLatin1String("backgroundImage")));
    if (json.contains(QLatin1String("backgroundImage2")))
        backgroundImage2 = pixmapFromJsonVal(json.value(QLatin1String("backgroundImage2")));
    if (json.contains(QLatin1String("defaultFont"))) {
        // Read over the page's font, as QFont::fromString does: a text that
        // names only the family (or family and size) keeps the other values.
        QFont f = defaultFont;
        if (f.fromString(toString(json.value(QLatin1String("defaultFont")))))
            defaultFont = boundedFont(f);
    }
    if (json.contains(QLatin1String("pagesCount"))) {
        const int n = toInt(json.value(QLatin1String("pagesCount")));
        if (n > maxPagesCount)
            LV_LOG << "page count" << n << "capped at" << maxPagesCount;
        // A negative count becomes 0, and previewPage() then has no page to run.
        mPagesCount = qBound(0, n, maxPagesCount);
    }
    if (json.contains(QLatin1String("pageSize")))
        mPageSize = toInt(json.value(QLatin1String("pageSize")));
    // Called once both the orientation and the paper size are read, so the printer gets them
    // together.
    applyPrinterSetup();

    qDeleteAll(fields);
    fields.clear();

    // print() paints in list order, so where fields overlap, tables lie over texts and QR codes
    // over both.
    for (size_t k = 0; k < std::size(kFieldKinds); ++k) {
        const QJsonArray array = json.value(QLatin1String(kFieldKinds[k])).toArray();
        for (const QJsonValue &v : array)
            fields << newField(int(k) + 1, v.toObject(), this);
    }
}

void ReportPage::writeJson(QJsonObject &json) const
{
    json.insert(QLatin1String("orientation"), mOrientation);
    json.insert(QLatin1String("printBackgroundImage"), printBackgroundImage);
    json.insert(QLatin1String("defaultFont"), defaultFont.toString());
    json.insert(QLatin1String("pagesCount"), mPagesCount);
    json.insert(QLatin1String("pageSize"), mPageSize);
    // Fields are sorted by kind, keeping their order within each: a list of QR, text, table is
    // read back as text, table, QR. A page that mixed the kinds can therefore overlap differently
    // after saving and loading.
    QJsonArray texts, tables, qrs;
    for (AbstractField *field : fields) {
        if (!field)
            continue;
        QJsonObject object;
        switch (field->type()) {
        case 1:
            field->writeJson(object);
            texts.append(object);
            break;
        case 2:
            field->writeJson(object);
            tables.append(object);
            break;
        case 3:
            field->writeJson(object);
            qrs.append(object);
            break;
        default:
            break;
        }
    }
    json.insert(QLatin1String("textFields"), texts);
    json.insert(QLatin1String("tableFields"), tables);
    json.insert(QLatin1String("qrFields"), qrs);
    // An absent picture writes no key, so a template read over a page that has a background leaves
    // that background in place.
    if (!backgroundImage.isNull())
        json.insert(QLatin1String("backgroundImage"), jsonValFromPixmap(backgroundImage));
    if (!backgroundImage2.isNull())
        json.insert(QLatin1String("backgroundImage2"), jsonValFromPixmap(backgroundImage2));
}

QPixmap ReportPage::pixmapFromJsonVal(const QJsonValue &value) const
{
    if (!value.isString())
        return QPixmap();
    // The format is fixed to PNG because jsonValFromPixmap() writes that; the two have to change
    // together.
    const QImage image = picturecheck::fromData(QByteArray::fromBase64(value.toString().toLatin1()),
        "png", QStringLiteral("template picture"));
    if (image.isNull())
        return QPixmap();
    return QPixmap::fromImage(image);
}

QJsonValue ReportPage::jsonValFromPixmap(const QPixmap &pixmap) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return QJsonValue(QString::fromLatin1(bytes.toBase64()));
}

bool ReportPage::loadBackground(const QString &fileName, QPixmap &target)
{
    const QImage image = picturecheck::fromFile(fileName);
    // On failure target keeps its old picture.
    if (image.isNull())
        return false;
    // The picture is stretched to the whole sheet, whatever its proportions, in pixels of the
    // paper set at this moment. print() stretches it once more to the width and height of the
    // printer it paints on.
    const QSize paper = mPrinter->paperRect(QPrinter::DevicePixel).size().toSize();
    target = QPixmap::fromImage(image.scaled(paper, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return true;
}

bool ReportPage::setBackgroundImage(const QString &fileName)
{
    return loadBackground(fileName, backgroundImage);
}

bool ReportPage::setBackgroundImage2(const QString &fileName)
{
    return loadBackground(fileName, backgroundImage2);
}

// ---------------------------------------------------------------- printing and preview

bool ReportPage::previewReport(bool replace, int printBackground, bool showDialog, int pageIndex)
{
    // Clears what the last run left; a cancelled or failed run would otherwise stop this one
    // before its first page.
    cancelled = false;
    mPrintFailed = false;
    // A negative pageIndex runs the whole template from page 0; 0 or more runs that page alone.
    currentPage = pageIndex >= 0 ? pageIndex : 0;
    mReplaceExpressions = replace;
    // 0 keeps the page's own setting. A choice made here outlasts the run, and writeJson() saves
    // it.
    if (printBackground > 0)
        printBackgroundImage = true;
    else if (printBackground < 0)
        printBackgroundImage = false;
    mPrinter->setFullPage(true);
    mPrinter->setPageMargins(margins, QPageLayout::Millimeter);
    return previewPage(replace, showDialog, pageIndex);
}

bool ReportPage::askBackground()
{
    return QMessageBox::question(nullptr, QStringLiteral("Внимание!"),
                                 QStringLiteral("Включена печать фона.\nПродолжить?!"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

void ReportPage::showTurnOverPrompt(int page)
{
    // page is the zero-based index of the page about to be printed: 1 is the back of the first
    // sheet, so the sheet is turned over; 2 starts a new sheet.
    const QString text = (page % 2) ? QStringLiteral("Переверните страницу!")
                                    : QStringLiteral("Вставьте следующий лист");
    QMessageBox::information(nullptr, QString(), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool ReportPage::askOverflow()
{
    return QMessageBox::question(
               nullptr, QStringLiteral("Внимание!"),
               QStringLiteral("Данные таблиц не помещаются на данном бланке и будут обрезаны.\nПродолжить?!"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

bool ReportPage::tablesOverflow()
{
    for (AbstractField *field : qAsConst(fields)) {
        if (!field)
            continue;
        // The layout has to run before dataOverflow is read. The first table that overflows ends
        // the loop, so the fields behind it are not laid out here.
        field->calculateGeometry();
        if (field->type() == 2 && static_cast<TableField *>(field)->dataOverflow)
            return true;
    }
    return false;
}

// The pages of one run, as a loop: the prompts, jobs and preview windows
// come in page order, and a long template does not deepen the stack.
bool ReportPage::previewPage(bool, bool showDialog, int pageIndex)
{
    bool firstOfRun = true;
    while (currentPage < mPagesCount && !cancelled && !mPrintFailed) {
        // The background question and the turn-over prompts belong to a run of the whole template;
        // a single page asks neither.
        if (currentPage == 0 && printBackgroundImage && pageIndex < 0) {
            if (!askBackground()) {
                cancelled = true;
                break;
            }
        } else if (currentPage > 0 && pageIndex < 0) {
            showTurnOverPrompt(currentPage);
        }

        // The fields are laid out and the overflow question asked before
        // anything of the run is painted: No prints nothing.
        if (firstOfRun && currentPage == 0 && tablesOverflow()) {
            if (!askOverflow()) {
                cancelled = true;
                break;
            }
        }
        firstOfRun = false;

        if (!showDialog) {
            // Each page is a print job of its own, since print() begins and ends its painter; that
            // leaves time to turn the sheet between two jobs.
            if (!print(mPrinter))
                break;
            ++currentPage;
            if (pageIndex >= 0)
                break;
            continue;
        }

        LV_LOG << "preview on printer" << static_cast<void *>(mPrinter) << mPrinter->printerName();
        auto *dialog = new QPrintPreviewDialog(mPrinter);
        previewDialog = dialog;
        // The dialog may ask for painting several times, for instance after a change of paper.
        // currentPage must stay put until the dialog closes, so that each request paints the same
        // page.
        connect(dialog, &QPrintPreviewDialog::paintRequested, this, &ReportPage::print);
        connect(dialog, &QDialog::finished, dialog,
                [this, pageIndex](int) { onPreviewFinished(pageIndex); });
        dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowMaximizeButtonHint);
        dialog->adjustSize();
        if (cancelled) {
            dialog->deleteLater();
            break;
        }
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // On a screen with 1040 usable pixels in height the dialog becomes 936 high, and is
            // then centred in the usable area.
            dialog->resize(dialog->width(), int(area.height() * 0.9));
            const QRect g = dialog->geometry();
            dialog->move((area.left() + area.right()) / 2 - (g.right() - g.left()) / 2,
                         (area.top() + area.bottom()) / 2 - (g.bottom() - g.top()) / 2);
        }
        const int pageBefore = currentPage;
        dialog->exec();
        // Normally finished has moved currentPage on by one, say from 2 to 3, and a second call
        // would skip a page. If it has not, the page is counted here, or the loop would open the
        // same preview again.
        if (currentPage == pageBefore) // finished was not delivered
            onPreviewFinished(pageIndex);
        if (pageIndex >= 0)
            break;
    }
    // Answering No to a question also returns true; false means that a print job failed.
    return !mPrintFailed;
}

void ReportPage::onPreviewFinished(int)
{
    if (previewDialog) {
        previewDialog->hide();
        // This runs inside the dialog's own signal, so the dialog is deleted later, from the event
        // loop, and not at once.
        previewDialog->deleteLater();
        previewDialog.clear();
    }
    ++currentPage;
}

void ReportPage::closePreviewLater()
{
    // print() comes here through a zero timer because it runs while the dialog is painting and
    // must not close it there. Hiding ends exec(), and previewPage() takes over.
    if (previewDialog) {
        previewDialog->hide();
        previewDialog->deleteLater();
    }
}

bool ReportPage::print(QPrinter *printer)
{
    // Called directly or through a signal. A signal drops the result, so failures are also kept in
    // mPrintFailed.
    if (!printer)
        return false;
    printer->setFullPage(true);
    const int w = printer->width();
    const int h = printer->height();

    QPainter painter;
    if (!painter.begin(printer)) {
        LV_LOG << "print job not started on printer" << printer->printerName() << "output file"
               << printer->outputFileName() << "state" << int(printer->printerState());
        mPrintFailed = true;
        if (previewDialog)
            QTimer::singleShot(0, this, &ReportPage::closePreviewLater);
        return false;
    }
    painter.save();
    // Window and viewport are the same size, so one painter unit is one device pixel.
    painter.setWindow(0, 0, w, h);
    painter.setViewport(0, 0, w, h);

    const int i = currentPage;
    // Only the first two pages have a background: this one for page 0, backgroundImage2 for page
    // 1.
    if (i == 0 && printBackgroundImage && !backgroundImage.isNull())
        painter.drawPixmap(QRect(0, 0, w, h), backgroundImage);
    if (i < mPagesCount) {
        // Field positions run on through the stacked pages. With pages 1000 pixels high, page 2
        // has offset 2000, and a field at 2150 lands at 150.
        const double offset = i * printer->pageRect(QPrinter::DevicePixel).height();
        if (i == 1 && printBackgroundImage && !backgroundImage2.isNull())
            painter.drawPixmap(QRect(0, 0, w, h), backgroundImage2);
        const double scale = double(printer->logicalDpiX()) / 25.399931;
        for (AbstractField *field : qAsConst(fields)) {
            if (field)
                field->paint(painter, scale, offset);
        }
    }
    painter.restore();
    const bool ended = painter.end();
    const QPrinter::PrinterState state = printer->printerState();
    // A job that began well can still fail while its data goes out, so both the result of end()
    // and the printer's state are checked.
    if (!ended || state == QPrinter::Error || state == QPrinter::Aborted) {
        LV_LOG << "print job failed on printer" << printer->printerName() << "output file"
               << printer->outputFileName() << "state" << int(state);
        mPrintFailed = true;
        if (previewDialog)
            QTimer::singleShot(0, this, &ReportPage::closePreviewLater);
        return false;
    }
    return true;
}
