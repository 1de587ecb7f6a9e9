/*
 * Copies the organisation's details between the struct and named variables in the database.
 * Reading takes one lookup a key, while saving puts all the writes under one transaction and
 * reports success only after its commit.
 */
#include "organisationdetails.h"

#include "database.h"
#include "lvlog.h"
#include "transaction.h"

OrganisationDetails OrganisationDetails::load()
{
    OrganisationDetails details;
    // The key texts must match those in save() and, except for Date, those PrintRecords reads; a
    // key changed in one place alone would read as empty.
    details.orgName1 = Database::variable(QStringLiteral("OrgName_1"));
    details.orgName2 = Database::variable(QStringLiteral("OrgName_2"));
    details.region = Database::variable(QStringLiteral("Region"));
    details.city = Database::variable(QStringLiteral("City"));
    details.date = Database::variable(QStringLiteral("Date"));
    details.boss = Database::variable(QStringLiteral("Boss"));
    return details;
}

bool OrganisationDetails::save() const
{
    // The printing side reads the names, the locality and the head together:
    // a half-written set would print one organisation's name with another's
    // head.
    Database::instance();
    Transaction transaction;
    // The chain stops at the first write that fails, so the later keys are not tried and commit()
    // is not reached.
    const bool ok = Database::setVariable(QStringLiteral("OrgName_1"), orgName1)
        && Database::setVariable(QStringLiteral("OrgName_2"), orgName2)
        && Database::setVariable(QStringLiteral("City"), city)
        && Database::setVariable(QStringLiteral("Region"), region)
        && Database::setVariable(QStringLiteral("Date"), date)
        && Database::setVariable(QStringLiteral("Boss"), boss);
    if (!ok)
        return false;
    if (!transaction.commit()) {
        LV_LOG << "organisation details: commit failed";
        return false;
    }
    return true;
}
