// The large-cellar generator's command line: help and unknown options are never taken for the
// folder to fill.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Runs the cellar generator as a child process with given arguments in a chosen working folder and
// collects its exit code and printed text into an Outcome. Outcome keeps exitCode -1 and empty
// text when the process does not finish, so every exit-code check then fails. The tests check that
// help and bad arguments leave the folder empty, and that a folder and count produce the database
// file.
struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome Generate(const QString &workingFolder, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(workingFolder);
    p.start(QStringLiteral(DV_GENERATE_CELLAR), args);
    Outcome r;
    // Waits at most 120000 ms; on a timeout the partly filled Outcome is returned at once.
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(GenerateCellar, HelpAndBadArgumentsWriteNothing)
{
    const struct {
        QStringList args;
        int exitCode;
        // An empty part matches any output, so "" leaves that stream unchecked.
        const char *out, *err; // a part of what is printed
    } cases[] = {
        {{"--help"}, 0, "usage: generate_cellar <folder> [wines]", ""},
        {{"-h"}, 0, "usage:", ""},
        {{"cellar", "--help"}, 0, "usage:", ""},
        {{"--bogus"}, 2, "", "unknown option --bogus"},
        {{"cellar", "-5"}, 2, "", "unknown option -5"},
        {{}, 2, "", "usage:"},
        {{"cellar", "viele"}, 2, "", "must be a positive number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Each case gets its own fresh folder, so nothing written by one case is seen by the next.
        QTemporaryDir dir;
        const Outcome r = Generate(dir.path(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(c.out))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.err))) << r.err.toStdString();
        // QDir::Hidden makes hidden files count as written too.
        EXPECT_TRUE(
            QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << "nothing is written";
    }
}

TEST(GenerateCellar, FillsTheFolderItIsGiven)
{
    QTemporaryDir dir;
    const Outcome r = Generate(dir.path(), {QStringLiteral("keller"), QStringLiteral("20")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // "keller" is relative, so it resolves against the working folder Generate set.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("keller/Dorvane.db"))));
}

} // namespace
