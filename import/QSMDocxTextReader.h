#pragma once

#include "QSMAttributedString.h"
#include "QSMTallierStats.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class QSMZipArchive;
class QSMZipEntry;

// One part of an open package, read in steps as it is decompressed. Reading fails (returns -1)
// once more bytes than the limit come out or the archive is damaged; failure() then says why.
class QSMDocxPartDevice : public QIODevice
{
public:
    ~QSMDocxPartDevice() override;

    bool isSequential() const override { return true; }
    // Empty while the part reads well.
    QString failure() const { return m_failure; }
    // Whether reading stopped because the part passed its size limit (rather than being damaged).
    bool isOverSizeLimit() const { return m_read > m_maximumSize; }

protected:
    qint64 readData(char *data, qint64 maximumSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    friend class QSMDocxPackage;
    QSMDocxPartDevice(std::unique_ptr<QSMZipEntry> entry, QString partName, qint64 maximumSize);

    std::unique_ptr<QSMZipEntry> m_entry;
    QString m_partName;
    qint64 m_maximumSize;
    qint64 m_read = 0;
    QString m_failure;
};

// A DOCX package opened read-only. Parts are looked up by their names inside the package and read
// into memory; nothing is ever written to disk under a name taken from the archive. Every read is
// bounded: a part whose declared size exceeds the caller's limit is refused, and reading stops once
// the limit is passed, whatever the archive's headers claim.
class QSMDocxPackage
{
public:
    static std::optional<QSMDocxPackage> openFile(const QString &path, QString *error);
    // The bytes are shared with the package, which keeps them alive while it or a part is open.
    static std::optional<QSMDocxPackage> openData(const QByteArray &data, QString *error);

    bool contains(const QString &partName) const;
    std::optional<QByteArray> readPart(const QString &partName, qint64 maximumSize, QString *error) const;
    // The part opened for reading in steps; nothing when it is missing, declared larger than the
    // limit or cannot be opened.
    std::unique_ptr<QSMDocxPartDevice> openPart(const QString &partName, qint64 maximumSize,
                                                QString *error) const;
    // Copies the part into the device in steps of 64 KiB; false with the error when it cannot be
    // read whole within the limit or cannot be written.
    bool copyPart(const QString &partName, qint64 maximumSize, QIODevice &destination, QString *error) const;

    // The main document part named by the package relationships, "word/document.xml" when they
    // name none.
    QString mainDocumentPartName() const;
    // The part that the relationships of `sourcePartName` name with the given relationship type
    // (matched by its last path segment, e.g. "styles"), resolved against the source's folder.
    std::optional<QString> relatedPartName(const QString &sourcePartName, QStringView relationshipType) const;

    static constexpr qint64 kMaximumMainDocumentSize = 128 * 1024 * 1024;
    static constexpr qint64 kMaximumAuxiliaryPartSize = 16 * 1024 * 1024;

private:
    explicit QSMDocxPackage(std::shared_ptr<const QSMZipArchive> archive);

    std::shared_ptr<const QSMZipArchive> m_archive;
};

// Where the body text of a DOCX document goes while its main part is still being read: `take`
// receives it in pieces of whole paragraphs, each cut after a paragraph's LF once it holds at least
// `pieceLength` characters. Each piece starts with its own paragraph format; the pieces and the
// text that follows them join into the text that a reading without pieces gives.
struct QSMDocxTextPieces
{
    qsizetype pieceLength = 0;
    std::function<void(QSMAttributedString &&)> take;
};

// How the body text of a DOCX document is counted while its main part is read in chunks side by
// side: chunks of about `chunkSize` bytes of the part, cut before paragraphs of the body, are read
// on the pool, and `count` gives the figures of each piece of the text they hold. A piece is whole
// paragraphs, each but the text's last with its LF; `index` is the piece's place from the start.
// `count` is called on the pool's threads (and on the caller's), several at once.
struct QSMDocxChunks
{
    qint64 chunkSize = 0;
    QThreadPool *pool = nullptr;
    std::function<QSMTallierStats(qsizetype index, QSMAttributedString &&piece)> count;
};

// Reads the body text of a DOCX document with its fonts, sizes, bold and italic runs and paragraph
// indents: enough to count its words and to measure its lines.
//
// Paragraphs (also those in table cells) are separated by LF, with none after the last; line
// breaks become U+2028, tabs U+0009, non-breaking hyphens U+2011. Deleted text of tracked changes is
// left out, inserted text kept; fields give their displayed result. Drawings, text boxes, headers,
// footers and notes are not part of the body text.
class QSMDocxTextReader
{
public:
    QSMDocxTextReader() = delete;

    static std::optional<QSMAttributedString> attributedStringFromDocxFile(const QString &path,
                                                                           QString *error);
    static std::optional<QSMAttributedString> attributedStringFromDocxData(const QByteArray &data,
                                                                           QString *error);
    static std::optional<QSMAttributedString> attributedStringFromPackage(const QSMDocxPackage &package,
                                                                          QString *error);

    // The rules of the DOCX figures on the main document part. They see only the direct "w:p"
    // children of the first "w:body" under the root, matched by qualified names with the "w:"
    // prefix. A paragraph is indented when its first "w:pPr" has a first "w:ind" with "w:start" or
    // "w:left", or with "w:firstLine" and no "w:hanging"; its direct runs hold at least one "w:t";
    // and their text has at least `minimumSentences` sentences by `countSentences`. Hard line
    // breaks are the "w:br" children of those paragraphs' direct runs.
    struct StructureRules
    {
        qint64 minimumSentences = 0;
        std::function<qint64(QStringView)> countSentences;
    };
    struct Body
    {
        QSMAttributedString text;
        quint64 indentedParagraphs = 0;
        quint64 hardLineBreaks = 0;
    };

    // The body text and the counts of the rules in one pass over the main document part, read
    // from the device in steps; the package gives the styles. `mainPartName` names the part the
    // device reads, for the styles it relates to. With pieces, the Body's text is what follows
    // the last piece taken.
    static std::optional<Body> bodyFromMainPart(QIODevice &mainPart, const QSMDocxPackage &package,
                                                const QString &mainPartName, const StructureRules &rules,
                                                QString *error, const QSMDocxTextPieces &pieces = {});

    struct CountedBody
    {
        // The sum of the pieces' figures.
        QSMTallierStats figures;
        quint64 indentedParagraphs = 0;
        quint64 hardLineBreaks = 0;
        // The pieces summed are those with the indexes [firstPiece, firstPiece + pieces): a part
        // that cannot be read in chunks (or whose chunks do not read as a reading whole would) is
        // read again whole, and its pieces are numbered on after those of the chunks.
        qsizetype firstPiece = 0;
        qsizetype pieces = 0;
    };

    // What bodyFromMainPart() reads, counted by `chunks.count` while the part is read: the figures
    // are those of the text that bodyFromMainPart() gives, and the errors are its errors.
    static std::optional<CountedBody>
    countedBodyFromMainPart(QIODevice &mainPart, const QSMDocxPackage &package, const QString &mainPartName,
                            const StructureRules &rules, QString *error, const QSMDocxChunks &chunks);
};
