// Figures of spell checking over Debian's Russian dictionary: creating the
// checker beside a bare Hunspell object over the same files, with the
// memory it takes, and checking the 40 line edits of a record dialog that
// loads a record (all filled at once) beside the bare spell calls for the
// same words. Prints figures; asserts nothing about time.

#include "benchutil.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include "database.h"
#include "numericlocale.h"
#include "spellchecker.h"
#include "spellchecking.h"
#include "spelldictionary.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <hunspell.hxx>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFields = 40;
constexpr int kCreations = 5;
constexpr int kLoads = 200;

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What a record dialog's line edits hold for record i: names, places, the
// document's title, class, dates and numbers, a few misspelled.
QStringList recordTexts(int i)
{
    const QStringList &surnames = lvtest::sampleSurnames();
    const QStringList &names = lvtest::sampleNames();
    QStringList texts { surnames.at(i % surnames.size()), names.at(i % names.size()),
        QStringLiteral("Иванович"), surnames.at((i + 3) % surnames.size()) + QStringLiteral("у"),
        names.at((i + 2) % names.size()) + QStringLiteral("у"), QStringLiteral("Ивановичу"),
        QStringLiteral("11"), QStringLiteral("А"), QStringLiteral("30.06.2021"),
        QStringLiteral("%1").arg(1000 + i), QStringLiteral("Аттестат о среднем общем образовании"),
        QStringLiteral("Муниципальное бюджетное общеобразовательное учреждение"),
        QStringLiteral("средняя общеобразовательная школа № 5"),
        QStringLiteral("г. Новосибирск, Новосибирская область"),
        QStringLiteral("Российская Федерация"), QStringLiteral("Директор школы"),
        QStringLiteral("Петрова Анна Сергеевна"), QStringLiteral("Похвальный лист"),
        QStringLiteral("очная форма обучения"), QStringLiteral("Среднее общее образование") };
    for (const QString &subject : lvtest::sampleSubjectNames()) {
        if (texts.size() == kFields)
            break;
        // Every other record has a typo in a subject name.
        texts << (i % 2 ? subject : subject + QStringLiteral("ф"));
    }
    while (texts.size() < kFields)
        texts << QStringLiteral("примечание %1").arg(i);
    return texts;
}

QStringList wordsOf(const QStringList &texts)
{
    static const QRegularExpression separator(
        QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (const QString &text : texts)
        words << text.split(separator, Qt::SkipEmptyParts);
    return words;
}

} // namespace

int main(int argc, char **argv)
{
    lvtest::isolateEnvironment("bench_spellcheck");
    QApplication app(argc, argv);
    resetNumericLocale(); // as the program does

    if (!installSpellDictionary(Database::dataPath())) {
        std::printf("no system Russian dictionary (hunspell-ru): nothing to measure\n");
        lvtest::cleanupEnvironment();
        return 0;
    }
    const QString base = Database::dataPath() + QStringLiteral("/dict/ru_RU");
    const QByteArray aff = QFile::encodeName(base + QStringLiteral(".aff"));
    const QByteArray dic = QFile::encodeName(base + QStringLiteral(".dic"));
    std::printf("dictionary: %.1f MiB word file\n", QFile(base + ".dic").size() / 1048576.0);

    // Creation, memory first (a fresh process has nothing loaded yet).
    const double rssBefore = residentMiB();
    QElapsedTimer t;
    t.start();
    if (!initSpellChecker()) {
        std::printf("the checker was not created\n");
        return 1;
    }
    const double firstCreation = lvtest::ms(t);
    const double rssChecker = residentMiB() - rssBefore;

    std::vector<double> ours, bare;
    for (int i = 0; i < kCreations; ++i) {
        t.restart();
        {
            SpellChecker checker(base, Database::settingsPath() + QStringLiteral("/dict/user.dic"));
        }
        ours.push_back(lvtest::ms(t));
        t.restart();
        {
            Hunspell hunspell(aff.constData(), dic.constData());
        }
        bare.push_back(lvtest::ms(t));
    }
    std::printf("checker creation:  first %.1f ms (start-up), median of %d: %.1f ms; "
                "bare Hunspell: %.1f ms\n",
        firstCreation, kCreations, median(ours), median(bare));
    std::printf("checker memory:    %.1f MiB resident\n", rssChecker);

    // A record dialog loading records: 40 line edits filled at once.
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    QList<QLineEdit *> edits;
    for (int i = 0; i < kFields; ++i) {
        edits << new QLineEdit;
        layout->addWidget(edits.last());
    }
    installSpellChecking(&dialog);
    dialog.show();
    QApplication::processEvents();

    std::vector<QStringList> records;
    for (int i = 0; i < kLoads; ++i)
        records.push_back(recordTexts(i));

    t.restart();
    for (const QStringList &texts : records) {
        for (int f = 0; f < kFields; ++f)
            edits.at(f)->setText(texts.at(f));
    }
    const double filledChecked = lvtest::ms(t) / kLoads;

    // The same fills with nothing attached: what the dialog costs anyway.
    QDialog plain;
    auto *plainLayout = new QVBoxLayout(&plain);
    QList<QLineEdit *> plainEdits;
    for (int i = 0; i < kFields; ++i) {
        plainEdits << new QLineEdit;
        plainLayout->addWidget(plainEdits.last());
    }
    plain.show();
    QApplication::processEvents();
    t.restart();
    for (const QStringList &texts : records) {
        for (int f = 0; f < kFields; ++f)
            plainEdits.at(f)->setText(texts.at(f));
    }
    const double filledPlain = lvtest::ms(t) / kLoads;

    // The floor: Hunspell's own spell calls for the same words, already in
    // the dictionary's encoding.
    Hunspell hunspell(aff.constData(), dic.constData());
    std::vector<std::vector<std::string>> encoded;
    int words = 0, wrong = 0;
    for (const QStringList &texts : records) {
        encoded.emplace_back();
        for (const QString &word : wordsOf(texts))
            encoded.back().push_back(word.toStdString());
        words += int(encoded.back().size());
    }
    t.restart();
    for (const auto &record : encoded) {
        for (const std::string &word : record)
            wrong += hunspell.spell(word) ? 0 : 1;
    }
    const double rawSpell = lvtest::ms(t) / kLoads;

    std::printf("record load (%d line edits, %d words, %d misspelled per load on average):\n",
        kFields, words / kLoads, wrong / kLoads);
    std::printf("  filled and checked: %.2f ms; filled, no checking: %.2f ms; "
                "checking alone: %.2f ms; bare spell calls: %.2f ms\n",
        filledChecked, filledPlain, filledChecked - filledPlain, rawSpell);

    lvtest::cleanupEnvironment();
    return 0;
}
