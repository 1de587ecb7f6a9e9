CREATE TABLE "ZelDocuments" (
    "zelId"          INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
    "isTemplate"     INTEGER,
    "isDuplicate"    INTEGER,
    "isExcellent"    INTEGER,
    "fio1"           TEXT,
    "fio2"           TEXT,
    "fio3"           TEXT,
    "fio1_"          TEXT,
    "fio2_"          TEXT,
    "fio3_"          TEXT,
    "birthDate"      TEXT,
    "finishYear"     TEXT,
    "classNumber"    TEXT,
    "classLetter"    TEXT,
    "protocolNumber" TEXT,
    "protocolDate"   INTEGER,
    "regNumber"      TEXT,
    "issueDate"      TEXT,
    "comment"        TEXT,
    "editDate"       TEXT,
    "zelNumber"      TEXT,
    "addInfo"        TEXT,
    "customComment"  TEXT
);

CREATE TABLE "ZelDetails" (
    "detId" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
    "zelId" INTEGER NOT NULL,
    "name"  TEXT,
    "rate"  TEXT
);

CREATE TABLE "ZelCertificates" (
    "certId"    INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
    "zelId"     INTEGER NOT NULL,
    "name"      TEXT,
    "yearRate"  TEXT,
    "finalRate" TEXT,
    "gosRate"   TEXT
);

CREATE TABLE "ZelFrdo" (
    "zelId"          INTEGER NOT NULL UNIQUE,
    "sexIsMale"      INTEGER,
    "birthPlace"     TEXT,
    "citizenship"    TEXT,
    "snils"          TEXT,
    "yearElistment"  TEXT,
    "studyPeriod"    TEXT,
    "docSerial"      TEXT,
    "docNumber"      TEXT,
    "docName"        TEXT,
    "docType"        TEXT,
    "educationLevel" TEXT,
    "StateDuplicate" INTEGER,
    "docNameOrig"    TEXT,
    "issueDateOrig"  TEXT,
    "docSerialOrig"  TEXT,
    "docNumberOrig"  TEXT,
    "regNumberOrig"  TEXT,
    "fio1orig"       TEXT,
    "fio2orig"       TEXT,
    "fio3orig"       TEXT,
    "changingNumber" TEXT,
    "studyForm"      TEXT,
    "studyForm2"     TEXT,
    "paySource"      TEXT,
    "confirmation1"  INTEGER,
    "confirmation2"  INTEGER,
    "confirmation3"  INTEGER,
    PRIMARY KEY("zelId")
);
