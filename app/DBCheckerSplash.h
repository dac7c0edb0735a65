// The database-update window of the start-up: it shows the steps of the database update
// (data/DBUpdate.h) while the structure check and the conversions run before the data module
// opens the database. It stays invisible unless a table needs a change.
//
// Typical use (the start-up):
//
//     RunDBCheckerSplash(startValues, TerminateApplication);
#pragma once

#include "data/DBUpdate.h"

#include <QDialog>

#include <functional>

class QLabel;

class TDBCheckerSplash : public QDialog
{
    Q_OBJECT
public:
    // `terminateApplication` is asked when the session cannot be set up: the program ends as
    // soon as its message loop runs.
    explicit TDBCheckerSplash(QWidget *parent = nullptr,
                              std::function<void()> terminateApplication = {});

    // The update whose steps the window shows.
    TDBUpdate Update;
    QLabel *lb_prc = nullptr;
};

// Creates the window, hands its update the start values, runs the check and releases the
// window. Errors of the check are thrown.
void RunDBCheckerSplash(const TDBCheckerStart &start,
                        std::function<void()> terminateApplication = {});
