// The state of the record a window shows, which its toolbar and menus follow.
#pragma once

enum class TRecordState {
    Browse = 0, // browsing: new, delete and search on, save off
    Insert = 1, // a new record being entered
    Edit = 2,   // the record being edited
    Off = 99,   // no command works (the database did not open)
};
