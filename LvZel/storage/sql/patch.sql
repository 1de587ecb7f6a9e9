CREATE TABLE IF NOT EXISTS "ZelFrdo" (
    "zelId" INTEGER NOT NULL UNIQUE,
    "sexIsMale" INTEGER,
    "birthPlace" TEXT,
    "citizenship" TEXT,
    "snils" TEXT,
    "yearElistment" TEXT,
    "studyPeriod" TEXT,
    "docSerial" TEXT,
    "docNumber" TEXT,
    "docName" TEXT,
    "docType" TEXT,
    "educationLevel" TEXT,
    "StateDuplicate" INTEGER,
    "docNameOrig" TEXT,
    "issueDateOrig" TEXT,
    "docSerialOrig" TEXT,
    "docNumberOrig" TEXT,
    "regNumberOrig" TEXT,
    "fio1orig" TEXT,
    "fio2orig" TEXT,
    "fio3orig" TEXT,
    "changingNumber" TEXT,
    "studyForm" TEXT,
    "studyForm2" TEXT,
    "paySource" TEXT,
    "confirmation1" INTEGER,
    "confirmation2" INTEGER,
    "confirmation3" INTEGER,
    PRIMARY KEY("zelId")
);

DROP TABLE IF EXISTS main.sqlb_temp_table_001;

CREATE TABLE "sqlb_temp_table_001" (
    "zelId" INTEGER NOT NULL UNIQUE,
    "sexIsMale" INTEGER,
    "birthPlace" TEXT,
    "citizenship" TEXT,
    "snils" TEXT,
    "yearElistment" TEXT,
    "studyPeriod" TEXT,
    "docSerial" TEXT,
    "docNumber" TEXT,
    "docName" TEXT,
    "docType" TEXT,
    "educationLevel" TEXT,
    "StateDuplicate" INTEGER,
    "docNameOrig" TEXT,
    "issueDateOrig" TEXT,
    "docSerialOrig" TEXT,
    "docNumberOrig" TEXT,
    "regNumberOrig" TEXT,
    "fio1orig" TEXT,
    "fio2orig" TEXT,
    "fio3orig" TEXT,
    "changingNumber" TEXT,
    "studyForm" TEXT,
    "studyForm2" TEXT,
    "paySource" TEXT,
    "confirmation1" INTEGER,
    "confirmation2" INTEGER,
    "confirmation3" INTEGER,
    PRIMARY KEY("zelId")
);

INSERT INTO main.sqlb_temp_table_001 SELECT "zelId", "sexIsMale", "birthPlace", "citizenship", "snils", "yearElistment", "studyPeriod", "docSerial", "docNumber", "docName", "docType", "educationLevel", "StateDuplicate", "docNameOrig", "issueDateOrig", "docSerialOrig", "docNumberOrig", "regNumberOrig", "fio1orig", "fio2orig", "fio3orig", "changingNumber", "studyForm", "studyForm2", "paySource", "confirmation1", "confirmation2", "confirmation3" FROM main.ZelFrdo;

DROP TABLE main.ZelFrdo;

ALTER TABLE main.sqlb_temp_table_001 RENAME TO ZelFrdo;
