SELECT zelId, isTemplate, isDuplicate, isExcellent, fio1, fio2, fio3, fio1_, fio2_, fio3_,
       birthDate, finishYear, classNumber, classLetter, protocolNumber, protocolDate,
       regNumber, issueDate, comment, editDate, zelNumber, addInfo
  FROM ZelDocuments LIMIT 1;

SELECT detId, zelId, name, rate FROM ZelDetails LIMIT 1;

SELECT certId, zelId, name, yearRate, finalRate, gosRate FROM ZelCertificates LIMIT 1;

SELECT zelId, sexIsMale, birthPlace, citizenship, snils, yearElistment, studyPeriod,
       docSerial, docNumber, docName, docType, educationLevel, StateDuplicate,
       docNameOrig, issueDateOrig, docSerialOrig, docNumberOrig, regNumberOrig,
       fio1orig, fio2orig, fio3orig
  FROM ZelFrdo LIMIT 1;
