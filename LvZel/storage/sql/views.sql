DROP VIEW IF EXISTS ViewZelDocuments;

CREATE VIEW ViewZelDocuments AS
SELECT d.zelId AS zelId,
       IFNULL(d.fio1, '') || ' ' || IFNULL(d.fio2, '') || ' ' || IFNULL(d.fio3, '') AS fio,
       CASE
           WHEN d.classLetter IS NULL
                OR TRIM(d.classLetter, ' ' || char(9) || char(10) || char(13)) = ''
           THEN d.classNumber
           ELSE d.classNumber || '-' || d.classLetter
       END AS classNumber,
       d.zelNumber AS zelNumber,
       d.issueDate AS issueDate,
       d.isExcellent AS isExcellent,
       d.customComment AS customComment
  FROM ZelDocuments d
 WHERE IFNULL(d.isTemplate, 0) <> 1;

DROP VIEW IF EXISTS ViewZelDetails;

CREATE VIEW ViewZelDetails AS
SELECT t.zelId AS zelId,
       t.name AS name,
       CASE t.rate
           WHEN '2' THEN '2 (неудовл.)'
           WHEN '3' THEN '3 (удовл.)'
           WHEN '4' THEN '4 (хорошо)'
           WHEN '5' THEN '5 (отлично)'
           ELSE t.rate
       END AS rate
  FROM ZelDetails t
 ORDER BY t.detId;

DROP VIEW IF EXISTS ViewZelCertificates;

CREATE VIEW ViewZelCertificates AS
SELECT c.zelId AS zelId,
       c.name AS name,
       CASE c.yearRate
           WHEN '2' THEN '2 (неудовл.)'
           WHEN '3' THEN '3 (удовл.)'
           WHEN '4' THEN '4 (хорошо)'
           WHEN '5' THEN '5 (отлично)'
           ELSE c.yearRate
       END AS yearRate,
       CASE c.finalRate
           WHEN '2' THEN '2 (неудовл.)'
           WHEN '3' THEN '3 (удовл.)'
           WHEN '4' THEN '4 (хорошо)'
           WHEN '5' THEN '5 (отлично)'
           ELSE c.finalRate
       END AS finalRate,
       c.gosRate AS gosRate,
       (SELECT COUNT(*)
          FROM ZelCertificates o
         WHERE o.zelId = c.zelId
           AND o.certId <= c.certId) AS rowNumber
  FROM ZelCertificates c
 ORDER BY c.certId;

-- A record's subject rows are read, copied and deleted by its zelId (for
-- every printed page, dialog, copy, delete and import): without these each
-- lookup reads the whole table, and a batch slows down with the register.
CREATE INDEX IF NOT EXISTS ZelDetailsByRecord ON ZelDetails (zelId);

CREATE INDEX IF NOT EXISTS ZelCertificatesByRecord ON ZelCertificates (zelId);

-- The record dialog's check that a blank number is not used twice.
CREATE INDEX IF NOT EXISTS ZelDocumentsByBlank ON ZelDocuments (zelNumber);

-- The known subject names and exam marks of the subject dialogs are counted
-- per distinct value: with these SQLite counts along the index instead of
-- sorting every subject row of the register.
CREATE INDEX IF NOT EXISTS ZelDetailsByName ON ZelDetails (name);

CREATE INDEX IF NOT EXISTS ZelCertificatesByName ON ZelCertificates (name);

CREATE INDEX IF NOT EXISTS ZelCertificatesByExamMark ON ZelCertificates (gosRate);
