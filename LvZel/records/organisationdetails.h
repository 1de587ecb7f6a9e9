#pragma once

#include <QString>

// The organisation's details as the Variables table keeps them: the names in
// two cases, the region code, the locality, the head and the time of the
// last change.
struct OrganisationDetails
{
    QString orgName1; // "OrgName_1"
    QString orgName2; // "OrgName_2"
    QString region; // "Region"
    QString city; // "City"
    QString date; // "Date"
    QString boss; // "Boss"

    // Reads the six keys; a key that is not stored gives an empty text.
    static OrganisationDetails load();

    // Writes the six keys as given, in one transaction: either all of them
    // change or none does. False when any write or the commit failed.
    bool save() const;
};
