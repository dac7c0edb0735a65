// A test fixture with every shell service scripted (platform/shell/ScriptedServices.h):
// message boxes, dialogs, opener, processes, libraries, help and clock record what they were
// asked and answer from the queues the test fills.
#pragma once

#include "platform/shell/ScriptedServices.h"

#include <gtest/gtest.h>

namespace dv::test
{

class ShellTest : public ::testing::Test
{
protected:
    dv::shell::ScriptedServices shell;
};

} // namespace dv::test
