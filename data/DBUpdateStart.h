// What the start-up hands the database update (data/DBUpdate.h) before its check: whether the
// update switch was given and the texts of its steps in the user's language.
#pragma once

#include <QString>

struct TDBCheckerStart {
    bool UpdateFlag = false; // first parameter exactly "-upd"
    QString CheckActionText;
    QString IndexRepairText;
    QString ConvertText;
    QString ConvertDoneText;
    QString ConvertErrorText;
    QString DatabaseConvertText;
};
