#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QStringList>

struct ReportInfo;

// The eight kinds of pre-printed blank forms the program prints on, and the
// process-wide registry of them. init() builds the registry once at start-up,
// before any reader exists; afterwards it never changes.
class ReportList
{
public:
    ReportList() = delete;

    // The code of a blank-form kind; the codes travel as plain ints (any
    // int is a value of the type, so an unknown code can be held and refused).
    enum ReportType : int {
        BasicCertificate = 501,
        BasicCertificateHonours = 502,
        BasicSupplement = 503,
        SecondaryCertificate = 504,
        SecondaryCertificateHonours = 505,
        SecondarySupplement = 506,
        CorrectionalCertificate = 507,
        StudyReference = 508,
    };

    // The eight kinds in the order of their codes.
    static QList<ReportInfo *> reports;
    // The same eight kinds under their codes.
    static QMap<int, ReportInfo *> reportsByType;

    // Builds the registry; a second call does nothing.
    static void init();
    // The kind registered under type, or nullptr. Never adds an entry.
    static ReportInfo *reportInfo(int type);
    // The template file names of the eight kinds, in the order of their
    // codes; builds the registry first. What the data directory's copy,
    // move and factory restore take along.
    static QStringList templateFileNames();
};

Q_DECLARE_METATYPE(ReportList::ReportType)

// ReportInfo needs the complete ReportList; including it here lets every
// user of the registry include this one header.
#include "reportinfo.h"
