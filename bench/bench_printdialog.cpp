// Print dialog figures: changing the kind with the preview on, the first
// time each kind is shown and afterwards, with the shipped templates and
// with their backgrounds raised to 300 dpi. The floor, in the same run: the
// same pictures, already decoded, set on the dialog's picture item and
// painted. Prints figures; asserts nothing about time.

#include "benchutil.h"
#include "databasefixture.h"
#include "testenvironment.h"

#include "database.h"
#include "factorytemplates.h"
#include "numericlocale.h"
#include "printdialog.h"
#include "producttypeinfo.h"
#include "reportlist.h"
#include "reportpage.h"
#include "templatefile.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QListWidget>

#include <cstdio>

namespace {

using lvtest::ms;

QGraphicsPixmapItem *pictureItem(QGraphicsView *view)
{
    for (QGraphicsItem *item : view->scene()->items())
        if (auto *p = dynamic_cast<QGraphicsPixmapItem *>(item))
            return p;
    return nullptr;
}

// Every shipped template with both pictures at 300 dpi (A4).
void raiseTo300dpi()
{
    for (const ReportInfo *info : qAsConst(ReportList::reports)) {
        const QString path = templateFilePath(info->type);
        ReportPage page(nullptr);
        if (!page.loadFromFile(path) || page.backgroundImage.isNull())
            continue;
        const bool portrait = page.backgroundImage.height() > page.backgroundImage.width();
        const QSize a4 = portrait ? QSize(2480, 3508) : QSize(3508, 2480);
        page.backgroundImage = page.backgroundImage.scaled(a4);
        if (!page.backgroundImage2.isNull())
            page.backgroundImage2 = page.backgroundImage2.scaled(a4);
        page.saveToFile(path);
    }
}

void run(const char *what)
{
    auto *dialog = new PrintDialog(nullptr);
    dialog->show();
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listWidget"));
    auto *view = dialog->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxPreview"))->setChecked(true);
    const int kinds = list->count();
    QVector<QPixmap> pictures(kinds);
    double first = 0, again = 0, worst = 0;
    QElapsedTimer t;
    for (int round = 0; round < 3; ++round) {
        for (int row = 0; row < kinds; ++row) {
            t.start();
            list->setCurrentRow(row);
            view->viewport()->repaint();
            const double took = ms(t);
            if (round == 0) {
                first += took;
                pictures[row] = pictureItem(view)->pixmap();
            } else {
                again += took;
                worst = qMax(worst, took);
            }
        }
    }
    // The floor: the decoded pictures set and painted, nothing read.
    QGraphicsPixmapItem *item = pictureItem(view);
    t.start();
    for (int round = 0; round < 2; ++round)
        for (int row = 0; row < kinds; ++row) {
            item->setPixmap(pictures[row]);
            view->viewport()->repaint();
        }
    const double floor = ms(t) / (2 * kinds);
    std::printf("%s: first show of a kind %.1f ms on average; a later change of kind %.1f ms on "
                "average, %.1f ms at most (target <= 50 ms); floor (picture set and painted) "
                "%.1f ms\n",
        what, first / kinds, again / (2 * kinds), worst, floor);
    std::fflush(stdout);
    delete dialog;
}

} // namespace

int main(int argc, char **argv)
{
    lvtest::isolateEnvironment("bench_printdialog");
    QApplication app(argc, argv);
    resetNumericLocale(); // as the program does
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    if (!lvtest::DatabaseFixture::freshDatabase()
        || !installFactoryTemplates(Database::dataPath())) {
        std::fprintf(stderr, "no database or templates\n");
        return 1;
    }
    run("shipped templates");
    raiseTo300dpi();
    run("backgrounds at 300 dpi");
    lvtest::cleanupEnvironment();
    return 0;
}
