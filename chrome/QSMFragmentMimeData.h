#pragma once

#include <QMimeData>
#include <QMutex>
#include <QTextDocumentFragment>
#include <memory>

// What the typing area puts on the clipboard for a long selection: the selected text with its
// formats, offered as plain text, HTML and OpenDocument text, each made only when asked for. Pasted
// back into a typing area, the text goes in as it was copied, with no trip through HTML.
class QSMFragmentMimeData : public QMimeData
{
    Q_OBJECT
public:
    // The copied text, which may be read on any thread while its lock is held.
    struct Copy
    {
        QTextDocumentFragment fragment;
        mutable QMutex reading;
    };

    explicit QSMFragmentMimeData(QTextDocumentFragment fragment);

    std::shared_ptr<const Copy> copy() const { return m_copy; }
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    std::shared_ptr<Copy> m_copy;
};
