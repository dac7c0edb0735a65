// Writing ZIP archives on libzip.
//
// Nothing reaches the archive's name until finish() has written every entry: libzip compresses
// into a temporary file beside the archive and renames it to the archive's name at the end. An
// archive that fails, is cancelled or is destroyed unfinished therefore leaves no file under its
// name, and an archive it was to replace stays as it was.
//
//     dv::zip::ZipWriter zip(folder + "backup.zip");          // fails when the file exists
//     zip.addFile("Dorvane.db", snapshotPath);                 // deflated, no folder
//     zip.finish([&](double done) { bar.setValue(int(done * 100)); return !cancelled; });
//
// Errors are ZipError exceptions; what() is libzip's English text for the log, reason() says
// what kind of failure it was, for the caller's own message.
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

struct zip;

namespace dv::zip
{

enum class ZipFailure {
    Exists,    // the archive exists and was not to be replaced
    Open,      // the archive cannot be created there (folder missing, no permission)
    Read,      // a file to be added cannot be read
    Write,     // writing the archive failed (disk full, medium removed)
    Cancelled, // the progress callback asked to stop
    Other,
};

class ZipError : public std::runtime_error
{
public:
    ZipError(ZipFailure reason, const QString &message)
        : std::runtime_error(message.toStdString()), m_reason(reason)
    {
    }
    ZipFailure reason() const noexcept { return m_reason; }

private:
    ZipFailure m_reason;
};

class ZipWriter
{
public:
    enum Mode {
        CreateNew, // ZipFailure::Exists when the archive exists
        Replace,   // an existing archive is replaced once the new one is complete
    };

    explicit ZipWriter(const QString &archivePath, Mode mode = CreateNew);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds the file at sourcePath under entryName (a plain name, stored without folders),
    // deflated. The file is read when finish() writes the archive.
    void addFile(const QString &entryName, const QString &sourcePath);

    // Writes the archive. progress gets the part done (0 to 1) now and then; when it returns
    // false the archive is abandoned (ZipFailure::Cancelled). On any error nothing is left under
    // the archive's name.
    void finish(const std::function<bool(double)> &progress = {});

    // Abandons the archive; nothing is written.
    void discard();

    QString archivePath() const { return m_path; }

private:
    [[noreturn]] void fail(const QString &what);

    QString m_path;
    ::zip *m_zip = nullptr;
    std::function<bool(double)> m_progress;
    bool m_cancelled = false;
};

} // namespace dv::zip
