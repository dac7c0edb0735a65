/*
 * Maps the database engine's dataset state onto the record state; Inactive, and any state not
 * listed, gives Off.
 */
#include "core/RecordState.h"

#include "platform/db/Dataset.h"

TRecordState RecordStateOf(dv::db::DatasetState state)
{
    switch (state) {
    case dv::db::DatasetState::Browse:
        return TRecordState::Browse;
    case dv::db::DatasetState::Insert:
        return TRecordState::Insert;
    case dv::db::DatasetState::Edit:
        return TRecordState::Edit;
    case dv::db::DatasetState::Inactive:
        break;
    }
    return TRecordState::Off;
}
