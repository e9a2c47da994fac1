/*
 * Reads ZIP archives through libzip. openFile and openData each open an archive read-only and wrap
 * its handle in an OpenArchive. That OpenArchive is shared by the LibZipArchive they return and by
 * every LibZipEntry opened from it. An entry can therefore still be read after its archive object
 * is gone, because the handle is discarded only when the last holder is destroyed. Failures return
 * null, with libzip's message placed in the optional error string.
 */
#include "QSMLibZipReader.h"

#include <QFile>
#include <zip.h>

namespace {

// A null error pointer means the caller does not want the text, so nothing is written.
void setError(QString *error, const char *text)
{
    if (error)
        *error = QString::fromUtf8(text);
}

// An open archive with the bytes it reads from (none for a file), shared by the archive and its
// entries: the last of them to go closes it.
struct OpenArchive
{
    OpenArchive(zip_t *archive, QByteArray bytes) : handle(archive), bytes(std::move(bytes)) {}
    // zip_discard closes the archive without writing anything back, which fits archives that are
    // only ever opened read-only.
    ~OpenArchive() { zip_discard(handle); }
    OpenArchive(const OpenArchive &) = delete;
    OpenArchive &operator=(const OpenArchive &) = delete;

    zip_t *const handle;
    // Holds the bytes given to openData alongside the handle that reads from them; for a file it
    // is empty.
    const QByteArray bytes;
};

class LibZipEntry : public QSMZipEntry
{
public:
    LibZipEntry(std::shared_ptr<const OpenArchive> archive, zip_file_t *file)
        : m_archive(std::move(archive)), m_file(file)
    {
    }
    // The destructor body runs before the members are destroyed, so the archive is still open when
    // zip_fclose runs here.
    ~LibZipEntry() override { zip_fclose(m_file); }

    qint64 read(char *data, qint64 maximumSize) override
    {
        // Returns the number of bytes read, 0 at the end of the entry, or -1 on a read error, as
        // libzip does.
        return zip_fread(m_file, data, zip_uint64_t(maximumSize));
    }
    QString errorString() const override { return QString::fromUtf8(zip_file_strerror(m_file)); }

private:
    // Keeps the archive open for as long as this entry lives, whatever happens to the
    // LibZipArchive.
    const std::shared_ptr<const OpenArchive> m_archive;
    zip_file_t *const m_file;
};

class LibZipArchive : public QSMZipArchive
{
public:
    explicit LibZipArchive(std::shared_ptr<const OpenArchive> archive) : m_archive(std::move(archive)) {}

    qint64 entryCount() const override { return zip_get_num_entries(m_archive->handle, 0); }

    qint64 indexOf(const QString &name, Qt::CaseSensitivity sensitivity) const override
    {
        // Names are matched as UTF-8, and ZIP_FL_NOCASE makes the match ignore case. The result is
        // the entry's index, or -1 when no entry has the name.
        return zip_name_locate(m_archive->handle, name.toUtf8().constData(),
                               sensitivity == Qt::CaseInsensitive ? ZIP_FL_NOCASE : 0);
    }

    std::optional<quint64> declaredSize(qint64 index, bool *ok) const override
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        *ok = zip_stat_index(m_archive->handle, zip_uint64_t(index), 0, &stat) == 0;
        if (!*ok || !(stat.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        return stat.size;
    }

    std::unique_ptr<QSMZipEntry> openEntry(qint64 index, QString *error) const override
    {
        // Flag 0 means the entry's data are decompressed while they are read.
        zip_file_t *file = zip_fopen_index(m_archive->handle, zip_uint64_t(index), 0);
        if (!file) {
            setError(error, zip_strerror(m_archive->handle));
            return nullptr;
        }
        // The entry receives its own reference to the shared archive, so it outlives this object
        // safely.
        return std::make_unique<LibZipEntry>(m_archive, file);
    }

private:
    const std::shared_ptr<const OpenArchive> m_archive;
};

} // namespace

std::unique_ptr<QSMZipArchive> QSMLibZipReader::openFile(const QString &path, QString *error) const
{
    int code = 0;
    // On failure libzip writes a numeric reason into code, which is turned into text below.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t zipError;
        // A message can only be built from a zip_error_t, so the code is wrapped in one and
        // released afterwards.
        zip_error_init_with_code(&zipError, code);
        setError(error, zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return nullptr;
    }
    return std::make_unique<LibZipArchive>(std::make_shared<const OpenArchive>(archive, QByteArray()));
}

std::unique_ptr<QSMZipArchive> QSMLibZipReader::openData(const QByteArray &bytes, QString *error) const
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    // Flag 0 means libzip reads the buffer in place and never frees it.
    zip_source_t *source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zipError);
    // If opening fails, the source still belongs to the caller, which is why it is freed in the
    // failure branch; on success the archive owns it.
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &zipError) : nullptr;
    if (!archive) {
        setError(error, zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        zip_source_free(source);
        return nullptr;
    }
    zip_error_fini(&zipError);
    // The bytes travel with the handle in OpenArchive.
    return std::make_unique<LibZipArchive>(std::make_shared<const OpenArchive>(archive, bytes));
}

// C linkage keeps the exported symbol's name unmangled. Every call returns the same function-local
// static reader.
extern "C" Q_DECL_EXPORT const QSMZipReader *qsmZipReader()
{
    static const QSMLibZipReader reader;
    return &reader;
}
