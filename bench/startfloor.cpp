// The floor of bench_startup: a bare Qt program that does what a user sees
// the register program do at start and nothing else. A splash with the same
// picture, then a main window of the same size holding one table view over
// the register's rows, read with the same query the register's model runs,
// into a plain table model.
//
//   startfloor <splash picture> <register database file>
//
// It runs until it is killed; bench_startup measures it the way it measures
// the program.

#include <QApplication>
#include <QMainWindow>
#include <QSplashScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QVector>

#include <utility>

namespace {

class RowsModel : public QAbstractTableModel
{
public:
    RowsModel(QVector<QVector<QVariant>> rows, QStringList headers)
        : m_rows(std::move(rows))
        , m_headers(std::move(headers))
    {
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_headers.size();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        return m_rows.at(index.row()).at(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_headers.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QVector<QVector<QVariant>> m_rows;
    QStringList m_headers;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;

    QSplashScreen splash(QPixmap(QString::fromLocal8Bit(argv[1])));
    splash.show();
    QApplication::processEvents();
    splash.showMessage(
        QStringLiteral("Загрузка..."), Qt::AlignHCenter | Qt::AlignBottom, Qt::black);

    QVector<QVector<QVariant>> rows;
    QStringList headers;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[2]));
        if (!db.open())
            return 3;
        // What the register's table model selects.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT * FROM ViewZelDocuments")))
            return 4;
        const QSqlRecord record = query.record();
        for (int c = 0; c < record.count(); ++c)
            headers << record.fieldName(c);
        while (query.next()) {
            QVector<QVariant> row(record.count());
            for (int c = 0; c < record.count(); ++c)
                row[c] = query.value(c);
            rows.append(std::move(row));
        }
    }

    RowsModel model(std::move(rows), headers);
    QMainWindow window;
    auto *view = new QTableView;
    view->setModel(&model);
    window.setCentralWidget(view);
    // The register window's size at its first start.
    window.resize(1000, 700);
    window.show();
    return QApplication::exec();
}
