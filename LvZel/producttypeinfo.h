/*
 * Offers the product type, its titles and the version as static members only, with the deleted
 * constructor ruling out instances; the type set through setProductType() holds for the whole
 * process.
 */
#pragma once

#include <QString>

// Which product the running program is, and how it names and titles itself.
class ProductTypeInfo
{
public:
    enum ProductType : int {
        ZelProduct = 5,
        UndefinedProductType = 255,
    };

    ProductTypeInfo() = delete;

    static ProductType productType();
    static void setProductType(ProductType type);

    static QString productNameOf(ProductType type);
    static QString productName();
    static QString shortTitleOf(ProductType type);
    static QString shortTitle();
    static QString titleOf(ProductType type);
    static QString title();
    static QString version();
    static QString titleVersion();
    static QString titleVersionBuild();
    static QString description();

    // The version texts are formatted from these constants; versionBuild appears in
    // titleVersionBuild() alone.
    static constexpr int versionMajor = 0;
    static constexpr int versionMinor = 5;
    static constexpr int versionPatch = 7;
    static constexpr int versionBuild = 1270;
};
