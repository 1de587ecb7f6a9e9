/*
 * Keeps the program's product type in one file-level variable and builds names, titles and version
 * texts on request. The functions ending in Of() take a type as argument, while shortTitle(),
 * title() and description() use the stored one. Texts are put together at each call, so
 * setProductType() has to run before a title is fetched for display: a string already handed out
 * does not change.
 */
#include "producttypeinfo.h"

#include "datapaths.h"

namespace {
ProductTypeInfo::ProductType g_productType = ProductTypeInfo::UndefinedProductType;
}

ProductTypeInfo::ProductType ProductTypeInfo::productType()
{
    return g_productType;
}

void ProductTypeInfo::setProductType(ProductType type)
{
    g_productType = type;
}

QString ProductTypeInfo::productNameOf(ProductType type)
{
    switch (type) {
    case ZelProduct:
        return DataPaths::applicationName();
    default:
        return QString();
    }
}

QString ProductTypeInfo::productName()
{
    // The stored type is not consulted: this gives the application name even while the type is
    // undefined, where productNameOf() gives an empty string.
    return DataPaths::applicationName();
}

QString ProductTypeInfo::shortTitleOf(ProductType type)
{
    QString title = QStringLiteral("АРМ");
    switch (type) {
    case ZelProduct:
        title += QStringLiteral(" ЗЕЛ");
        break;
    case UndefinedProductType:
        title += QStringLiteral(" ???");
        break;
    // A value that is no enumerator, such as one cast from an int, leaves the bare prefix.
    default:
        break;
    }
    return title;
}

QString ProductTypeInfo::shortTitle()
{
    return shortTitleOf(productType());
}

QString ProductTypeInfo::titleOf(ProductType type)
{
    QString title = QStringLiteral("АРМ ЛВ ГЛАН");
    switch (type) {
    case ZelProduct:
        title += QStringLiteral(" для документов об основном общем, среднем общем образовании");
        break;
    default:
        title += QStringLiteral(" ?????? ????");
        break;
    }
    return title;
}

QString ProductTypeInfo::title()
{
    return titleOf(productType());
}

QString ProductTypeInfo::version()
{
    return QStringLiteral("%1.%2.%3")
        .arg(qint64(versionMajor))
        .arg(qint64(versionMinor))
        .arg(qint64(versionPatch));
}

QString ProductTypeInfo::titleVersion()
{
    // Each arg() fills the lowest-numbered marker left, so the title goes in first; a title
    // containing "%2" would have that filled with the major number.
    return QStringLiteral("%1 v%2.%3.%4")
        .arg(title())
        .arg(qint64(versionMajor))
        .arg(qint64(versionMinor))
        .arg(qint64(versionPatch));
}

QString ProductTypeInfo::titleVersionBuild()
{
    // With the present constants the text ends in "v0.5.7 build 1270".
    return QStringLiteral("%1 v%2.%3.%4 build %5")
        .arg(title())
        .arg(qint64(versionMajor))
        .arg(qint64(versionMinor))
        .arg(qint64(versionPatch))
        .arg(qint64(versionBuild));
}

QString ProductTypeInfo::description()
{
    QString text;
    switch (productType()) {
    case ZelProduct:
        text += QStringLiteral(
            "Программный модуль заполнения бланков документов об основном общем, среднем общем "
            "образовании (далее - модуль) «АРМ ЛВ ГЛАН для документов об основном общем, среднем "
            "общем образовании» представляет собой программное средство, предназначенное для "
            "использования в образовательных учреждениях. Модуль позволяет автоматизировать работу "
            "по заполнению документов об образовании. Средства ввода информации с клавиатуры "
            "специальным образом эргономически оптимизированы, для того, чтобы ручной ввод был "
            "минимальным по объёму и при этом максимально удобным для пользователя.");
        break;
    default:
        text += QStringLiteral(" ???");
        break;
    }
    return text;
}
