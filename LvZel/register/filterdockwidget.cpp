#include "filterdockwidget.h"
#include "ui_filterdockwidget.h"

#include <QDate>
#include <QDebug>
#include <QScrollArea>
#include <QStyle>

FilterDockWidget::FilterDockWidget(QWidget *parent)
    : FilterDockWidgetAbstract(parent)
    , ui(std::make_unique<Ui::FilterDockWidget>())
{
    ui->setupUi(this);

    connect(ui->pushButtonClear, &QPushButton::clicked, this, &FilterDockWidget::clearForms);

    // The start of the range can never pass its end.
    // A typed date that is wrong or out of range changes no date: the filter
    // keeps its last good value.
    connect(ui->dateEditFrom, &DateField::dateChanged, ui->dateEditTo, &DateField::setMinimumDate);
    connect(ui->dateEditTo, &DateField::dateChanged, ui->dateEditFrom, &DateField::setMaximumDate);
    ui->dateEditTo->setDate(QDate::currentDate());
    ui->dateEditFrom->setDate(QDate::currentDate());

    connect(ui->dateEditFrom, &DateField::dateChanged, this, &FilterDockWidget::apply);
    connect(ui->dateEditTo, &DateField::dateChanged, this, &FilterDockWidget::apply);
    connect(ui->lineEditFio1, &QLineEdit::textEdited, this, &FilterDockWidget::apply);
    connect(ui->lineEditClass, &QLineEdit::textEdited, this, &FilterDockWidget::apply);
    connect(ui->radioButtonAll, &QRadioButton::toggled, this, &FilterDockWidget::apply);
    connect(ui->radioButtonNotExcellent, &QRadioButton::toggled, this, &FilterDockWidget::apply);
    connect(ui->radioButtonExcellent, &QRadioButton::toggled, this, &FilterDockWidget::apply);

    ui->dateEditFrom->setEnabled(ui->checkBox->isChecked());
    ui->dateEditTo->setEnabled(ui->checkBox->isChecked());

    clearForms();

    // The register's window may be lower than the form: the form then
    // scrolls (by the wheel, or to the field that Tab reaches) instead of
    // being cut at the bottom.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(ui->dockWidgetContents);
    setWidget(scroll);
    setMinimumHeight(0);

    // The labels "С" and "По" take their own width and the dates the rest;
    // the panel opens wide enough for the whole form in the user's font,
    // with room for the scroll bar beside it, so that its appearing never
    // squeezes the dates (the register's window keeps the panel at this
    // width). The sizes count only once the style has seen the widgets.
    ensurePolished();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    scroll->setMinimumWidth(ui->dockWidgetContents->minimumSizeHint().width() + scrollBar);
    resize(qMax(width(), minimumSizeHint().width()), height());
}

FilterDockWidget::~FilterDockWidget() = default;

FilterListType FilterDockWidget::filterList()
{
    FilterListType list;
    if (ui->checkBox->isChecked()) {
        list << qMakePair(QStringLiteral("dateFrom"), QVariant(ui->dateEditFrom->date()));
        list << qMakePair(QStringLiteral("dateTo"), QVariant(ui->dateEditTo->date()));
    }
    const QString fio = ui->lineEditFio1->text().trimmed();
    if (!fio.isEmpty())
        list << qMakePair(QStringLiteral("fio"), QVariant(fio));
    const QString classNumber = ui->lineEditClass->text().trimmed();
    if (!classNumber.isEmpty())
        list << qMakePair(QStringLiteral("classNumber"), QVariant(classNumber));
    if (ui->radioButtonExcellent->isChecked())
        list << qMakePair(QStringLiteral("isExcellent"), QVariant(1));
    else if (ui->radioButtonNotExcellent->isChecked())
        list << qMakePair(QStringLiteral("isExcellent"), QVariant(0));
    qDebug() << list;
    return list;
}

void FilterDockWidget::clearForms()
{
    {
        // Each of these changes would send a list of its own, and every list
        // re-filters the whole register; the one list that counts is sent
        // below.
        const QSignalBlocker blockCheck(ui->checkBox);
        const QSignalBlocker blockAll(ui->radioButtonAll);
        const QSignalBlocker blockNot(ui->radioButtonNotExcellent);
        const QSignalBlocker blockOnly(ui->radioButtonExcellent);
        ui->checkBox->setChecked(false);
        ui->radioButtonAll->setChecked(true);
    }
    ui->dateEditFrom->setEnabled(false);
    ui->dateEditTo->setEnabled(false);
    ui->lineEditFio1->clear();
    ui->lineEditClass->clear();
    apply();
}

void FilterDockWidget::on_checkBox_stateChanged(int arg1)
{
    ui->dateEditFrom->setEnabled(arg1 != 0);
    ui->dateEditTo->setEnabled(arg1 != 0);
    apply();
}

void FilterDockWidget::on_pushButtonApply_clicked()
{
    apply();
}
