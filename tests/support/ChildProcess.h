// Runs a piece of test code in a separate process: the test executable starts itself again
// with "--dv-child <name> <args...>", and TestMain runs the function registered under that
// name instead of the tests. Used where a behaviour only shows between processes (file locks,
// a server vanishing with its process).
//
//   DV_CHILD_MAIN(writeValues) { ...; return 0; }        // at namespace scope in a test file
//   EXPECT_EQ(dv::test::runChild("writeValues", {"a"}), 0);
#pragma once

#include <QProcess>
#include <QStringList>

#include <functional>

namespace dv::test
{

using ChildMain = std::function<int(const QStringList &args)>;

// Registers a child function; returns true so it can initialise a static.
bool registerChild(const char *name, ChildMain main);
// Called by TestMain: runs the child named in argv when it is a child start, returning true
// and setting exitCode; false for an ordinary test run.
bool runChildFromCommandLine(int argc, char **argv, int &exitCode);

// Starts the child and returns the running process (its environment is this process's).
void startChild(QProcess &process, const QString &name, const QStringList &args = {});
// Starts the child, waits at most timeoutMs and returns its exit code (-1 when it crashed or
// did not finish in time).
int runChild(const QString &name, const QStringList &args = {}, int timeoutMs = 30000);

} // namespace dv::test

#define DV_CHILD_MAIN(name)                                                                        \
    static int dvChild_##name(const QStringList &args);                                            \
    [[maybe_unused]] static const bool dvChildRegistered_##name =                                  \
        ::dv::test::registerChild(#name, dvChild_##name);                                          \
    static int dvChild_##name([[maybe_unused]] const QStringList &args)
