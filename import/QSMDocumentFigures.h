#pragma once

#include "QSMDocumentLoadingRules.h"
#include "QSMTallierStats.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The eight figures of a document: a DOCX package by its own rules (QSMDocxMetaData), any other
// document by the text the loading rules give it. Runs on any thread.
namespace QSMDocumentFigures {

// A DOCX package on disk, bounded by QSMDocumentLoadingRules::kMaximumDocxFileSize. Nothing, with a
// message, when it cannot be read.
std::optional<QSMTallierStats> statsOfDocxFile(const QUrl &url, QString *error);
// The bytes of a DOCX package, through a private copy on disk that goes away with the count.
std::optional<QSMTallierStats> statsOfDocxData(const QByteArray &data, QString *error);

// The document as the caller loads it: DOCX packages on the DOCX route by their own rules,
// everything else by the text it loads as.
std::optional<QSMTallierStats> statsOfURL(const QUrl &url, QSMDocumentCaller caller, QString *error);

} // namespace QSMDocumentFigures
