// The record state a window shows for each state of the engine's dataset: the same state by
// name, though the two number them differently.
#include "core/RecordState.h"
#include "platform/db/Dataset.h"

#include <gtest/gtest.h>

TEST(RecordState, EachDatasetStateBecomesTheRecordStateOfItsName)
{
    using dv::db::DatasetState;
    const struct {
        DatasetState dataset;
        TRecordState record;
    } cases[] = {
        {DatasetState::Browse, TRecordState::Browse},
        {DatasetState::Insert, TRecordState::Insert},
        {DatasetState::Edit, TRecordState::Edit},
        {DatasetState::Inactive, TRecordState::Off},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.dataset));
        EXPECT_EQ(RecordStateOf(c.dataset), c.record);
    }
}
