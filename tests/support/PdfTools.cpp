/*
 * Runs the pdfinfo, pdftotext, pdftoppm and zbarimg tools so tests can inspect the PDFs they
 * produce: page count, text, word boxes, a rendered page and the Code 128 barcodes in it. Every
 * call goes through run, which starts the tool, waits up to a minute and returns its standard
 * output. Callers that need it also learn whether the tool finished cleanly. saveShot stores a
 * widget screenshot only when DV_SHOT_DIR is set.
 */
#include "tests/support/PdfTools.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace dv::test
{

namespace
{

QByteArray run(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    // A tool that does not finish within 60 s or exits non-zero sets ok to false, but whatever
    // output was read is still returned.
    const bool finished = p.waitForFinished(60000);
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

} // namespace

int pdfPageCount(const QString &pdf)
{
    bool ok = false;
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}, &ok));
    if (!ok)
        return -1;
    // The page count is taken from the "Pages:" line of pdfinfo's report; the result is -1 when
    // the tool fails or that line is missing.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString &pdf, bool layout)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    // "-" sends the text to standard output, where run captures it.
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdf << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), args));
}

QString pdfPageText(const QString &pdf, int page, bool layout)
{
    // -f and -l with the same number limit the output to that single page.
    QStringList args{QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                     QString::number(page)};
    if (layout)
        args << QStringLiteral("-layout");
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdf << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), args));
}

QList<PdfWord> pdfWords(const QString &pdf, int page)
{
    const QString html =
        QString::fromUtf8(run(QStringLiteral("pdftotext"),
                              {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                               QStringLiteral("-l"), QString::number(page), QStringLiteral("-enc"),
                               QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}));
    // Matches each word element of the -bbox HTML. Its coordinates are in points and are converted
    // to millimetres by 25.4/72, so 72 pt give 25.4 mm.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
        "([^<]*)</word>"));
    constexpr double mmPerPoint = 25.4 / 72;
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        // &amp; is decoded last, so "&amp;lt;" becomes "&lt;" and not "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({text, m.captured(1).toDouble() * mmPerPoint,
                      m.captured(2).toDouble() * mmPerPoint, m.captured(3).toDouble() * mmPerPoint,
                      m.captured(4).toDouble() * mmPerPoint});
    }
    return words;
}

QString pdfPagePng(const QString &pdf, int page, int dpi)
{
    // The output stem sits beside the PDF; with -singlefile, pdftoppm adds only ".png", for
    // example "a.pdf-p2.png".
    const QString stem = pdf + QStringLiteral("-p%1").arg(page);
    bool ok = false;
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), pdf, stem},
        &ok);
    const QString png = stem + QStringLiteral(".png");
    // Returns an empty string when the tool failed or wrote no file.
    return ok && QFileInfo::exists(png) ? png : QString();
}

QStringList code128InImage(const QString &png)
{
    // Scanning is limited to Code 128, and --raw prints each decoded value on its own line; empty
    // lines are dropped.
    const QString out = QString::fromLatin1(
        run(QStringLiteral("zbarimg"),
            {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
             QStringLiteral("-Scode128.enable"), png}));
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace dv::test

#include <QDir>
#include <QWidget>

namespace dv::test
{
void saveShot(QWidget &widget, const QString &name)
{
    // The folder is created as needed, and the file is named after the given name plus ".png".
    const QString dir = qEnvironmentVariable("DV_SHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        widget.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
} // namespace dv::test
