/*
 * Builds the registry of form kinds from a constant table. Each table row becomes one ReportInfo,
 * reachable both through the ordered list and through the map by code, which point to the same
 * objects. Each entry also receives a loader for single pages and a maker of loaders for batches.
 * init() must run before reports or reportInfo are used; templateFileNames calls it itself.
 */
#include "reportlist.h"

#include "recordloader.h"

#include <memory>

QList<ReportInfo *> ReportList::reports;
QMap<int, ReportInfo *> ReportList::reportsByType;

void ReportList::init()
{
    // A filled list is the sign that the registry exists; building it again would append every
    // kind twice.
    if (!reports.isEmpty())
        return;
    // Registering the name lets queued signal connections carry the type as an argument.
    qRegisterMetaType<ReportList::ReportType>("ReportList::ReportType");

    struct Row {
        ReportType type;
        const char *title;
        const char *templateName;
        const char *description;
    };
    // The row order here becomes the order of the print dialog's list, which stores the last
    // choice as a row number, so reordering makes a saved choice point to another kind. The
    // template names must match the files in the resource folder.
    static const Row rows[] = {
        {BasicCertificate, "Бланк аттестата об основном общем образовании", "id152",
         "Бланк аттестата об основном общем образовании, без обложки (Приказ № 545 от "
         "05.10.2020г.)"},
        {BasicCertificateHonours, "Бланк аттестата об основном общем образовании с отличием",
         "id154",
         "Бланк аттестата об основном общем образовании с отличием, без обложки (Приказ № 545 "
         "от 05.10.2020г.)"},
        {BasicSupplement, "Бланк приложения к аттестату об основном общем образовании", "id156",
         "Бланк приложения к аттестату об основном общем образовании / аттестату об основном "
         "общем образовании с отличием (Приказ № 545 от 05.10.2020г.)"},
        {SecondaryCertificate, "Бланк аттестата о среднем общем образовании", "id157",
         "Бланк аттестата о среднем общем образовании, без обложки (Приказ № 545 от "
         "05.10.2020г.)"},
        {SecondaryCertificateHonours, "Бланк аттестата о среднем общем образовании с отличием",
         "id159",
         "Бланк аттестата о среднем общем образовании с отличием, без обложки (Приказ № 545 от "
         "05.10.2020г.)"},
        {SecondarySupplement, "Бланк приложения к аттестату о среднем общем образовании", "id161",
         "Бланк приложения к аттестату о среднем общем образовании / аттестату о среднем общем "
         "образовании с отличием (Приказ № 545 от 05.10.2020г.)"},
        {CorrectionalCertificate,
         "Бланк свидетельства об обучении лиц, обучавшимся по адаптированным программам "
         "коррекционной школы",
         "id162",
         "Бланк свидетельства об обучении лиц, обучавшимся по адаптированным программам "
         "коррекционной школы (Приказ № 1145 от 14.10.2013г.)"},
        {StudyReference, "Справка об обучении в образовательной организации", "id164",
         "Справка об обучении в образовательной организации"},
    };

    for (const Row &row : rows) {
        auto *info = new ReportInfo;
        info->type = row.type;
        info->title = QString::fromUtf8(row.title);
        info->templateName = QString::fromUtf8(row.templateName);
        info->description = QString::fromUtf8(row.description);
        reports.append(info);
    }
    for (ReportInfo *info : qAsConst(reports)) {
        info->loadData = recordLoader;
        // Each call makes a separate RecordLoader. std::function needs a copyable callable, hence
        // the shared_ptr: copies of the returned function use the same loader, which is freed with
        // the last of them.
        info->newBatchLoader = [] {
            const auto loader = std::make_shared<RecordLoader>();
            return ReportInfo::LoadData([loader](ReportPage *page, int recordId, bool isRecord) {
                loader->load(page, recordId, isRecord);
            });
        };
        reportsByType.insert(int(info->type), info);
    }
}

ReportInfo *ReportList::reportInfo(int type)
{
    // value() answers an unknown code with nullptr, whereas operator[] on this map would insert an
    // entry.
    return reportsByType.value(type, nullptr);
}

QStringList ReportList::templateFileNames()
{
    init();
    QStringList names;
    for (const ReportInfo *info : qAsConst(reports))
        names << templateFileName(info->templateName);
    return names;
}
