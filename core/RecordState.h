// The state of the record a window shows, which its toolbar and menus follow, and the one
// place where the database engine's dataset state becomes it (RecordStateOf).
#pragma once

namespace dv::db
{
enum class DatasetState;
}

enum class TRecordState {
    Browse = 0, // browsing: new, delete and search on, save off
    Insert = 1, // a new record being entered
    Edit = 2,   // the record being edited
    Off = 99,   // no command works (the database did not open)
};

// The record state of a dataset in that state: a closed dataset offers no command (Off).
TRecordState RecordStateOf(dv::db::DatasetState state);
