#pragma once

#include "QSMDocxFigures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamAttributes>
#include <functional>
#include <optional>

class QSMDocXUnzipper;

// An element of a parsed package part: its qualified name, attributes, own character data and the
// child elements that the parse kept.
struct QSMDocxElement
{
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    QList<QSMDocxElement> children;

    // The direct children with this qualified name, in document order.
    QList<QSMDocxElement> elementsForName(QStringView qualifiedName) const;
    const QSMDocxElement *firstElementForName(QStringView qualifiedName) const;
    bool hasAttribute(QStringView qualifiedName) const;
    // The text of the element and of all its kept descendants, in document order.
    QString stringValue() const;
    QString xmlString() const;

    // Decides whether a child element is kept, from its parent and its depth (the root is 0).
    using Filter = std::function<bool(const QSMDocxElement &parent, int depth, QStringView qualifiedName)>;
    // Parses without resolving any entity: a document type declaration is an error.
    static std::optional<QSMDocxElement> parse(const QByteArray &xml, const Filter &keep, QString *error);
};

// The figures of a DOCX package: the text-based ones from the imported body text by the ordinary
// counting rules and line measuring, indented paragraphs and hard line breaks from the main
// document part by rules of their own, and the page count from the extended properties.
class QSMDocxMetaData
{
public:
    // Nothing, with `error` saying why, when the package was not extracted, a part was refused (too
    // large, damaged), the main document part is missing, or the extended properties
    // (docProps/app.xml) are there but unreadable. Without extended properties the page count is 0.
    // A main document part that is not well-formed XML gives zeros for the figures it holds.
    // Runs on any thread.
    static std::optional<QSMDocxMetaData> initWithQSMDocXUnzipper(const QSMDocXUnzipper &unzipper,
                                                                  QString *error = nullptr);

    const QSMDocxFigures &figures() const { return m_figures; }

    quint64 numberOfPages() const { return m_figures.numberOfPages; }
    void setNumberOfPages(quint64 value) { m_figures.numberOfPages = value; }
    quint64 numberOfWords() const { return m_figures.stats.numberOfWords; }
    void setNumberOfWords(quint64 value) { m_figures.stats.numberOfWords = value; }
    quint64 numberOfCharacters() const { return m_figures.stats.numberOfCharacters; }
    void setNumberOfCharacters(quint64 value) { m_figures.stats.numberOfCharacters = value; }
    quint64 numberOfCharactersWithWhitespace() const
    {
        return m_figures.stats.numberOfCharactersIncludingWhitespace;
    }
    void setNumberOfCharactersWithWhitespace(quint64 value)
    {
        m_figures.stats.numberOfCharactersIncludingWhitespace = value;
    }
    quint64 numberOfLines() const { return m_figures.stats.numberOfLines; }
    void setNumberOfLines(quint64 value) { m_figures.stats.numberOfLines = value; }
    quint64 numberOfParagraphs() const { return m_figures.stats.numberOfParagraphs; }
    void setNumberOfParagraphs(quint64 value) { m_figures.stats.numberOfParagraphs = value; }
    quint64 numberOfSentences() const { return m_figures.stats.numberOfSentences; }
    void setNumberOfSentences(quint64 value) { m_figures.stats.numberOfSentences = value; }
    quint64 numberOfIndentedParagraphs() const { return m_figures.stats.numberOfIndentedParagraphs; }
    quint64 numberOfHardLineBreaks() const { return m_figures.stats.numberOfHardLineBreaks; }

    // The root element of the extended properties with its direct children.
    const QSMDocxElement &documentStatsXML() const { return m_documentStatsXML; }

    static QList<QSMDocxElement> getAllRunsForParagraphElement(const QSMDocxElement &paragraph);
    static bool doRunElementsHaveText(const QList<QSMDocxElement> &runs);
    static bool doesRunElementHaveText(const QSMDocxElement &run);
    static QString allTextForRuns(const QList<QSMDocxElement> &runs);

    // The extended properties: the root element and its direct children.
    static std::optional<QSMDocxElement> parseExtendedPropertiesXML(const QByteArray &xml, QString *error);

private:
    QSMDocxMetaData() = default;

    QSMDocxFigures m_figures;
    QSMDocxElement m_documentStatsXML;
};
