#include "documentstable.h"

#include "database.h"
#include "lvlog.h"
#include "messagebox.h"
#include "myfiltermodel.h"

#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

DocumentsTable::DocumentsTable(QWidget *parent)
    : DocumentsTableAbstract(parent)
{
    initTable();
}

DocumentsTable::~DocumentsTable() = default;

void DocumentsTable::initTable()
{
    sourceModel = Database::tableModel(QStringLiteral("ViewZelDocuments"));
    if (sourceModel) {
        sourceModel->select();
        while (sourceModel->canFetchMore())
            sourceModel->fetchMore();
    }
    auto *filterModel = new MyFilterModel(this);
    proxyModel = filterModel;
    filterModel->setSourceModel(sourceModel);

    static const char *const headers[] = {"docID",       "ФИО",      "Класс",     "Номер бланка",
                                          "Дата выдачи", "Отличник", "Примечание"};
    for (int c = 0; c < 7; ++c)
        filterModel->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(headers[c]));

    DocumentsTableAbstract::initTable();
    setColumnHidden(MyFilterModel::ColumnExcellent, true);
    spareWidthColumn = MyFilterModel::ColumnFio;
}

void DocumentsTable::onFiltersChanged(FilterListType filterList)
{
    currentFilterList = filterList;
    auto *filterModel = qobject_cast<MyFilterModel *>(proxyModel.data());
    if (!filterModel)
        return;
    filterModel->setFilterList(filterList);
    fetchAll();
    clearSelection();
    emit unselect();
}

void DocumentsTable::deleteDocuments(const QList<int> &sqlDocIds)
{
    deleteDocumentRecords(sqlDocIds);
}

int DocumentsTable::copyDocument(int sqlDocId)
{
    return copyDocumentRecord(sqlDocId);
}

void DocumentsTable::copyDocumentDetails(int sourceSqlDocId, int targetSqlDocId)
{
    copyDocumentDetailRecords(sourceSqlDocId, targetSqlDocId);
}

bool DocumentsTable::checkDocumentForReport(ReportList::ReportType type, int sqlDocId)
{
    return checkReportForDocument(type, sqlDocId);
}

void DocumentsTable::onTemplateForFillSelectedVirtual(int templateSqlId)
{
    DocumentsTableAbstract::onTemplateForFillSelectedVirtual(templateSqlId);
    bool templateFound = false;
    fillDocumentsFromTemplate(templateSqlId, idsForFill, &templateFound);
    // An unknown template changes nothing, and the ids wait for another choice.
    if (templateFound)
        idsForFill.clear();
}

// ---------------------------------------------------------------------------
// Record operations

namespace {

QString idListText(const QList<int> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

} // namespace

int copyDocumentRecord(int sqlDocId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT INTO ZelDocuments (isTemplate, isDuplicate, isExcellent, protocolDate, "
        "protocolNumber, regNumber, issueDate, birthDate, editDate, finishYear, classNumber, "
        "classLetter, addInfo, fio1) "
        "SELECT isTemplate, isDuplicate, isExcellent, protocolDate, protocolNumber, regNumber, "
        "issueDate, birthDate, editDate, finishYear, classNumber, classLetter, addInfo, "
        ":prefix || IFNULL(fio1, '') FROM ZelDocuments WHERE zelId = :zelId"));
    query.bindValue(QStringLiteral(":prefix"), QStringLiteral("КОПИЯ "));
    query.bindValue(QStringLiteral(":zelId"), sqlDocId);
    if (!Database::exec(query))
        return -1;
    // With no row inserted the driver still reports the connection's last
    // insert id, which belongs to some other record.
    if (query.numRowsAffected() != 1) {
        LV_LOG << "copyDocumentRecord: no record" << sqlDocId;
        return -1;
    }
    bool ok = false;
    const int newId = query.lastInsertId().toInt(&ok);
    return ok && newId > 0 ? newId : -1;
}

void copyDocumentDetailRecords(int sourceSqlDocId, int targetSqlDocId)
{
    static const char *const statements[] = {
        "INSERT INTO ZelDetails (zelId, name, rate) "
        "SELECT :zelId1, name, rate FROM ZelDetails WHERE zelId = :zelId2 ORDER BY detId",
        "INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, gosRate) "
        "SELECT :zelId1, name, yearRate, finalRate, gosRate FROM ZelCertificates "
        "WHERE zelId = :zelId2 ORDER BY certId",
        // A target that already has its FRDO row keeps it.
        "INSERT OR IGNORE INTO ZelFrdo (zelId, sexIsMale, birthPlace, citizenship, snils, "
        "yearElistment, studyPeriod, docSerial, docNumber, docName, docType, educationLevel, "
        "StateDuplicate, docNameOrig, issueDateOrig, docSerialOrig, docNumberOrig, "
        "regNumberOrig, fio1orig, fio2orig, fio3orig) "
        "SELECT :zelId1, sexIsMale, birthPlace, citizenship, snils, yearElistment, studyPeriod, "
        "docSerial, docNumber, docName, docType, educationLevel, StateDuplicate, docNameOrig, "
        "issueDateOrig, docSerialOrig, docNumberOrig, regNumberOrig, fio1orig, fio2orig, "
        "fio3orig FROM ZelFrdo WHERE zelId = :zelId2",
    };
    QSqlQuery query;
    for (const char *sql : statements) {
        query.clear();
        query.prepare(QString::fromLatin1(sql));
        query.bindValue(QStringLiteral(":zelId1"), targetSqlDocId);
        query.bindValue(QStringLiteral(":zelId2"), sourceSqlDocId);
        Database::exec(query);
    }
}

