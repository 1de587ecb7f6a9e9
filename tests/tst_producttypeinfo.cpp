/*
 * Checks the texts ProductTypeInfo gives for an explicit product code and for the product
 * currently set. The order of the slots matters: Qt Test runs them as declared, and the product
 * type is shared static state, so the slot that expects the undefined type has to run before
 * versionTexts sets ZelProduct, which nothing here undoes. titlesOfCodes can stand between them
 * because it passes its codes explicitly.
 */
#include "producttypeinfo.h"
#include "testenvironment.h"

#include <QApplication>
#include <QtTest>

class TestProductTypeInfo : public QObject
{
    Q_OBJECT
private slots:
    void beforeTypeIsSet();
    void titlesOfCodes_data();
    void titlesOfCodes();
    void versionTexts();
};

void TestProductTypeInfo::beforeTypeIsSet()
{
    QCOMPARE(ProductTypeInfo::productType(), ProductTypeInfo::UndefinedProductType);
    // The name is already "LvZel" with no type set, although productNameOf() gives an empty text
    // for the undefined code 255.
    QCOMPARE(ProductTypeInfo::productName(), QStringLiteral("LvZel"));
    QCOMPARE(ProductTypeInfo::title(), QStringLiteral("АРМ ЛВ ГЛАН ?????? ????"));
    QCOMPARE(ProductTypeInfo::shortTitle(), QStringLiteral("АРМ ???"));
    QCOMPARE(ProductTypeInfo::description(), QStringLiteral(" ???"));
}

void TestProductTypeInfo::titlesOfCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortTitle");
    QTest::addColumn<QString>("title");
    QTest::newRow("this product") << 5 << "LvZel" << "АРМ ЗЕЛ"
                                  << "АРМ ЛВ ГЛАН для документов об основном общем, среднем общем образовании";
    QTest::newRow("undefined") << 255 << "" << "АРМ ???" << "АРМ ЛВ ГЛАН ?????? ????";
    // An unknown code shares the long placeholder title with 255, but its short title has no
    // question marks.
    QTest::newRow("unknown code") << 7 << "" << "АРМ" << "АРМ ЛВ ГЛАН ?????? ????";
}

void TestProductTypeInfo::titlesOfCodes()
{
    QFETCH(int, code);
    // The cast lets numbers without an enumerator, such as 7, reach the lookups.
    const auto type = ProductTypeInfo::ProductType(code);
    QTEST(ProductTypeInfo::productNameOf(type), "name");
    QTEST(ProductTypeInfo::shortTitleOf(type), "shortTitle");
    QTEST(ProductTypeInfo::titleOf(type), "title");
}

void TestProductTypeInfo::versionTexts()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    QCOMPARE(ProductTypeInfo::productName(), QStringLiteral("LvZel"));
    QCOMPARE(ProductTypeInfo::version(), QStringLiteral("0.5.7"));
    QCOMPARE(ProductTypeInfo::titleVersion(), ProductTypeInfo::titleOf(ProductTypeInfo::ZelProduct) + " v0.5.7");
    QCOMPARE(ProductTypeInfo::titleVersionBuild(),
             ProductTypeInfo::titleOf(ProductTypeInfo::ZelProduct) + " v0.5.7 build 1270");
    QVERIFY(ProductTypeInfo::description().startsWith(QStringLiteral("Программный модуль")));
}

LV_TEST_MAIN(TestProductTypeInfo)
#include "tst_producttypeinfo.moc"
