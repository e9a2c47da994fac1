#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

// A file remembered by its device and inode rather than by its path, so that it can be found again
// after a rename or a move. It keeps a path-only handle (O_PATH) on the file: the kernel then tells
// where that file lives now, in any folder. The handle neither reads the file nor stops anyone from
// deleting it. Move-only.
class QSMFileBookmark
{
public:
    // The bookmark of the file at the path, or none with the reason in error.
    static std::optional<QSMFileBookmark> bookmarkForPath(const QString &path, QString *error);

    QSMFileBookmark(QSMFileBookmark &&other) noexcept;
    QSMFileBookmark &operator=(QSMFileBookmark &&other) noexcept;
    QSMFileBookmark(const QSMFileBookmark &) = delete;
    QSMFileBookmark &operator=(const QSMFileBookmark &) = delete;
    ~QSMFileBookmark();

    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

    // Whether the file at the path is this bookmark's file.
    bool isFileAtPath(const QString &path) const;
    // The absolute path of the file now, or an empty string with the reason in error when the file
    // has been deleted or is no longer reachable under any name.
    QString resolve(QString *error) const;

private:
    QSMFileBookmark(int handle, dev_t device, ino_t inode);

    int m_handle = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