void deleteDocumentRecords(const QList<int> &sqlDocIds)
{
    if (sqlDocIds.isEmpty())
        return;
    const QString ids = QStringLiteral("(%1)").arg(idListText(sqlDocIds));
    static const char *const statements[] = {
        "DELETE FROM ZelDocuments WHERE zelId IN %1",
        "DELETE FROM ZelDetails WHERE zelId IN %1",
        "DELETE FROM ZelFrdo WHERE zelId IN %1",
        "DELETE FROM ZelCertificates WHERE zelId IN %1",
    };
    for (const char *sql : statements)
        delete Database::query(QString::fromLatin1(sql).arg(ids));
}

QString reportMismatchText(ReportList::ReportType type, bool isExcellent, int classNumber)
{
    QString detail;
    if ((type == ReportList::BasicCertificate || type == ReportList::SecondaryCertificate)
        && isExcellent)
        detail = QStringLiteral("Выбран бланк аттестата без отличия.");
    else if ((type == ReportList::BasicCertificateHonours
              || type == ReportList::SecondaryCertificateHonours)
             && !isExcellent)
        detail = QStringLiteral("Выбран бланк аттестата с отличием.");

    if (classNumber == 9
        && (type == ReportList::SecondaryCertificate
            || type == ReportList::SecondaryCertificateHonours
            || type == ReportList::SecondarySupplement))
        detail = QStringLiteral("Выбран бланк для 11 класса.");
    else if (classNumber == 11
             && (type == ReportList::BasicCertificate || type == ReportList::BasicCertificateHonours
                 || type == ReportList::BasicSupplement))
        detail = QStringLiteral("Выбран бланк для 9 класса.");
    return detail;
}

bool checkReportForDocument(ReportList::ReportType type, int sqlDocId)
{
    std::unique_ptr<QSqlQuery> query(Database::query(
        QStringLiteral("SELECT isExcellent, classNumber FROM ZelDocuments WHERE zelId=%1;")
            .arg(sqlDocId)));
    if (!query || !query->next())
        return true;
    const bool isExcellent = query->value(0).toBool();
    const int classNumber = query->value(1).toInt();
    query.reset();

    const QString detail = reportMismatchText(type, isExcellent, classNumber);
    if (detail.isEmpty())
        return true;
    const auto answer = MessageBox::show(
        nullptr, QMessageBox::NoIcon, QStringLiteral("Внимание!"),
        QStringLiteral("Несоответствие введённых данных \nи выбора бланка для печати! \n") + detail
            + QStringLiteral("\nПродолжить?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

QStringList templateFillColumns()
{
    return {QStringLiteral("isDuplicate"),   QStringLiteral("isExcellent"),
            QStringLiteral("finishYear"),    QStringLiteral("classNumber"),
            QStringLiteral("classLetter"),   QStringLiteral("protocolNumber"),
            QStringLiteral("protocolDate"),  QStringLiteral("regNumber"),
            QStringLiteral("issueDate"),     QStringLiteral("comment"),
            QStringLiteral("zelNumber"),     QStringLiteral("addInfo"),
            QStringLiteral("customComment")};
}

bool fillDocumentsFromTemplate(int templateSqlId, const QList<int> &sqlDocIds, bool *templateFound)
{
    if (templateFound)
        *templateFound = false;
    // Only the program's own column names go into the statement; the values
    // travel as bound parameters.
    const QStringList columns = templateFillColumns();
    QSqlQuery read;
    read.prepare(QStringLiteral("SELECT %1 FROM ZelDocuments WHERE zelId = :zelId")
                     .arg(columns.join(QStringLiteral(", "))));
    read.bindValue(QStringLiteral(":zelId"), templateSqlId);
    if (!Database::exec(read) || !read.next())
        return false;
    if (templateFound)
        *templateFound = true;

    QStringList assignments;
    QList<QPair<QString, QVariant>> values;
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant value = read.value(i);
        if (value.isNull() || value.toString().isEmpty())
            continue;
        assignments << QStringLiteral("%1=:%1").arg(columns.at(i));
        values << qMakePair(columns.at(i), value);
    }
    read.finish();

    bool ok = true;
    for (int id : sqlDocIds) {
        std::unique_ptr<QSqlQuery> clear(
            Database::query(QStringLiteral("DELETE FROM ZelDetails WHERE zelId=%1").arg(id)));
        ok = ok && clear && clear->lastError().type() == QSqlError::NoError;
        copyDocumentDetailRecords(templateSqlId, id);
    }
    if (sqlDocIds.isEmpty() || assignments.isEmpty())
        return ok;

    const QString sql = QStringLiteral("UPDATE ZelDocuments SET %1 WHERE zelId IN (%2);")
                            .arg(assignments.join(QStringLiteral(", ")), idListText(sqlDocIds));
    LV_LOG << sql;
    QSqlQuery update;
    update.prepare(sql);
    for (const auto &value : values)
        update.bindValue(QLatin1Char(':') + value.first, value.second);
    return Database::exec(update) && ok;
}
